/*
 * Checks the dialog that asks for an option's number: which lines it takes, what it says about the
 * ones it refuses, how ESC leaves it, and what is on screen meanwhile. The fixture stands the
 * dialog over a drawn option page, and its Enter helper runs it once with the keys queued before.
 * To look at an open dialog a test lets the key script run out: KeysExhausted leaves the window on
 * the stack, and the test has to remove it before opening another.
 */
#include <string>

#include "halt/Halt.h"
#include "screens/Places.h"
#include "tests/screens/ScreensFixture.h"
#include "textui/Errors.h"

namespace screens_test {
namespace {

class NumberEntry : public ScreensTest {
protected:
    NumberEntry() {
        BuildScreen();
        // The page underneath needs real content, or a dialog that failed to restore it could go
        // unnoticed.
        table = MakeTable(20, '#');
        screens::DrawOptionPage(ui, table, 0);
    }

    // The value typed, or -1234 when the window was left.
    std::int16_t Enter(std::string_view name = "NAME", std::int16_t now = 0) {
        const options::OptionEntry entry{std::string(name), "A number", '#', now};
        // Inside this fixture NumberEntry alone names the class, so the call needs its namespace.
        // An empty result means that ESC left the dialog.
        return screens::NumberEntry(ui, screens::NumberPrompt, entry).value_or(Left);
    }

    // What the window's fourth row, screen row 14, shows from column 13 on.
    std::string Note() const {
        // The row is 57 columns wide from here to the frame. If it is all blank, find_last_not_of
        // gives npos, and npos + 1 is 0, so the result is an empty string.
        std::string text = TextAt(ui, 13, 14, 57);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    // It lies within the accepted range, so a test that typed -1234 could not tell it from leaving
    // the window.
    static constexpr std::int16_t Left = -1234;

    options::OptionTable table;
};

// Numbers beyond 16 bits no longer wrap: they are refused as --set refuses them.
TEST_F(NumberEntry, ValidLinesGiveTheirNumberNowWithoutWrapping) {
    struct Case {
        std::string_view Line;
        std::int16_t Value;
    };
    // A sign may stand before $, and blanks may lead but not trail. The range is not symmetric:
    // -$8000 is taken as -32768, while $8000 without the sign is refused. An empty line counts as
    // 0.
    const Case cases[] = {
        {"42", 42},         {"  42", 42},         {"+42", 42},     {"-42", -42},    {"$1F", 31},
        {"$1f", 31},        {"-$10", -16},        {"0", 0},        {"-0", 0},       {"+0", 0},
        {"$0", 0},          {"32767", 32767},     {"-32768", -32768}, {"$7FFF", 32767}, {"-$8000", -32768},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Line));
        keys.QueueText(c.Line);
        // The fixture's own Enter hides the key of that name, so the key needs its namespace.
        keys.QueueKey(screens_test::Enter);
        EXPECT_EQ(Enter(), c.Value);
        EXPECT_TRUE(keys.ScriptEmpty());  // one line was enough
    }
}

// A refused line opens a fresh window that says why, in place of the range line.
TEST_F(NumberEntry, RefusedLinesReopenTheWindowNowWithTheReason) {
    struct Case {
        std::string Line;
        std::string Reason;
    };
    // Characters are judged before size: 99999999999x is not a number, although its digits alone
    // would be out of range. Digits too many for 32 bits are still reported as out of range. The
    // row holds 57 characters, so of sixty 7s only 28 fit beside the quotes and the reason. In the
    // last case the escaped quote would make 58, so both its characters go.
    const Case cases[] = {
        {"70000", "\"70000\" is outside -32768 to 32767"},
        {"32768", "\"32768\" is outside -32768 to 32767"},
        {"-32769", "\"-32769\" is outside -32768 to 32767"},
        {"$8000", "\"$8000\" is outside -32768 to 32767"},
        {"$FFFF", "\"$FFFF\" is outside -32768 to 32767"},
        {"2147483647", "\"2147483647\" is outside -32768 to 32767"},
        {"abc", "\"abc\" is not a number"},
        {"0x10", "\"0x10\" is not a number"},
        {"1e3", "\"1e3\" is not a number"},
        {"42 ", "\"42 \" is not a number"},
        {"4 2", "\"4 2\" is not a number"},
        {"42a", "\"42a\" is not a number"},
        {"$", "\"$\" is not a number"},
        {"+", "\"+\" is not a number"},
        {"-", "\"-\" is not a number"},
        {"   ", "\"   \" is not a number"},
        {"$G", "\"$G\" is not a number"},
        {"--1", "\"--1\" is not a number"},
        {"99999999999", "\"99999999999\" is outside -32768 to 32767"},
        {"$100000000", "\"$100000000\" is outside -32768 to 32767"},
        // A quote or a backslash inside is escaped.
        {"1\"2", "\"1\\\"2\" is not a number"},
        {"\\5", "\"\\\\5\" is not a number"},
        {"99999999999x", "\"99999999999x\" is not a number"},
        // Cut to the row: the reason stays whole, and so does an escape.
        {std::string(60, '7'), "\"" + std::string(28, '7') + "\" is outside -32768 to 32767"},
        {std::string(38, '7') + "\"", "\"" + std::string(38, '7') + "\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        keys.QueueText(c.Line);
        keys.QueueKey(screens_test::Enter);
        // The refused line does not return. The dialog opens again and waits, and the empty script
        // ends that wait with the exception.
        EXPECT_THROW(Enter(), textui::KeysExhausted);  // waiting in the reopened window
        EXPECT_EQ(Note(), c.Reason);
        EXPECT_EQ(TextAt(ui, 13, 12, 38), screens::NumberPrompt);
        // The prompt takes columns 13 to 50, so column 51 is the first input cell; a blank there
        // shows that the refused text is not offered again.
        EXPECT_EQ(TextAt(ui, 51, 12, 1), " ");  // with empty input
        // The exception skipped the dialog's own closing, so its window is still on the stack and
        // would lie under the next case's.
        textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    }
}

TEST_F(NumberEntry, AfterARefusalATakenLineEndsIt) {
    // A \r in queued text acts as Enter, so this is two lines: one refused, one taken.
    keys.QueueText("70000\r5\r");
    EXPECT_EQ(Enter(), 5);
    EXPECT_TRUE(keys.ScriptEmpty());
}

TEST_F(NumberEntry, DialogShowsHeaderPromptAndNowTheValueAndRange) {
    EXPECT_THROW(Enter("MAXUSERS", 4), textui::KeysExhausted);  // stopped while the line is awaited

    const std::string header = "Number Entry for MAXUSERS";  // 25 characters
    // The 25 characters leave 34 of the 59 interior columns, 17 on each side, so the header starts
    // in column 11 + 17 = 28.
    EXPECT_EQ(TextAt(ui, 28, 10, 25), header);
    EXPECT_EQ(AttrAt(ui, 28, 10), 0x4E);
    EXPECT_EQ(ui.Cells.At(27, 10).Char, '\xCD');
    EXPECT_EQ(TextAt(ui, 11, 12, 59), "  " + std::string(screens::NumberPrompt) + std::string(19, ' '));
    EXPECT_EQ(AttrAt(ui, 13, 12), 0x0F);
    EXPECT_EQ(TextAt(ui, 11, 11, 59), std::string(59, ' '));
    EXPECT_EQ(TextAt(ui, 11, 14, 59), "  Now 4; 0 is Default; -32768 to 32767" + std::string(21, ' '));
    EXPECT_EQ(AttrAt(ui, 13, 14), 0x0F);
    EXPECT_EQ(ui.Cells.CursorColumn, 51);
    EXPECT_EQ(ui.Cells.CursorRow, 12);
}

TEST_F(NumberEntry, FortyCharacterNameIsShownWhole) {
    // "Number Entry for " has 17 characters, so a name of 40 makes 57 and leaves one frame cell on
    // each side. A name of more than 42 would no longer fit.
    const std::string name(40, 'N');
    EXPECT_THROW(Enter(name), textui::KeysExhausted);

    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552\u2550Number Entry for " + name + "\u2550\u2555");
}

TEST_F(NumberEntry, PageUnderTheDialogComesBack) {
    // A full copy of the cells, taken before the dialog opens. The script includes a refused line,
    // so the page must also survive the closing and reopening of the window.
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

TEST_F(NumberEntry, EscClearsTheTypedTextAndNowLeavesAnEmptyLine) {
    // ESC empties the line but keeps the window, so the Enter that follows sends an empty line and
    // gives 0, not 123.
    keys.QueueText("123\x1B");
    keys.QueueKey(screens_test::Enter);
    EXPECT_EQ(Enter(), 0);

    keys.QueueText("99\x1B-8\r");
    EXPECT_EQ(Enter(), -8);

    const textui::Screen before = ui.Cells;
    // On an empty line ESC leaves instead. With text typed it takes two, the first to clear and
    // the second to leave.
    keys.QueueText("\x1B");
    EXPECT_EQ(Enter("NAME", 7), Left);
    EXPECT_EQ(ui.Cells.Cells, before.Cells);  // the window is gone
    keys.QueueText("12\x1B\x1B");
    EXPECT_EQ(Enter("NAME", 7), Left);
    keys.QueueText("abc\r\x1B");  // from a reopened window too
    EXPECT_EQ(Enter("NAME", 7), Left);
    EXPECT_TRUE(keys.ScriptEmpty());
}

TEST_F(NumberEntry, TheValueLineShowsTheValueAsThePageDoes) {
    // 0 reads as Default here, as on the page, so the first line says Default both for the present
    // value and for the meaning of 0.
    const std::pair<std::int16_t, std::string> cases[] = {
        {0, "Now Default; 0 is Default; -32768 to 32767"},
        {-32768, "Now -32768; 0 is Default; -32768 to 32767"},
        {250, "Now 250; 0 is Default; -32768 to 32767"},
    };
    for (const auto& [value, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_THROW(Enter("NAME", value), textui::KeysExhausted);
        EXPECT_EQ(Note(), line);
        textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    }
}

TEST_F(NumberEntry, FailedPromptWriteHalts) {
    // The fixture's constructor has already built the screen, so the first write to fail is the
    // dialog's own prompt.
    keys.FailOutput(true);
    try {
        Enter();
        FAIL() << "no halt";
    } catch (const halt::IoHalt& halt) {
        EXPECT_EQ(halt.ErrorNumber, 101);
        EXPECT_EQ(halt.Place, screens::places::NumberPromptWrite);
    }
}

TEST_F(NumberEntry, PendingBreakEndsAfterThePrompt) {
    // The break is queued before the digits. It takes effect once the prompt is written, so ^C
    // stands in the first two input cells and the 42 is never taken.
    keys.QueueBreak();
    keys.QueueText("42\r");
    EXPECT_THROW(Enter(), textui::CtrlBreak);

    EXPECT_EQ(TextAt(ui, 13, 12, 40), std::string(screens::NumberPrompt) + "^C");
}

}  // namespace
}  // namespace screens_test
