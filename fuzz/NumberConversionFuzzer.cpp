// The number conversion and TextToInteger against a plain reference of the rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace {

struct Expected {
    bool Ok = false;
    std::int16_t Value = 0;
    int ErrorPosition = 0;
};

// Positions count from 1: a bad character at index 0 gives 1, and a text that ends too early gives
// its length plus 1, so 1 for an empty text and 2 for "-".
Expected FailAt(std::size_t index) { return {false, 0, static_cast<int>(index) + 1}; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Walks the text once, character by character, as the rules read.
Expected Reference(std::string_view text) {
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < length && text[i] == '$') {
        hex = true;
        ++i;
    }
    if (i == length) return FailAt(length);  // empty, blanks only, or nothing after the sign or "$"

    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return FailAt(i);
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so magnitude starts every step within 32 bits and cannot
        // overflow its 64. The position is that of the digit that crosses the limit: 2147483648
        // fails at 10. The sign plays no part, so -2147483648 fails too, at 11.
        if (magnitude > (hex ? 0xFFFF'FFFFull : 0x7FFF'FFFFull)) return FailAt(i);
    }
    std::uint32_t result = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps instead of overflowing: 1 becomes FFFFFFFFh, whose low word reads as
    // -1.
    if (negative) result = 0u - result;
    // Only the low 16 bits count, so a number too big for the result still succeeds: 40000 is
    // 9C40h and gives -25536, 65536 gives 0.
    return {true, static_cast<std::int16_t>(static_cast<std::uint16_t>(result & 0xFFFFu)), 0};
}

std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        char buffer[8];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && c != '\\') {
            out += c;
        } else {
            // A backslash comes here too, as \x5C, so an escape in the message cannot be mistaken
            // for input text.
            std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
            out += buffer;
        }
    }
    return out;
}

[[noreturn]] void Mismatch(const char* what, std::string_view text, const Expected& want, bool gotOk, int gotValue,
                           int gotPosition) {
    std::fprintf(stderr, "%s(\"%s\"): expected ok=%d value=%d position=%d, got ok=%d value=%d position=%d\n", what,
                 Printable(text).c_str(), want.Ok, want.Value, want.ErrorPosition, gotOk, gotValue, gotPosition);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Returning -1 tells libFuzzer to keep the input out of the corpus.
    if (size > text::MaxTextLength) return -1;  // texts never hold more
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Expected want = Reference(text);
    const text::NumberConversion got = text::ConvertNumber(text);
    // Value is compared on failure too and must then be 0; the position counts only on failure.
    if (got.Ok != want.Ok || got.Value != want.Value || (!want.Ok && got.ErrorPosition != want.ErrorPosition)) {
        Mismatch("ConvertNumber", text, want, got.Ok, got.Value, got.ErrorPosition);
    }

    // TextToInteger must ignore trailing blanks, which ConvertNumber rejects: "12 " fails there at
    // 3 but gives 12 here. Three blanks alone fail at 4 there and at 1 here.
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    const Expected wantInteger = Reference(trimmed);
    // A start value other than 0, so a call that forgets to write target shows up.
    std::int16_t target = 12345;
    const bool ok = text::TextToInteger(text, target);
    // On failure target carries the error position in place of a value.
    const int wantTarget = wantInteger.Ok ? wantInteger.Value : wantInteger.ErrorPosition;
    if (ok != wantInteger.Ok || target != wantTarget) {
        Mismatch("TextToInteger", text, wantInteger, ok, ok ? target : 0, ok ? 0 : target);
    }
    return 0;
}
