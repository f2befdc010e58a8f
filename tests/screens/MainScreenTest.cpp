/*
 * Checks the standing screen: three framed windows for title, instructions and options, the texts
 * in them, and the dialog window that opens on top. BuildScreen opens the windows in that order,
 * so the options window ends up active and a failing write can stop the build halfway. Expected
 * rows are put together from frame pieces and blanks that add up to 80 columns, and colours are
 * checked at the cells where they change. RowText gives frame characters as Unicode, while
 * ui.Cells holds them as single bytes.
 */
#include <string>

#include "halt/Halt.h"
#include "screens/Places.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using MainScreen = ScreensTest;

const std::string Bar = "\u2502";  // the vertical frame line as RowText renders it

TEST(CenterText, PadsToTheWidthWithTheOddBlankOnTheRight) {
    struct Case {
        std::string_view Text;
        int Width;
        std::string_view Expected;
    };
    // Five spare blanks around "ab" split into 2 on the left and 3 on the right. Text longer than
    // the width comes back uncut, so callers must not count on the result fitting.
    const Case cases[] = {
        {"abc", 7, "  abc  "}, {"ab", 7, "  ab   "}, {"", 3, "   "},
        {"abcdefg", 7, "abcdefg"}, {"abcdefgh", 7, "abcdefgh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text));
        EXPECT_EQ(screens::CenterText(c.Text, c.Width), c.Expected);
    }
}

TEST_F(MainScreen, StandsThreeWindowsWithOptionsOnTop) {
    // Set beforehand to show that BuildScreen clears it.
    state.ChangesMade = true;
    BuildScreen();

    EXPECT_FALSE(state.ChangesMade);
    ASSERT_EQ(ui.Stack.size(), 3u);
    EXPECT_EQ(ui.Stack[0]->Outer, (textui::Rect{1, 1, 80, 3}));
    EXPECT_EQ(ui.Stack[1]->Outer, (textui::Rect{1, 21, 80, 25}));
    EXPECT_EQ(ui.Stack[2]->Outer, OptionsWindowRect);
    // The active area is the inside of the top window, one cell in from its frame on each side,
    // and the cursor starts in its first cell.
    EXPECT_EQ(ui.Active, (textui::Rect{2, 5, 79, 19}));
    EXPECT_EQ(ui.TextAttribute, 0x0F);
    EXPECT_EQ(ui.Cells.CursorColumn, 2);
    EXPECT_EQ(ui.Cells.CursorRow, 5);
}

TEST_F(MainScreen, DrawsFramesHeadersBlankInteriorsAndNowTheKeysLegend) {
    BuildScreen();

    EXPECT_EQ(RowText(ui, 2), Bar + std::string(78, ' ') + Bar);  // the title's interior stays blank
    EXPECT_EQ(RowText(ui, 3), "\u2558" + Across(78) + "\u255B");
    // The 78 cells between the corners are shared out as 32 + 14 + 32 around the header. A change
    // to the header text moves both counts and the colour columns checked below.
    EXPECT_EQ(RowText(ui, 4), "\u2552" + Across(32) + "Options To Set" + Across(32) + "\u2555");
    for (int row = 5; row <= 19; ++row) {
        EXPECT_EQ(RowText(ui, row), Bar + std::string(78, ' ') + Bar) << "row " << row;
    }
    // The legend gained U Undo, and stays centred.
    EXPECT_EQ(RowText(ui, 20), "\u2558" + Across(27) + " ? Help  / Find  U Undo " + Across(27) + "\u255B");
    EXPECT_EQ(RowText(ui, 21), "\u2552" + Across(33) + "Instructions" + Across(33) + "\u2555");
    EXPECT_EQ(RowText(ui, 25), "\u2558" + Across(78) + "\u255B");

    EXPECT_EQ(AttrAt(ui, 1, 4), 0x2E);
    EXPECT_EQ(AttrAt(ui, 33, 4), 0x2E);
    EXPECT_EQ(AttrAt(ui, 34, 4), 0x4E);
    EXPECT_EQ(AttrAt(ui, 47, 4), 0x4E);
    EXPECT_EQ(AttrAt(ui, 48, 4), 0x2E);
    // The header Instructions follows the corner and 33 frame cells, so it starts in column 35.
    EXPECT_EQ(AttrAt(ui, 35, 21), 0x4E);
    EXPECT_EQ(AttrAt(ui, 28, 20), 0x2E);  // the legend, with U Undo, from column 29 to 52
    EXPECT_EQ(AttrAt(ui, 29, 20), 0x4E);
    EXPECT_EQ(AttrAt(ui, 52, 20), 0x4E);
    EXPECT_EQ(AttrAt(ui, 53, 20), 0x2E);
    EXPECT_EQ(AttrAt(ui, 80, 12), 0x2E);
    EXPECT_EQ(AttrAt(ui, 40, 2), 0x0F);
    EXPECT_EQ(AttrAt(ui, 40, 12), 0x0F);
}

TEST_F(MainScreen, TitleRowShowsTheFileInView) {
    struct Case {
        std::string Edited, Named;
        screens::NamedFile How;
        std::string Line;
    };
    // With 88 characters this name overflows the 78 columns in each message, so every case using
    // it has to be cut.
    const std::string longName = "dir/" + std::string(80, 'n') + ".BBS";
    // The name is shortened from the front, behind three dots, and the fixed words stay whole: 8
    // for "Editing ", 3 dots, 63 letters and 4 for ".BBS" make 78. In the last case 67 columns are
    // left after the dots and the 65 x take all but 2, too few for an escaped byte, so it is
    // dropped and the line ends at 76.
    const Case cases[] = {
        {"Startup.bbs", "", screens::NamedFile::Used, "Editing Startup.bbs"},
        {"sub/node2.bbs", "sub/node2.bbs", screens::NamedFile::Used, "Editing sub/node2.bbs"},
        {"Startup.BBs", "NODE3.BBS", screens::NamedFile::NotFound, "NODE3.BBS not found: editing Startup.BBs"},
        {"Startup.BBs", "NODE3.BBS", screens::NamedFile::ReadOnly, "NODE3.BBS is read-only: editing Startup.BBs"},
        // Too long for the row: its end shows.
        {longName, longName, screens::NamedFile::Used, "Editing ..." + std::string(63, 'n') + ".BBS"},
        {"Startup.BBs", longName, screens::NamedFile::NotFound,
         "..." + std::string(40, 'n') + ".BBS not found: editing Startup.BBs"},
        // Control bytes as the file layer prints them.
        {"a\x9b" "b\\c", "a\x9b" "b\\c", screens::NamedFile::Used, "Editing a\\233b\\\\c"},
        // A cut that would fall inside an escaped byte leaves the whole byte out.
        {longName + "\x7f" + std::string(65, 'x'), "", screens::NamedFile::Used, "Editing ..." + std::string(65, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string line = screens::FileInViewLine(c.Edited, c.Named, c.How);
        EXPECT_EQ(line, c.Line);
        EXPECT_LE(line.size(), 78u);
    }

    BuildScreen();
    screens::ShowFileInView(ui, "Editing Startup.bbs");
    // The line has 19 characters, which leaves 59 blanks: 29 before and 30 after.
    EXPECT_EQ(RowText(ui, 2), Bar + std::string(29, ' ') + "Editing Startup.bbs" + std::string(30, ' ') + Bar);
    EXPECT_EQ(AttrAt(ui, 31, 2), 0x0F);
    EXPECT_EQ(ui.Stack.back()->Header, "Options To Set");  // the options window stays active
}

TEST_F(MainScreen, CentresTheTitleLineOnTheTopFrame) {
    BuildScreen();

    // Columns count from 1, so 0 can stand for no highlighted cell found.
    int first = 0;
    int last = 0;
    for (int column = 1; column <= 80; ++column) {
        if (AttrAt(ui, column, 1) == 0x4E) {
            first = first == 0 ? column : first;
            last = column;
        }
    }
    ASSERT_NE(first, 0);
    const int length = last - first + 1;
    // The title is centred on all 80 columns, corners included. Its length is measured from the
    // highlighted cells, so a new title text needs no change here.
    EXPECT_EQ(first, 1 + (80 - length) / 2);
    EXPECT_EQ(TextAt(ui, first, 1, static_cast<int>(screens::TitleLine.size())), screens::TitleLine);
    EXPECT_EQ(ui.Cells.At(1, 1).Char, '\xD5');
    EXPECT_EQ(ui.Cells.At(80, 1).Char, '\xB8');
}

TEST_F(MainScreen, CentresTheInstructionsInTheirThreeRows) {
    BuildScreen();

    // The margins are exact columns, not the even split CenterText would give: the 43 characters
    // of this line have 16 blanks before and 19 after. Whoever edits an instruction has to adjust
    // its blanks here as well.
    EXPECT_EQ(RowText(ui, 22),
              Bar + std::string(16, ' ') + "Press corresponding letter to change option" + std::string(19, ' ') + Bar);
    EXPECT_EQ(RowText(ui, 23), Bar + std::string(14, ' ') + "Press F9 for previous page   F10 for next page" +
                                   std::string(18, ' ') + Bar);
    EXPECT_EQ(RowText(ui, 24), Bar + std::string(23, ' ') + "Press ESC to Quit/Save/Abort" + std::string(27, ' ') + Bar);
    // Column 18 is the first letter: the interior starts in column 2 and 16 blanks come before it.
    EXPECT_EQ(AttrAt(ui, 18, 22), 0x0F);
}

TEST_F(MainScreen, RemovingTheWindowsLeavesTheClearedScreen) {
    // The cell lies under the options window. If BuildScreen did not clear the screen before
    // opening windows, the x would come back once they are removed.
    ui.Cells.At(5, 12).Char = 'x';  // whatever the terminal showed before the run
    BuildScreen();
    // Windows come off top first, and each one taken from the stack is then freed by the caller.
    for (int i = 0; i < 3; ++i) {
        textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    }

    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(RowText(ui, row), std::string(80, ' ')) << "row " << row;
        ASSERT_EQ(AttrAt(ui, 1, row), 0x0F);
    }
    // With no window left the active area is the empty default rectangle, not the whole screen.
    EXPECT_EQ(ui.Active, textui::Rect{});
    EXPECT_EQ(ui.Cells.CursorColumn, 1);
    EXPECT_EQ(ui.Cells.CursorRow, 1);
}

TEST_F(MainScreen, AFailedInstructionWriteHalts) {
    // Output fails from the start, yet opening the first two windows does not halt; the write of
    // the instructions is the first one that does.
    keys.FailOutput(true);
    try {
        BuildScreen();
        FAIL() << "no halt";
    } catch (const halt::IoHalt& halt) {
        EXPECT_EQ(halt.ErrorNumber, 101);
        EXPECT_EQ(halt.Place, screens::places::InstructionsWrite);
    }
    EXPECT_EQ(ui.Stack.size(), 2u);  // the options window never opened
}

TEST_F(MainScreen, FramedWindowIsBlankActiveAndCentresItsHeader) {
    const textui::TextWindow* dialog = screens::OpenDialogWindow(ui, "Changes Made");

    ASSERT_NE(dialog, nullptr);
    // The stack owns the window and the returned pointer only refers to it, so it must not be used
    // after the window has been removed.
    EXPECT_EQ(ui.Stack.back().get(), dialog);
    EXPECT_EQ(ui.Active, (textui::Rect{11, 11, 69, 14}));
    EXPECT_EQ(ui.TextAttribute, 0x0F);
    EXPECT_EQ(ui.Cells.CursorColumn, 11);
    EXPECT_EQ(ui.Cells.CursorRow, 11);
    // 23 frame characters before the header, 24 after it.
    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552" + Across(23) + "Changes Made" + Across(24) + "\u2555");
    EXPECT_EQ(AttrAt(ui, 34, 10), 0x4E);
    EXPECT_EQ(AttrAt(ui, 33, 10), 0x2E);
    EXPECT_EQ(TextAt(ui, 11, 12, 59), std::string(59, ' '));
    EXPECT_EQ(AttrAt(ui, 11, 12), 0x0F);
}

TEST_F(MainScreen, FramedWindowCutsAHeaderLongerThanItsInterior) {
    // The interior is 59 columns wide, so exactly the last three characters must go and both
    // corners must stay.
    const std::string header = std::string(59, 'h') + "CUT";
    screens::OpenDialogWindow(ui, header);

    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552" + std::string(59, 'h') + "\u2555");
}

}  // namespace
}  // namespace screens_test
