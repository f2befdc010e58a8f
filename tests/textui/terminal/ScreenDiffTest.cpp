#include "textui/terminal/ScreenDiff.h"

#include <gtest/gtest.h>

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
    const Screen& unchanged = screen;
    EXPECT_EQ(unchanged.At(3, 7).Char, ' ');  // reading marks nothing
    EXPECT_EQ(screen.ChangedRows, 0u);
    screen.At(3, 7).Char = 'x';
    screen.At(80, 25) = {'y', 0x0F};
    EXPECT_EQ(screen.ChangedRows, RowBit(7) | RowBit(25));

    // A direct write marks every row it runs on to.
    TextUi ui;
    ui.Cells.ChangedRows = 0;
    WriteOnScreen(ui, "ab", 3, 80, 0x0F);
    EXPECT_EQ(ui.Cells.ChangedRows, RowBit(3) | RowBit(4));
}

}  // namespace
}  // namespace textui
