/*
 * Builds the help text for a page of options with HelpLines, then opens the help window from the
 * edit loop with ? and reads it back from the screen.
 */
#include <string>

#include "textui/Errors.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using Help = ScreensTest;

TEST_F(Help, ShowsTheKeysAndWhatSetTakesForEachLineOfThePage) {
    options::OptionTable table = MakeTable(15, 'Y');
    // With 14 options to a page, index 14 is letter A of the second page. HelpLines counts pages
    // from 0, so 1 asks for that page while its heading says 2.
    table[14] = {"NODES", "Nodes", '#', 4};
    table.Entries.push_back({"USERRECORDS", "Records", '#', 0});
    table.Entries.push_back({"REMARK", "Only a remark", '?', 0});
    const std::vector<std::string> lines = screens::HelpLines(table, 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], "Page 2: the letter, the keyword, what --set takes");
    EXPECT_EQ(lines[8], "A  NODES        -32768 to 32767");
    EXPECT_EQ(lines[9], "B  USERRECORDS  -32768 to 32767");
    EXPECT_EQ(lines[10], "C  REMARK       no value to set");
    // What no keyword names: a later option of an earlier one's name, a name with "=".
    table.Entries.push_back({"NODES", "Nodes again", 'N', 0});
    table.Entries.push_back({"A=B", "An odd name", '#', 0});
    EXPECT_EQ(screens::HelpLines(table, 1)[11], "D  NODES        --set cannot name it");
    EXPECT_EQ(screens::HelpLines(table, 1)[12], "E  A=B          --set cannot name it");
    EXPECT_EQ(screens::HelpLines(table, 0)[8], "A  OPT1   Yes/No");  // as wide as OPT10
    // Eight lines of heading and one for each of the 14 options make 22, which is the room between
    // the borders in rows 1 and 24.
    EXPECT_EQ(screens::HelpLines(table, 0).size(), 22u);  // a full page fills the window
    for (const std::string& line : screens::HelpLines(table, 0)) EXPECT_LE(line.size(), 76u) << line;

    BuildScreen();
    keys.QueueText("?");
    keys.QueueKey(F10);  // closes the window and does nothing else
    keys.QueueText("?");
    EXPECT_THROW(screens::EditOptions(state, ui, table), textui::KeysExhausted);
    EXPECT_EQ(TextAt(ui, 1, 1, 80), "\u2552" + Across(37) + "Help" + Across(37) + "\u2555");
    EXPECT_EQ(TextAt(ui, 3, 2, 6), "A to N");
    EXPECT_EQ(TextAt(ui, 3, 10, 16), "A  OPT1   Yes/No");
    EXPECT_EQ(TextAt(ui, 1, 24, 1), "\u2558");
    EXPECT_EQ(AttrAt(ui, 3, 10), 0x0F);

    const textui::Screen underHelp = ui.Cells;
    // The loop ended while waiting with the window open, so it is taken off here to see the page
    // below.
    textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    EXPECT_EQ(Indicator(), "Page 1/2");  // F10 turned no page
    EXPECT_NE(ui.Cells.Cells, underHelp.Cells);
    EXPECT_FALSE(state.ChangesMade);
}

}  // namespace
}  // namespace screens_test
