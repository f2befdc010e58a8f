#include "textui/terminal/ScreenDiff.h"

#include <algorithm>
#include <cstring>

namespace textui {

std::uint32_t DifferingRows(const Screen& now, const Screen& shown, std::uint32_t candidates, int rows) {
    std::uint32_t differing = 0;
    for (int row = 1; row <= std::min(rows, ScreenRows); ++row) {
        if ((candidates & RowBit(row)) == 0) continue;
        // A cell is its two bytes, so a row compares as its bytes do.
        static_assert(sizeof(Cell) == 2);
        if (std::memcmp(&now.At(1, row), &shown.At(1, row), ScreenColumns * sizeof(Cell)) != 0) differing |= RowBit(row);
    }
    return differing;
}

}  // namespace textui
