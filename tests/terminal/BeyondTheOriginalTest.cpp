// The built program's additions to the original screen, in a pty: the file in
// view, the keys legend, the changes before the save, Find and Help.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;
using support::PtyTerminal;
using support::Shown;
using support::SmallFiles;
using support::Step;

// A text centred in the Title window's interior, screen row 2.
Shown TitleRow(const std::string& line, std::optional<std::uint8_t> attribute = 0x0F)
{
    // "Editing Startup.bbs" has 19 characters: (78 - 19) / 2 = 29 blanks go before it and 30
    // after, the odd one on the right. The line must be ASCII and at most 78 long, because size()
    // counts bytes and the subtraction is unsigned.
    const std::size_t before = (78 - line.size()) / 2;
    return {2, 2, std::string(before, ' ') + line + std::string(78 - before - line.size(), ' '), attribute};
}

using BeyondTheOriginal = support::RunFixture;

// Covers the default startup file, a named one, and the two cases where the program falls back
// from the named file to the default and says why.
TEST_F(BeyondTheOriginal, TitleRowShowsTheFileInView)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        bool ReadOnly;
        std::string Line;
    };
    // The read-only case stands last, so no later turn has to write over a NODE2.BBS with mode
    // 0444.
    const Case cases[] = {
        {"default", {}, false, "Editing Startup.bbs"},
        {"named", {"NODE2.BBS"}, false, "Editing NODE2.BBS"},
        {"missing", {"NODE3.BBS"}, false, "NODE3.BBS not found: editing Startup.BBs"},
        {"read-only", {"NODE2.BBS"}, true, "NODE2.BBS is read-only: editing Startup.BBs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(SmallFiles);
        Put({{"NODE2.BBS", "COMPORT 3\r\n"}});
        // Sets the mode on every turn, since the cases share one directory and one file name.
        ASSERT_EQ(chmod((Dir() / "NODE2.BBS").c_str(), c.ReadOnly ? 0444 : 0644), 0);
        PtyTerminal& term = Start(Options(c.Arguments));
        // The borders in columns 1 and 80 are checked along with the 78 columns between them.
        // Nothing was changed, so a single ESC ends the program without a save question.
        support::RunSteps(term, {{"", {TitleRow(c.Line), {1, 2, "│"}, {80, 2, "│"}}}, {"\x1b"}});
        EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    }
}


// Row 20 is the last the options window has; an 80x24 terminal shows it. The
// legend gained U Undo, so it is 24 columns wide from column 29.
TEST_F(BeyondTheOriginal, KeysLegendStandsOnTheOptionsFrameOnEveryTerminal)
{
    Put(SmallFiles);
    for (const support::TerminalKind& c : support::EveryTerminalKind) {
        SCOPED_TRACE(c.Name());
        support::StartOptions options = Options();
        support::OnTerminal(options, c);
        PtyTerminal& term = Start(options);
        const std::optional<std::uint8_t> header = c.Colour ? std::optional<std::uint8_t>(0x4E) : std::nullopt;
        support::RunSteps(term, {{"",
                                  {{1, 20, "╘" + support::Repeat("═", 27), c.Colour ? std::optional<std::uint8_t>(0x2E) : std::nullopt},
                                   {29, 20, " ? Help  / Find  U Undo ", header},
                                   {53, 20, support::Repeat("═", 27) + "╛"},
                                   TitleRow("Editing Startup.bbs", c.Colour ? std::optional<std::uint8_t>(0x0F) : std::nullopt)}},
                                 {"\x1b"}});
        EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    }
}

// Twenty switches, off by default, over two pages: SW1 to SW14, SW15 to SW20.
std::string TwentySwitches()
{
    std::string catalogue;
    for (int i = 1; i <= 20; ++i) catalogue += "SW" + std::to_string(i) + ",N,Switch " + std::to_string(i) + ",\r\n";
    return catalogue;
}

// Empty keys make this a pure wait. Tests put it first so that the page stands before any key is
// sent.
Step PageShows(int page, int pages)
{
    return {"", {{70, 19, "Page " + std::to_string(page) + "/" + std::to_string(pages), 0x0B}}};
}

// The list under the save question, on 80x24 and 80x25: one change, many
// over two pages (PgDn and PgUp turn them), and none.
TEST_F(BeyondTheOriginal, ChangesAreListedWhileTheQuestionIsAsked)
{
    struct Case {
        const char* Name;
        std::string Keys;
        std::vector<std::vector<std::string>> Pages;
    };
    const Case cases[] = {
        {"one", "c", {{"C  p1  SW3  No -> Yes"}}},
        {"many", "abcdefghij",
         {{"A  p1  SW1  No -> Yes", "B  p1  SW2  No -> Yes", "C  p1  SW3  No -> Yes", "D  p1  SW4  No -> Yes",
           "E  p1  SW5  No -> Yes", "F  p1  SW6  No -> Yes", "and 4 more"},
          {"G  p1  SW7  No -> Yes", "H  p1  SW8  No -> Yes", "I  p1  SW9  No -> Yes", "J  p1  SW10  No -> Yes"}}},
        {"none", "cc", {{"No value differs from the file as it was read"}}},
    };
    Put({{"Vnconfig.dat", TwentySwitches()}});
    for (const int rows : {24, 25}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at 80x" + std::to_string(rows));
            support::StartOptions options = Options();
            options.Rows = rows;
            PtyTerminal& term = Start(options);
            const int pages = static_cast<int>(c.Pages.size());
            const auto page = [&](int p) { return pages == 1 ? std::string() : std::to_string(p) + "/" + std::to_string(pages); };
            std::vector<Step> steps = {PageShows(1, 2),
                                       {c.Keys, {{9, 5 + static_cast<int>(c.Keys.size()) - 1, std::string(1, static_cast<char>('A' + c.Keys.size() - 1))}}},
                                       support::EscToSaveQuestionListing(c.Pages[0], "Startup.bbs", page(1))};
            if (pages > 1) {
                steps.push_back({"\x1b[6~", support::ChangesWindow(c.Pages[1], "Startup.bbs", page(2)), std::pair{60, 12}});
                steps.push_back({"\x1b[6~\x1b[5~", support::ChangesWindow(c.Pages[0], "Startup.bbs", page(1)), std::pair{60, 12}});
            }
            steps.push_back({"n"});
            support::RunSteps(term, steps);
            EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
            EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", TwentySwitches()}}));
        }
    }
}

// The list names the file the save replaces and holds what the reading did
// not keep; a file of which no line names an option says so first.
TEST_F(BeyondTheOriginal, ChangesListWhatTheReadingDidNotKeep)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Startup;
        std::string File;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"misread, fallback", {"NODE3.BBS"}, "comport  70000\r\nNODES abc\r\n\r\nFOOBAR\t12\r\nfifobuffer\r\n", "Startup.BBs",
         {"A  p1  COMPORT  70000 -> 4464 as read", "B  p1  MODEMINIT  Yes -> No", "D  p1  NODES  abc -> Default as read",
          "line 4 not kept: FOOBAR\\01112"}},
        {"no option", {}, "root:x:0:0:root:/root:/bin/sh\r\nFOOBAR 12\r\n", "Startup.bbs",
         {"No line of Startup.bbs names an option: the save replaces all 2 lines", "B  p1  MODEMINIT  Yes -> No",
          "line 1 not kept: root:x:0:0:root:/root:/bin/sh", "line 2 not kept: FOOBAR 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Put({{"Vnconfig.dat", support::SmallCatalogue}, {"Startup.bbs", c.Startup}});
        support::StartOptions options = Options(c.Arguments);
        options.Rows = 24;
        PtyTerminal& term = Start(options);
        support::RunSteps(term, {{"", {{34, 4, "Options To Set", 0x4E}}},
                                 support::Select('b', support::ModemInitText, "No"),
                                 support::EscToSaveQuestionListing(c.Lines, c.File),
                                 {"n"}});
        EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
        EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", support::SmallCatalogue}, {"Startup.bbs", c.Startup}}));
    }
}

// "*" marks a value that differs from the file, and goes when it is set back;
// U takes the changes back, last first, and does nothing once none is left.
TEST_F(BeyondTheOriginal, ChangedValuesAreMarkedAndUTakesThemBack)
{
    Put(SmallFiles);
    support::StartOptions options = Options();
    options.Rows = 24;
    PtyTerminal& term = Start(options);
    using support::ComportText;
    using support::ModemInitText;
    const auto line = [](int row, char letter, const char* text, const char* value, bool marked) {
        return Shown{2, row, support::OptionLine(letter, text, value, marked), 0x0F};
    };
    support::RunSteps(term, {support::FirstPage(),
                             support::Select('b', ModemInitText, "No"),
                             support::Select('b', ModemInitText, "Yes", false),
                             {"a", support::NumberDialog("COMPORT"), std::pair{51, 12}},
                             {"7\r", {line(5, 'A', ComportText, "7", true)}},
                             support::Select('b', ModemInitText, "No"),
                             {"u", {line(6, 'B', ModemInitText, "Yes", false), line(5, 'A', ComportText, "7", true)}},
                             {"U", {line(5, 'A', ComportText, "2", false), line(6, 'B', ModemInitText, "Yes", false)}},
                             // Back to the start of the session: the two flips of B too.
                             {"u", {line(6, 'B', ModemInitText, "No", true)}},
                             {"u", {line(6, 'B', ModemInitText, "Yes", false)}},
                             {"u/", {{38, 10, "Find", 0x4E}}},  // U with nothing left changes nothing
                             {"\x1b", support::FirstPage().Wait},
                             support::EscToSaveQuestionListing({support::HotkeysDropped}),
                             {"n"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    EXPECT_EQ(Files(), SmallFiles);
}

// ESC at the question brings the pages back as they were, and a later ESC asks again.
TEST_F(BeyondTheOriginal, EscAtTheQuestionGoesBackToThePages)
{
    Put({{"Vnconfig.dat", TwentySwitches()}, {"Startup.bbs", "SW16\r\n"}});
    PtyTerminal& term = Start(Options());
    const std::string sw15 = support::OptionLine('A', "Switch 15", "Yes", true);
    support::RunSteps(term, {PageShows(1, 2),
                             {"\x1b[C", {{2, 5, support::OptionLine('A', "Switch 15", "No")}}},
                             {"a", {{2, 5, sw15}}},
                             support::EscToSaveQuestionListing({"A  p2  SW15  No -> Yes"}),
                             {"\x1b", {TitleRow("Editing Startup.bbs"), {70, 19, "Page 2/2", 0x0B}, {2, 5, sw15, 0x0F},
                                       {2, 6, support::OptionLine('B', "Switch 16", "Yes")},
                                       {35, 21, "Instructions", 0x4E}, {2, 12, std::string(78, ' ')},
                                       {1, 16, "│" + std::string(78, ' ') + "│"}}},
                             {"b", {{2, 6, support::OptionLine('B', "Switch 16", "No", true)}}},
                             support::EscToSaveQuestionListing({"A  p2  SW15  No -> Yes", "B  p2  SW16  Yes -> No"}),
                             {"y"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", TwentySwitches()}, {"Startup.bak", "SW16\r\n"}, {"Startup.bbs", "SW15\r\n"}}));
}

// Find's window, waiting with empty input, and what its fourth row says.
std::vector<Shown> FindWindow(const std::string& note = "")
{
    // The prompt is 36 characters long and starts in column 13 after two blanks, so input begins
    // in column 49, where the tests expect the cursor. Prompt and note are padded to 57, which
    // with the two blanks fills columns 11 to 69 inside the frame; a note must not be longer than
    // that.
    const std::string prompt = "Find (Press ENTER for the next one)-";
    return {{10, 10, "╒" + support::Repeat("═", 27) + "Find" + support::Repeat("═", 28) + "╕"},
            {38, 10, "Find", 0x4E},
            {11, 12, "  " + prompt + std::string(57 - prompt.size(), ' '), 0x0F},
            {11, 14, "  " + note + std::string(57 - note.size(), ' '), 0x0F}};
}

// Page p's line of the switch n, marked in the header colours, the cursor on its letter.
Step Found(const std::string& keys, int page, int n)
{
    // A page holds 14 options from row 5 down. Switch 16 gives k = 15 % 14 = 1, hence letter B on
    // row 6; switch 20 gives k = 5, hence F on row 10. The caller passes the page, which is not
    // worked out from n.
    const int k = (n - 1) % 14;
    const char letter = static_cast<char>('A' + k);
    return {keys,
            {{70, 19, "Page " + std::to_string(page) + "/2", 0x0B},
             {2, 5 + k, support::OptionLine(letter, "Switch " + std::to_string(n), "No") + std::string(12, ' '), 0x4E}},
            std::pair{9, 5 + k}};
}

TEST_F(BeyondTheOriginal, FindLooksOnFromTheLastHitAndWraps)
{
    Put({{"Vnconfig.dat", TwentySwitches()}});
    PtyTerminal& term = Start(Options());
    // The first search has no slash because the step before it already opened the window. From
    // SW18, "SW2" passes SW19 and hits SW20, and the next Enter wraps to SW2. The x is no option
    // letter, so it only takes the mark away. A failed search keeps the window open with its input
    // emptied; after ESC, Switch 6 on row 10, which the window's top edge had covered, must show
    // again.
    support::RunSteps(term, {PageShows(1, 2),
                             {"/", FindWindow(), std::pair{49, 12}},
                             Found("sw16\r", 2, 16),      // on a later page
                             Found("/1\r", 2, 17),        // from the option after the hit
                             Found("/\r", 2, 18),         // Enter alone: the same text again
                             Found("/SW2\r", 2, 20),      // letter case aside
                             Found("/\r", 1, 2),          // round past the end
                             {"x", {{2, 6, support::OptionLine('B', "Switch 2", "No"), 0x0F}}, std::pair{2, 5}},
                             {"/zzz\r", FindWindow("Nothing holds zzz"), std::pair{49, 12}},
                             {"\x1b", {{2, 10, support::OptionLine('F', "Switch 6", "No"), 0x0F}, {70, 19, "Page 1/2"}}},
                             {"\x1b"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", TwentySwitches()}}));
}

TEST_F(BeyondTheOriginal, HelpShowsTheKeysAndWhatSetTakesOnThisPage)
{
    Put(SmallFiles);
    PtyTerminal& term = Start(Options());
    // The key that closes Help is a, the letter of COMPORT, so a key passed on to the page would
    // be noticed. The page must look as it did at first, and the last ESC must end the program
    // without a question.
    support::RunSteps(term, {support::FirstPage(),
                             {"?",
                              {{1, 1, "╒" + support::Repeat("═", 37) + "Help" + support::Repeat("═", 37) + "╕"},
                               {3, 2, "A to N  change that option"},
                               {3, 9, "Page 1: the letter, the keyword, what --set takes"},
                               {3, 10, "A  COMPORT     -32768 to 32767", 0x0F},
                               {3, 11, "B  MODEMINIT   Yes/No"},
                               {3, 12, "C  FIFOBUFFER  Yes/No"},
                               {3, 13, "D  NODES       -32768 to 32767"},
                               {1, 24, "╘" + support::Repeat("═", 78) + "╛"}}},
                             {"a", support::FirstPage().Wait},  // any key closes it, and does nothing else
                             {"\x1b"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    EXPECT_EQ(Files(), SmallFiles);
}

}  // namespace
