/*
 * Measures a terminal's cursor strings at construction to set the bounds that AppendMove checks
 * first, and expands and compares them for a move which those bounds and the ANSI pricing leave
 * open.
 */
#include "textui/terminal/CursorMoves.h"

#include <algorithm>

#include "textui/Screen.h"
#include "textui/terminal/TerminalCaps.h"

namespace textui {

CursorMoves::CursorMoves(std::function<std::string(int, int)> address, std::function<std::string(int)> right,
                         bool ansiAddress, bool ansiRight)
    : address_(std::move(address)), right_(std::move(right)), ansiAddress_(ansiAddress), ansiRight_(ansiRight) {
    shortest_ = address_(0, 0).size();
    if (right_) shortest_ = std::min(shortest_, right_(1).size());
    // If the last cell's address is ESC [25;80H (8 bytes) and passing 8 cells is ESC [8C (4
    // bytes), the limit is 4.
    std::size_t limit = address_(ScreenRows - 1, ScreenColumns - 1).size();
    if (right_) limit = std::min(limit, right_(static_cast<int>(limit)).size());
    redrawLimit_ = static_cast<int>(limit);
}

bool CursorMoves::AppendExpanded(std::string& out, CursorPlace to, int gap, std::size_t redraw,
                                 std::string_view lineStart) const {
    // On a tie a cursor string wins, the address first.
    std::string best = address_(to.Row, to.Column);
    if (gap > 0 && right_) {
        std::string right = right_(gap);
        if (right.size() < best.size()) best = std::move(right);
    }
    if (redraw > 0 && redraw < best.size()) return false;
    // A line start gets here only when no shorter than shortest_, yet it can still beat a longer
    // address.
    out += !lineStart.empty() && lineStart.size() < best.size() ? lineStart : std::string_view(best);
    return true;
}

}  // namespace textui
