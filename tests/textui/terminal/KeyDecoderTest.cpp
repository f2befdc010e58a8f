#include "textui/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace textui {
namespace {

// Turns keys into hex text, so that a failed comparison shows both lists readably. An empty list
// becomes a visible word instead of a blank.
std::string Describe(const std::vector<KeyCode>& keys) {
    std::string text;
    for (const KeyCode& key : keys) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02X,%02X ", key.Char, key.Scan);
        text += buffer;
    }
    return text.empty() ? "(none)" : text;
}

// Empties the decoder's queue. Keys left behind would turn up in the next comparison made with the
// same decoder.
std::vector<KeyCode> TakeAll(KeyDecoder& decoder) {
    std::vector<KeyCode> keys;
    while (auto key = decoder.TakeKey()) keys.push_back(*key);
    return keys;
}

// The bytes arrive in one read and the terminal then falls silent.
std::vector<KeyCode> DecodeAll(KeyDecoder& decoder, std::string_view bytes) {
    // Without the flush, a trailing ESC or unfinished sequence would stay pending and give no key
    // yet.
    decoder.Feed(bytes);
    decoder.Flush();
    return TakeAll(decoder);
}

// The bytes are a C string and end at the first zero byte, so a row cannot contain one.
struct Row {
    const char* Bytes;
    std::vector<KeyCode> Keys;
};

// One decoder runs through all the rows, so bytes that a row leaves pending would spoil the row
// after it.
void ExpectRows(KeyDecoder& decoder, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.Bytes)));
        EXPECT_EQ(Describe(DecodeAll(decoder, row.Bytes)), Describe(row.Keys));
    }
}

// The scan code names the physical key: a and A share 0x1E, and 1 and ! share 0x02. A control
// character keeps its own value with its letter's scan code, so 0x01 goes with 0x1E. Both DEL and
// 0x08 count as Backspace.
TEST(KeyDecoder, TypedKeysGiveCharacterAndUsScanCode) {
    KeyDecoder decoder;
    ExpectRows(decoder, {
        {"a", {{'a', 0x1E}}},
        {"A", {{'A', 0x1E}}},
        {"z", {{'z', 0x2C}}},
        {"1", {{'1', 0x02}}},
        {"0", {{'0', 0x0B}}},
        {"!", {{'!', 0x02}}},
        {"=", {{'=', 0x0D}}},
        {"/", {{'/', 0x35}}},
        {"`", {{'`', 0x29}}},
        {"\\", {{'\\', 0x2B}}},
        {" ", {{' ', 0x39}}},
        {"\r", {{0x0D, 0x1C}}},
        {"\t", {{0x09, 0x0F}}},
        {"\x7F", {{0x08, 0x0E}}},
        {"\x08", {{0x08, 0x0E}}},
        {"\x01", {{0x01, 0x1E}}},
        {"\x1A", {{0x1A, 0x2C}}},
        {"\x11", {{0x11, 0x10}}},
        {"\x1B", {{0x1B, 0x01}}},
        {"Yn", {{'Y', 0x15}, {'n', 0x31}}},
    });
}

TEST(KeyDecoder, AltIsAnEscPrefix) {
    // Alt keys have character 0. Letters keep their usual scan code, whereas the digit row has
    // codes of its own, from 0x78 for 1 to 0x83 for the equals sign. ESC with [ or O also begins
    // longer sequences, so it becomes Alt plus that key only once the flush shows that nothing
    // follows.
    KeyDecoder decoder;
    ExpectRows(decoder, {
        {"\x1B" "a", {{0, 0x1E}}},
        {"\x1B" "A", {{0, 0x1E}}},
        {"\x1B" "1", {{0, 0x78}}},
        {"\x1B" "2", {{0, 0x79}}},
        {"\x1B" "0", {{0, 0x81}}},
        {"\x1B" "-", {{0, 0x82}}},
        {"\x1B" "=", {{0, 0x83}}},
        {"\x1B" "@", {{0, 0x79}}},
        {"\x1B" "[", {{0, 0x1A}}},
        {"\x1B" "O", {{0, 0x18}}},
        {"\x1B\r", {{0, 0x1C}}},
        {"\x1B\x7F", {{0, 0x0E}}},
        {"\x1B\x1B[21~", {{0, 0x71}}},
        // The keyboard call the program reads with drops Alt with the grey keys.
        {"\x1B\x1B[A", {}},
        {"\x1B\x1BOD", {}},
        // Alt with a letter beyond ASCII has no PC code.
        {"\x1B\xC3\xA9", {}},
    });
}

// The answers the save question accepts besides the letters.
TEST(KeyDecoder, KeysThatAnswerTheSaveQuestion) {
    // These scan codes equal letters in ASCII: 0x59 is Y, 0x79 is y and 0x6E is n. A changed code
    // here would therefore change which keys count as an answer.
    KeyDecoder decoder;
    ExpectRows(decoder, {
        {"\x1B[17;2~", {{0, 0x59}}},  // Shift+F6
        {"\x1B[29~", {{0, 0x59}}},    // Shift+F6 on the Linux console
        {"\x1B[1;3A", {}},            // Alt+Up: not 98h, which would read as "y"
        {"\x1B" "2", {{0, 0x79}}},    // Alt+2
        {"\x1B[18;3~", {{0, 0x6E}}},  // Alt+F7
    });
}

TEST(KeyDecoder, DecodesEachTerminalFamily) {
    struct Family {
        const char* Name;
        std::vector<std::pair<const char*, KeyCode>> OwnSequences;  // its terminfo strings
        std::vector<Row> Rows;
    };
    const std::vector<Family> families = {
        {"xterm", {{"\x1BOP", {0, 0x3B}}, {"\x1BOD", {0, 0x4B}}, {"\x1B[1;2P", {0, 0x54}}}, {
            {"\x1BOP", {{0, 0x3B}}}, {"\x1BOS", {{0, 0x3E}}},
            {"\x1B[15~", {{0, 0x3F}}}, {"\x1B[20~", {{0, 0x43}}}, {"\x1B[21~", {{0, 0x44}}},
            {"\x1B[23~", {{0, 0x85}}}, {"\x1B[24~", {{0, 0x86}}},
            {"\x1B[1;2P", {{0, 0x54}}}, {"\x1B[21;2~", {{0, 0x5D}}}, {"\x1B[23;2~", {{0, 0x87}}},
            {"\x1B[24;2~", {{0, 0x88}}}, {"\x1B[1;5P", {{0, 0x5E}}}, {"\x1B[21;5~", {{0, 0x67}}},
            {"\x1B[23;5~", {{0, 0x89}}}, {"\x1B[24;5~", {{0, 0x8A}}}, {"\x1B[1;3P", {{0, 0x68}}},
            {"\x1B[21;3~", {{0, 0x71}}}, {"\x1B[23;3~", {{0, 0x8B}}}, {"\x1B[24;3~", {{0, 0x8C}}},
            {"\x1B[20;6~", {{0, 0x66}}},  // Ctrl+Shift: Ctrl wins, as on the PC
            {"\x1B[A", {{0, 0x48}}}, {"\x1B[B", {{0, 0x50}}}, {"\x1B[C", {{0, 0x4D}}}, {"\x1B[D", {{0, 0x4B}}},
            {"\x1BOA", {{0, 0x48}}}, {"\x1BOC", {{0, 0x4D}}}, {"\x1BOD", {{0, 0x4B}}},
            {"\x1BOH", {{0, 0x47}}}, {"\x1BOF", {{0, 0x4F}}}, {"\x1B[H", {{0, 0x47}}}, {"\x1B[F", {{0, 0x4F}}},
            {"\x1B[2~", {{0, 0x52}}}, {"\x1B[3~", {{0, 0x53}}}, {"\x1B[5~", {{0, 0x49}}}, {"\x1B[6~", {{0, 0x51}}},
            {"\x1B[1;2D", {{0, 0x4B}}}, {"\x1B[1;5D", {{0, 0x73}}}, {"\x1B[1;5C", {{0, 0x74}}},
            {"\x1B[1;5F", {{0, 0x75}}}, {"\x1B[6;5~", {{0, 0x76}}}, {"\x1B[1;5H", {{0, 0x77}}},
            {"\x1B[5;5~", {{0, 0x84}}}, {"\x1B[1;5A", {{0, 0x8D}}}, {"\x1B[1;5B", {{0, 0x91}}},
            {"\x1B[1;3A", {}}, {"\x1B[1;3D", {}}, {"\x1B[1;3C", {}},
            {"\x1B[1;3B", {}}, {"\x1B[3;3~", {}}, {"\x1B[1;9D", {}},
            {"\x1B[Z", {{0, 0x0F}}},
            // The keypad in application mode, Num Lock on.
            {"\x1BOt", {{'4', 0x4B}}}, {"\x1BOv", {{'6', 0x4D}}}, {"\x1BOM", {{0x0D, 0x1C}}},
            {"\x1BOk", {{'+', 0x4E}}},
        }},
        {"linux", {{"\x1B\t", {0, 0x0F}}}, {
            {"\x1B[[A", {{0, 0x3B}}}, {"\x1B[[E", {{0, 0x3F}}}, {"\x1B[17~", {{0, 0x40}}},
            // Shift+F3 to Shift+F10; Shift+F1 and Shift+F2 send F11's and F12's.
            {"\x1B[25~", {{0, 0x56}}}, {"\x1B[26~", {{0, 0x57}}}, {"\x1B[28~", {{0, 0x58}}},
            {"\x1B[29~", {{0, 0x59}}}, {"\x1B[31~", {{0, 0x5A}}}, {"\x1B[32~", {{0, 0x5B}}},
            {"\x1B[34~", {{0, 0x5D}}},
            {"\x1B[1~", {{0, 0x47}}}, {"\x1B[4~", {{0, 0x4F}}}, {"\x1B[G", {{0, 0x4C}}},
            {"\x1B[D", {{0, 0x4B}}}, {"\x1B\t", {{0, 0x0F}}},
        }},
        {"rxvt", {}, {
            {"\x1B[11~", {{0, 0x3B}}}, {"\x1B[7~", {{0, 0x47}}}, {"\x1B[8~", {{0, 0x4F}}},
            {"\x1B[2$", {{0, 0x52}}}, {"\x1B[23$", {{0, 0x87}}}, {"\x1B[11^", {{0, 0x5E}}},
            {"\x1B[24@", {{0, 0x8A}}}, {"\x1B[5^", {{0, 0x84}}},
            {"\x1B[a", {{0, 0x48}}}, {"\x1B[d", {{0, 0x4B}}}, {"\x1BOd", {{0, 0x73}}}, {"\x1BOc", {{0, 0x74}}},
        }},
        // A sequence given again stands for the key given last (End, not Insert).
        {"screen", {{"\x1BOP", {0, 0x3B}}, {"\x1B[4~", {0, 0x52}}, {"\x1B[1~", {0, 0x47}}, {"\x1B[4~", {0, 0x4F}}}, {
            {"\x1BOP", {{0, 0x3B}}}, {"\x1B[1~", {{0, 0x47}}}, {"\x1B[4~", {{0, 0x4F}}},
            {"\x1B[20~", {{0, 0x43}}}, {"\x1BOD", {{0, 0x4B}}}, {"\x1B[1;5D", {{0, 0x73}}},
        }},
        // vt100's terminfo gives the keypad's application keys to F5-F10.
        {"vt100", {{"\x1BOt", {0, 0x3F}}, {"\x1BOw", {0, 0x43}}, {"\x1BOx", {0, 0x44}}}, {
            {"\x1BOP", {{0, 0x3B}}}, {"\x1BOS", {{0, 0x3E}}}, {"\x1BOt", {{0, 0x3F}}},
            {"\x1BOw", {{0, 0x43}}}, {"\x1BOx", {{0, 0x44}}}, {"\x1BOD", {{0, 0x4B}}}, {"\x1BOC", {{0, 0x4D}}},
            {"\x08", {{0x08, 0x0E}}},
        }},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.Name);
        KeyDecoder decoder;
        for (const auto& [bytes, key] : family.OwnSequences) decoder.AddSequence(bytes, key);
        ExpectRows(decoder, family.Rows);
    }
}

TEST(KeyDecoder, LoneEscWaitsThenFlushesAsEsc) {
    KeyDecoder decoder;
    decoder.Feed("\x1B");
    EXPECT_TRUE(decoder.Waiting());
    // No key may come out yet, because the next byte could still turn this ESC into Alt or the
    // start of a sequence.
    EXPECT_FALSE(decoder.TakeKey());
    decoder.Flush();
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(Describe(TakeAll(decoder)), "1B,01 ");

    // The next byte in time makes it Alt.
    decoder.Feed("\x1B");
    // The second byte settles the matter by itself, so the key is ready without a flush.
    decoder.Feed("x");
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(Describe(TakeAll(decoder)), "00,2D ");

    // Two ESC presses are two ESCs, and ESC before a letter key sequence still ends.
    EXPECT_EQ(Describe(DecodeAll(decoder, "\x1B\x1B")), "1B,01 1B,01 ");
    // The first ESC is released as a key and the second becomes the Alt prefix of the letter.
    EXPECT_EQ(Describe(DecodeAll(decoder, "\x1B\x1B" "a")), "1B,01 00,1E ");
    EXPECT_EQ(Describe(DecodeAll(decoder, "\x1B[")), "00,1A ");
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeWhole) {
    for (const char* sequence : {"\x1B[17;2~", "\x1BOP", "\x1B[[B", "\x1B\x1B[D", "\xC3\xA9", "\xE2\x95\x90"}) {
        const std::string bytes = sequence;
        KeyDecoder whole;
        // The reference comes from the same bytes decoded in one piece, so this test is about
        // splitting only, not about which key is right.
        const std::string expected = Describe(DecodeAll(whole, bytes));
        // Cuts run from 1 to one less than the length, so both parts hold at least one byte. After
        // each first part the decoder must be waiting with no key ready, and the second part must
        // finish the key without a flush.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(testing::PrintToString(bytes) + " cut at " + std::to_string(cut));
            KeyDecoder decoder;
            decoder.Feed(bytes.substr(0, cut));
            EXPECT_TRUE(decoder.Waiting());
            EXPECT_FALSE(decoder.TakeKey());
            decoder.Feed(bytes.substr(cut));
            EXPECT_FALSE(decoder.Waiting());
            EXPECT_EQ(Describe(TakeAll(decoder)), expected);
        }
    }
}

// A terminal's own sequences, short and long, two of them alike up to the
// last byte of the shorter: whole however the reads cut them, with more
// bytes after them in the same read, and none taken for one close to it.
TEST(KeyDecoder, ATerminalsOwnSequencesDecodeWholeInAnyReads) {
    const struct {
        const char* Bytes;
        KeyCode Key;
    } own[] = {
        {"\x1BOt", {0, 0x3F}},             // vt100's F5, not the keypad's 4
        {"\x1B[200;5~", {0, 0x40}},        // eight bytes
        {"\x1B[1;12345X", {0, 0x41}},      // ten
        {"\x1B[1;123456Y", {0, 0x42}},     // eleven, the first nine of them those of the ten
    };
    KeyDecoder decoder;
    for (const auto& sequence : own) decoder.AddSequence(sequence.Bytes, sequence.Key);
    for (const auto& sequence : own) {
        const std::string bytes = sequence.Bytes;
        SCOPED_TRACE(testing::PrintToString(bytes));
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            decoder.Feed(bytes.substr(0, cut));
            EXPECT_TRUE(decoder.Waiting()) << "cut at " << cut;
            EXPECT_FALSE(decoder.TakeKey());
            decoder.Feed(bytes.substr(cut));
            EXPECT_EQ(Describe(TakeAll(decoder)), Describe({sequence.Key})) << "cut at " << cut;
        }
        EXPECT_EQ(Describe(DecodeAll(decoder, bytes + "x")), Describe({sequence.Key, {'x', 0x2D}}));
    }
    // Not the eight bytes' key where only their last differs.
    EXPECT_EQ(Describe(DecodeAll(decoder, "\x1B[200;5^")), "(none)");
}

TEST(KeyDecoder, TextBecomesCodePage437) {
    KeyDecoder utf8(InputEncoding::Utf8);
    ExpectRows(utf8, {
        {"\xC3\xA9", {{0x82, 0}}},           // é
        {"\xC3\xA0", {{0x85, 0}}},           // à
        {"\xC3\xBF", {{0x98, 0}}},           // ÿ
        {"\xC3\x91", {{0xA5, 0}}},           // Ñ
        {"\xE2\x95\x90", {{0xCD, 0}}},       // ═
        {"\xE2\x82\xAC" "a", {{'a', 0x1E}}}, // € is not in the code page
        {"\xE2\x86\x90" "a", {{'a', 0x1E}}}, // ← is only ESC's glyph
        {"\xE2\x99\xAA\xE2\x8C\x82", {}},     // ♪ (Enter's glyph), ⌂
        {"\xF0\x9F\x98\x80" "b", {{'b', 0x30}}},
        {"\xC3" "a", {{'a', 0x1E}}},         // cut short
        {"\x80\xBF" "c", {{'c', 0x2E}}},     // stray continuation bytes
        {"\xC0\xA1" "d", {{'d', 0x20}}},     // overlong
        {"\xE0\x82\xA0" "f", {{'f', 0x21}}}, // overlong no-break space
        {"\xED\xA0\x80" "e", {{'e', 0x12}}}, // surrogate
        {"\xC3", {}},
    });
    KeyDecoder latin1(InputEncoding::Latin1);
    ExpectRows(latin1, {
        {"\xE9", {{0x82, 0}}},
        {"\xE0" "a", {{0x85, 0}, {'a', 0x1E}}},
        {"\xA4", {}},  // the currency sign is not in the code page
        {"\x9B" "D", {{0, 0x4B}}},  // 8-bit CSI
    });
}

TEST(KeyDecoder, CtrlCIsABreakNotAKey) {
    KeyDecoder decoder;
    // The break byte sits between two letters: both must still arrive, and the break is reported
    // once and then cleared.
    decoder.Feed("a\x03" "b");
    EXPECT_TRUE(decoder.TakeBreak());
    EXPECT_FALSE(decoder.TakeBreak());
    EXPECT_EQ(Describe(TakeAll(decoder)), "61,1E 62,30 ");

    // A break byte does not combine with the ESC before it as Alt would; the ESC comes out as a
    // key of its own.
    decoder.Feed("\x1B\x03");
    decoder.Flush();
    EXPECT_TRUE(decoder.TakeBreak());
    EXPECT_EQ(Describe(TakeAll(decoder)), "1B,01 ");
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    KeyDecoder decoder;
    // The x after a sequence shows where the decoder thinks it ended: stopping too early would let
    // its last bytes through as typed keys, too late would swallow the x. The very long number
    // must not wrap round into a known key's. An unfinished ESC [ 12 vanishes at the flush, unlike
    // a bare ESC [, which counts as Alt.
    ExpectRows(decoder, {
        {"\x1B[99~x", {{'x', 0x2D}}},
        {"\x1B[?1;2cx", {{'x', 0x2D}}},
        {"\x1B[1;2;3Ax", {{'x', 0x2D}}},
        {"\x1B[200~x", {{'x', 0x2D}}},
        {"\x1B[1 qx", {{'x', 0x2D}}},
        {"\x1BOzx", {{'x', 0x2D}}},
        {"\x1B[[zx", {{'x', 0x2D}}},
        // A sequence broken off by a new one: the broken part goes, the new one counts.
        {"\x1B[1;\x1B[D", {{0, 0x4B}}},
        {"\x1B[12", {}},
        {"\x1B[99999999999999999999~x", {{'x', 0x2D}}},
    });
}

// Whatever arrives, the decoder neither stalls nor holds on to bytes.
TEST(KeyDecoder, GarbageNeverStallsIt) {
    // The fixed seed repeats the same byte stream on each run with the same library, so a failure
    // can be reproduced.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 12);
    const std::string alphabet = "\x1B[O;0123456789~$^@ABCDPQRSZ\xC3\xA9\x9B\x03";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Latin1}) {
        KeyDecoder decoder(encoding);
        // This added sequence is also the beginning of longer built-in ones such as ESC [ 1 ; 5 D,
        // which makes the decoder handle a match that more bytes could extend.
        decoder.AddSequence("\x1B[1;5", {0, 0x73});
        for (int round = 0; round < 3000; ++round) {
            std::string chunk;
            for (int i = length(random); i > 0; --i) {
                // Even rounds take arbitrary bytes; odd rounds draw from characters that occur in
                // key sequences, which get much deeper into the decoder than plain noise.
                chunk += static_cast<char>(round % 2 == 0 ? byte(random) : alphabet[pick(random)]);
            }
            decoder.Feed(chunk);
            // Flushing only in one round out of five lets unfinished input run on into the next
            // chunk.
            if (round % 5 == 0) decoder.Flush();
            while (decoder.TakeKey()) {
            }
        }
        decoder.Flush();
        EXPECT_FALSE(decoder.Waiting());
        // Clears the break and the keys left by the noise, so the q below is the only key that can
        // appear. It proves that no earlier byte is still held.
        decoder.TakeBreak();
        while (decoder.TakeKey()) {
        }
        EXPECT_EQ(Describe(DecodeAll(decoder, "q")), "71,10 ");
    }
}

TEST(KeyDecoder, EscDelayGivesTheWaitsWithinItsRange) {
    using std::chrono::milliseconds;
    // Whole numbers from 1 to 1000 are accepted as milliseconds; anything else, including a unit,
    // a leading space or a huge number, falls back to 20. The wait for text is the longer of the
    // ESC wait and 100, so 1 gives 100 and 250 gives 250.
    const struct {
        const char* Value;
        milliseconds Escape, Text;
    } rows[] = {
        {nullptr, milliseconds(20), milliseconds(100)}, {"", milliseconds(20), milliseconds(100)},
        {"1", milliseconds(1), milliseconds(100)},      {"250", milliseconds(250), milliseconds(250)},
        {"1000", milliseconds(1000), milliseconds(1000)}, {"0", milliseconds(20), milliseconds(100)},
        {"1001", milliseconds(20), milliseconds(100)},  {"-5", milliseconds(20), milliseconds(100)},
        {"25ms", milliseconds(20), milliseconds(100)},  {" 25", milliseconds(20), milliseconds(100)},
        {"99999999999999999999", milliseconds(20), milliseconds(100)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value == nullptr ? "unset" : row.Value);
        EXPECT_EQ(EscapeWait(row.Value), row.Escape);
        EXPECT_EQ(TextWait(EscapeWait(row.Value)), row.Text);
    }
}

// An unfinished UTF-8 character is reported apart from an unfinished key sequence, because it gets
// the longer wait. This holds behind an ESC as well, where the character belongs to an Alt key.
TEST(KeyDecoder, ACharacterCutByTheReadsWaitsAsText) {
    KeyDecoder decoder;
    decoder.Feed("\x1B");
    EXPECT_TRUE(decoder.Waiting());
    EXPECT_FALSE(decoder.WaitingForText());
    decoder.Feed("[2");
    EXPECT_FALSE(decoder.WaitingForText());
    // Settles and discards the open sequence before the separate decoders below are tried.
    decoder.Flush();
    TakeAll(decoder);
    for (const char* start : {"\xC3", "\x1B\xC3", "\xE2\x95"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(start)));
        KeyDecoder split;
        split.Feed(start);
        EXPECT_TRUE(split.WaitingForText());
    }
    // Latin-1 has no characters of several bytes, so its pending ESC is not a wait for text.
    KeyDecoder latin1(InputEncoding::Latin1);
    latin1.Feed("\x1B");
    EXPECT_FALSE(latin1.WaitingForText());
}

}  // namespace
}  // namespace textui
