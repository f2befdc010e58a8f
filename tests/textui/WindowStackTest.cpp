#include <string>
#include <utility>
#include <vector>

#include "tests/textui/TextUiFixture.h"

namespace textui_test {
namespace {

using WindowStack = TextUiTest;
using DirectWrite = TextUiTest;
using Attributes = TextUiTest;

// Holds copies, so later drawing on the screen leaves a snapshot unchanged. The stack is not part
// of the comparison; tests check it separately.
struct Snapshot {
    textui::Screen Cells;
    textui::Rect Active;
    std::uint8_t TextAttribute;
    friend bool operator==(const Snapshot& a, const Snapshot& b) {
        return a.Cells.Cells == b.Cells.Cells && a.Cells.CursorColumn == b.Cells.CursorColumn &&
               a.Cells.CursorRow == b.Cells.CursorRow && a.Active == b.Active && a.TextAttribute == b.TextAttribute;
    }
};

Snapshot Take(const textui::TextUi& ui) { return {ui.Cells, ui.Active, ui.TextAttribute}; }

// Compares the screen after each removal with a snapshot taken just before the matching show. The
// second window covers columns 50-60 and rows 10-20 of the first, so its removal has to bring back
// frame, interior and pattern cells together.
TEST_F(WindowStack, RemovingEachWindowRestoresWhatItsShowFound) {
    FillWithPattern();
    // Cursor and colour leave their starting values before the snapshot, so a removal that merely
    // reset them to defaults would fail.
    textui::MoveCursor(ui, 7, 9);
    textui::SetTextColour(ui, 3);
    const Snapshot bare = Take(ui);

    textui::TextWindow* outer = Show(5, 3, 60, 20, "Outer");
    ASSERT_NE(outer, nullptr);
    // The state inside the outer window changes after its show. Removing the inner window must
    // therefore restore what was current when the inner one appeared, not the state the outer show
    // had set up.
    textui::MoveCursor(ui, 4, 2);
    textui::SetTextBackground(ui, 1);
    ASSERT_TRUE(textui::WriteText(ui, "inside the outer window"));
    const Snapshot withOuter = Take(ui);

    // Overlaps the outer window's frame and the pattern beside it.
    ASSERT_NE(Show(50, 10, 75, 24, "Inner"), nullptr);
    EXPECT_EQ(ui.Stack.size(), 2U);

    // Removal hands ownership to the caller, so the window can still be read here until it is
    // passed on to be freed.
    auto inner = textui::RemoveTopWindow(ui);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Header, "Inner");
    textui::FreeTextWindow(std::move(inner));
    EXPECT_TRUE(Take(ui) == withOuter);

    auto removed = textui::RemoveTopWindow(ui);
    // The same object comes back that the show returned: the raw pointer stays valid while the
    // stack, and then the returned owner, holds the window.
    EXPECT_EQ(removed.get(), outer);
    EXPECT_TRUE(Take(ui) == bare);
    EXPECT_TRUE(ui.Stack.empty());
    EXPECT_EQ(textui::RemoveTopWindow(ui), nullptr);
}

TEST_F(WindowStack, ShowMakesTheInteriorActiveInTheWindowAttribute) {
    // Makes the current attribute 0x02 first, so the 0x1E expected below can only come from the
    // window.
    textui::SetTextColour(ui, 2);
    auto window = textui::CreateTextWindow(ui, 10, 10, 70, 15, true, true, true, 0x1E, 0x2E, 0x4E, "");
    ASSERT_NE(window, nullptr);
    textui::ShowTextWindow(ui, std::move(window));
    EXPECT_EQ(ui.Active, (textui::Rect{11, 11, 69, 14}));
    EXPECT_EQ(ui.TextAttribute, 0x1E);
    EXPECT_EQ(ui.Cells.CursorColumn, 11);
    EXPECT_EQ(ui.Cells.CursorRow, 11);
    EXPECT_EQ(AttrAt(ui, 11, 11), 0x1E);  // clear on: blanked in the window attribute
    EXPECT_EQ(AttrAt(ui, 69, 14), 0x1E);
}

TEST_F(WindowStack, DrawsTheFrameInTheFrameAttribute) {
    FillWithPattern();
    // Column 3, row 3 lies inside the frame drawn next, whose interior is columns 3-5 and rows
    // 3-4.
    const textui::Cell inside = ui.Cells.At(3, 3);
    ASSERT_NE(Show(2, 2, 6, 5, "", false), nullptr);
    EXPECT_EQ(TextAt(ui, 2, 2, 5), "╒═══╕");
    EXPECT_EQ(TextAt(ui, 2, 3, 1), "│");
    EXPECT_EQ(TextAt(ui, 6, 4, 1), "│");
    EXPECT_EQ(TextAt(ui, 2, 5, 5), "╘═══╛");
    for (int column = 2; column <= 6; ++column) {
        EXPECT_EQ(AttrAt(ui, column, 2), 0x2E);
        EXPECT_EQ(AttrAt(ui, column, 5), 0x2E);
    }
    EXPECT_EQ(ui.Cells.At(3, 3), inside);  // clear off leaves the interior alone
}

// The start column is X1 plus half the free width, rounded down. For 10-70 the frame is 61 wide;
// 12 header characters leave 49, half is 24, so the header starts at 34. A header longer than the
// space between the corners is cut at its end: 60 characters become 59 and start at 11.
TEST_F(WindowStack, CentresTheHeaderOneColumnLeftOnAnOddDifference) {
    struct Case {
        int X1, X2;
        std::string Header;
        int Start;
        std::string Shown;
    };
    // Has 90 characters, more than the 78 cells between the corners of an 80-column frame.
    const std::string long80(90, 'h');
    const std::vector<Case> cases = {
        {10, 70, "Changes Made", 34, "Changes Made"},
        {1, 80, "Options To Set", 34, "Options To Set"},
        {1, 80, "Instructions", 35, "Instructions"},
        {1, 80, long80, 2, std::string(78, 'h')},
        {10, 70, std::string(60, 'x'), 11, std::string(59, 'x')},
        {10, 70, std::string(59, 'x'), 11, std::string(59, 'x')},
        {10, 70, "Y", 40, "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Header);
        // A fresh screen for each case keeps earlier windows off the stack. It also drops the
        // fixture's colours, which does not matter here because the attributes checked are those
        // handed to the window.
        ui = textui::TextUi{};
        ASSERT_NE(Show(c.X1, 1, c.X2, 6, c.Header), nullptr);
        const int length = static_cast<int>(c.Shown.size());
        EXPECT_EQ(TextAt(ui, c.X1, 1, c.X2 - c.X1 + 1),
                  "╒" + Repeat("═", c.Start - c.X1 - 1) + c.Shown + Repeat("═", c.X2 - c.Start - length) + "╕");
        // Looks one cell to either side of each header edge, so a header attribute that spreads
        // too far or stops short is caught. For headers that fill the width, the outer neighbours
        // are the corners.
        EXPECT_EQ(AttrAt(ui, c.Start - 1, 1), 0x2E);
        EXPECT_EQ(AttrAt(ui, c.Start, 1), 0x4E);
        EXPECT_EQ(AttrAt(ui, c.Start + length - 1, 1), 0x4E);
        EXPECT_EQ(AttrAt(ui, c.Start + length, 1), 0x2E);
    }
}

TEST_F(WindowStack, ChangesMadeHeaderHasTwentyThreeFrameCharactersBeforeAndTwentyFourAfter) {
    ASSERT_NE(Show(10, 10, 70, 15, "Changes Made"), nullptr);
    EXPECT_EQ(TextAt(ui, 10, 10, 61), "╒" + Repeat("═", 23) + "Changes Made" + Repeat("═", 24) + "╕");
}

// Only the cells depend on the save switch. The active rectangle, cursor column and attribute come
// back without it, while the window's picture stays on the screen.
TEST_F(WindowStack, WithoutSaveRemovalLeavesTheCellsButRestoresTheState) {
    const Snapshot bare = Take(ui);
    ASSERT_NE(Show(1, 1, 10, 5, "", true, false), nullptr);
    const textui::Screen shown = ui.Cells;
    textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    EXPECT_EQ(ui.Cells.Cells, shown.Cells);
    EXPECT_EQ(ui.Active, bare.Active);
    EXPECT_EQ(ui.Cells.CursorColumn, bare.Cells.CursorColumn);
    EXPECT_EQ(ui.TextAttribute, bare.TextAttribute);
}

TEST_F(WindowStack, RefusesRectanglesOffTheScreenOrWithoutInterior) {
    // Each rectangle breaks one rule: column 0, row 0, column 81, row 26, right edge before left,
    // two columns wide, two rows high. The last two would leave no cell between the frame lines.
    const textui::Rect bad[] = {{0, 1, 10, 5}, {1, 0, 10, 5}, {70, 1, 81, 5}, {1, 20, 10, 26},
                                {10, 5, 5, 10}, {1, 1, 2, 5},  {1, 1, 10, 2}};
    for (const textui::Rect& r : bad) {
        SCOPED_TRACE(testing::Message() << r.X1 << "," << r.Y1 << "," << r.X2 << "," << r.Y2);
        EXPECT_EQ(textui::CreateTextWindow(ui, r.X1, r.Y1, r.X2, r.Y2, true, true, true, 0x0F, 0x2E, 0x4E, "h"),
                  nullptr);
    }
    // A refused creation yields null, and showing null pushes nothing, so the two calls can be
    // chained as the fixture does.
    EXPECT_EQ(textui::ShowTextWindow(ui, nullptr), nullptr);
    EXPECT_TRUE(ui.Stack.empty());
    EXPECT_NE(Show(1, 1, 3, 3), nullptr);  // the smallest: one interior cell
    EXPECT_EQ(ui.Active, (textui::Rect{2, 2, 2, 2}));
}

TEST_F(WindowStack, ClearBlanksOnlyTheActiveWindowAndHomesTheCursor) {
    FillWithPattern();
    ASSERT_NE(Show(10, 10, 20, 15, "", false), nullptr);
    const textui::Cell outside = ui.Cells.At(9, 12);
    textui::SetTextBackground(ui, 4);
    // Puts the cursor at column 15, row 13, away from the corner, so that homing it is visible.
    textui::MoveCursor(ui, 5, 3);
    textui::ClearActiveWindow(ui);
    EXPECT_EQ(TextAt(ui, 10, 12, 11), "│" + std::string(9, ' ') + "│");
    // Clearing uses the current attribute: the background just set to 4 over the window's
    // foreground 15 gives 0x4F.
    EXPECT_EQ(AttrAt(ui, 11, 11), 0x4F);
    EXPECT_EQ(AttrAt(ui, 19, 14), 0x4F);
    EXPECT_EQ(ui.Cells.At(9, 12), outside);
    EXPECT_EQ(ui.Cells.CursorColumn, 11);
    EXPECT_EQ(ui.Cells.CursorRow, 11);
}

TEST_F(WindowStack, MoveCursorIsRelativeAndIgnoredOutside) {
    ASSERT_NE(Show(10, 10, 70, 15), nullptr);  // interior 59 x 4
    struct Case {
        int Column, Row, ExpectColumn, ExpectRow;
    };
    const Case cases[] = {{3, 2, 13, 12}, {59, 4, 69, 14}, {1, 1, 11, 11}, {60, 1, 11, 11},
                          {1, 5, 11, 11}, {0, 1, 11, 11},  {1, 0, 11, 11}, {-3, -3, 11, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Column << "," << c.Row);
        // Starts each case from the interior's first cell, 11,11, which is where the cursor must
        // still be after a move that is ignored.
        textui::MoveCursor(ui, 1, 1);
        textui::MoveCursor(ui, c.Column, c.Row);
        EXPECT_EQ(ui.Cells.CursorColumn, c.ExpectColumn);
        EXPECT_EQ(ui.Cells.CursorRow, c.ExpectRow);
    }
}

TEST_F(DirectWrite, WindowWriteIsRelativeAndScreenWriteAbsoluteNeitherMovesTheCursor) {
    ASSERT_NE(Show(1, 4, 80, 20), nullptr);
    // Both calls take the row before the column. The interior begins at column 2, row 5, so window
    // position 1,1 lands there, while the screen write uses 19 and 70 as they are.
    textui::WriteInWindow(ui, "A - x", 1, 1, 0x0F);
    textui::WriteOnScreen(ui, "Page 1/3", 19, 70, 0x0B);
    EXPECT_EQ(TextAt(ui, 2, 5, 5), "A - x");
    EXPECT_EQ(TextAt(ui, 70, 19, 8), "Page 1/3");
    EXPECT_EQ(AttrAt(ui, 70, 19), 0x0B);
    EXPECT_EQ(ui.Cells.CursorColumn, 2);
    EXPECT_EQ(ui.Cells.CursorRow, 5);
}

// A row is put whole, whichever of its cells differs, and only a row that
// differs is marked for the writer; rows outside the window are left alone.
TEST_F(DirectWrite, PutRowCopiesARowDifferingInAnyCellAndMarksOnlyThat) {
    ASSERT_NE(Show(10, 4, 70, 12), nullptr);  // interior columns 11 to 69, rows 5 to 11
    const int width = ui.Active.X2 - ui.Active.X1 + 1;
    std::vector<textui::Cell> row(static_cast<std::size_t>(width), textui::Cell{'.', 0x1F});
    textui::PutWindowRow(ui, 2, row.data());
    ASSERT_EQ(TextAt(ui, 11, 6, width), std::string(static_cast<std::size_t>(width), '.'));

    struct Case {
        const char* What;
        int Index;  // the one cell of the row that changes; -1 for none
    };
    for (const Case c : {Case{"first cell", 0}, Case{"middle cell", width / 2}, Case{"last cell", width - 1},
                         Case{"no cell", -1}}) {
        SCOPED_TRACE(c.What);
        auto changed = row;
        if (c.Index >= 0) changed[static_cast<std::size_t>(c.Index)] = textui::Cell{'#', 0x4E};
        ui.Cells.ChangedRows = 0;
        textui::PutWindowRow(ui, 2, changed.data());
        EXPECT_EQ(ui.Cells.ChangedRows, c.Index >= 0 ? textui::RowBit(6) : 0U);
        for (int i = 0; i < width; ++i) {
            EXPECT_EQ(std::as_const(ui.Cells).At(11 + i, 6), changed[static_cast<std::size_t>(i)]) << "column " << 11 + i;
        }
        ui.Cells.ChangedRows = 0;
        textui::PutWindowRow(ui, 2, changed.data());  // the same again
        EXPECT_EQ(ui.Cells.ChangedRows, 0U);
        row = changed;
    }
    const textui::Screen before = ui.Cells;
    textui::PutWindowRow(ui, 0, row.data());
    textui::PutWindowRow(ui, 8, row.data());  // the frame's row, below the interior
    EXPECT_TRUE(ui.Cells.Cells == before.Cells);
}

TEST_F(DirectWrite, RunsPastTheEdgeIntoTheNextRowAndStopsAtTheScreenEnd) {
    ASSERT_NE(Show(1, 4, 80, 20), nullptr);
    textui::WriteInWindow(ui, "0123456789", 1, 75, 0x0F);  // columns 76-80 of row 5, then 1-5 of row 6
    // The window does not clip the text: its fifth character replaces the right frame line in
    // column 80, and the sixth the left frame line of the next row.
    EXPECT_EQ(TextAt(ui, 76, 5, 5), "01234");
    EXPECT_EQ(TextAt(ui, 1, 6, 5), "56789");

    textui::WriteOnScreen(ui, "tail", 25, 78, 0x0F);  // the last cell takes 'a'; the rest is dropped
    EXPECT_EQ(TextAt(ui, 78, 25, 3), "tai");
    textui::WriteOnScreen(ui, "head", 1, -1, 0x0F);  // two cells before the screen's first
    EXPECT_EQ(TextAt(ui, 1, 1, 2), "ad");
    // Row 40 lies wholly beyond the 25 rows, so nothing is drawn. The 3000 characters that follow
    // exceed the screen's 2000 cells and must end at its last one.
    textui::WriteOnScreen(ui, "far", 40, 1, 0x0F);
    textui::WriteInWindow(ui, std::string(3000, 'z'), 1, 1, 0x0F);
    EXPECT_EQ(TextAt(ui, 80, 25, 1), "z");
}

// The low four bits hold the colour, bits 4-6 the background and bit 7 blink. Colour 4 + 128 over
// background 2 gives 0xA4; background 9 is reduced to 1 and keeps the blink bit, giving 0x94.
TEST_F(Attributes, TextColourAndBackgroundSetTheirPart) {
    EXPECT_EQ(ui.TextAttribute, 0x0F);
    textui::SetTextBackground(ui, 2);
    EXPECT_EQ(ui.TextAttribute, 0x2F);
    textui::SetTextColour(ui, 14);
    EXPECT_EQ(ui.TextAttribute, 0x2E);
    textui::SetTextColour(ui, 4 + 128);  // blink
    EXPECT_EQ(ui.TextAttribute, 0xA4);
    textui::SetTextBackground(ui, 9);    // only 0-7 exist
    EXPECT_EQ(ui.TextAttribute, 0x94);
}

TEST_F(Attributes, MonoMappingAppliesOnlyWithBothSwitchesOn) {
    struct Case {
        std::uint8_t In, Mono;
    };
    // On black, a bright colour becomes 0x0F and a dark one 0x07, even black itself. With a
    // coloured background the result is 0x70. Blink survives both ways: 0x8C gives 0x8F and 0xA1
    // gives 0xF0.
    const Case cases[] = {{0x0F, 0x0F}, {0x0B, 0x0F}, {0x07, 0x07}, {0x02, 0x07}, {0x00, 0x07},
                          {0x2E, 0x70}, {0x4E, 0x70}, {0x70, 0x70}, {0x8C, 0x8F}, {0xA1, 0xF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.In));
        for (const bool mapping : {false, true}) {
            for (const bool mono : {false, true}) {
                ui.MonoColourMapping = mapping;
                ui.MonoScreen = mono;
                EXPECT_EQ(textui::MapAttribute(ui, c.In), mapping && mono ? c.Mono : c.In);
            }
        }
    }
}

TEST_F(Attributes, MonoScreenMapsWindowAttributesAndWindowWritesButNotScreenWrites) {
    // The switches must be on before the show, since the frame and header are mapped as they are
    // drawn: 0x2E and 0x4E both end up as 0x70.
    ui.MonoColourMapping = true;
    ui.MonoScreen = true;
    ASSERT_NE(Show(1, 4, 80, 20, "Options To Set"), nullptr);
    EXPECT_EQ(AttrAt(ui, 1, 4), 0x70);
    EXPECT_EQ(AttrAt(ui, 34, 4), 0x70);
    EXPECT_EQ(ui.TextAttribute, 0x0F);
    textui::WriteInWindow(ui, "x", 1, 1, 0x1B);
    textui::WriteOnScreen(ui, "y", 19, 70, 0x1B);
    EXPECT_EQ(AttrAt(ui, 2, 5), 0x70);
    EXPECT_EQ(AttrAt(ui, 70, 19), 0x1B);
}

}  // namespace
}  // namespace textui_test
