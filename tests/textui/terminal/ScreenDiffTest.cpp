/*
 * Checks how changed parts of the screen are found, from whole rows down to cells. Writes through
 * Screen::At set row bits in ChangedRows, DifferingRows narrows such a mask to rows that really
 * differ, and FirstChanged and FirstUnchanged find where a run of changed cells starts and ends
 * within one row.
 */
#include "textui/terminal/ScreenDiff.h"

#include <gtest/gtest.h>

#include <array>

#include "textui/TextUi.h"

namespace textui {
namespace {

TEST(ScreenDiff, OnlyCandidateRowsThatDifferAndAreShown) {
    Screen shown;
    Screen now = shown;
    now.At(1, 1).Char = 'a';
    now.At(80, 5).Attr = 0x4E;
    now.At(40, 25).Char = 'z';
    const struct {
        const char* Name;
        std::uint32_t Candidates;
        int Rows;
        // A row must be a candidate, differ and lie within the rows shown. Row 5 differs in an
        // attribute alone and still counts, while row 25 drops out when 24 rows are shown.
        std::uint32_t Expected;
    } rows[] = {
        {"every row", AllRows, 25, RowBit(1) | RowBit(5) | RowBit(25)},
        {"a changed row left out is taken as the same", AllRows & ~RowBit(5), 25, RowBit(1) | RowBit(25)},
        {"a marked row that is the same", RowBit(2) | RowBit(5), 25, RowBit(5)},
        {"no candidates", 0, 25, 0},
        {"24 rows shown", AllRows, 24, RowBit(1) | RowBit(5)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DifferingRows(now, shown, row.Candidates, row.Rows), row.Expected);
    }
}

TEST(ScreenDiff, WritesMarkTheirRows) {
    Screen screen;
    EXPECT_EQ(screen.ChangedRows, AllRows);  // a new screen is shown whole
    screen.ChangedRows = 0;
    // The const reference picks the const At, which leaves ChangedRows alone; the same read
    // through screen would mark row 7.
    const Screen& unchanged = screen;
    EXPECT_EQ(unchanged.At(3, 7).Char, ' ');  // reading marks nothing
    EXPECT_EQ(screen.ChangedRows, 0u);
    screen.At(3, 7).Char = 'x';
    screen.At(80, 25) = {'y', 0x0F};
    EXPECT_EQ(screen.ChangedRows, RowBit(7) | RowBit(25));

    // A direct write marks every row it runs on to.
    TextUi ui;
    ui.Cells.ChangedRows = 0;
    // Row comes before column here, the reverse of At. From row 3, column 80, the 'a' fills the
    // last cell and the 'b' runs on to row 4.
    WriteOnScreen(ui, "ab", 3, 80, 0x0F);
    EXPECT_EQ(ui.Cells.ChangedRows, RowBit(3) | RowBit(4));
}

TEST(ScreenDiff, FirstChangedAndUnchangedCellsOfARow) {
    // Changed: columns 0, 5-12 (a character or only an attribute), 40 and 79.
    std::array<Cell, ScreenColumns> shown{};
    std::array<Cell, ScreenColumns> now = shown;
    now[0].Char = 'a';
    for (int column = 5; column <= 12; ++column) now[static_cast<std::size_t>(column)].Attr = 0x4E;
    now[9].Char = 'b';
    now[40].Char = 'c';
    now[79].Char = 'd';
    const struct {
        int From;
        int Changed;
        // Both searches include the cell at From and give ScreenColumns when nothing is found.
        // From 6, inside the run 5-12, they give 6 and 13; from 13, an unchanged cell, they give
        // 40 and 13. Columns count from 0 here, not from 1 as in At.
        int Unchanged;
    } rows[] = {
        {0, 0, 1}, {1, 5, 1}, {5, 5, 13}, {6, 6, 13}, {13, 40, 13}, {41, 79, 41}, {79, 79, ScreenColumns},
        {ScreenColumns, ScreenColumns, ScreenColumns},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.From);
        EXPECT_EQ(FirstChanged(now.data(), shown.data(), row.From), row.Changed);
        EXPECT_EQ(FirstUnchanged(now.data(), shown.data(), row.From), row.Unchanged);
    }
    // A whole row changed, or none of it.
    EXPECT_EQ(FirstUnchanged(now.data(), now.data(), 0), 0);
    std::array<Cell, ScreenColumns> all = shown;
    for (Cell& cell : all) cell.Char = 'x';
    EXPECT_EQ(FirstUnchanged(all.data(), shown.data(), 0), ScreenColumns);
    EXPECT_EQ(FirstChanged(shown.data(), shown.data(), 0), ScreenColumns);
}

}  // namespace
}  // namespace textui
