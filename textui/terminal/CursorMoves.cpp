/*
 * Measures sample cursor strings once, so that the inline code in the header can often decide
 * without expanding one.
 */
#include "textui/terminal/CursorMoves.h"

#include <algorithm>

#include "textui/Screen.h"

namespace textui {

CursorMoves::CursorMoves(std::function<std::string(int, int)> address, std::function<std::string(int)> right)
    : address_(std::move(address)), right_(std::move(right)) {
    shortest_ = address_(0, 0).size();
    if (right_) shortest_ = std::min(shortest_, right_(1).size());
    std::size_t limit = address_(ScreenRows - 1, ScreenColumns - 1).size();
    // With an 8-byte address, ANSI's move right by 8 takes 4 bytes, so the limit is 4 and gaps of
    // 1 to 3 cells may pay.
    if (right_) limit = std::min(limit, right_(static_cast<int>(limit)).size());
    redrawLimit_ = static_cast<int>(limit);
}

}  // namespace textui
