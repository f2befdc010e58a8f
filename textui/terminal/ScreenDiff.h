// Which rows of a screen differ from the one the terminal shows.
#pragma once

#include <cstdint>
#include <cstring>

#include "textui/Screen.h"

namespace textui {

// The rows among `candidates` (RowBit) up to row `rows` in which any cell of
// `now` differs from `shown`; a row outside the candidates is taken as the same.
std::uint32_t DifferingRows(const Screen& now, const Screen& shown, std::uint32_t candidates, int rows);

// Within one row's cells: the first column from `column` on whose cell
// differs from the one shown, or is the same; ScreenColumns where none is.
// Inline, as the writer asks for every run of changed cells.
inline int FirstChanged(const Cell* now, const Cell* shown, int column) {
    // Four cells compared at once while they are alike.
    while (column + 4 <= ScreenColumns && std::memcmp(now + column, shown + column, 4 * sizeof(Cell)) == 0) column += 4;
    while (column < ScreenColumns && now[column] == shown[column]) ++column;
    return column;
}

inline int FirstUnchanged(const Cell* now, const Cell* shown, int column) {
    // Four cells at once while each of them differs: a cell of the four
    // words' difference is zero where they are alike, and taking one from
    // each cell borrows in exactly those.
    const auto anyOfFourAlike = [](const Cell* a, const Cell* b) {
        std::uint64_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        const std::uint64_t difference = x ^ y;
        return ((difference - 0x0001000100010001U) & ~difference & 0x8000800080008000U) != 0;
    };
    static_assert(sizeof(Cell) == 2);
    while (column + 4 <= ScreenColumns && !anyOfFourAlike(now + column, shown + column)) column += 4;
    while (column < ScreenColumns && now[column] != shown[column]) ++column;
    return column;
}

}  // namespace textui
