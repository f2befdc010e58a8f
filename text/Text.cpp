/*
 * Trims, changes case, converts and quotes texts one byte at a time, without any locale. Capitals
 * come from a 256-entry table built at compile time, while the ASCII comparison folds only A-Z and
 * leaves accented letters distinct. Number conversion reads blanks, sign, base and digits in a
 * single pass and reports where it stopped; TextToInteger wraps it and puts either the value or
 * that position in one variable.
 */
#include "text/Text.h"

#include <algorithm>
#include <array>

namespace text {
namespace {

// The cast matters where char is signed: without it the bytes from 80h on would be negative and be
// trimmed as blanks.
constexpr bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

// Code page 437: the small letters with a capital of their own, and the
// accented small letters whose capital is the plain letter.
constexpr std::array<unsigned char, 256> MakeUpperCaseTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
    }
    // Pairs of small letter and capital. Several small letters share one capital (83h, 85h, A0h
    // and A6h all give 41h), so the mapping cannot be undone. Bytes not listed keep the entry set
    // above.
    constexpr std::array<std::array<unsigned char, 2>, 27> accented{{
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92},
        {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41},
        {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
    }};
    for (const auto& [small, capital] : accented) {
        table[small] = capital;
    }
    return table;
}

constexpr std::array<unsigned char, 256> UpperCaseTable = MakeUpperCaseTable();

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

// A text of nothing but trimmed characters brings first up to last, and the second loop then has
// nothing to do: the result is empty. The view points into the caller's characters and must not
// outlive them.
std::string_view TrimmedView(std::string_view text) {
    // Pointers, not indexes: the fuzz build traces every comparison of two numbers.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && IsTrimmed(*first)) {
        ++first;
    }
    while (last != first && IsTrimmed(last[-1])) {
        --last;
    }
    return std::string_view(first, static_cast<std::size_t>(last - first));
}

char UpperCaseChar(char c) {
    // Every byte indexes the table: no bounds check to trace at each letter.
    return static_cast<char>(UpperCaseTable.data()[static_cast<unsigned char>(c)]);
}

std::string UpperCaseText(std::string_view text) {
    std::string result(text);
    UpperCaseInPlace(result);
    return result;
}

void UpperCaseInPlace(std::string& text) {
    const unsigned char* const table = UpperCaseTable.data();
    for (char& c : text) {
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    }
}

char AsciiLowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerCase(a[i]) != AsciiLowerCase(b[i])) return false;
    }
    return true;
}

NumberConversion ConvertNumber(std::string_view text) {
    const auto failAt = [](std::size_t position, bool wellFormed = false) {
        return NumberConversion{false, 0, static_cast<int>(position), 0, wellFormed};
    };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    if (i == text.size()) {
        // No digit follows, as in "", "-" or "$": the position is one past the end, so "-" fails
        // at 2.
        return failAt(text.size() + 1);
    }
    // Decimal magnitudes must fit in 31 bits, hexadecimal values in 32.
    const std::uint64_t limit = hex ? 0xFFFF'FFFFu : 0x7FFF'FFFFu;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0) {
            return failAt(i + 1);
        }
        // Checked after each digit, the magnitude is at most the limit before it is multiplied, so
        // 64 bits cannot overflow however long the text is.
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) {
            // "2147483648" passes the limit at its tenth digit and fails at 10, still well-formed;
            // with an "x" after it, it fails at 10 too, but not well-formed.
            const bool digitsToTheEnd = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                                    [hex](char c) { return DigitValue(c, hex) >= 0; });
            return failAt(i + 1, digitsToTheEnd);
        }
    }
    std::uint32_t value = static_cast<std::uint32_t>(magnitude);
    if (negative) {
        value = 0u - value;
    }
    // The low 16 bits, read as signed: out-of-range numbers wrap silently.
    const auto exact = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // 40000 is 9C40h and gives Value -25536 with Exact 40000; "$FFFFFFFF" gives Value -1 with
    // Exact 4294967295.
    return {true, static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu)), 0, exact, true};
}

// ConvertNumber alone rejects a trailing blank: "12 " fails there at 3, but converts to 12 here. A
// text of blanks only becomes empty and puts 1 in the target, so the target means nothing without
// the returned flag.
bool TextToInteger(std::string_view text, std::int16_t& target) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const NumberConversion conversion = ConvertNumber(text);
    target = conversion.Ok ? conversion.Value : static_cast<std::int16_t>(conversion.ErrorPosition);
    return conversion.Ok;
}

std::string IntegerToText(long long n) {
    return std::to_string(n);
}

std::string Quoted(std::string_view text, std::size_t room) {
    std::string quoted = "\"";
    for (const char c : text) {
        const std::size_t width = c == '"' || c == '\\' ? 2 : 1;
        // The size so far includes the opening quote, and one place is kept for the closing one.
        // With room 5, ab"c stops before the inner quote, since 3 + 2 exceeds 4, and gives "ab". A
        // room below 2 still yields the two quotes; testing it first keeps room - 1 from wrapping
        // at 0.
        if (room < 2 || quoted.size() + width > room - 1) break;
        if (width == 2) quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace text
