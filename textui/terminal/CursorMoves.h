// The pricing of cursor moves: which bytes take the terminal's cursor from
// where it stands to the next cell to draw, fewest first. Pure, like the
// writer that asks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace textui {

// A cursor position, 0-based; -1 where the terminal's cursor is not known.
struct CursorPlace {
    int Row = -1;
    int Column = -1;
    friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

class CursorMoves {
public:
    // The terminal's cursor address (required) and its move to the right
    // (empty when it has none), as TerminalCaps holds them.
    CursorMoves(std::function<std::string(int row, int column)> address, std::function<std::string(int count)> right);

    // A line feed from the terminal's last row would scroll it.
    void SetTerminalRows(int rows) { rows_ = rows; }

    // The cells the cursor would pass over moving right along its row; 0 for any other move.
    static int Gap(CursorPlace from, CursorPlace to) {
        return from.Row == to.Row && from.Column >= 0 && to.Column > from.Column ? to.Column - from.Column : 0;
    }

    // Whether drawing a gap's cells again may beat every cursor string, so
    // that the caller need only work them out then.
    bool RedrawMayPay(int gap) const { return gap > 0 && gap < longest_; }

    // The fewest bytes from `from` to `to`: the cursor address, a move to the
    // right, a carriage return (with a line feed for the next row), or
    // `redrawn`, the gap's cells drawn again as they stand, which the caller
    // gives only where the terminal can draw them so (the same pen and
    // character set). Empty when the cursor is there already.
    std::string Cheapest(CursorPlace from, CursorPlace to, std::optional<std::string_view> redrawn) const;

private:
    std::function<std::string(int, int)> address_;
    std::function<std::string(int)> right_;
    int shortest_ = 0;  // no cursor string is shorter (ANSI ones grow with the numbers)
    int longest_ = 0;   // nor longer: the address of the screen's last cell
    int rows_ = 0;
};

}  // namespace textui
