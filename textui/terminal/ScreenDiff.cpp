#include "textui/terminal/ScreenDiff.h"

#include <algorithm>

namespace textui {

std::uint32_t DifferingRows(const Screen& now, const Screen& shown, std::uint32_t candidates, int rows) {
    std::uint32_t differing = 0;
    for (int row = 1; row <= std::min(rows, ScreenRows); ++row) {
        if ((candidates & RowBit(row)) == 0) continue;
        const Cell* a = &now.At(1, row);
        const Cell* b = &shown.At(1, row);
        if (!std::equal(a, a + ScreenColumns, b)) differing |= RowBit(row);
    }
    return differing;
}

}  // namespace textui
