// Text and number helpers shared by the whole program; texts are code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

constexpr std::size_t MaxTextLength = 255;

// The text without its leading and trailing characters of codes 0 to 32, as
// a view into it.
std::string_view TrimmedView(std::string_view text);

// a-z and the accented small letters of code page 437 that have a capital.
char UpperCaseChar(char c);
std::string UpperCaseText(std::string_view text);
// The same in place, the letters mapping one to one.
void UpperCaseInPlace(std::string& text);

// A-Z as a-z and every other byte as it is: the letter case of file names and
// of the words a command line or the environment gives.
char AsciiLowerCase(char c);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The number conversion: leading blanks, optional sign, "$" and hex digits or
// decimal digits up to the end. On failure Value is 0 and ErrorPosition is the
// 1-based position of the first character that breaks the rule, and
// WellFormed says whether the text still has the number's form, failing
// only for too many digits.
struct NumberConversion {
    bool Ok = false;
    std::int16_t Value = 0;
    int ErrorPosition = 0;
    std::int64_t Exact = 0;  // the number before it was cut to 16 bits
    bool WellFormed = false;
};
NumberConversion ConvertNumber(std::string_view text);

// Removes trailing blanks, then converts. On failure the target receives the
// error position. The program itself calls ConvertNumber; this entry is kept
// for the number conversion's fuzz target.
bool TextToInteger(std::string_view text, std::int16_t& target);

std::string IntegerToText(long long n);

// A text as a message quotes what was typed: in double quotes, a quote or a
// backslash inside written \" or \\.
// Cut to what fits in room characters, closing quote included, never inside
// an escape.
std::string Quoted(std::string_view text, std::size_t room = std::string_view::npos);

}  // namespace text
