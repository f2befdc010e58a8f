/*
 * Checks how one page of options is drawn into the options window: the text and columns of each
 * line, the change marks, the cutting of long lines, the page indicator, and which rows a redraw
 * marks as changed. Tests fill the table, call DrawOptionPage with a page index counted from 0,
 * and read the cells back. Lines stand in rows 5 to 18 and the indicator in row 19. Line builds
 * the expected text of a whole row, so leftovers from an earlier page show up as differences.
 */
#include <string>

#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

class OptionPage : public ScreensTest {
protected:
    OptionPage() { BuildScreen(); }

    // An option line as it stands in the 78 interior columns.
    static std::string Line(char letter, std::string_view description, std::string_view value) {
        // Seven blanks, the letter and " - " take 11 columns, so from screen column 2 the
        // description starts in column 13 and the value, 50 further on, in column 63. Padding to
        // 78 makes the comparison cover the blank rest of the row too.
        return Padded("       " + std::string(1, letter) + " - " + Padded(description, 50) + std::string(value), 78);
    }
    std::string Interior(int row) const { return TextAt(ui, 2, row, 78); }
    std::string IndicatorRowText() const { return TextAt(ui, 2, 19, 78); }

    options::OptionTable table;
};

TEST_F(OptionPage, LetterDescriptionAndValueStandInFixedColumns) {
    table.Entries.push_back({"SOUND", "Sound on connect", 'Y', 1});
    screens::DrawOptionPage(ui, table, 0);

    EXPECT_EQ(TextAt(ui, 9, 5, 1), "A");
    EXPECT_EQ(TextAt(ui, 10, 5, 3), " - ");
    EXPECT_EQ(TextAt(ui, 13, 5, 16), "Sound on connect");
    EXPECT_EQ(TextAt(ui, 29, 5, 34), std::string(34, ' '));
    EXPECT_EQ(TextAt(ui, 63, 5, 5), "  Yes");
    EXPECT_EQ(Interior(5), Line('A', "Sound on connect", "  Yes"));
    EXPECT_EQ(AttrAt(ui, 9, 5), 0x0F);
    EXPECT_EQ(AttrAt(ui, 63, 5), 0x0F);
    // Drawing leaves the cursor in the window's first cell, not behind the last text written.
    EXPECT_EQ(ui.Cells.CursorColumn, 2);
    EXPECT_EQ(ui.Cells.CursorRow, 5);
}

// A value that differs from what the file gave shows "*" in screen column 7,
// in the line's colours; one set back, or an entry without a value, none.
TEST_F(OptionPage, ChangedValuesAreMarkedTwoColumnsLeftOfTheLetter) {
    table.Entries = {{"A1", "Changed switch", 'Y', 0}, {"A2", "Set back", '#', 5}, {"A3", "No value", '?', 9},
                     {"A4", "Changed number", '#', 0}};
    // One value per entry, in table order. 0 against 1 and 0 against 7 are marked, and 5 against 5
    // is not. The third entry differs too, 9 against 0, but its kind '?' shows no value and so
    // gets no mark.
    const std::vector<std::int16_t> read = {1, 5, 0, 7};
    screens::DrawOptionPage(ui, table, 0, read);
    EXPECT_EQ(TextAt(ui, 2, 5, 8), "     * A");
    EXPECT_EQ(AttrAt(ui, 7, 5), 0x0F);
    EXPECT_EQ(Interior(6), Line('B', "Set back", "  5"));
    EXPECT_EQ(Interior(7), Line('C', "No value", ""));
    EXPECT_EQ(TextAt(ui, 2, 8, 8), "     * D");

    screens::DrawOptionPage(ui, table, 0);  // nothing to compare with: no marks
    EXPECT_EQ(Interior(5), Line('A', "Changed switch", "  No"));
}

TEST_F(OptionPage, ValueTextFollowsKindAndValue) {
    struct Case {
        char Kind;
        std::int16_t Value;
        std::string_view Text;
    };
    // For the switch kinds 'Y' and 'N' only the value decides between Yes and No; the kind makes
    // no difference to the text. A 0 reads as Default only for a number.
    const Case cases[] = {
        {'#', 0, "  Default"}, {'#', 250, "  250"}, {'#', -32768, "  -32768"}, {'#', 32767, "  32767"},
        {'Y', 1, "  Yes"},     {'Y', 0, "  No"},    {'N', 1, "  Yes"},         {'N', 0, "  No"},
        {'?', 5, ""},          {' ', 0, ""},
    };
    for (const auto& c : cases) {
        table.Entries.push_back({"NAME", "Description", c.Kind, c.Value});
    }
    screens::DrawOptionPage(ui, table, 0);

    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Interior(5 + static_cast<int>(k)), Line(static_cast<char>('A' + k), "Description", cases[k].Text));
    }
}

TEST_F(OptionPage, LongDescriptionPushesTheValueRight) {
    const std::string description(55, 'd');
    table.Entries.push_back({"LONG", description, '#', 7});
    screens::DrawOptionPage(ui, table, 0);

    // The description is not cut to its 50 columns while the whole line still fits. The value
    // follows directly in column 13 + 55 = 68.
    EXPECT_EQ(TextAt(ui, 13, 5, 55), description);
    EXPECT_EQ(TextAt(ui, 68, 5, 4), "  7 ");
}

TEST_F(OptionPage, LineWiderThanTheWindowLosesTheEndOfItsDescription) {
    struct Case {
        std::size_t Length;
        char Kind;
        std::int16_t Value;
        std::size_t Kept;  // of the description
        std::string_view Text;
    };
    // After the 11 columns in front, 67 are left for description and value together, and the value
    // is kept whole. "  Default" takes 9 and leaves 58 for the description, "  7" takes 3 and
    // leaves 64, and an entry without a value gets all 67.
    const Case cases[] = {
        {58, '#', 0, 58, "  Default"},  // ends right at the edge: not cut
        {59, '#', 0, 58, "  Default"},
        {80, '#', 0, 58, "  Default"},
        {80, '#', -32768, 59, "  -32768"},
        {80, '#', 7, 64, "  7"},
        {80, 'Y', 1, 62, "  Yes"},
        {63, 'N', 0, 63, "  No"},
        {64, 'N', 0, 63, "  No"},
        {80, '?', 0, 67, ""},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        table.Entries.push_back({"WIDE", std::string(c.Length, 'w'), c.Kind, c.Value});
    }
    table.Entries.push_back({"NEXT", "Next option", 'Y', 0});
    screens::DrawOptionPage(ui, table, 0);

    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(testing::Message() << c.Length << " characters, value \"" << c.Text << '"');
        const int row = 5 + static_cast<int>(k);
        EXPECT_EQ(Interior(row), "       " + std::string(1, static_cast<char>('A' + k)) + " - " +
                                     std::string(c.Kept, 'w') + std::string(c.Text));
        // The frame cell to the right and the first cell of the next row must be untouched, which
        // shows that the line neither ran over the frame nor wrapped.
        EXPECT_EQ(ui.Cells.At(80, row).Char, '\xB3');
        EXPECT_EQ(AttrAt(ui, 80, row), 0x2E);
        EXPECT_EQ(ui.Cells.At(1, row + 1).Char, '\xB3');
    }
    // The entry after the nine wide ones still stands in its own row, 14, under the letter J.
    EXPECT_EQ(Interior(5 + static_cast<int>(std::size(cases))),
              Line(static_cast<char>('A' + std::size(cases)), "Next option", "  No"));
}

TEST_F(OptionPage, IndicatorStandsInTheLastRowInLightCyan) {
    table = MakeTable(40);
    screens::DrawOptionPage(ui, table, 0);

    // The indicator has a field of 10 columns, from column 70 to the right edge, enough for "Page
    // 36/36". Shorter texts are followed by blanks.
    EXPECT_EQ(IndicatorRowText(), std::string(68, ' ') + Padded("Page 1/3", 10));
    EXPECT_EQ(AttrAt(ui, 70, 19), 0x0B);
    EXPECT_EQ(AttrAt(ui, 77, 19), 0x0B);
    EXPECT_EQ(AttrAt(ui, 69, 19), 0x0F);
}

TEST_F(OptionPage, FourteenOptionsFillOnePage) {
    table = MakeTable(14);
    screens::DrawOptionPage(ui, table, 0);

    EXPECT_EQ(Indicator(), "Page 1/1");
    EXPECT_EQ(Interior(5), Line('A', "Option 1", "  No"));
    // N is the fourteenth letter, and row 18 is the last one above the indicator.
    EXPECT_EQ(Interior(18), Line('N', "Option 14", "  No"));
}

TEST_F(OptionPage, FifteenthOptionOpensPageTwo) {
    table = MakeTable(15);
    screens::DrawOptionPage(ui, table, 0);
    EXPECT_EQ(Indicator(), "Page 1/2");
    EXPECT_EQ(Interior(18), Line('N', "Option 14", "  No"));

    // Drawn over page 1 without clearing the window first, so the 13 rows below the single line
    // have to be blanked by the drawing itself.
    screens::DrawOptionPage(ui, table, 1);
    EXPECT_EQ(Indicator(), "Page 2/2");
    EXPECT_EQ(Interior(5), Line('A', "Option 15", "  No"));
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(Interior(row), std::string(78, ' ')) << "row " << row;
    }
}

TEST_F(OptionPage, IndicatorCountsEveryPage) {
    table = MakeTable(200);
    screens::DrawOptionPage(ui, table, 0);
    EXPECT_EQ(Indicator(), "Page 1/15");

    table = MakeTable(options::OptionSlots);
    // Page index 35 starts at 35 * 14 = 490, so its eleventh line, K in row 15, is index 500,
    // called Option 501. It is the last entry, and the row below it is blank.
    screens::DrawOptionPage(ui, table, 35);
    EXPECT_EQ(Indicator(), "Page 36/36");
    EXPECT_EQ(Interior(15), Line('K', "Option 501", "  No"));
    EXPECT_EQ(Interior(16), std::string(78, ' '));
}

// A redraw marks only the rows it changed, and leaves the cells of a whole redraw.
TEST_F(OptionPage, RedrawMarksOnlyTheRowsThatChanged) {
    for (int i = 0; i < 20; ++i) table.Entries.push_back({"OPT" + std::to_string(i), "Option", 'N', 0});
    // Index 17 is the fourth line of page 2, so row 8 differs between the pages even though the
    // other descriptions are alike.
    table[17].Description = "Another";
    screens::DrawOptionPage(ui, table, 0);
    // The cases build on each other and must keep their order. The switch turned on by the second
    // case still reads Yes when the third turns the page, and index 16, in the same row 7 on page
    // 2, reads No; that is why row 7 is expected there. Page 2 has six lines, in rows 5 to 10, so
    // rows 11 to 18 go blank, and row 19 gets a new indicator.
    const struct {
        const char* Name;
        int Toggled;  // -1: none
        std::int16_t Page;
        std::uint32_t Marked;
    } rows[] = {
        {"nothing changed", -1, 0, 0},
        {"a toggle", 2, 0, textui::RowBit(7)},
        // Lines 1, 2, 5 and 6 read as before (no option's name is shown);
        // rows 11 to 19 lose their lines or change the indicator.
        {"a page turn", -1, 1, textui::RowBit(7) | textui::RowBit(8) | (0x7FFF0 /* rows 5 to 19 */ & ~0x3FFU)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // This also drops the marks of earlier draws, so only those of the coming one are
        // compared. Row 25 lies outside the window, and its mark must survive: drawing adds to the
        // marks and never resets them.
        ui.Cells.ChangedRows = textui::RowBit(25);  // marked before, by another write
        if (row.Toggled >= 0) table[row.Toggled].Value = 1;
        screens::DrawOptionPage(ui, table, row.Page);
        EXPECT_EQ(ui.Cells.ChangedRows, row.Marked | textui::RowBit(25));
        // A second screen starts from the same cells, has its window cleared and is drawn from
        // scratch. Equal cells show that skipping unchanged rows left nothing stale behind.
        textui::TextUi whole;
        whole.Cells = ui.Cells;
        whole.Active = ui.Active;
        whole.TextAttribute = ui.TextAttribute;
        textui::ClearActiveWindow(whole);
        screens::DrawOptionPage(whole, table, row.Page);
        EXPECT_EQ(whole.Cells.Cells, ui.Cells.Cells);
    }
}

TEST_F(OptionPage, EmptyCatalogueSaysSo) {
    screens::DrawOptionPage(ui, table, 0);

    EXPECT_EQ(Indicator(), "Page 1/1");
    // The message takes the first option line and starts in the letter column, behind seven
    // blanks. The page count stays at 1 even with nothing to show.
    EXPECT_EQ(Interior(5), Padded("       The option catalogue holds no options.", 78));
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(Interior(row), std::string(78, ' ')) << "row " << row;
    }
}

}  // namespace
}  // namespace screens_test
