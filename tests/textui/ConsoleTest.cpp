/*
 * Drives the text console through scripted keys and checks three things: the screen model in
 * ui.Cells, the frame last presented to the scripted device, and what the reading calls return.
 * Keys are queued before the call that consumes them, since a read past the end of the script
 * throws. The fixture is reused under other names to group the tests by output, line input, key
 * reading and Ctrl-Break. Window positions count from the interior's first cell, while TextAt,
 * AttrAt and the cursor fields use screen positions counted from 1.
 */
#include <string>
#include <vector>

#include "tests/textui/TextUiFixture.h"
#include "textui/Errors.h"
#include "textui/KeyCodes.h"

namespace textui_test {
namespace {

using textui::KeyCode;

// A key without a character has 0 as its first member and is told apart by its scan code.
const KeyCode F1{0, textui::scan::F1};
const KeyCode F9{0, textui::scan::F9};
const KeyCode Up{0, textui::scan::Up};

// Adds a window small enough that a few characters make it wrap and scroll, and short ways to read
// its rows and the cursor.
class Console : public TextUiTest {
protected:
    // A 5-column, 3-row interior at columns 11-15, rows 11-13.
    void ShowSmallWindow() { ASSERT_NE(Show(10, 10, 16, 14), nullptr); }
    // Row 1 is screen row 11, just below the top border; TextAt takes the column before the row.
    std::string Interior(int row) const { return TextAt(ui, 11, 10 + row, 5); }
    int Column() const { return ui.Cells.CursorColumn; }
    int Row() const { return ui.Cells.CursorRow; }
};

using LineInput = Console;
using KeyReading = Console;
using CtrlBreak = Console;

TEST_F(Console, WrapsAtTheRightEdgeAndScrollsOnlyTheActiveWindow) {
    FillWithPattern();
    ShowSmallWindow();
    // Taken after the window is shown, so it includes the left border at column 10 and must be
    // unchanged after the scrolling.
    const std::string outside = TextAt(ui, 1, 12, 10);
    textui::SetTextBackground(ui, 1);
    ASSERT_TRUE(textui::WriteText(ui, "abcdefg\r\nxy\r\n12345"));
    // "abcdefg" took rows 1-2, "xy" row 3, and "12345" scrolled the window twice.
    EXPECT_EQ(Interior(1), "xy   ");
    EXPECT_EQ(Interior(2), "12345");
    EXPECT_EQ(Interior(3), "     ");  // the last column wrapped the cursor into a new, scrolled-in row
    // Background 1 in the high four bits and foreground 15 in the low ones: the row scrolled in is
    // filled with the current text attribute, not the old one.
    EXPECT_EQ(AttrAt(ui, 15, 13), 0x1F);
    EXPECT_EQ(Column(), 11);
    EXPECT_EQ(Row(), 13);
    EXPECT_EQ(TextAt(ui, 1, 12, 10), outside);
    EXPECT_EQ(TextAt(ui, 10, 12, 1), "│");
    EXPECT_EQ(TextAt(ui, 16, 12, 1), "│");
}

TEST_F(Console, WritesAtTheCursorInTheTextAttribute) {
    ASSERT_NE(Show(10, 10, 70, 15), nullptr);
    // Column 3, row 2 of the interior, which begins at screen column 11, row 11: screen column 13,
    // row 12. The 11 characters written next leave the cursor at column 24.
    textui::MoveCursor(ui, 3, 2);
    textui::SetTextColour(ui, 14);
    ASSERT_TRUE(textui::WriteText(ui, "Question - "));
    EXPECT_EQ(TextAt(ui, 13, 12, 11), "Question - ");
    EXPECT_EQ(AttrAt(ui, 13, 12), 0x0E);
    EXPECT_EQ(Column(), 24);
    EXPECT_EQ(Row(), 12);
}

TEST_F(Console, HandlesTheFourControlsAndDrawsTheRestAsGlyphs) {
    ShowSmallWindow();
    ASSERT_TRUE(textui::WriteText(ui, "ab\x07" "c\b\bX\b\b\b\bY"));  // BEL ignored, BS stops at the edge
    // Two backspaces put X over the b without erasing the c; four more stop at the first column,
    // where Y replaces the a.
    EXPECT_EQ(Interior(1), "YXc  ");
    EXPECT_EQ(Column(), 12);
    ASSERT_TRUE(textui::WriteText(ui, "\r\n\x01\x1A\x0C\x1B"));
    EXPECT_EQ(Interior(2), "☺→♀← ");
    // Z replaces the first glyph and leaves the cursor in column 2. The first line feed reaches
    // row 3, the second scrolls, and Q lands in column 2 of the emptied row.
    ASSERT_TRUE(textui::WriteText(ui, "\rZ\n\nQ"));  // LF keeps the column, the second one scrolls
    EXPECT_EQ(Interior(1), "Z→♀← ");
    EXPECT_EQ(Interior(2), "     ");
    EXPECT_EQ(Interior(3), " Q   ");
}

TEST_F(Console, CarriageReturnLineFeedOnTheLastRowScrolls) {
    ASSERT_NE(Show(1, 21, 80, 25), nullptr);
    ASSERT_TRUE(textui::WriteText(ui, "one\r\ntwo\r\nthree"));
    EXPECT_EQ(TextAt(ui, 2, 22, 3), "one");
    // The interior is rows 22 to 24 with the cursor on 24, so the line feed scrolls "one" away and
    // the cursor's row stays the same.
    ASSERT_TRUE(textui::WriteText(ui, "\r\n"));
    EXPECT_EQ(TextAt(ui, 2, 22, 3), "two");
    EXPECT_EQ(TextAt(ui, 2, 24, 5), "     ");
    EXPECT_EQ(Row(), 24);
}

TEST_F(Console, WriteReportsFailedOutputAndPresentsWhatItWrote) {
    ASSERT_TRUE(textui::WriteText(ui, "shown"));
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 5), "shown");
    keys.FailOutput(true);
    EXPECT_FALSE(textui::WriteText(ui, " lost"));
    EXPECT_EQ(TextAt(ui, 1, 1, 10), "shown lost");  // the model still holds it
    EXPECT_FALSE(textui::PresentScreen(ui));
    keys.FailOutput(false);
    // Even an empty write presents the whole model, which brings out the text whose own present
    // failed.
    EXPECT_TRUE(textui::WriteText(ui, ""));
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 10), "shown lost");
}

TEST_F(Console, HoldsThePresentsBackUntilTheFirstKeyIsAwaited) {
    ui.KeyAwaited = false;
    EXPECT_TRUE(textui::ShowPendingFrame(ui) && keys.PresentCount() == 0);  // nothing held: nothing shown
    // Set again so that the writes below start out held, whatever the call above did to the flag.
    ui.KeyAwaited = false;
    ASSERT_TRUE(textui::WriteText(ui, "one "));
    ASSERT_TRUE(textui::WriteText(ui, "two"));
    EXPECT_EQ(keys.PresentCount(), 0);
    keys.QueueText("k");
    EXPECT_EQ(textui::ReadKeyChar(ui), 'k');
    EXPECT_EQ(keys.PresentCount(), 1);  // both writes in one frame, then the present before the read
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 7), "one two");
    ASSERT_TRUE(textui::WriteText(ui, "!"));
    EXPECT_EQ(keys.PresentCount(), 2);  // from then on at once

    // A held frame that cannot be shown says so, once.
    textui::TextUi later;
    later.Io = &keys;
    keys.FailOutput(true);
    // Succeeds although output fails, because the write is only held and nothing is presented yet;
    // the failure shows in the next call.
    ASSERT_TRUE(textui::WriteText(later, "lost"));
    EXPECT_FALSE(textui::ShowPendingFrame(later));
    keys.FailOutput(false);
    EXPECT_TRUE(textui::ShowPendingFrame(later));
}

TEST_F(LineInput, EditsTheLineAsTyped) {
    struct Case {
        std::string Name;
        std::vector<KeyCode> Keys;
        std::string Line;
    };
    // Scan codes stay 0 here, even for Enter and Backspace, so the line editor has to go by the
    // character alone.
    const auto text = [](std::string_view s) {
        std::vector<KeyCode> keys;
        for (const char c : s) keys.push_back({static_cast<std::uint8_t>(c), 0});
        return keys;
    };
    const auto join = [](std::vector<std::vector<KeyCode>> parts) {
        std::vector<KeyCode> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Codes below 32 other than Backspace, Enter and Escape are dropped here, as are 7Fh and keys
    // without a character, while bytes from 80h up are kept as letters.
    const std::vector<Case> cases = {
        {"plain", text("42\r"), "42"},
        {"empty", text("\r"), ""},
        {"blanks kept", text("  42 \r"), "  42 "},
        {"backspace", text("abc\b\bx\r"), "ax"},
        {"backspace on empty", text("\b\bq\r"), "q"},
        {"escape clears", text("abc\x1B" "de\r"), "de"},
        {"escape then enter", text("123\x1B\r"), ""},
        {"function and cursor keys", join({text("1"), {F1, F9, Up}, text("2\r")}), "12"},
        {"controls and DEL", text("a\x01\x09\x1A\x7F" "b\r"), "ab"},
        {"code page 437 letters", text("\x82\xA5\xFF\r"), "\x82\xA5\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const KeyCode& key : c.Keys) keys.QueueKey(key);
        EXPECT_EQ(textui::ReadLine(ui), std::optional<std::string>(c.Line));
        // Enter has to be consumed too; a key left over would spill into the next case.
        EXPECT_TRUE(keys.ScriptEmpty());
    }
}

TEST_F(LineInput, TakesAtMost126Characters) {
    // Of the 130 x's 126 are kept; the backspace leaves 125, y fills the line again and z is
    // dropped.
    keys.QueueText(std::string(130, 'x') + "\b" + "yz\r");
    const auto line = textui::ReadLine(ui);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, std::string(125, 'x') + "y");
}

TEST_F(LineInput, EchoesAtTheCursorAndEnterEndsTheRow) {
    ASSERT_NE(Show(10, 10, 70, 15), nullptr);
    textui::MoveCursor(ui, 3, 2);
    keys.QueueText("-1234\b5\r");
    ASSERT_EQ(textui::ReadLine(ui), std::optional<std::string>("-1235"));
    EXPECT_EQ(TextAt(ui, 13, 12, 6), "-1235 ");
    EXPECT_EQ(Column(), 11);
    EXPECT_EQ(Row(), 13);
}

TEST_F(LineInput, ErasingTakesTheEchoBackAcrossAWrappedRow) {
    ShowSmallWindow();
    // Seven letters in five columns put f and g on the second row, so three backspaces cross back
    // to the first and leave "abcd" for Escape to clear. Of the last two backspaces, one removes
    // the x and the other finds the line empty.
    keys.QueueText("abcdefg\b\b\b");
    keys.QueueKey({'\x1B', textui::scan::Esc});
    keys.QueueText("xy");
    keys.QueueKey({'\x08', textui::scan::Backspace});
    keys.QueueText("\b\b\r");
    ASSERT_EQ(textui::ReadLine(ui), std::optional<std::string>(""));
    EXPECT_EQ(Interior(1), "     ");
    EXPECT_EQ(Interior(2), "     ");

    // Erase back over a wrap and a scroll: the start row scrolled off the top.
    textui::ClearActiveWindow(ui);
    // Fifteen characters fill all three rows, and the wrap after the last scrolls the first row
    // away. Six erasures leave nine: five on the lost row and four on what is now row 1.
    keys.QueueText(std::string(15, 'q') + "\b\b\b\b\b\b" + "\r");
    ASSERT_EQ(textui::ReadLine(ui), std::optional<std::string>(std::string(9, 'q')));
    EXPECT_EQ(Interior(1), "qqqq ");
}

TEST_F(LineInput, ShowsTheEchoBeforeEachKey) {
    keys.QueueText("ab\r");
    const int before = keys.PresentCount();
    ASSERT_TRUE(textui::ReadLine(ui));
    // One present before each of the three key reads is the least required; more are allowed.
    EXPECT_GE(keys.PresentCount() - before, 3);
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 2), "ab");
}

TEST_F(LineInput, FailedOutputFailsTheRead) {
    keys.FailOutput(true);
    keys.QueueText("12\r");
    // No value means that the read failed, unlike an empty line, which is a value holding "".
    EXPECT_EQ(textui::ReadLine(ui), std::nullopt);
}

TEST_F(KeyReading, KeyWithoutCharacterGivesZeroThenItsScanCode) {
    keys.QueueKey(F9);
    keys.QueueKey({'y', 0x15});
    keys.QueueKey({0, 0x59});  // Shift+F6
    // Three queued keys take five reads: a key with character 0 is handed out in two halves, and
    // its scan code must come before the next queued key.
    EXPECT_EQ(textui::ReadKeyChar(ui), 0);
    EXPECT_EQ(textui::ReadKeyChar(ui), 0x43);
    EXPECT_EQ(textui::ReadKeyChar(ui), 'y');
    EXPECT_EQ(textui::ReadKeyChar(ui), 0);
    EXPECT_EQ(textui::ReadKeyChar(ui), 0x59);
    EXPECT_THROW(textui::ReadKeyChar(ui), textui::KeysExhausted);
}

TEST_F(KeyReading, ScriptedTextArrivesWithPcScanCodes) {
    keys.QueueText("yN5 \r\x1B\b\x82");
    // Upper and lower case share a scan code, as both come from the same key. 82h has none and
    // gets 0.
    const KeyCode expected[] = {{'y', 0x15}, {'N', 0x31}, {'5', 0x06},  {' ', textui::scan::Space},
                                {13, textui::scan::Enter}, {27, textui::scan::Esc},
                                {8, textui::scan::Backspace}, {0x82, 0}};
    for (const KeyCode& key : expected) EXPECT_EQ(textui::ReadBiosKeyCode(ui), key);
    EXPECT_THROW(textui::ReadBiosKeyCode(ui), textui::KeysExhausted);
}

TEST_F(KeyReading, ReadKeyCharPresentsTheScreenBeforeWaiting) {
    // WriteOnScreen takes the row before the column, the reverse of TextAt below.
    textui::WriteOnScreen(ui, "Page 2/2", 19, 70, 0x0B);
    keys.QueueKey({'a', 0x1E});
    EXPECT_EQ(textui::ReadKeyChar(ui), 'a');
    EXPECT_EQ(TextAt(keys.Presented(), 70, 19, 8), "Page 2/2");
}

TEST_F(CtrlBreak, ReadKeyCharEndsWithCaretCAtTheCursor) {
    ASSERT_NE(Show(10, 10, 70, 15), nullptr);
    textui::MoveCursor(ui, 3, 2);
    ASSERT_TRUE(textui::WriteText(ui, "Save them? (Y/n) - "));
    keys.QueueBreak();
    keys.QueueText("Y");
    EXPECT_THROW(textui::ReadKeyChar(ui), textui::CtrlBreak);
    // The prompt is 19 characters long, so ^C lands right behind it. The cursor then moves to the
    // start of the next row, and all this is presented before the exception leaves.
    EXPECT_EQ(TextAt(ui, 13, 12, 21), "Save them? (Y/n) - ^C");
    EXPECT_EQ(Column(), 11);
    EXPECT_EQ(Row(), 13);
    EXPECT_EQ(TextAt(keys.Presented(), 13, 12, 21), "Save them? (Y/n) - ^C");
    EXPECT_FALSE(keys.ScriptEmpty());  // the Y after the break is never read
}

TEST_F(CtrlBreak, DuringLineInputItEndsAtTheNextKey) {
    keys.QueueText("A");
    keys.QueueBreak();
    keys.QueueText("\r");
    // The A is accepted and echoed first; the break takes effect when the next key is asked for,
    // and the typed part of the line is not returned.
    EXPECT_THROW(textui::ReadLine(ui), textui::CtrlBreak);
    EXPECT_EQ(TextAt(ui, 1, 1, 3), "A^C");
    EXPECT_EQ(Row(), 2);
}

TEST_F(CtrlBreak, BiosKeyReadingNowEndsAtOnceInsteadOfAtTheNextWrite) {
    keys.QueueKey({'b', 0x30});
    keys.QueueBreak();
    keys.QueueKey(F9);
    EXPECT_TRUE(textui::WriteText(ui, "before"));  // no key read yet, so not pressed yet
    textui::ClearActiveWindow(ui);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(textui::ReadBiosKeyCode(ui), (KeyCode{'b', 0x30}));
    EXPECT_THROW(textui::ReadBiosKeyCode(ui), textui::CtrlBreak);
    EXPECT_EQ(TextAt(ui, 1, 1, 2), "^C");
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 2), "^C");
    EXPECT_EQ(Row(), 2);
    EXPECT_FALSE(keys.ScriptEmpty());  // the F9 after the break is never read
}

TEST_F(CtrlBreak, CloseOutputIsTheLastPlaceItIsNoticed) {
    EXPECT_NO_THROW(textui::CloseOutput(ui));
    keys.QueueBreak();  // as one that comes while the save holds the signals
    keys.QueueKey({0x1B, textui::scan::Esc});
    // Reading straight from the key source gets past the break and returns the Escape queued after
    // it. The break stays pending until CloseOutput, which writes and presents ^C before it
    // throws.
    EXPECT_EQ(keys.ReadKey(false)->Char, 0x1B);
    EXPECT_THROW(textui::CloseOutput(ui), textui::CtrlBreak);
    EXPECT_EQ(TextAt(ui, 1, 1, 2), "^C");
    EXPECT_EQ(TextAt(keys.Presented(), 1, 1, 2), "^C");
}

}  // namespace
}  // namespace textui_test
