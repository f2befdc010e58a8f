/*
 * Turns cells of the screen model into UTF-8 strings through Run, which takes each character as a
 * code page 437 byte, so box-drawing bytes come out as readable glyphs. AttrAt alone bypasses it
 * and gives the raw attribute.
 */
#include "tests/support/ScreenText.h"

#include <algorithm>

#include "text/Cp437.h"

namespace support {

namespace {

std::string Run(const textui::Screen& screen, int column, int row, int length) {
    std::string text;
    // Column 78 with length 5 gives min(82, 80) = 80, so three cells are read.
    const int last = std::min(column + length - 1, textui::ScreenColumns);
    for (int c = column; c <= last; ++c) {
        text::AppendUtf8(text, text::Cp437Glyph(static_cast<std::uint8_t>(screen.At(c, row).Char)));
    }
    return text;
}

}  // namespace

std::string RowText(const textui::Screen& screen, int row) { return Run(screen, 1, row, textui::ScreenColumns); }

std::string RowText(const textui::TextUi& ui, int row) { return RowText(ui.Cells, row); }

std::string TextAt(const textui::Screen& screen, int column, int row, int length) {
    return Run(screen, column, row, length);
}

std::string TextAt(const textui::TextUi& ui, int column, int row, int length) {
    return Run(ui.Cells, column, row, length);
}

std::uint8_t AttrAt(const textui::TextUi& ui, int column, int row) { return ui.Cells.At(column, row).Attr; }

}  // namespace support
