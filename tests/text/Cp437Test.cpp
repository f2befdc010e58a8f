/*
 * Checks the code page 437 lookups and the UTF-8 routines beside them. One pass over the 256 byte
 * values shows that the two lookup directions undo each other; a written-out list, the C library's
 * iconv and some well-known characters then show that the code points are the right ones. The
 * later tests turn whole strings into UTF-8 and back and decode single letters, malformed ones
 * among them. No test leaves state behind for another.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>

#include <optional>
#include <string>
#include <utility>

#include "text/Cp437.h"

namespace {

using text::Cp437ToUnicode;
using text::UnicodeToCp437;

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t codePoint = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
        // Two bytes sharing one code point would fail here, since the reverse lookup can return
        // only one of them.
        ASSERT_EQ(UnicodeToCp437(codePoint), std::optional<std::uint8_t>(static_cast<std::uint8_t>(byte)));
    }
}

// 00h-1Fh and 7Fh are the PC's glyphs, which no character set conversion
// gives: they are controls there.
TEST(Cp437, ControlCodesMapToThePcGlyphs) {
    constexpr char32_t glyphs[33] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x2302,
    };
    for (int k = 0; k < 33; ++k) {
        // Index 32 stands for byte 7Fh, so the last entry, U+2302, is compared with that and not
        // with the space at 20h.
        const int byte = k < 32 ? k : 0x7F;
        SCOPED_TRACE(byte);
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), glyphs[k]);
    }
}

// Every other byte as the C library converts code page 437, where the
// system has that conversion.
TEST(Cp437, PrintableBytesMapAsTheCLibraryConvertsThem) {
    // UTF-32LE fixes the byte order and adds no byte order mark, so one input byte gives exactly
    // four output bytes.
    const iconv_t convert = iconv_open("UTF-32LE", "IBM437");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "skipped: the C library has no IBM437 conversion here";
    }
    int compared = 0;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        // iconv gives the DEL control for 7Fh, where the table has a glyph.
        if (byte == 0x7F) continue;
        SCOPED_TRACE(byte);
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        // iconv advances both pointers and lowers both counts, so every pass starts with fresh
        // ones.
        char* inAt = &in;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(convert, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
        ASSERT_EQ(outLeft, 0u);
        // Puts the little-endian bytes together: C4h comes out as 00 25 00 00, which gives 25h <<
        // 8 = U+2500. The top byte is cast first so that its shift is done unsigned.
        const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
        EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(byte))),
                  static_cast<std::uint32_t>(expected));
        // Reaches 223 on a full run: the 224 bytes from 20h to FFh less 7Fh.
        ++compared;
    }
    iconv_close(convert);
    std::printf("ran: %d bytes compared with the C library's IBM437 conversion\n", compared);
}

TEST(Cp437, KnownCharactersMapBothWays) {
    struct Case {
        std::uint8_t Byte;
        char32_t CodePoint;
    };
    const Case cases[] = {
        {0x41, U'A'},    {0x82, U'é'},    {0x85, U'à'},    {0x98, U'ÿ'},    {0xA5, U'Ñ'},
        {0xC4, U'─'},    {0xCD, U'═'},    {0xB3, U'│'},    {0xD5, U'╒'},    {0xB8, U'╕'},
        {0xD4, U'╘'},    {0xBE, U'╛'},    {0x01, U'☺'},    {0x02, U'☻'},    {0x03, U'♥'},
        {0x0D, U'♪'},    {0x1A, U'→'},    {0x1B, U'←'},    {0x7F, U'⌂'},    {0xE1, U'ß'},
        {0xE6, U'µ'},    {0xFA, U'·'},    {0xF9, U'∙'},    {0xFF, U'\u00A0'}, {0x9E, U'₧'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Byte));
        EXPECT_EQ(Cp437ToUnicode(c.Byte), c.CodePoint);
        EXPECT_EQ(UnicodeToCp437(c.CodePoint), std::optional<std::uint8_t>(c.Byte));
    }
}

TEST(Cp437, CodePointsOutsideTheTableHaveNoByte) {
    // The first four are controls whose byte values carry glyphs instead: 0Dh is U+266A, so U+000D
    // itself has no byte. For U+0151 no similar letter is put in its place.
    for (const char32_t codePoint : {U'\r', U'\x01', U'\x1B', U'\x7F', U'€', U'ő', U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        EXPECT_EQ(UnicodeToCp437(codePoint), std::nullopt);
    }
}

TEST(Cp437, RendersTextAsUtf8WithNulAsBlank) {
    EXPECT_EQ(text::Cp437ToUtf8("A\x01\xC4\x82\x7F"), "A☺─é⌂");
    // The explicit length keeps the NUL in the string; built from the bare literal it would end
    // after the x.
    EXPECT_EQ(text::Cp437ToUtf8(std::string("x\0y", 3)), "x y");
    EXPECT_EQ(text::Cp437ToUtf8("\xD5\xCD\xB8"), "╒═╕");
}

TEST(Cp437, AppendsUtf8OfEveryLength) {
    std::string out;
    // These take one, two, three and four bytes in UTF-8.
    for (const char32_t codePoint : {U'A', U'é', U'═', U'\U0001F600'}) text::AppendUtf8(out, codePoint);
    EXPECT_EQ(out, "Aé═\xF0\x9F\x98\x80");
}

TEST(Cp437, ReadsUtf8BackIntoTheCodePage) {
    // Every byte's glyph comes back as the byte (00h aside: its glyph is a blank).
    std::string all;
    // Starts at 1 because 00h is rendered as a space, which would come back as 20h.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(text::Utf8ToCp437(text::Cp437ToUtf8(all)), all);

    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"", ""},
        {"CAF\u00c9", "CAF\x90"},
        {"\u263a\u2550", "\x01\xCD"},
        {"\u20ac", std::nullopt},              // not in the code page
        {"\U0001F600", std::nullopt},
        {"\xC3", std::nullopt},                // cut short
        {"\xC3" "A", std::nullopt},            // no continuation byte
        {"\xC0\xA9", std::nullopt},            // overlong
        {"\xE0\x80\xA9", std::nullopt},        // overlong
        {"\xED\xA0\x80", std::nullopt},        // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt},    // past U+10FFFF
        {"\xFF", std::nullopt},
        {"\x80", std::nullopt},
    };
    for (const auto& [utf8, cp437] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(utf8)));
        EXPECT_EQ(text::Utf8ToCp437(utf8), cp437);
    }
}

TEST(Utf8, DecodesOneLetterOrSaysWhyNot) {
    using text::Utf8Status;
    struct Case {
        std::string_view Bytes;
        Utf8Status Status;
        char32_t CodePoint;
        std::size_t Length;
    };
    // Length is the letter's size when Ok, the bytes at hand when Incomplete, and 1 when Invalid.
    // Incomplete means that more bytes could still finish the letter: E2 94 can, but E0 9F cannot,
    // as the byte after E0 must be at least A0.
    const Case cases[] = {
        {"A\x80", Utf8Status::Ok, U'A', 1},
        {"\xC2\xA0x", Utf8Status::Ok, 0xA0, 2},
        {"\xEF\xBF\xBF", Utf8Status::Ok, 0xFFFF, 3},
        {"\xF4\x8F\xBF\xBF", Utf8Status::Ok, 0x10FFFF, 4},
        {"\xE2\x94", Utf8Status::Incomplete, 0, 2},      // a letter the text cuts short
        {"\xF0", Utf8Status::Incomplete, 0, 1},
        {"\xE2\x94" "A", Utf8Status::Invalid, 0, 1},  // the cut shows before the end
        {"\xE0\x9F", Utf8Status::Invalid, 0, 1},      // overlong, seen at the second byte
        {"\xF4\x90", Utf8Status::Invalid, 0, 1},      // past U+10FFFF
        {"\xED\xA0", Utf8Status::Invalid, 0, 1},      // a surrogate
        {"\xC1\xBF", Utf8Status::Invalid, 0, 1},
        {"\xF5\x80\x80\x80", Utf8Status::Invalid, 0, 1},
        {"\x80", Utf8Status::Invalid, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
        const text::Utf8Letter letter = text::DecodeUtf8(c.Bytes);
        EXPECT_EQ(letter.Status, c.Status);
        EXPECT_EQ(letter.Length, c.Length);
        // The zeros in the other rows only fill the field, so the code point is compared for Ok
        // alone.
        if (c.Status == Utf8Status::Ok) {
            EXPECT_EQ(letter.CodePoint, c.CodePoint);
        }
    }
}

}  // namespace
