// The bytes that show each code page 437 character on a terminal: its
// UTF-8 form, its Latin-1 one, the VT100 line-drawing character or plain
// ASCII, worked out once for each byte when it is first drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "textui/terminal/TerminalCaps.h"

namespace textui {

struct Glyph {
    std::string Bytes;
    bool LineDrawing = false;  // drawn in the line-drawing character set
};

// Printable ASCII is itself on every terminal.
constexpr bool ShowsAsItself(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// The glyph of one byte; pure.
Glyph MakeGlyph(char cell, const TerminalCaps& caps);

// A glyph as the writer copies it: at most four bytes (a code page 437
// character is at most three in UTF-8), kept in the cache's own array,
// where eight bytes a glyph make it one step of a cell's byte.
struct alignas(8) PackedGlyph {
    char Bytes[4] = {};
    std::uint8_t Size = 0;  // 0: not worked out yet
    bool LineDrawing = false;
    std::string_view View() const { return {Bytes, Size}; }
};

class GlyphCache {
public:
    const PackedGlyph& For(char cell, const TerminalCaps& caps) const {
        const PackedGlyph& glyph = glyphs_[static_cast<std::uint8_t>(cell)];
        return glyph.Size != 0 ? glyph : WorkOut(cell, caps);
    }

private:
    // Out of line, so that the writer's loops that ask for glyphs stay small.
    const PackedGlyph& WorkOut(char cell, const TerminalCaps& caps) const;
    static PackedGlyph Pack(const Glyph& glyph);

    mutable std::array<PackedGlyph, 256> glyphs_{};
};

}  // namespace textui
