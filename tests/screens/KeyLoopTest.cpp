/*
 * Drives the option editing loop with scripted keys, then checks the option table, the editing
 * state and the drawn cells. A run queues keys on a headless backend, normally closes them with
 * ESC, and calls EditOptions, which draws through ui and writes to table and state. State and
 * table outlive a run, so a second run in the same test resumes on the page where the first one
 * ended unless CurrentPage is set back. Tests that put their own backend in ui.Io hand it back to
 * keys afterwards, because Edit queues its ESC there.
 */
#include <string>
#include <vector>

#include "textui/Errors.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

class KeyLoop : public ScreensTest {
protected:
    KeyLoop() { BuildScreen(); }

    // Runs the loop over the keys and a final ESC; the page drawn before the ESC stays up.
    void Edit(std::initializer_list<textui::KeyCode> list) {
        // The list goes in behind whatever a test has already queued on keys, so a test can script
        // typed text first and then call Edit({}) just to add the closing ESC and run the loop.
        Queue(list);
        keys.QueueKey(Esc);
        screens::EditOptions(state, ui, table);
    }

    options::OptionTable table;
};

TEST_F(KeyLoop, PagingKeysCycleThroughThePages) {
    // A page holds 14 options and the page count is rounded up, but never falls below one: 0
    // options give 1 page, 168 give exactly 12, and 200 give 14 full pages plus a 15th with 4
    // options.
    struct Case {
        int Options;
        std::vector<textui::KeyCode> Keys;
        std::string_view Shown;
    };
    // From the first of n pages, n - 1 presses reach the last page and one more wraps round to the
    // first: with 12 pages, 11 presses show 12/12 and 12 show 1/12.
    const std::vector<textui::KeyCode> elevenNext(11, F10);
    const std::vector<textui::KeyCode> twelveNext(12, F10);
    const std::vector<textui::KeyCode> fourteenNext(14, F10);
    const std::vector<textui::KeyCode> fifteenNext(15, F10);
    // Paging wraps at both ends, and Left and Right turn pages as F9 and F10 do. With a single
    // page, both directions stay on it.
    const Case cases[] = {
        {0, {F9}, "Page 1/1"},
        {0, {F10}, "Page 1/1"},
        {14, {F9}, "Page 1/1"},
        {14, {F10}, "Page 1/1"},
        {15, {F10}, "Page 2/2"},
        {15, {F10, F10}, "Page 1/2"},
        {15, {F9}, "Page 2/2"},
        {40, {F9}, "Page 3/3"},
        {40, {F9, F10}, "Page 1/3"},
        {40, {F10, F10}, "Page 3/3"},
        {40, {F10, F10, F10}, "Page 1/3"},
        {40, {Left}, "Page 3/3"},
        {40, {Left, Left}, "Page 2/3"},
        {40, {Right}, "Page 2/3"},
        {40, {Right, Right, Right}, "Page 1/3"},
        {168, {F9}, "Page 12/12"},
        {168, elevenNext, "Page 12/12"},
        {168, twelveNext, "Page 1/12"},
        {200, {F9}, "Page 15/15"},
        {200, fourteenNext, "Page 15/15"},
        {200, fifteenNext, "Page 1/15"},
        {options::OptionSlots, {F9}, "Page 36/36"},
        {options::OptionSlots, {F9, F9}, "Page 35/36"},
        {options::OptionSlots, {F9, F10}, "Page 1/36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Options << " options, " << c.Keys.size() << " keys");
        // A backend of its own for each case, so that keys left unread by a failing case cannot
        // run on into the next one.
        textui::HeadlessBackend fresh;
        ui.Io = &fresh;
        for (const auto& key : c.Keys) {
            fresh.QueueKey(key);
        }
        fresh.QueueKey(Esc);
        table = MakeTable(c.Options);
        // CurrentPage counts from 0. Without the reset a case would start where the last one
        // ended: after {40, F9} the loop stands on page 3, and F9, F10 from there would show 3/3
        // instead of 1/3.
        state.CurrentPage = 0;  // as the standing screen starts
        screens::EditOptions(state, ui, table);
        EXPECT_EQ(Indicator(), c.Shown);
    }
    // The last fresh backend went out of scope with the loop, so ui must not keep pointing at it.
    ui.Io = &keys;
}

TEST_F(KeyLoop, EachKeyIsReadWithItsPageShown) {
    // Takes the indicator from the presented screen at the moment the loop asks for a key. A page
    // that was drawn but not presented before the wait would show up here, while a look at the
    // cells after the run would miss it.
    struct Recording : textui::HeadlessBackend {
        std::vector<std::string> Shown;
        std::optional<textui::KeyCode> ReadKey(bool stopOnBreak) override {
            Shown.push_back(TextAt(Presented(), 70, 19, 8));
            return HeadlessBackend::ReadKey(stopOnBreak);
        }
    } recording;
    ui.Io = &recording;
    for (const auto& key : {F10, F10, F10, Esc}) recording.QueueKey(key);
    table = MakeTable(40);
    screens::EditOptions(state, ui, table);
    ui.Io = &keys;
    // Four reads give four entries: the third F10 wraps from page 3 to page 1, and the ESC is read
    // with that page standing.
    EXPECT_EQ(recording.Shown, (std::vector<std::string>{"Page 1/3", "Page 2/3", "Page 3/3", "Page 1/3"}));
}

// PgDn and PgUp are F10 and F9; Home is the first page, End the one F9 shows from it.
TEST_F(KeyLoop, PageKeysActAsTheFunctionKeys) {
    const textui::KeyCode pageDown = ScanKey(textui::scan::PageDown);
    const textui::KeyCode pageUp = ScanKey(textui::scan::PageUp);
    const textui::KeyCode home = ScanKey(textui::scan::Home);
    const textui::KeyCode end = ScanKey(textui::scan::End);
    struct Case {
        int Options;
        std::vector<textui::KeyCode> Keys;
        std::vector<textui::KeyCode> SameAs;
        std::string_view Shown;
    };
    // SameAs lists function keys that must end on the same page from a fresh start. End does not
    // depend on the page it is pressed on, so PgDn then End is matched by a single F9. Home is
    // matched by whatever leads back to page 1, such as three F10 with 40 options, or no key at
    // all.
    const Case cases[] = {
        {0, {end}, {F9}, "Page 1/1"},
        {0, {pageDown}, {F10}, "Page 1/1"},
        {14, {end}, {F9}, "Page 1/1"},
        {15, {end}, {F9}, "Page 2/2"},
        {15, {pageDown, pageDown}, {F10, F10}, "Page 1/2"},
        {15, {end, home}, {F10, F10}, "Page 1/2"},
        {40, {end}, {F9}, "Page 3/3"},
        {40, {pageDown}, {F10}, "Page 2/3"},
        {40, {pageDown, pageDown, pageDown}, {F10, F10, F10}, "Page 1/3"},
        {40, {pageUp}, {F9}, "Page 3/3"},
        {40, {pageUp, pageUp}, {F9, F9}, "Page 2/3"},
        {40, {pageDown, end}, {F9}, "Page 3/3"},
        {40, {end, end}, {F9}, "Page 3/3"},
        {40, {pageDown, home}, {F10, F10, F10}, "Page 1/3"},
        {40, {end, pageDown}, {F9, F10}, "Page 1/3"},
        {options::OptionSlots, {end}, {F9}, "Page 36/36"},
        {options::OptionSlots, {end, pageUp}, {F9, F9}, "Page 35/36"},
        {options::OptionSlots, {pageDown, pageDown, home}, {}, "Page 1/36"},
        {options::OptionSlots, {pageDown, pageDown, end}, {F9}, "Page 36/36"},
    };
    // Runs one key list from page 1 on its own backend and returns the indicator. It works on the
    // shared table and state by reference, so the caller can still look at ChangesMade afterwards.
    auto shownAfter = [&](int options, const std::vector<textui::KeyCode>& list) {
        textui::HeadlessBackend fresh;
        ui.Io = &fresh;
        for (const auto& key : list) {
            fresh.QueueKey(key);
        }
        fresh.QueueKey(Esc);
        table = MakeTable(options);
        state.CurrentPage = 0;  // as the standing screen starts
        screens::EditOptions(state, ui, table);
        ui.Io = &keys;
        return Indicator();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Options << " options, " << c.Keys.size() << " keys");
        EXPECT_EQ(shownAfter(c.Options, c.Keys), c.Shown);
        EXPECT_EQ(shownAfter(c.Options, c.SameAs), c.Shown);
        // Nothing clears ChangesMade between the two runs, so this one check covers both.
        EXPECT_FALSE(state.ChangesMade);
    }
}

TEST_F(KeyLoop, OtherKeysWithoutACharacterDoNotTurnThePage) {
    table = MakeTable(40);
    // The digits are characters, but not option letters, so they must neither page nor select. The
    // scan codes carry no character, and a modified paging key must not be taken for the plain
    // one.
    Edit({ScanKey(0x5C), ScanKey(0x67), ScanKey(0x70), ScanKey(0x5D), ScanKey(textui::scan::Up),
          ScanKey(textui::scan::Down), ScanKey(textui::scan::CtrlPageDown), ScanKey(textui::scan::CtrlPageUp),
          ScanKey(textui::scan::CtrlEnd), CharKey('4'), CharKey('6'), CharKey('1'),
          CharKey('3')});  // Shift+F9, Ctrl+F10, Alt+F9, ..., the keypad's End and PgDn with Num Lock on

    EXPECT_EQ(Indicator(), "Page 1/3");
    EXPECT_FALSE(state.ChangesMade);
}

TEST_F(KeyLoop, EscAsTheFirstKeyChangesNothing) {
    table = MakeTable(3);
    // The loop gets nothing but the ESC, so the page checked below was drawn before any key was
    // read.
    Edit({});

    EXPECT_FALSE(state.ChangesMade);
    EXPECT_EQ(Indicator(), "Page 1/1");
    EXPECT_EQ(TextAt(ui, 13, 5, 8), "Option 1");
}

TEST_F(KeyLoop, LetterOnPageThreeSelectsByPageAndLetter) {
    table = MakeTable(40);
    // The index is page times 14 plus letter: two F10 lead to page index 2, and c is letter 2, so
    // 2 * 14 + 2 = 30. That entry is called Option 31 and stands in row 5 + 2 = 7.
    Edit({F10, F10, CharKey('c')});

    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(table[i].Value, i == 30 ? 1 : 0) << "index " << i;
    }
    EXPECT_TRUE(state.ChangesMade);
    EXPECT_EQ(TextAt(ui, 13, 7, 9), "Option 31");
    EXPECT_EQ(TextAt(ui, 63, 7, 5), "  Yes");
}

TEST_F(KeyLoop, LettersPastTheLastEntryDoNothing) {
    table = MakeTable(15);
    // Page 2 holds only index 14 under A. B would be index 15 and N index 27, both past the end of
    // the 15 entries, so the loop has to check the letter against the table and not just against
    // the 14 rows.
    Edit({F10, CharKey('b'), CharKey('N'), CharKey('n')});
    EXPECT_FALSE(state.ChangesMade);
    for (const auto& entry : table.Entries) {
        EXPECT_EQ(entry.Value, 0);
    }

    // With no entries even A is past the end. CurrentPage is not reset here, so this run follows
    // one that ended on page 2.
    table = MakeTable(0);
    Edit({CharKey('a'), CharKey('N')});
    EXPECT_FALSE(state.ChangesMade);
}

TEST_F(KeyLoop, OptionsPastTheTwelfthPageCanBeChanged) {
    table = MakeTable(options::OptionSlots);
    // F9 wraps from page 1 to page 36, whose first index is 35 * 14 = 490. K is then index 500,
    // the last entry, drawn in row 15, and L finds no entry.
    Edit({F9, CharKey('k'), CharKey('l')});

    EXPECT_EQ(table[500].Value, 1);
    EXPECT_TRUE(state.ChangesMade);
    EXPECT_EQ(TextAt(ui, 63, 15, 5), "  Yes");
}

TEST_F(KeyLoop, SwitchFlippedTwiceIsBackButChangesStayMade) {
    // The kind letter does not limit the value: a 'Y' switch can hold 0 or 1, and selecting it
    // flips between the two.
    table = MakeTable(2, 'Y');
    table[1].Value = 1;
    Edit({CharKey('b')});
    EXPECT_EQ(table[1].Value, 0);
    EXPECT_EQ(TextAt(ui, 63, 6, 5), "  No ");

    Edit({CharKey('B')});
    EXPECT_EQ(table[1].Value, 1);
    EXPECT_EQ(TextAt(ui, 63, 6, 5), "  Yes");
    // ChangesMade records that something was changed, not that the values differ now, so flipping
    // back does not clear it.
    EXPECT_TRUE(state.ChangesMade);
}

// U takes back the changes one by one, last first, each on its own page;
// only keys that changed a value count, and with none left U does nothing.
TEST_F(KeyLoop, UTakesBackTheLastChangeOnItsPage) {
    // The first run makes three changes that count: index 0 from 0 to 1, index 1 from 4 to 9, and
    // index 15 from 0 to 1. The U at its end takes back only the last of them.
    table = MakeTable(20, 'N');
    table.Entries[1] = {"NODES", "Nodes", '#', 4};
    table.Entries[2] = {"REMARK", "No value", '?', 0};
    // ValuesRead has one value per entry in table order and must match the starting table, as the
    // last loop of this test compares every entry with it.
    state.ValuesRead.assign(20, 0);
    state.ValuesRead[1] = 4;
    keys.QueueKey(CharKey('a'));
    keys.QueueKey(CharKey('b'));
    keys.QueueText("9");
    keys.QueueKey(Enter);
    keys.QueueKey(CharKey('b'));
    keys.QueueText("9");  // the value it has: no change to take back
    keys.QueueKey(Enter);
    keys.QueueKey(CharKey('c'));  // no value: nothing to take back
    keys.QueueKey(F10);
    keys.QueueKey(CharKey('b'));  // OPT16 on page 2
    keys.QueueKey(CharKey('u'));
    Edit({});
    EXPECT_EQ(table[15].Value, 0);
    EXPECT_EQ(TextAt(ui, 70, 19, 8), "Page 2/2");

    // F9 goes from page 2 to page 1, then U takes the number back from 9 to 4. The switch at index
    // 0 was changed earlier and keeps its 1.
    Edit({F9, CharKey('U')});
    EXPECT_EQ(table[1].Value, 4);
    EXPECT_EQ(table[0].Value, 1);
    EXPECT_EQ(TextAt(ui, 70, 19, 8), "Page 1/2");

    // F10 moves to page 2 first, so the first U has to turn back to page 1 to show index 0. The
    // other two find no change left and do nothing.
    Edit({F10, CharKey('u'), CharKey('u'), CharKey('u')});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(table[i].Value, state.ValuesRead[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(TextAt(ui, 70, 19, 8), "Page 1/2");  // the first change's page
    // Taking everything back empties Changes but leaves ChangesMade set.
    EXPECT_TRUE(state.ChangesMade);
    EXPECT_TRUE(state.Changes.empty());
}

TEST_F(KeyLoop, OptionWithoutAValueStillCountsAsAChange) {
    table = MakeTable(1, '?');
    table[0].Value = 3;
    // Selecting an entry of kind '?' sets ChangesMade although its value stays 3, so the flag says
    // more than the list of changes U works through.
    Edit({CharKey('a')});

    EXPECT_EQ(table[0].Value, 3);
    EXPECT_TRUE(state.ChangesMade);
}

TEST_F(KeyLoop, AccentedSmallLettersSelectThroughUpperCasing) {
    struct Case {
        unsigned char Char;
        // The index is the letter's place on page 1: 0 is A, 4 is E and 8 is I. 0x4F is a capital
        // O, index 14, one past the last of the 14 entries, so it selects nothing.
        int Index;  // -1: selects nothing
    };
    const Case cases[] = {
        {0x83, 0}, {0x85, 0}, {0xA0, 0}, {0xA6, 0}, {0x88, 4}, {0x89, 4}, {0x8A, 4},
        {0x8B, 8}, {0x8C, 8}, {0x8D, 8}, {0xA1, 8}, {0x81, -1}, {0x41, 0}, {0x4F, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Char));
        table = MakeTable(14);
        // A run leaves the flag set once a letter has hit, so without this the cases that select
        // nothing would fail after one that did.
        state.ChangesMade = false;
        Edit({CharKey(c.Char)});
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(table[i].Value, i == c.Index ? 1 : 0) << "index " << i;
        }
        EXPECT_EQ(state.ChangesMade, c.Index >= 0);
    }
}

TEST_F(KeyLoop, NumberOptionShowsTheNumberAndEnterAloneGivesDefault) {
    table = MakeTable(2, '#');
    table[1].Value = 77;
    keys.QueueKey(CharKey('a'));
    keys.QueueText("-250");
    keys.QueueKey(Enter);
    keys.QueueKey(CharKey('b'));
    // Enter on an empty line is an answer, not a way out: it stores 0, which the page shows as
    // Default, in place of the 77.
    keys.QueueKey(Enter);
    Edit({});

    EXPECT_EQ(table[0].Value, -250);
    EXPECT_EQ(table[1].Value, 0);
    EXPECT_EQ(TextAt(ui, 63, 5, 6), "  -250");
    EXPECT_EQ(TextAt(ui, 63, 6, 9), "  Default");
    EXPECT_TRUE(state.ChangesMade);
    // The options window is on top again, so both number dialogs were closed.
    EXPECT_EQ(ui.Stack.back()->Outer, OptionsWindowRect);
}

TEST_F(KeyLoop, EscInTheNumberDialogBelongsToTheLine) {
    table = MakeTable(2, '#');
    keys.QueueKey(CharKey('a'));
    keys.QueueText("12");
    // With text on the line, ESC only clears it and the dialog stays open, so the 7 that follows
    // is typed into the same line and the 12 is lost.
    keys.QueueKey(Esc);
    keys.QueueText("7");
    keys.QueueKey(Enter);
    keys.QueueKey(CharKey('b'));  // the loop goes on after the dialog's ESC
    keys.QueueText("9");
    keys.QueueKey(Enter);
    Edit({});

    EXPECT_EQ(table[0].Value, 7);
    EXPECT_EQ(table[1].Value, 9);
}

// ESC at the save question comes back to the loop on the page it left.
TEST_F(KeyLoop, ALaterRunGoesOnFromThePageTheLastOneEndedOn) {
    table = MakeTable(40);
    Edit({F10, F10});
    EXPECT_EQ(Indicator(), "Page 3/3");
    // Only the ESC is queued, so the page shown is the one kept in the state. The next run counts
    // on from it: F10 on page 3 wraps to page 1.
    Edit({});
    EXPECT_EQ(Indicator(), "Page 3/3");
    Edit({F10});
    EXPECT_EQ(Indicator(), "Page 1/3");
}

TEST_F(KeyLoop, EscOnAnEmptyNumberLineKeepsTheValueAndMakesNoChange) {
    table = MakeTable(2, '#');
    table[0].Value = 4;
    keys.QueueKey(CharKey('a'));
    // On an empty line ESC leaves the dialog without a number, unlike Enter, which would store 0.
    // The second ESC, added by Edit, ends the loop.
    keys.QueueKey(Esc);
    Edit({});
    EXPECT_EQ(table[0].Value, 4);
    EXPECT_FALSE(state.ChangesMade);
    EXPECT_EQ(TextAt(ui, 63, 5, 3), "  4");

    state.ChangesMade = true;  // an earlier change stays made
    keys.QueueKey(CharKey('a'));
    keys.QueueKey(Esc);
    Edit({});
    EXPECT_TRUE(state.ChangesMade);
}

TEST_F(KeyLoop, BreakOnThePageNowEndsAtOnceInsteadOfAtTheNumberPrompt) {
    table = MakeTable(1, 'Y');
    table.Entries.push_back({"NUMBER", "A number", '#', 0});
    keys.QueueKey(CharKey('a'));
    // The break is queued between two letters: the first letter has taken effect when it strikes,
    // and the second must never be read.
    keys.QueueBreak();
    keys.QueueKey(CharKey('b'));
    EXPECT_THROW(screens::EditOptions(state, ui, table), textui::CtrlBreak);

    EXPECT_EQ(table[0].Value, 1);  // flipped before the break, and lost with the run
    EXPECT_EQ(TextAt(ui, 2, 5, 2), "^C");  // at the cursor, the window's top-left cell
    EXPECT_EQ(TextAt(keys.Presented(), 2, 5, 2), "^C");
    // The letter b is still queued, so the number dialog was never reached.
    EXPECT_FALSE(keys.ScriptEmpty());
}

}  // namespace
}  // namespace screens_test
