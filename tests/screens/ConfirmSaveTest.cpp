/*
 * Checks the dialogs around saving changed options: the yes/no question, the list of changed
 * values, the paging of that list and the window that tells why a save failed. Window tests script
 * keys and breaks through the fixture, call the dialog and compare the text, colours and cursor of
 * the screen in memory. When the script runs out, KeysExhausted leaves a dialog while its window
 * is still up, which lets a test look at it. The list tests need no screen: they set a table
 * against the values as read and the lines the reading did not keep, and compare whole rows.
 */
#include <string>
#include <vector>

#include "halt/Halt.h"
#include "screens/Places.h"
#include "tests/screens/ScreensFixture.h"
#include "textui/Errors.h"

namespace screens_test {
namespace {

// Its 47 columns fix the positions below: it starts in column 13, so the cursor waits in column
// 60.
constexpr std::string_view Question = "   There were changes made. Save them? (Y/n) - ";

using ConfirmSave = ScreensTest;

using screens::SaveAnswer;

TEST_F(ConfirmSave, OnlyYAndNAnswerAndEscNowGoesBack) {
    struct Case {
        std::vector<textui::KeyCode> Keys;
        SaveAnswer Answer;
    };
    // A key without a character counts by its scan code as if that were a character: 59h and 79h
    // are the codes of Y and y, 6Eh that of n. In code page 437 the y with diaeresis upper-cases
    // to a plain Y, but A4h and A5h, n and N with tilde, do not become N.
    const Case cases[] = {
        {{CharKey('Y')}, SaveAnswer::Yes},
        {{CharKey('y')}, SaveAnswer::Yes},
        {{CharKey('N')}, SaveAnswer::No},
        {{CharKey('n')}, SaveAnswer::No},
        {{CharKey(0x98)}, SaveAnswer::Yes},    // small y with diaeresis
        {{ScanKey(0x59)}, SaveAnswer::Yes},    // Shift+F6
        {{ScanKey(0x79)}, SaveAnswer::Yes},    // Alt+2
        {{ScanKey(0x6E)}, SaveAnswer::No},     // Alt+F7
        {{Enter, CharKey(' '), CharKey('1'), CharKey('x'), CharKey(0xA4), CharKey(0xA5), ScanKey(textui::scan::F1),
          F9, F10, Left, Right, ScanKey(textui::scan::Up), ScanKey(0x1B), CharKey('n')},
         SaveAnswer::No},  // Alt+] gives scan code 1Bh, which is no ESC
        {{Enter, CharKey('Y')}, SaveAnswer::Yes},
        {{Esc}, SaveAnswer::Back},
        {{Enter, CharKey('x'), Esc}, SaveAnswer::Back},
    };
    for (const auto& c : cases) {
        // Reads the first key, so a case needs at least one. The casts print the codes as numbers
        // rather than raw characters.
        SCOPED_TRACE(testing::Message() << c.Keys.size() << " keys, first " << int(c.Keys[0].Char) << "/"
                                        << int(c.Keys[0].Scan));
        for (const auto& key : c.Keys) {
            keys.QueueKey(key);
        }
        keys.QueueKey(CharKey('Y'));  // left unread once an answer came
        // An answer must end the reading at once. Had the loop gone on, it would have taken the
        // guard key, and the check for an empty script below would fail.
        EXPECT_EQ(screens::ConfirmSave(ui, Question), c.Answer);
        EXPECT_FALSE(keys.ScriptEmpty());
        (void)textui::ReadBiosKeyCode(ui);  // drop the guard key
        // Stops the test here, since a key left over would be read as the answer of the next case.
        ASSERT_TRUE(keys.ScriptEmpty());
    }
}

// Neither key is an answer, so the loop runs out of script and the window stays up to be looked
// at. The title row fills 1 + 23 + 12 + 24 + 1 = 61 columns; the row inside holds two blanks, the
// 47 columns of the question and ten blanks, 59 in all.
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
    EXPECT_EQ(screens::ConfirmSave(ui, Question), SaveAnswer::No);

    // The dialog has to give back the cells, the cursor, the active window and the window stack,
    // as the caller goes on drawing on the screen beneath.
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
    } catch (const halt::IoHalt& halt) {
        EXPECT_EQ(halt.ErrorNumber, 101);
        EXPECT_EQ(halt.Place, screens::places::SaveQuestionWrite);
    }
    // The y is still queued, so a question that could not be shown was not answered by a key typed
    // ahead.
    EXPECT_FALSE(keys.ScriptEmpty());
}

// Enter is passed over first, so the break reaches a loop that is already waiting. The ^C appears
// at the cursor, right after the question, which makes 47 + 2 = 49 columns.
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

namespace screens_test {
namespace {

// Takes the same path as a save: the differences are worked out first, then turned into rows. Both
// steps need the same lines, and read holds one value for each entry of the table.
std::vector<std::string> Listed(const options::OptionTable& table, const std::vector<std::int16_t>& read,
                                const options::LinesRead& lines = {}) {
    return screens::ChangesList(table, options::DifferencesFromFile(table, read, lines), "Startup.bbs", lines);
}

TEST(ChangesList, ListsEachDifferingValueInCatalogueOrder) {
    options::OptionTable table = MakeTable(30, 'N');
    table.Entries[2] = {"NODES", "Nodes", '#', 4};
    table.Entries[3] = {"REMARK", "No value", '?', 0};
    std::vector<std::int16_t> read;
    for (const auto& entry : table.Entries) read.push_back(entry.Value);

    // Without a difference the list is one row that says so, not an empty list.
    EXPECT_EQ(Listed(table, read), std::vector<std::string>{"No value differs from the file as it was read"});

    table[2].Value = 0;
    // A page holds fourteen entries, so index 15 is the second entry of page 2 and gets the letter
    // B.
    table[15].Value = 1;  // letter B of page 2
    table[3].Value = 9;   // an entry without a value is no change
    EXPECT_EQ(Listed(table, read), (std::vector<std::string>{"C  p1  NODES  4 -> Default", "B  p2  OPT16  No -> Yes"}));

    table[2].Value = 4;  // set back: no longer listed
    EXPECT_EQ(Listed(table, read), std::vector<std::string>{"B  p2  OPT16  No -> Yes"});
}

TEST(ChangesList, ListsWhatTheReadingDidNotTakeAndAFileOfNoOption) {
    options::OptionTable table = MakeTable(20, 'N');
    table.Entries[9] = {"MAXUSERS", "Users", '#', 4464};
    table.Entries[8] = {"NODES", "Nodes", '#', 0};
    const std::vector<std::int16_t> read(20, 0);
    std::vector<std::int16_t> asRead = read;
    asRead[9] = 4464;
    options::LinesRead lines;
    lines.Lines = 7;
    lines.Unkept = {{2, "MAXUSERS 70000", 9, options::UnkeptLine::Reason::DoesNotFit},
                    {3, "NODES abc", 8, options::UnkeptLine::Reason::NotANumber},
                    {7, "FOOBAR\x1b[2J 12", -1, options::UnkeptLine::Reason::NamesNoOption}};
    table[15].Value = 1;
    EXPECT_EQ(Listed(table, asRead, lines),
              (std::vector<std::string>{"I  p1  NODES  abc -> Default as read", "J  p1  MAXUSERS  70000 -> 4464 as read",
                                        "B  p2  OPT16  No -> Yes", "line 7 not kept: FOOBAR\\033[2J 12"}));

    // Both lines of the file name no option, so it may not be a startup file at all, and a warning
    // about replacing it goes before the other rows.
    options::LinesRead noOption;
    noOption.Lines = 2;
    noOption.Unkept = {{1, "root:x:0:0", -1, options::UnkeptLine::Reason::NamesNoOption},
                       {2, "daemon:x:1:1", -1, options::UnkeptLine::Reason::NamesNoOption}};
    EXPECT_EQ(Listed(table, asRead, noOption),
              (std::vector<std::string>{"No line of Startup.bbs names an option: the save replaces all 2 lines",
                                        "B  p2  OPT16  No -> Yes", "line 1 not kept: root:x:0:0",
                                        "line 2 not kept: daemon:x:1:1"}));
    // A name too long for the row shows its end, and the row still ends with what the save does.
    const std::string longName = std::string(60, 'n') + "\x7f.txt";
    const std::vector<std::string> longRows =
        screens::ChangesList(table, options::DifferencesFromFile(table, asRead, noOption), longName, noOption);
    EXPECT_EQ(longRows.front(), "No line of ..." + std::string(7, 'n') +
                                    "\\177.txt names an option: the save replaces all 2 lines");
    // The fixed words take 11 + 47 columns, which leaves 18 for the name: three dots and its last
    // 15 columns. The escape \177 counts as four of them.
    EXPECT_EQ(longRows.front().size(), 76u);
}

// A row has 76 columns. For NODES, 14 in front and 22 for the dots and "-> Default as read" leave
// 40 of the hundred x. MAXUSERS was read as 0 and is now 3000, so its row ends without "as read"
// and has room for 48 digits.
TEST(ChangesList, ALongTextOfTheFileIsCutSoThatTheRowEndsWithWhatTheSaveWrites) {
    options::OptionTable table = MakeTable(20, 'N');
    table.Entries[8] = {"NODES", "Nodes", '#', 0};
    table.Entries[9] = {"MAXUSERS", "Users", '#', 3000};
    const std::vector<std::int16_t> read(20, 0);
    options::LinesRead lines;
    lines.Lines = 3;
    lines.Unkept = {{1, "MAXUSERS " + std::string(70, '0') + "70000", 9, options::UnkeptLine::Reason::DoesNotFit},
                    {2, "NODES " + std::string(100, 'x'), 8, options::UnkeptLine::Reason::NotANumber},
                    {3, "FOOBAR " + std::string(22, '\x01') + " end", -1, options::UnkeptLine::Reason::NamesNoOption}};
    std::string escaped;
    // An escape is not cut in two: twelve of them make the row 24 + 48 + 3 = 75 columns, and a
    // thirteenth would pass 76.
    for (int i = 0; i < 12; ++i) escaped += "\\001";
    const std::vector<std::string> rows = Listed(table, read, lines);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "I  p1  NODES  " + std::string(40, 'x') + "... -> Default as read",
                        "J  p1  MAXUSERS  " + std::string(48, '0') + "... -> 3000",
                        "line 3 not kept: FOOBAR " + escaped + "...",
                    }));
    for (const std::string& row : rows) EXPECT_LE(row.size(), 76u) << row;
}

TEST(ChangesList, SevenFitElseSixAPageAndHowManyMore) {
    struct Case {
        int Rows;
        std::vector<std::size_t> PageSizes;
        std::vector<std::string> Lasts;
    };
    // Seven rows fit on one page. With more, a page takes six rows and uses its seventh line for
    // the count of those still to come. This also holds for later pages: of 13 rows, page 2 shows
    // rows 7 to 12 and "and 1 more", though the seven rows left would just have fitted.
    const Case cases[] = {
        {7, {7}, {"row 7"}},
        {8, {7, 2}, {"and 2 more", "row 8"}},
        {12, {7, 6}, {"and 6 more", "row 12"}},
        {13, {7, 7, 1}, {"and 7 more", "and 1 more", "row 13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rows);
        std::vector<std::string> rows;
        for (int i = 1; i <= c.Rows; ++i) rows.push_back("row " + std::to_string(i));
        // Checked first, because the loop asks for each page by number.
        ASSERT_EQ(screens::ChangesPageCount(rows), static_cast<int>(c.PageSizes.size()));
        for (std::size_t page = 0; page < c.PageSizes.size(); ++page) {
            const std::vector<std::string> lines = screens::ChangesPage(rows, static_cast<int>(page));
            EXPECT_EQ(lines.size(), c.PageSizes[page]);
            EXPECT_EQ(lines.back(), c.Lasts[page]);
            EXPECT_EQ(lines.front(), "row " + std::to_string(page * 6 + 1));
        }
    }
}

TEST_F(ConfirmSave, ChangesStandBelowTheQuestionInTheWindowStyle) {
    textui::ClearActiveWindow(ui);
    const textui::Screen before = ui.Cells;
    screens::OpenChangesWindow(ui, "Startup.bbs", {"A  p1  OPT1  No -> Yes", "and 3 more"});
    EXPECT_EQ(RowText(ui, 16), "\u2552" + Across(24) + "Values Changed in Startup.bbs" + Across(25) + "\u2555");
    EXPECT_EQ(AttrAt(ui, 34, 16), 0x4E);
    EXPECT_EQ(RowText(ui, 17), "\u2502  " + Padded("A  p1  OPT1  No -> Yes", 76) + "\u2502");
    EXPECT_EQ(RowText(ui, 18), "\u2502  " + Padded("and 3 more", 76) + "\u2502");
    EXPECT_EQ(AttrAt(ui, 4, 17), 0x0F);
    // Rows 17 to 23 lie between the borders: seven lines, the most that a page of changes has.
    EXPECT_EQ(RowText(ui, 24), "\u2558" + Across(78) + "\u255B");
    EXPECT_EQ(RowText(ui, 15), std::string(80, ' '));

    Queue({CharKey('n')});
    EXPECT_EQ(screens::ConfirmSave(ui, Question), screens::SaveAnswer::No);
    EXPECT_EQ(RowText(ui, 17), "\u2502  " + Padded("A  p1  OPT1  No -> Yes", 76) + "\u2502");  // still up
    // The question removed its own window, so the top one is now the list. Its opener has to take
    // it down and free it.
    textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    EXPECT_EQ(ui.Cells.Cells, before.Cells);
}

}  // namespace
}  // namespace screens_test

namespace screens_test {
namespace {

TEST(NotSavedReason, WrapsAtSixtyEightColumnsInFourRowsAtMost) {
    const std::string word = "abcdefghi ";  // ten columns a word
    struct Case {
        std::string Reason;
        std::vector<std::size_t> Widths;
        std::string LastEnd;
    };
    // In the fourth case the seventh word would end in column 69, so the row breaks at the blank
    // before it: six words without the last blank make 59 columns, and "abcdefghi end" makes 13.
    // In the last case 340 columns would need five rows, so the fourth ends in three dots and
    // still keeps to 68.
    const Case cases[] = {
        {"short", {5}, "short"},
        {std::string(68, 'x'), {68}, "xxx"},
        {std::string(69, 'x'), {68, 1}, "x"},            // no blank: cut at the edge
        {[&] { std::string s; for (int i = 0; i < 7; ++i) s += word; return s + "end"; }(), {69 - 10 - 0, 13}, "end"},
        {std::string(68 * 5, 'x'), {68, 68, 68, 68}, "x..."},  // more than four rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        const std::vector<std::string> rows = screens::NotSavedReasonRows(c.Reason);
        ASSERT_EQ(rows.size(), c.Widths.size());
        for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].size(), c.Widths[k]) << rows[k];
        EXPECT_EQ(rows.back().substr(rows.back().size() - c.LastEnd.size()), c.LastEnd);
    }
}

TEST_F(ConfirmSave, NotSavedWindowWaitsForAnyKeyAndGoesAgain) {
    textui::ClearActiveWindow(ui);
    const textui::Screen before = ui.Cells;
    Queue({F10, CharKey('x')});  // a key without a character goes whole
    screens::ShowNotSaved(ui, "Runtime error 005 at 0002:0020.", "Cannot rename Startup.bbs to Startup.bak");
    EXPECT_EQ(ui.Cells.Cells, before.Cells);
    // Only F10 was used up by the window; no second half of it is left in front of the x.
    EXPECT_EQ(textui::ReadKeyChar(ui), 'x');

    keys.QueueBreak();
    Queue({CharKey('y')});
    EXPECT_THROW(screens::ShowNotSaved(ui, "Runtime error 005 at 0002:0020.", "reason"), textui::CtrlBreak);

    // A break leaves the window on the stack, so the test takes it down itself before opening the
    // next one.
    textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    (void)textui::ReadBiosKeyCode(ui);  // the key the break came before
    EXPECT_THROW(screens::ShowNotSaved(ui, "Runtime error 005 at 0002:0020.", "reason"), textui::KeysExhausted);
    EXPECT_EQ(TextAt(ui, 5, 9, 72), "\u2552" + Across(30) + "Not Saved" + Across(31) + "\u2555");
    EXPECT_EQ(TextAt(ui, 7, 10, 31), "Runtime error 005 at 0002:0020.");
    // The reason starts in row 11 and the prompt stands in row 15, which leaves exactly the four
    // rows that the wrapping allows.
    EXPECT_EQ(TextAt(ui, 7, 11, 6), "reason");
    EXPECT_EQ(TextAt(ui, 7, 15, 13), "Press any key");
}

}  // namespace
}  // namespace screens_test
