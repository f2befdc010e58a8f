#include <string>
#include <vector>

#include "files/IoHalt.h"
#include "textui/Errors.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

constexpr std::string_view Question = "   There were changes made. Save them? (Y/n) - ";

using ConfirmSave = ScreensTest;

TEST_F(ConfirmSave, OnlyYAndNAnswer) {
    struct Case {
        std::vector<textui::KeyCode> Keys;
        bool Yes;
    };
    const Case cases[] = {
        {{CharKey('Y')}, true},
        {{CharKey('y')}, true},
        {{CharKey('N')}, false},
        {{CharKey('n')}, false},
        {{CharKey(0x98)}, true},    // small y with diaeresis
        {{ScanKey(0x59)}, true},    // Shift+F6
        {{ScanKey(0x79)}, true},    // Alt+2
        {{ScanKey(0x6E)}, false},   // Alt+F7
        {{Enter, Esc, CharKey(' '), CharKey('1'), CharKey('x'), CharKey(0xA4), CharKey(0xA5), ScanKey(textui::scan::F1),
          F9, F10, Left, Right, ScanKey(textui::scan::Up), CharKey('n')},
         false},
        {{Enter, CharKey('Y')}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Keys.size() << " keys, first " << int(c.Keys[0].Char) << "/"
                                        << int(c.Keys[0].Scan));
        for (const auto& key : c.Keys) {
            keys.QueueKey(key);
        }
        keys.QueueKey(CharKey('Y'));  // left unread once an answer came
        EXPECT_EQ(screens::ConfirmSave(ui, Question), c.Yes);
        EXPECT_FALSE(keys.ScriptEmpty());
        (void)textui::ReadBiosKeyCode(ui);  // drop the guard key
        ASSERT_TRUE(keys.ScriptEmpty());
    }
}

TEST_F(ConfirmSave, QuestionWaitsWithTheCursorAfterIt) {
    Queue({Enter, CharKey('x')});
    EXPECT_THROW(screens::ConfirmSave(ui, Question), textui::KeysExhausted);

    EXPECT_EQ(TextAt(ui, 10, 10, 61), "\u2552" + Across(23) + "Changes Made" + Across(24) + "\u2555");
    EXPECT_EQ(TextAt(ui, 11, 12, 59), "  " + std::string(Question) + std::string(10, ' '));
    EXPECT_EQ(AttrAt(ui, 13, 12), 0x0F);
    EXPECT_EQ(ui.Cells.CursorColumn, 60);
    EXPECT_EQ(ui.Cells.CursorRow, 12);
}

TEST_F(ConfirmSave, ScreenUnderTheDialogComesBack) {
    textui::ClearActiveWindow(ui);
    const textui::Screen before = ui.Cells;
    Queue({CharKey('n')});
    EXPECT_FALSE(screens::ConfirmSave(ui, Question));

    EXPECT_EQ(ui.Cells.Cells, before.Cells);
    EXPECT_EQ(ui.Cells.CursorColumn, 1);
    EXPECT_EQ(ui.Cells.CursorRow, 1);
    EXPECT_EQ(ui.Active, textui::Rect{});
    EXPECT_TRUE(ui.Stack.empty());
}

TEST_F(ConfirmSave, FailedQuestionWriteHaltsBeforeAnyKey) {
    keys.FailOutput(true);
    Queue({CharKey('y')});
    try {
        screens::ConfirmSave(ui, Question);
        FAIL() << "no halt";
    } catch (const files::IoHalt& halt) {
        EXPECT_EQ(halt.ErrorNumber, 101);
        EXPECT_EQ(halt.Place, files::HaltPlace::SaveQuestionWrite);
    }
    EXPECT_FALSE(keys.ScriptEmpty());
}

TEST_F(ConfirmSave, BreakWhileWaitingEndsAfterTheQuestion) {
    Queue({Enter});
    keys.QueueBreak();
    Queue({CharKey('y')});
    EXPECT_THROW(screens::ConfirmSave(ui, Question), textui::CtrlBreak);

    EXPECT_EQ(TextAt(ui, 13, 12, 49), std::string(Question) + "^C");
}

// The key loop now takes a break at once; one that is still pending when the
// question is asked (a signal while no key was awaited) ends the run there.
TEST_F(ConfirmSave, BreakPendingSinceTheEditingNowStopsAtTheQuestion) {
    keys.QueueBreak();
    Queue({Esc, CharKey('y')});
    ASSERT_EQ(keys.ReadKey(false), Esc);  // read past the break, which stays pending

    EXPECT_THROW(screens::ConfirmSave(ui, Question), textui::CtrlBreak);
    EXPECT_EQ(TextAt(ui, 13, 12, 49), std::string(Question) + "^C");
    EXPECT_FALSE(keys.ScriptEmpty());  // no key was read for the answer
}

}  // namespace
}  // namespace screens_test
