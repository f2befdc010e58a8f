/*
 * Turns bytes from outside into text a terminal can show, by two routes. Names and escaped code
 * page 437 text go byte by byte through one loop, each with its own test for what to escape. UTF-8
 * text is decoded letter by letter, and where no letter to be kept starts, a single byte is
 * handled alone and decoding resumes after it. The octal escapes all come from AppendOctal.
 */
#include "text/PrintableName.h"

#include <cstdint>

#include "text/Cp437.h"

namespace text {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Splits the byte into 2, 3 and 3 bits, so there are always three digits: 9Bh gives \233. A digit
// that follows in the text therefore cannot be taken for part of the escape.
void AppendOctal(std::string& shown, unsigned char byte) {
    shown += '\\';
    shown += static_cast<char>('0' + (byte >> 6));
    shown += static_cast<char>('0' + ((byte >> 3) & 7));
    shown += static_cast<char>('0' + (byte & 7));
}

// Each byte as it is, but a backslash doubled and a byte escaped() picks as \ooo.
template <typename Escaped>
std::string WithBytesEscaped(std::string_view text, Escaped escaped) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (escaped(byte)) {
            AppendOctal(shown, byte);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::string PrintableName(std::string_view name) { return WithBytesEscaped(name, IsControl); }

std::string ShownCp437(std::string_view cp437, TextForm form) {
    if (form == TextForm::Utf8) return Cp437ToUtf8(cp437);
    // A byte whose glyph is no ASCII character is escaped.
    return WithBytesEscaped(cp437, [](unsigned char byte) { return byte < 0x20 || byte >= 0x7F; });
}

std::string ShownUtf8(std::string_view line, TextForm form) {
    std::string shown;
    while (!line.empty()) {
        // From U+00A0 on: below it lie the C1 controls.
        const Utf8Letter letter = DecodeUtf8(line);
        // Only one byte is consumed here, even of a well-formed letter: in the escaped form C2h
        // 9Bh, which is U+009B, comes out as \302\233.
        if (letter.Status != Utf8Status::Ok || letter.CodePoint < 0xA0) {
            const auto byte = static_cast<unsigned char>(line.front());
            if (form == TextForm::Escaped && byte >= 0x80) {
                AppendOctal(shown, byte);
            } else {
                shown += PrintableName(line.substr(0, 1));
            }
            line.remove_prefix(1);
            continue;
        }
        const std::string_view bytes = line.substr(0, letter.Length);
        line.remove_prefix(letter.Length);
        if (form == TextForm::Utf8) {
            shown += bytes;
        } else if (const std::optional<std::uint8_t> byte = UnicodeToCp437(letter.CodePoint)) {
            // U+00E9 becomes \202, its code page byte 82h; U+20AC has no such byte and becomes
            // \342\202\254.
            AppendOctal(shown, *byte);
        } else {
            for (const char c : bytes) AppendOctal(shown, static_cast<unsigned char>(c));
        }
    }
    return shown;
}

std::string QuotedUtf8(std::string_view typed, TextForm form) {
    std::string quoted = "\"";
    for (const char c : ShownUtf8(typed, form)) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace text
