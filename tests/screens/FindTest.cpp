#include <string>
#include <vector>

#include "textui/Errors.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

// Thirty options: keywords OPT1 to OPT30, descriptions "Option n"; two words
// to look for, one on a later page and one twice.
options::OptionTable FindTable() {
    options::OptionTable table = MakeTable(30, 'N');
    table[20].Description = "Baud rate of the modem";  // page 2, letter G
    table[4].Name = "MODEMINIT";                       // page 1, letter E
    table[25].Description = "Locked port speed (\x82t\x82)";  // CP437 small e acute
    return table;
}

TEST(FindNext, LooksInKeywordsAndDescriptionsLetterCaseAsideAndWraps) {
    const options::OptionTable table = FindTable();
    struct Case {
        std::string Text;
        int After;
        std::optional<int> Hit;
    };
    const Case cases[] = {
        {"modem", -1, 4},    // the keyword comes first
        {"modem", 4, 20},    // then a description on a later page
        {"MoDeM", 20, 4},    // round past the end to the first again
        {"baud", 20, 20},    // a sole hit is found again
        {"opt3", 29, 2},     // OPT3 before OPT30
        {"opt3", 2, 29},
        {"\x90T\x90", -1, 25},  // the code page 437 upper-casing: small e acute as capital
        {"nothing", -1, std::nullopt},
        {"", -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text + " after " + std::to_string(c.After));
        EXPECT_EQ(screens::FindNext(table, c.Text, c.After), c.Hit);
    }
    EXPECT_EQ(screens::FindNext(MakeTable(0), "x", -1), std::nullopt);
}

class Find : public ScreensTest {
protected:
    Find() {
        BuildScreen();
        table = FindTable();
    }

    // Runs the loop over the keys; the page drawn before the last key stays up.
    void Edit(const std::string& typed) {
        keys.QueueText(typed);
        screens::EditOptions(state, ui, table);
    }

    options::OptionTable table;
};

TEST_F(Find, AHitShowsItsPageWithItsLineMarkedUntilTheNextKey) {
    keys.QueueText("/modem\r/\r");
    EXPECT_THROW(Edit(""), textui::KeysExhausted);  // waiting on the second hit's page
    EXPECT_EQ(Indicator(), "Page 2/3");
    EXPECT_EQ(TextAt(ui, 2, 11, 31), "       G - Baud rate of the mod");
    for (int column = 2; column <= 79; ++column) ASSERT_EQ(AttrAt(ui, column, 11), 0x4E) << column;
    EXPECT_EQ(AttrAt(ui, 2, 10), 0x0F);
    EXPECT_EQ(ui.Cells.CursorColumn, 9);
    EXPECT_EQ(ui.Cells.CursorRow, 11);
    EXPECT_EQ(state.Find.LastHit, 20);
    EXPECT_FALSE(state.ChangesMade);

    Edit("\x1B");  // the next key takes the mark away
    EXPECT_EQ(AttrAt(ui, 20, 11), 0x0F);
    EXPECT_EQ(ui.Cells.CursorRow, 5);
}

TEST_F(Find, NoHitSaysSoAndWaitsForAnotherLine) {
    keys.QueueText("/zzz\r");
    EXPECT_THROW(Edit(""), textui::KeysExhausted);
    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552" + Across(27) + "Find" + Across(28) + "\u2555");
    EXPECT_EQ(TextAt(ui, 13, 12, screens::FindPrompt.size()), screens::FindPrompt);
    EXPECT_EQ(TextAt(ui, 13, 14, 16), "Nothing holds zz");
    EXPECT_EQ(TextAt(ui, 13, 14, 18), "Nothing holds zzz ");
    EXPECT_EQ(ui.Cells.CursorColumn, 13 + static_cast<int>(screens::FindPrompt.size()));

}

TEST_F(Find, AnotherLineAfterNoHitFinds) {
    Edit("/zzz\rbaud\r\x1B");
    EXPECT_EQ(Indicator(), "Page 2/3");
    EXPECT_EQ(state.Find.Text, "baud");
    EXPECT_TRUE(keys.ScriptEmpty());
}

TEST_F(Find, EscOnAnEmptyLineLeavesAndTheInputIsAlwaysEmpty) {
    keys.QueueText("/mo\x1B\x1B");
    keys.QueueText("/\x1B\x1B");
    Edit("");
    EXPECT_EQ(Indicator(), "Page 1/3");
    EXPECT_EQ(state.Find.LastHit, -1);
    EXPECT_EQ(ui.Stack.size(), 3u);
}

}  // namespace
}  // namespace screens_test
