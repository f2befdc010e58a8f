// The pricing of cursor moves: which bytes take the terminal's cursor from
// where it stands to the next cell to draw, fewest first. Pure, like the
// writer that asks; inline, since the writer asks for every run of cells.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "textui/terminal/TerminalCaps.h"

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
    // (empty when it has none), as TerminalCaps holds them; where they are
    // the ANSI forms (TerminalCaps' AnsiAddress, AnsiRight), moves are priced
    // by their numbers and only the one chosen is formatted.
    CursorMoves(std::function<std::string(int row, int column)> address, std::function<std::string(int count)> right,
                bool ansiAddress = false, bool ansiRight = false);

    // A line feed from the terminal's last row would scroll it.
    void SetTerminalRows(int rows) { rows_ = rows; }

    // The cells the cursor would pass over moving right along its row; 0 for any other move.
    static int Gap(CursorPlace from, CursorPlace to) {
        return from.Row == to.Row && from.Column >= 0 && to.Column > from.Column ? to.Column - from.Column : 0;
    }

    // Whether a gap's cells drawn again, in these bytes, are shorter than
    // any cursor string, so that they are drawn again whatever the move.
    bool AlwaysRedrawn(std::size_t redrawnBytes) const { return redrawnBytes > 0 && redrawnBytes < shortest_; }

    // The widest gap that may be so: each of its cells takes a byte at least.
    int WidestAlwaysRedrawn() const { return shortest_ > 0 ? static_cast<int>(shortest_) - 1 : 0; }

    // Whether drawing a gap's cells again may beat every cursor string, so
    // that the caller need only work them out then.
    bool RedrawMayPay(int gap) const { return gap > 0 && gap < redrawLimit_; }

    // The fewest bytes from `from` to `to`: the cursor address, a move to the
    // right, a carriage return (with a line feed for the next row), or the
    // gap's cells drawn again as they stand, which take redrawnBytes; 0 where
    // the terminal cannot draw them so (another pen or character set). Appends
    // the cursor string chosen, or nothing when the cursor is there already,
    // and gives true; gives false, appending nothing, where drawing the cells
    // again is the cheapest.
    [[gnu::always_inline]] bool AppendMove(std::string& out, CursorPlace from, CursorPlace to, std::size_t redrawnBytes) const {
        if (from == to) return true;
        const int gap = Gap(from, to);
        const std::size_t redraw = gap > 0 ? redrawnBytes : 0;
        const std::string_view lineStart = gap > 0 ? std::string_view() : LineStartMove(from, to);
        // Shorter than any cursor string, a redraw or a line start needs none expanded.
        if (AlwaysRedrawn(redraw)) return false;
        if (!lineStart.empty() && lineStart.size() < shortest_) {
            out += lineStart;
            return true;
        }
        if (ansiAddress_ && (gap == 0 || !right_ || ansiRight_)) {
            // ESC [ row ; column H against ESC [ count C, as the strings below would be.
            const std::size_t address = 4 + Digits(to.Row + 1) + Digits(to.Column + 1);
            const bool right = gap > 0 && right_ && 3 + Digits(gap) < address;
            const std::size_t best = right ? 3 + Digits(gap) : address;
            if (redraw > 0 && redraw < best) return false;
            if (!lineStart.empty() && lineStart.size() < best) {
                out += lineStart;
            } else {
                AppendAnsi(out, right, to, gap);
            }
            return true;
        }
        return AppendExpanded(out, to, gap, redraw, lineStart);
    }

private:
    static std::size_t Digits(int number) {
        if (number < 10) return 1;
        if (number < 100) return 2;
        std::size_t digits = 3;
        for (number /= 1000; number > 0; number /= 10) ++digits;
        return digits;
    }
    static void AppendAnsi(std::string& out, bool right, CursorPlace to, int gap) {
        if (right) {
            AppendAnsiRight(out, gap);
        } else {
            AppendAnsiAddress(out, to.Row, to.Column);
        }
    }
    // The terminal's own strings expanded and compared.
    bool AppendExpanded(std::string& out, CursorPlace to, int gap, std::size_t redraw, std::string_view lineStart) const;

    // The start of the row by a carriage return, of the next row down with a
    // line feed after it; empty where neither reaches `to`.
    std::string_view LineStartMove(CursorPlace from, CursorPlace to) const {
        if (to.Column != 0) return {};
        if (from.Row == to.Row && from.Column > 0) return "\r";
        if (from.Row >= 0 && to.Row == from.Row + 1 && to.Row < rows_) return "\r\n";
        return {};
    }

    std::function<std::string(int, int)> address_;
    std::function<std::string(int)> right_;
    bool ansiAddress_ = false;
    bool ansiRight_ = false;
    std::size_t shortest_ = 0;  // no cursor string is shorter (ANSI ones grow with the numbers)
    // A gap this wide takes no fewer bytes drawn again than the longest move
    // right along the screen or the address of its last cell.
    int redrawLimit_ = 0;
    int rows_ = 0;
};

}  // namespace textui
