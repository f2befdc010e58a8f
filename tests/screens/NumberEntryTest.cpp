#include <string>

#include "files/IoHalt.h"
#include "textui/Errors.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

class NumberEntry : public ScreensTest {
protected:
    NumberEntry() {
        BuildScreen();
        table = MakeTable(20, '#');
        screens::DrawOptionPage(ui, table, 0);
    }

    std::int16_t Enter(std::string_view name = "NAME") { return screens::NumberEntry(ui, screens::NumberPrompt, name); }

    options::OptionTable table;
};

TEST_F(NumberEntry, ValidLinesGiveTheirNumber) {
    struct Case {
        std::string_view Line;
        std::int16_t Value;
    };
    const Case cases[] = {
        {"42", 42},         {"  42", 42},         {"+42", 42},     {"-42", -42},    {"$1F", 31},
        {"$1f", 31},        {"-$10", -16},        {"0", 0},        {"-0", 0},       {"+0", 0},
        {"$0", 0},          {"32767", 32767},     {"-32768", -32768}, {"65536", 0}, {"65535", -1},
        {"40000", -25536},  {"$FFFF", -1},        {"2147483647", -1}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Line));
        keys.QueueText(c.Line);
        keys.QueueKey(screens_test::Enter);
        EXPECT_EQ(Enter(), c.Value);
        EXPECT_TRUE(keys.ScriptEmpty());  // one line was enough
    }
}

TEST_F(NumberEntry, InvalidLinesOpenAFreshDialog) {
    const std::string_view lines[] = {
        "42 ", "4 2", "42a", "abc", "$", "+", "-", "   ", "$G", "--1", "99999999999", "2147483648", "$100000000",
    };
    for (const auto line : lines) {
        SCOPED_TRACE(std::string(line));
        keys.QueueText(line);
        keys.QueueKey(screens_test::Enter);
        keys.QueueText("5");
        keys.QueueKey(screens_test::Enter);
        EXPECT_EQ(Enter(), 5);
        EXPECT_TRUE(keys.ScriptEmpty());
    }
}

TEST_F(NumberEntry, DialogShowsHeaderAndPromptAndWaitsAfterIt) {
    EXPECT_THROW(Enter("MAXUSERS"), textui::KeysExhausted);  // stopped while the line is awaited

    const std::string header = "Number Entry for MAXUSERS";  // 25 characters
    EXPECT_EQ(TextAt(ui, 28, 10, 25), header);
    EXPECT_EQ(AttrAt(ui, 28, 10), 0x4E);
    EXPECT_EQ(ui.Cells.At(27, 10).Char, '\xCD');
    EXPECT_EQ(TextAt(ui, 11, 12, 59), "  " + std::string(screens::NumberPrompt) + std::string(19, ' '));
    EXPECT_EQ(AttrAt(ui, 13, 12), 0x0F);
    EXPECT_EQ(TextAt(ui, 11, 11, 59), std::string(59, ' '));
    EXPECT_EQ(ui.Cells.CursorColumn, 51);
    EXPECT_EQ(ui.Cells.CursorRow, 12);
}

TEST_F(NumberEntry, FortyCharacterNameIsShownWhole) {
    const std::string name(40, 'N');
    EXPECT_THROW(Enter(name), textui::KeysExhausted);

    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552\u2550Number Entry for " + name + "\u2550\u2555");
}

TEST_F(NumberEntry, PageUnderTheDialogComesBack) {
    const textui::Screen before = ui.Cells;
    const textui::Rect active = ui.Active;
    keys.QueueText("abc\r12\r");
    EXPECT_EQ(Enter(), 12);

    EXPECT_EQ(ui.Cells.Cells, before.Cells);
    EXPECT_EQ(ui.Cells.CursorColumn, before.CursorColumn);
    EXPECT_EQ(ui.Cells.CursorRow, before.CursorRow);
    EXPECT_EQ(ui.Active, active);
    EXPECT_EQ(ui.TextAttribute, 0x0F);
    EXPECT_EQ(ui.Stack.back()->Outer, OptionsWindowRect);
}

TEST_F(NumberEntry, EscClearsTheTypedText) {
    keys.QueueText("123\x1B");
    keys.QueueKey(screens_test::Enter);
    EXPECT_EQ(Enter(), 0);

    keys.QueueText("99\x1B-8\r");
    EXPECT_EQ(Enter(), -8);
}

TEST_F(NumberEntry, FailedPromptWriteHalts) {
    keys.FailOutput(true);
    try {
        Enter();
        FAIL() << "no halt";
    } catch (const files::IoHalt& halt) {
        EXPECT_EQ(halt.ErrorNumber, 101);
        EXPECT_EQ(halt.Place, files::HaltPlace::NumberPromptWrite);
    }
}

TEST_F(NumberEntry, PendingBreakEndsAfterThePrompt) {
    keys.QueueBreak();
    keys.QueueText("42\r");
    EXPECT_THROW(Enter(), textui::CtrlBreak);

    EXPECT_EQ(TextAt(ui, 13, 12, 40), std::string(screens::NumberPrompt) + "^C");
}

}  // namespace
}  // namespace screens_test
