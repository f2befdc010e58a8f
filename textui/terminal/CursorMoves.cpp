#include "textui/terminal/CursorMoves.h"

#include <algorithm>
#include <utility>

#include "textui/Screen.h"

namespace textui {

namespace {

// The start of the row by a carriage return, of the next row down with a
// line feed after it; empty where neither reaches `to`.
std::string_view LineStartMove(CursorPlace from, CursorPlace to, int rows) {
    if (to.Column != 0) return {};
    if (from.Row == to.Row && from.Column > 0) return "\r";
    if (from.Row >= 0 && to.Row == from.Row + 1 && to.Row < rows) return "\r\n";
    return {};
}

}  // namespace

CursorMoves::CursorMoves(std::function<std::string(int, int)> address, std::function<std::string(int)> right)
    : address_(std::move(address)), right_(std::move(right)) {
    shortest_ = static_cast<int>(address_(0, 0).size());
    if (right_) shortest_ = std::min(shortest_, static_cast<int>(right_(1).size()));
    longest_ = static_cast<int>(address_(ScreenRows - 1, ScreenColumns - 1).size());
}

std::string CursorMoves::Cheapest(CursorPlace from, CursorPlace to, std::optional<std::string_view> redrawn) const {
    if (from == to) return {};
    const int gap = Gap(from, to);
    // A move that needs no cursor string; shorter than any, it is the cheapest
    // without a cursor string priced.
    const std::string_view plain = gap > 0 ? redrawn.value_or(std::string_view()) : LineStartMove(from, to, rows_);
    if (!plain.empty() && static_cast<int>(plain.size()) < shortest_) return std::string(plain);
    std::string best = address_(to.Row, to.Column);
    const auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (gap > 0 && right_) consider(right_(gap));
    if (!plain.empty()) consider(std::string(plain));
    return best;
}

}  // namespace textui
