// The 80x25 grid of code page 437 cells with attribute bytes, and the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace textui {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct Cell {
    char Char = ' ';
    std::uint8_t Attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    // Both bytes at once.
    friend bool operator==(const Cell& a, const Cell& b) {
        std::uint16_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
};
static_assert(sizeof(Cell) == 2, "a cell is its character and its attribute, nothing between");

// Bit r - 1 stands for row r.
constexpr std::uint32_t AllRows = (1U << ScreenRows) - 1;
constexpr std::uint32_t RowBit(int row) { return 1U << (row - 1); }

// Every cell blank in the default colours, copied where a screen starts.
// Defined out of line: a copy of values the compiler can see becomes a
// loop storing each cell, where a copy of unseen ones is one block copy.
extern const std::array<Cell, ScreenColumns * ScreenRows> BlankCells;

struct Screen {
    std::array<Cell, ScreenColumns * ScreenRows> Cells = BlankCells;
    int CursorColumn = 1;  // 1-based, absolute
    int CursorRow = 1;
    // The rows a write may have changed since the screen was last shown:
    // every write through At marks its row, so that showing the screen
    // compares only those. Written straight into Cells, a cell goes unmarked.
    std::uint32_t ChangedRows = AllRows;

    // 1-based column and row; both must lie on the screen.
    Cell& At(int column, int row) {
        ChangedRows |= RowBit(row);
        return Cells[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)];
    }
    const Cell& At(int column, int row) const { return Cells[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)]; }
};

}  // namespace textui
