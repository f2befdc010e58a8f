#include "textui/terminal/CursorMoves.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "textui/terminal/ScreenWriter.h"

namespace textui {
namespace {

CursorMoves AnsiMoves(int rows = 25) {
    const TerminalCaps caps = AnsiCaps(256, OutputCharset::Utf8);
    CursorMoves moves(caps.CursorAddress, caps.CursorRight, caps.AnsiAddress, caps.AnsiRight);
    moves.SetTerminalRows(rows);
    return moves;
}

// Plays the caller's part: a false result means that drawing the gap again is cheapest, and the
// caller then sends those cells itself. An empty gap text gives length 0, which stands for cells
// that cannot be redrawn.
std::string Move(const CursorMoves& moves, CursorPlace from, CursorPlace to, std::string_view redrawn = {}) {
    std::string out;
    if (!moves.AppendMove(out, from, to, redrawn.size())) out += redrawn;
    return out;
}

// Costs are in bytes, not cells: two frame characters take six bytes in UTF-8, so the four-byte
// move right beats them. From an unknown place, relative moves have no starting point and only the
// address serves.
TEST(CursorMoves, TakesTheFewestBytes) {
    const std::string_view none;
    const struct {
        const char* Name;
        CursorPlace From, To;
        std::string_view Redrawn;  // the gap's cells as drawn again, where they can be
        std::string_view Expected;
    } rows[] = {
        {"already there", {4, 9}, {4, 9}, none, ""},
        {"from nowhere known", {-1, -1}, {4, 9}, none, "\x1B[5;10H"},
        {"one cell, drawn again", {2, 10}, {2, 11}, "b", "b"},
        {"one cell in another colour", {2, 10}, {2, 11}, none, "\x1B[C"},
        {"two cells, drawn again", {2, 10}, {2, 12}, "bc", "bc"},
        {"two cells in another colour", {2, 10}, {2, 12}, none, "\x1B[2C"},
        {"three cells, drawn again", {2, 10}, {2, 13}, "bcd", "bcd"},
        {"four cells: as long as the move right, which wins", {2, 10}, {2, 14}, "bcde", "\x1B[4C"},
        {"two frame cells of three bytes each", {2, 10}, {2, 12}, "\xE2\x95\x90\xE2\x95\x90", "\x1B[2C"},
        {"a long gap", {2, 10}, {2, 29}, none, "\x1B[19C"},
        {"back along the row", {2, 10}, {2, 4}, none, "\x1B[3;5H"},
        {"start of the row", {2, 40}, {2, 0}, none, "\r"},
        {"start of the next row", {2, 79}, {3, 0}, none, "\r\n"},
        {"next row, not its start", {2, 79}, {3, 1}, none, "\x1B[4;2H"},
        {"start of a row further down", {2, 79}, {4, 0}, none, "\x1B[5;1H"},
        {"start of the row above", {2, 79}, {1, 0}, none, "\x1B[2;1H"},
        {"start of a row from nowhere known", {-1, -1}, {3, 0}, none, "\x1B[4;1H"},
    };
    const CursorMoves moves = AnsiMoves();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Move(moves, row.From, row.To, row.Redrawn), row.Expected);
    }
}

TEST(CursorMoves, AnsiStringsPricedByTheirNumbersChooseAsTheStringsWould) {
    const auto address = [](int row, int column) {
        return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    const std::function<std::string(int)> right = [](int count) { return "\x1B[" + std::to_string(count) + "C"; };
    for (const bool withRight : {true, false}) {
        CursorMoves formatted(address, withRight ? right : std::function<std::string(int)>());
        CursorMoves priced(address, withRight ? right : std::function<std::string(int)>(), true, withRight);
        for (CursorMoves* moves : {&formatted, &priced}) moves->SetTerminalRows(25);
        const std::string redrawn(12, 'x');
        for (int from = -1; from < 80; from += 3) {
            for (const int row : {0, 8, 9, 24}) {
                for (int to = 0; to < 80; to += 1) {
                    for (const std::size_t cost : {0, 1, 3, 4, 5, 6, 12}) {
                        const CursorPlace start{from < 0 ? -1 : row, from}, end{row + (to % 7 == 0 ? 1 : 0), to};
                        SCOPED_TRACE(std::to_string(from) + " " + std::to_string(row) + " " + std::to_string(to));
                        ASSERT_EQ(Move(priced, start, end, std::string_view(redrawn).substr(0, cost)),
                                  Move(formatted, start, end, std::string_view(redrawn).substr(0, cost)));
                    }
                }
            }
        }
    }
}

TEST(CursorMoves, NoLineFeedFromTheTerminalsLastRow) {
    // A line feed there would scroll the terminal; from the row above it, it may.
    EXPECT_EQ(Move(AnsiMoves(24), {23, 10}, {24, 0}), "\x1B[25;1H");
    // With 24 rows the last is row 23, so a line feed from row 22 still stays on the screen.
    EXPECT_EQ(Move(AnsiMoves(24), {22, 10}, {23, 0}), "\r\n");
}

TEST(CursorMoves, WithoutAMoveRightTheAddressServes) {
    const TerminalCaps caps = AnsiCaps(256, OutputCharset::Utf8);
    const CursorMoves moves(caps.CursorAddress, nullptr);
    // Redrawing remains possible without a move right: two bytes against the address's seven.
    EXPECT_EQ(Move(moves, {2, 10}, {2, 12}), "\x1B[3;13H");
    EXPECT_EQ(Move(moves, {2, 10}, {2, 12}, "bc"), "bc");
}

TEST(CursorMoves, ALineStartIsPricedWhereACursorStringIsAsShort) {
    // A terminal that moves right by repeating a two-byte step, with a
    // four-byte address: the line feed's two bytes are no shorter than every
    // cursor string, so they must win among them.
    CursorMoves moves(
        [](int row, int column) {
            return std::string("\x1BY") + static_cast<char>(' ' + row) + static_cast<char>(' ' + column);
        },
        [](int count) {
            std::string right;
            // The literal is split because C is a hex digit and would otherwise become part of the
            // escape.
            for (int i = 0; i < count; ++i) right += "\x1B" "C";
            return right;
        });
    moves.SetTerminalRows(25);
    EXPECT_EQ(Move(moves, {2, 79}, {3, 0}), "\r\n");
    EXPECT_EQ(Move(moves, {2, 40}, {2, 0}), "\r");
    EXPECT_EQ(Move(moves, {2, 10}, {2, 11}), "\x1B" "C");
    // Four steps right would take eight bytes, so the four-byte address wins. Row 2 and column 14
    // are added to a space, giving a quote and a full stop.
    EXPECT_EQ(Move(moves, {2, 10}, {2, 14}), "\x1BY\".");
}

}  // namespace
}  // namespace textui
