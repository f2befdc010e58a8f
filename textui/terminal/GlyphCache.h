// The bytes that show each code page 437 character on a terminal: its
// UTF-8 form, its Latin-1 one, the VT100 line-drawing character or plain
// ASCII, worked out once for each byte when it is first drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "textui/terminal/TerminalCaps.h"

namespace textui {

struct Glyph {
    std::string Bytes;
    bool LineDrawing = false;  // drawn in the line-drawing character set
};

// The glyph of one byte; pure.
Glyph MakeGlyph(char cell, const TerminalCaps& caps);

class GlyphCache {
public:
    const Glyph& For(char cell, const TerminalCaps& caps) const {
        std::optional<Glyph>& glyph = glyphs_[static_cast<std::uint8_t>(cell)];
        if (!glyph) glyph = MakeGlyph(cell, caps);
        return *glyph;
    }

private:
    mutable std::array<std::optional<Glyph>, 256> glyphs_;
};

}  // namespace textui
