// Code page 437, the screen's character set, and its Unicode form for terminals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The code point of a byte, one-to-one over all 256 bytes. The control range
// 01h-1Fh and 7Fh are the PC's glyphs (01h is U+263A, 7Fh is U+2302); 00h is
// U+0000, which a screen shows as a blank (see Cp437Glyph).
char32_t Cp437ToUnicode(std::uint8_t byte);

// What to draw for a byte in a screen cell: Cp437ToUnicode, with 00h as a blank.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose code point this is; none for code points outside the table,
// among them the C0 controls U+0001-U+001F and U+007F.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// What the bytes at the start of a text spell as UTF-8: a code point and the
// bytes it takes; Incomplete when they begin a well-formed letter that the
// text ends before (Length: the bytes there); Invalid when no well-formed
// letter starts there (Length 1). Overlong forms, surrogates and code points
// past U+10FFFF are invalid, at the first byte that shows it.
enum class Utf8Status { Ok, Incomplete, Invalid };
struct Utf8Letter {
    Utf8Status Status = Utf8Status::Invalid;
    char32_t CodePoint = 0;
    std::size_t Length = 1;
};
Utf8Letter DecodeUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogates).
void AppendUtf8(std::string& out, char32_t codePoint);

// A CP437 text as UTF-8, each byte by its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

// The CP437 text whose glyphs a UTF-8 text spells; none when the text is no
// well-formed UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace text
