// The built program on real terminal types: its standing screen, paging with
// each terminal's own keys, and the terminal given back after ESC and SIGTERM.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/terminal/VnconfigFixture.h"

namespace {

using support::PtyTerminal;

// HasColour false makes the tests skip their attribute checks, while the checks on text and
// position still run on that terminal.
struct TerminalType {
    const char* Term;
    bool HasColour;
};

using Vnconfig = support::VnconfigTest;

// Names the case in test listings by its TERM.
void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.Term; }

// Each TEST_P runs once for every terminal type listed below, with the scratch directory and
// sample files that VnconfigTest sets up.
class VnconfigOnTerminal : public support::VnconfigTest, public ::testing::WithParamInterface<TerminalType> {};

// GoogleTest accepts only letters, digits and underscores in these names, so "xterm-256color"
// becomes "xterm_256color". The results must also stay distinct: two entries with the same Term
// would clash.
std::string NameOf(const ::testing::TestParamInfo<TerminalType>& info)
{
    std::string name = info.param.Term;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, VnconfigOnTerminal,
                         ::testing::Values(TerminalType{"xterm-256color", true}, TerminalType{"screen-256color", true},
                                           TerminalType{"linux", true}, TerminalType{"vt100", false}),
                         NameOf);

// The column where a text starts in a row, 1-based, counted in cells.
int ColumnOf(const PtyTerminal& term, int row, const std::string& text)
{
    // Joins the cells from each column to the end of the row and tests whether that string begins
    // with the text. A byte offset into the whole row would be wrong, since a frame character such
    // as "│" is one cell but three bytes in UTF-8. The first match wins, and 0 means the text is
    // absent.
    for (int column = 1; column <= term.Columns(); ++column) {
        std::string rest;
        for (int c = column; c <= term.Columns(); ++c) rest += term.CellAt(c, row).Text;
        if (rest.rfind(text, 0) == 0) return column;
    }
    return 0;
}

TEST_P(VnconfigOnTerminal, ShowsTheStandingScreenNowWithTheFileInViewAndTheKeysLegend)
{
    PtyTerminal& term = StartShown(GetParam().Term);

    EXPECT_EQ(ColumnOf(term, 4, "Options To Set"), 34);
    EXPECT_EQ(ColumnOf(term, 21, "Instructions"), 35);
    EXPECT_EQ(ColumnOf(term, 22, "Press corresponding letter"), 18);
    EXPECT_EQ(ColumnOf(term, 24, "Press ESC"), 25);
    EXPECT_EQ(ColumnOf(term, 19, "Page 1/"), 70);
    // The 19 characters of the text leave 59 of the 78 interior columns blank; the odd one goes to
    // the right, hence 29 and 30.
    EXPECT_EQ(term.RowTextTrimmed(2), "│" + std::string(29, ' ') + "Editing Startup.bbs" + std::string(30, ' ') + "│");
    // The legend gained U Undo: 24 columns, centred from column 29.
    EXPECT_EQ(ColumnOf(term, 20, " ? Help  / Find  U Undo "), 29);
    int title = ColumnOf(term, 1, support::TitleText);
    // Fatal, because the title's column is used as a cell position in the table below, and 0 would
    // mean it was not found.
    ASSERT_GT(title, 1) << term.Dump();
    if (!GetParam().HasColour) return;

    struct Expected {
        const char* What;
        int Column, Row;
        std::uint8_t Attribute;
    };
    // Attributes are PC text attributes, background in the high four bits and foreground in the
    // low four: 0x2E is colour 14 on colour 2. The legend is checked at both ends, columns 29 and
    // 52, and the frame colour must resume at 53.
    const Expected cells[] = {
        {"title frame corner", 1, 1, 0x2E},
        {"title frame right side", 80, 2, 0x2E},
        {"options frame bottom", 28, 20, 0x2E},
        {"keys legend", 29, 20, 0x4E},
        {"keys legend end", 52, 20, 0x4E},
        {"options frame bottom after the legend", 53, 20, 0x2E},
        {"instructions frame corner", 80, 25, 0x2E},
        {"title header", title, 1, 0x4E},
        {"options header", 34, 4, 0x4E},
        {"instructions header end", 46, 21, 0x4E},
        {"title interior", 40, 2, 0x0F},
        {"instruction text", 18, 22, 0x0F},
        {"blank interior of the options window", 2, 18, 0x0F},
        {"page indicator", 70, 19, 0x0B},
    };
    for (const Expected& cell : cells) {
        SCOPED_TRACE(cell.What);
        support::Cell shown = term.CellAt(cell.Column, cell.Row);
        EXPECT_EQ(shown.PcAttribute(), cell.Attribute)
            << "foreground " << Describe(shown.Foreground) << ", background " << Describe(shown.Background)
            << (shown.Bold ? ", bold" : "") << (shown.Reverse ? ", reverse" : "");
    }
}

TEST_P(VnconfigOnTerminal, EscEndsTheRunAndGivesTheTerminalBack)
{
    PtyTerminal& term = StartShown(GetParam().Term);
    term.SendKey(support::Key::Escape);
    // The exit comes first, so that the terminal's state is judged after the program's last
    // output. Nothing was changed, so ESC ends the run without a save question.
    support::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.IsExitCode(0)) << status.Describe();
    EXPECT_TRUE(support::TerminalRestored(term));
}

TEST_P(VnconfigOnTerminal, TurnsPagesWithTheKeysOfThatTerminal)
{
    PtyTerminal& term = StartShown(GetParam().Term);
    // Waiting after each key matters: "Page 1/" is already on the screen at the start, so a check
    // for the way back means something only once page 2 has been seen. The text stops at the slash
    // to leave the page count open.
    auto pageShown = [&](const std::string& page) {
        term.WaitFor([&](const PtyTerminal& t) { return t.RowContains(19, page); }, page);
    };
    // A VT100 has no F9 or F10: its operator pages with the arrows alone.
    if (term.Keyboard() != support::KeyStyle::Vt100) {
        term.SendKey(support::Key::F10);
        pageShown("Page 2/");
        term.SendKey(support::Key::F9);
        pageShown("Page 1/");
    }
    term.SendKey(support::Key::Right);
    pageShown("Page 2/");
    term.SendKey(support::Key::Left);
    pageShown("Page 1/");
}

// The example's option A is a number: its dialog takes a typed line, framed
// and coloured like every window, and the page then shows the number.
TEST_P(VnconfigOnTerminal, TypedLineInTheNumberDialog)
{
    PtyTerminal& term = StartShown(GetParam().Term);
    term.Send("a");
    term.WaitForRowText(10, "Number Entry for COMPORT");
    term.Send("31");
    term.WaitFor([](const PtyTerminal& t) { return t.RowContains(12, "Input Value (Press ENTER for default)-31"); },
                 "the typed line");
    // Opposite corners of the dialog's frame, which spans columns 10 to 70 and rows 10 to 15.
    EXPECT_EQ(term.CellAt(10, 10).Text, "\u2552");
    EXPECT_EQ(term.CellAt(70, 15).Text, "\u255B");
    if (GetParam().HasColour) {
        EXPECT_EQ(term.CellAt(10, 10).PcAttribute(), 0x2E);
        EXPECT_EQ(term.CellAt(34, 10).PcAttribute(), 0x4E);
        EXPECT_EQ(term.CellAt(51, 12).PcAttribute(), 0x0F);
    }
    term.SendKey(support::Key::Enter);
    // Both conditions must hold on one screen: the new value in row 5 and the dialog's header gone
    // from row 10.
    term.WaitFor([](const PtyTerminal& t) { return t.RowContains(5, "31") && !t.RowContains(10, "Number Entry"); },
                 "the number on the page");
}

TEST_F(Vnconfig, SigtermGivesTheTerminalBack)
{
    PtyTerminal& term = StartShown();
    term.SendSignal(SIGTERM);
    support::ExitStatus status = term.WaitForExit();
    // Either death by the signal itself or a nonzero exit code passes; an exit code of 0 would
    // report a normal end and fails.
    EXPECT_TRUE((status.Signalled && status.Signal == SIGTERM) || (status.Exited && status.Code != 0))
        << status.Describe();
    EXPECT_TRUE(support::TerminalRestored(term));
}

}  // namespace
