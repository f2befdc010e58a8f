/*
 * Chooses the bytes that draw a code page 437 byte, trying the richest form the terminal takes and
 * falling back step by step to plain ASCII. MakeGlyph makes the choice, WorkOut stores it packed
 * in the byte's slot, and later lookups read that slot. A slot is found by the byte alone, so one
 * cache must be used with the same terminal capabilities throughout.
 */
#include "textui/terminal/GlyphCache.h"

#include <algorithm>

#include "text/Cp437.h"

namespace textui {

namespace {

// The code page's box and block characters on a terminal without Unicode:
// the VT100 line-drawing character, and plain ASCII where there is none.
struct LineDrawing {
    std::uint8_t Cp437;
    char Vt100;
    char Ascii;
};

constexpr LineDrawing LineDrawings[] = {
    {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xCD, 'q', '-'},
    {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xD5, 'l', '+'}, {0xD6, 'l', '+'},
    {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xB8, 'k', '+'}, {0xB7, 'k', '+'},
    {0xC0, 'm', '+'}, {0xC8, 'm', '+'}, {0xD4, 'm', '+'}, {0xD3, 'm', '+'},
    {0xD9, 'j', '+'}, {0xBC, 'j', '+'}, {0xBE, 'j', '+'}, {0xBD, 'j', '+'},
    {0xC3, 't', '+'}, {0xCC, 't', '+'}, {0xC6, 't', '+'}, {0xC7, 't', '+'},
    {0xB4, 'u', '+'}, {0xB9, 'u', '+'}, {0xB5, 'u', '+'}, {0xB6, 'u', '+'},
    {0xC2, 'w', '+'}, {0xCB, 'w', '+'}, {0xD1, 'w', '+'}, {0xD2, 'w', '+'},
    {0xC1, 'v', '+'}, {0xCA, 'v', '+'}, {0xCF, 'v', '+'}, {0xD0, 'v', '+'},
    {0xC5, 'n', '+'}, {0xCE, 'n', '+'}, {0xD8, 'n', '+'}, {0xD7, 'n', '+'},
    {0xB0, 'a', '#'}, {0xB1, 'a', '#'}, {0xB2, 'a', '#'}, {0xDB, '0', '#'},
    {0xF8, 'f', 'o'}, {0xF1, 'g', '+'}, {0xF9, '~', '.'}, {0xFA, '~', '.'},
    {0xF3, 'y', '<'}, {0xF2, 'z', '>'}, {0xE3, '{', '?'}, {0x9C, '}', '?'},
    {0x04, '`', '?'}, {0x1A, '+', '>'}, {0x1B, ',', '<'}, {0x18, '-', '^'},
    {0x19, '.', 'v'},
};

}  // namespace

Glyph MakeGlyph(char cell, const TerminalCaps& caps) {
    const auto byte = static_cast<std::uint8_t>(cell);
    if (ShowsAsItself(byte)) return {std::string(1, cell), false};
    if (byte == 0x00) return {" ", false};
    const char32_t codePoint = text::Cp437Glyph(byte);
    if (caps.Charset == OutputCharset::Utf8) {
        Glyph glyph;
        text::AppendUtf8(glyph.Bytes, codePoint);
        return glyph;
    }
    // From A0h up a Latin-1 byte equals its code point, so 81h (u with diaeresis, U+00FC) goes out
    // as FCh. Other characters go on to the table.
    if (caps.Charset == OutputCharset::Latin1 && codePoint >= 0xA0 && codePoint <= 0xFF) {
        return {std::string(1, static_cast<char>(codePoint)), false};
    }
    if (codePoint == 0xA0) return {" ", false};
    for (const LineDrawing& entry : LineDrawings) {
        if (entry.Cp437 != byte) continue;
        if (!caps.EnterLineDrawing.empty()) {
            const std::string& map = caps.LineDrawingMap;
            // The map holds pairs: the VT100 character, then the one this terminal wants for it.
            // An odd character at the end is ignored, and a character the map lacks gets its ASCII
            // form below.
            for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
                if (map[i] == entry.Vt100) return {std::string(1, map[i + 1]), true};
            }
        }
        return {std::string(1, entry.Ascii), false};
    }
    return {"?", false};
}

const PackedGlyph& GlyphCache::WorkOut(char cell, const TerminalCaps& caps) const {
    PackedGlyph& glyph = glyphs_[static_cast<std::uint8_t>(cell)];
    if (ShowsAsItself(static_cast<std::uint8_t>(cell))) {
        glyph.Bytes[0] = cell;
        glyph.Size = 1;
    } else {
        glyph = Pack(MakeGlyph(cell, caps));
    }
    return glyph;
}

PackedGlyph GlyphCache::Pack(const Glyph& glyph) {
    PackedGlyph packed;
    // Bytes past the fourth are cut. An empty glyph would leave Size at 0, and its slot would be
    // worked out again at every draw.
    packed.Size = static_cast<std::uint8_t>(std::min(glyph.Bytes.size(), sizeof packed.Bytes));
    std::copy_n(glyph.Bytes.data(), packed.Size, packed.Bytes);
    packed.LineDrawing = glyph.LineDrawing;
    return packed;
}

}  // namespace textui
