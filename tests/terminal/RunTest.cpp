// The built program from start to end: which startup file it edits, what it
// asks, what it saves, what it prints at the end and how it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/terminal/RunFixture.h"

namespace {

using namespace std::chrono_literals;
using support::FileMap;
using support::FullRow;
using support::PtyTerminal;
using support::Shown;
using support::SmallFiles;
using support::Step;

constexpr const char* NewStartup = "COMPORT 2\r\nMODEMINIT\r\nFIFOBUFFER\r\nNODES 4\r\n";
constexpr const char* OtherStartup = "COMPORT 3\r\nNODES 4\r\nFIFOBUFFER\r\n";

FileMap With(FileMap files, const FileMap& more)
{
    for (const auto& [name, bytes] : more) files[name] = bytes;
    return files;
}

FileMap Without(FileMap files, const std::string& name)
{
    files.erase(name);
    return files;
}

// Lines as the program writes them, each with CR LF.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

// Whole rows from the top of the screen.
std::vector<Shown> TopRows(const std::vector<std::string>& rows)
{
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) shown.push_back({1, static_cast<int>(i) + 1, FullRow(rows[i])});
    return shown;
}

const std::vector<std::string> Updated = {"Old Startup.bbs renamed to startup.bak", "Startup file UPDATED!"};
const std::vector<std::string> UpdatedFallback = {"Old Startup.BBs renamed to startup.bak", "Startup file UPDATED!"};
const std::vector<std::string> NotUpdated = {"Startup file NOT updated!"};
// The small startup file's HOTKEYS names no option: a save says it is dropped.
constexpr const char* HotkeysNotKept = "vnconfig: 1 line was not kept as written; the old Startup.";

// The save question and the changes under it, with the break noticed right after the question.
const std::vector<Shown> BreakAfterQuestion = {
    {10, 10, "╒" + support::Repeat("═", 23) + "Changes Made" + support::Repeat("═", 24) + "╕"},
    {10, 11, "│" + std::string(59, ' ') + "│"},
    {10, 12, "│  " + std::string(support::SaveQuestionText) + "^C" + std::string(8, ' ') + "│"},
    {10, 13, "│" + std::string(59, ' ') + "│"},
    {10, 14, "│" + std::string(59, ' ') + "│"},
    {10, 15, "╘" + support::Repeat("═", 59) + "╛"},
    {1, 16, "╒" + support::Repeat("═", 24) + "Values Changed in Startup.bbs" + support::Repeat("═", 25) + "╕"},
    {1, 17, "│  " + std::string(support::ModemInitFlipped) + std::string(49, ' ') + "│"},
    {1, 18, "│  " + std::string(support::HotkeysDropped) + std::string(52, ' ') + "│"},
    {1, 19, "│" + std::string(78, ' ') + "│"},
    {1, 20, "│" + std::string(78, ' ') + "│"},
    {1, 21, "│" + std::string(78, ' ') + "│"},
    {1, 22, "│" + std::string(78, ' ') + "│"},
    {1, 23, "│" + std::string(78, ' ') + "│"},
    {1, 24, "╘" + support::Repeat("═", 78) + "╛"},
};

// A dialog with a note in its fourth row, screen row 14 from column 13 on.
std::vector<Shown> WithNote(std::vector<Shown> dialog, const std::string& note)
{
    dialog.push_back({11, 14, "  " + note + std::string(57 - note.size(), ' '), 0x0F});
    return dialog;
}

// The page as it was when the break came, "^C" over the start of its first line.
const std::vector<Shown> BreakOnThePage = {
    {2, 5, "^C" + support::OptionLine('A', support::ComportText, "2").substr(2)},
    {34, 4, "Options To Set"},
};

struct RunCase {
    const char* Name = "";
    std::vector<std::string> Arguments = {};
    FileMap Before = {};
    std::vector<std::string> ReadOnly = {};  // chmod 0444 before the run
    std::vector<Step> Steps = {};
    int ExitCode = 0;
    std::string Stdout = {};
    std::string StderrHas = {};  // empty: nothing at all on standard error
    int StderrRows = 1;          // that the line takes on an 80-column terminal
    std::optional<FileMap> After = std::nullopt;  // nothing: every file as before
    // The program's own screen as it last drew it, before it gave the terminal back.
    std::vector<Shown> LastScreen = {};
    bool LastScreenBlankElsewhere = true;  // every row LastScreen does not name is blank
};

const Step FlipModemInit = support::Select('b', support::ModemInitText, "No");

const std::vector<RunCase> Cases = {
    {.Name = "NoArgumentSwitchChangedNowListedAndSaved",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"y"}},
     .Stdout = Lines(Updated),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles, {{"Startup.bak", support::SmallStartup}, {"Startup.bbs", NewStartup}}),
     .LastScreen = TopRows(Updated)},
    // The argument is taken as typed; its file is found whatever the case of its letters.
    {.Name = "LowerCasePathArgumentWithTheChangeNowListed",
     .Arguments = {"sub/startup.bbs"},
     .Before = With(SmallFiles, {{"SUB/STARTUP.BBS", OtherStartup}}),
     .Steps = {support::FirstPage("3"), FlipModemInit,
               support::EscToSaveQuestionListing({support::ModemInitFlipped}, "sub/startup.bbs"), {"y"}},
     .Stdout = Lines({"Old sub/startup.bbs renamed to startup.bak", "Startup file UPDATED!"}),
     .After = With(SmallFiles, {{"Startup.bak", OtherStartup},
                                {"SUB/STARTUP.BBS", "COMPORT 3\r\nMODEMINIT\r\nFIFOBUFFER\r\nNODES 4\r\n"}}),
     .LastScreen = TopRows({"Old sub/startup.bbs renamed to startup.bak", "Startup file UPDATED!"})},
    {.Name = "ArgumentNamingNoFileFallsBackWithTheChangeNowListed",
     .Arguments = {"NOSUCH.BBS"},
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}, "Startup.BBs"), {"y"}},
     .Stdout = Lines(UpdatedFallback),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles, {{"Startup.bak", support::SmallStartup}, {"Startup.bbs", NewStartup}}),
     .LastScreen = TopRows(UpdatedFallback)},
    {.Name = "ReadOnlyArgumentCountsAsMissingWithTheChangeNowListed",
     .Arguments = {"NODE2.BBS"},
     .Before = With(SmallFiles, {{"NODE2.BBS", OtherStartup}}),
     .ReadOnly = {"NODE2.BBS"},
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}, "Startup.BBs"), {"y"}},
     .Stdout = Lines(UpdatedFallback),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles, {{"NODE2.BBS", OtherStartup},
                                {"Startup.bak", support::SmallStartup},
                                {"Startup.bbs", NewStartup}}),
     .LastScreen = TopRows(UpdatedFallback)},
    // Only the first word counts: a usable second one changes nothing.
    {.Name = "SecondArgumentIgnoredWithTheChangeNowListed",
     .Arguments = {"NOSUCH.BBS", "NODE2.BBS"},
     .Before = With(SmallFiles, {{"NODE2.BBS", OtherStartup}}),
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}, "Startup.BBs"), {"y"}},
     .Stdout = Lines(UpdatedFallback),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles, {{"NODE2.BBS", OtherStartup},
                                {"Startup.bak", support::SmallStartup},
                                {"Startup.bbs", NewStartup}}),
     .LastScreen = TopRows(UpdatedFallback)},
    {.Name = "EscWithoutChange",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), {"\x1b"}}},
    // Flipped back again is still a change: the question comes.
    {.Name = "SwitchFlippedTwiceNowListsOnlyTheDroppedLineAndNotSaved",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::Select('b', support::ModemInitText, "Yes", false),
               support::EscToSaveQuestionListing({support::HotkeysDropped}), {"n"}},
     .Stdout = Lines(NotUpdated),
     .LastScreen = TopRows(NotUpdated)},
    {.Name = "MissingCatalogueHaltsBeforeAnyKey",
     .Before = Without(SmallFiles, "Vnconfig.dat"),
     .ExitCode = 2,
     .Stdout = "Runtime error 002 at 0001:0010.\r\n",
     .StderrHas = "Vnconfig.dat",
     .StderrRows = 2,
     .LastScreen = {{35, 21, "Instructions"}, {18, 22, "Press corresponding letter to change option"}},
     .LastScreenBlankElsewhere = false},
    // The key loop now takes the break as it comes: "^C" at the cursor, the
    // options window's top-left cell, and nothing after it.
    {.Name = "CtrlBreakOnThePageNowEndsAtOnce",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), {"\x03"}},
     .ExitCode = 255,
     .Stdout = "^C\r\n",
     .LastScreen = BreakOnThePage,
     .LastScreenBlankElsewhere = false},
    {.Name = "CtrlBreakAfterAChangeNowEndsAtOnce",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, {"\x03"}},
     .ExitCode = 255,
     .Stdout = "^C\r\n",
     .LastScreen = BreakOnThePage,
     .LastScreenBlankElsewhere = false},
    {.Name = "CtrlBreakWhileTheQuestionAndNowItsChangesWait",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"\x03"}},
     .ExitCode = 255,
     .Stdout = "^C\r\n",
     .LastScreen = BreakAfterQuestion},
    {.Name = "NumberEnteredThroughTheDialogWithTheChangeNowListed",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(),
               {"a", support::NumberDialog("COMPORT"), std::pair{51, 12}},
               {"250", {{51, 12, "250" + std::string(16, ' '), 0x0F}}, std::pair{54, 12}},
               {"\r", {{2, 5, support::OptionLine('A', support::ComportText, "250", true), 0x0F}, {2, 10, std::string(78, ' ')}}},
               support::EscToSaveQuestionListing({"A  p1  COMPORT  2 -> 250", support::HotkeysDropped}),
               {"y"}},
     .Stdout = Lines(Updated),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles,
                   {{"Startup.bak", support::SmallStartup}, {"Startup.bbs", "COMPORT 250\r\nFIFOBUFFER\r\nNODES 4\r\n"}}),
     .LastScreen = TopRows(Updated)},
    // "4 2" is no number: the window opens again with empty input.
    {.Name = "InvalidNumberReopensTheDialogWithTheChangeNowListed",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(),
               {"d", support::NumberDialog("NODES"), std::pair{51, 12}},
               {"4 2", {{51, 12, "4 2"}}, std::pair{54, 12}},
               {"\r", support::NumberDialog("NODES"), std::pair{51, 12}},
               {"$1F", {{51, 12, "$1F"}}, std::pair{54, 12}},
               {"\r", {{2, 8, support::OptionLine('D', support::NodesText, "31", true), 0x0F}, {2, 10, std::string(78, ' ')}}},
               support::EscToSaveQuestionListing({"D  p1  NODES  4 -> 31", support::HotkeysDropped}),
               {"y"}},
     .Stdout = Lines(Updated),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles,
                   {{"Startup.bak", support::SmallStartup}, {"Startup.bbs", "COMPORT 2\r\nFIFOBUFFER\r\nNODES 31\r\n"}}),
     .LastScreen = TopRows(Updated)},
    // The window's fourth row shows the value it replaces; ESC on the empty
    // line leaves it, and with nothing else changed no question comes.
    {.Name = "NumberWindowShowsTheValueAndEscOnAnEmptyLineKeepsIt",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(),
               {"d", WithNote(support::NumberDialog("NODES"), "Now 4; 0 is Default; -32768 to 32767"), std::pair{51, 12}},
               {"\x1b", {{2, 8, support::OptionLine('D', support::NodesText, "4"), 0x0F}, {2, 10, std::string(78, ' ')},
                          {2, 14, std::string(78, ' ')}}},
               {"\x1b"}}},
    // What does not fit is refused, saying why; the limits themselves are taken.
    {.Name = "NumbersThatDoNotFitAreRefusedWithTheirReasons",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(),
               {"a", support::NumberDialog("COMPORT"), std::pair{51, 12}},
               {"70000\r", WithNote(support::NumberDialog("COMPORT"), "\"70000\" is outside -32768 to 32767"), std::pair{51, 12}},
               {"32768\r", WithNote(support::NumberDialog("COMPORT"), "\"32768\" is outside -32768 to 32767"), std::pair{51, 12}},
               {"$8000\r", WithNote(support::NumberDialog("COMPORT"), "\"$8000\" is outside -32768 to 32767"), std::pair{51, 12}},
               {"abc\r", WithNote(support::NumberDialog("COMPORT"), "\"abc\" is not a number"), std::pair{51, 12}},
               {"$7FFF\r", {{2, 5, support::OptionLine('A', support::ComportText, "32767", true), 0x0F}}},
               {"d", WithNote(support::NumberDialog("NODES"), "Now 4; 0 is Default; -32768 to 32767")},
               {"-$8000\r", {{2, 8, support::OptionLine('D', support::NodesText, "-32768", true), 0x0F}}},
               support::EscToSaveQuestionListing({"A  p1  COMPORT  2 -> 32767", "D  p1  NODES  4 -> -32768", support::HotkeysDropped}),
               {"y"}},
     .Stdout = Lines(Updated),
     .StderrHas = HotkeysNotKept,
     .After = With(SmallFiles, {{"Startup.bak", support::SmallStartup},
                                {"Startup.bbs", "COMPORT 32767\r\nFIFOBUFFER\r\nNODES -32768\r\n"}}),
     .LastScreen = TopRows(Updated)},
};

enum class StdoutTo { File, Terminal };

struct RunParam {
    const RunCase* Case;
    StdoutTo Stdout;
};

void PrintTo(const RunParam& param, std::ostream* out)
{
    *out << param.Case->Name << (param.Stdout == StdoutTo::File ? " (stdout to a file)" : " (stdout on the terminal)");
}

std::vector<RunParam> AllRuns()
{
    std::vector<RunParam> runs;
    for (const RunCase& c : Cases) {
        runs.push_back({&c, StdoutTo::File});
        runs.push_back({&c, StdoutTo::Terminal});
    }
    return runs;
}

std::string NameOf(const ::testing::TestParamInfo<RunParam>& info)
{
    return std::string(info.param.Case->Name) + (info.param.Stdout == StdoutTo::File ? "_StdoutToFile" : "_StdoutOnTerminal");
}

class Run : public support::RunFixture, public ::testing::WithParamInterface<RunParam> {};

INSTANTIATE_TEST_SUITE_P(Cases, Run, ::testing::ValuesIn(AllRuns()), NameOf);

void ExpectRowsBlankFrom(const PtyTerminal& term, int firstRow, const std::string& where)
{
    for (int row = firstRow; row <= term.Rows(); ++row)
        EXPECT_EQ(term.RowTextTrimmed(row), "") << "row " << row << " of " << where << "\n" << term.Dump();
}

TEST_P(Run, EndsAsExpected)
{
    const RunCase& c = *GetParam().Case;
    const bool toFile = GetParam().Stdout == StdoutTo::File;
    Put(c.Before);
    for (const std::string& name : c.ReadOnly) ASSERT_EQ(chmod((Dir() / name).c_str(), 0444), 0);

    support::StartOptions options = Options(c.Arguments);
    if (toFile) {
        options.StdoutFile = Io("stdout");
        options.StderrFile = Io("stderr");
    }
    PtyTerminal& term = Start(options);
    support::RunSteps(term, c.Steps);
    const support::ExitStatus status = term.WaitForExit(support::RunTimeout);

    EXPECT_TRUE(status.IsExitCode(c.ExitCode)) << status.Describe() << "\n" << term.Dump();
    const FileMap expected = c.After.value_or(c.Before);
    const FileMap found = Files();
    EXPECT_EQ(found, expected) << "files found:\n" << support::Describe(found) << "expected:\n"
                               << support::Describe(expected);

    EXPECT_FALSE(term.AlternateScreen()) << term.Dump();
    const std::vector<std::string> lines = SplitLines(c.Stdout);
    if (toFile) {
        EXPECT_EQ(support::ReadFile(Io("stdout")), c.Stdout);
        const std::string err = support::ReadFile(Io("stderr"));
        if (c.StderrHas.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.StderrHas), std::string::npos) << "standard error: " << err;
        }
        // Nothing of the program stays on the terminal once it is given back.
        ExpectRowsBlankFrom(term, 1, "the normal screen");
        EXPECT_EQ(term.CursorRow(), 1);
    } else {
        // The closing lines land on the normal screen, from its top left.
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(term.RowTextTrimmed(static_cast<int>(i) + 1), lines[i]) << term.Dump();
        int next = static_cast<int>(lines.size()) + 1;
        if (!c.StderrHas.empty()) {
            EXPECT_TRUE(term.RowContains(next, c.StderrHas)) << term.Dump();
            next += c.StderrRows;
        }
        ExpectRowsBlankFrom(term, next, "the normal screen");
        EXPECT_EQ(term.CursorRow(), next);
    }
    EXPECT_EQ(term.CursorColumn(), 1);

    const auto last = support::ReplayUntilLeft(term, Io("replay"));
    std::vector<bool> named(26, false);
    for (const Shown& shown : c.LastScreen) {
        named[static_cast<std::size_t>(shown.Row)] = true;
        EXPECT_TRUE(support::Shows(*last, shown))
            << "\"" << shown.Text << "\" at column " << shown.Column << ", row " << shown.Row
            << " of the program's screen as it was left:\n"
            << last->Dump();
    }
    if (c.LastScreenBlankElsewhere) {
        for (int row = 1; row <= 25; ++row) {
            if (named[static_cast<std::size_t>(row)]) continue;
            EXPECT_EQ(last->RowTextTrimmed(row), "") << "row " << row << " of the program's screen as it was left:\n"
                                                     << last->Dump();
        }
    }
}

using CtrlBreakRace = support::RunFixture;

// Ctrl+C makes the terminal throw away the input not yet read. Keys typed
// just before it can wake the program for input that is then gone: the break
// must still end the run at once, not wait for a further key. The moment is
// a matter of luck, hence the attempts, as many as a few seconds allow.
TEST_F(CtrlBreakRace, KeysTypedJustBeforeDoNotHoldItUp)
{
    Put(SmallFiles);
    const auto end = support::Clock::now() + 5s;
    for (int attempt = 1; attempt <= 200 && (attempt == 1 || support::Clock::now() < end); ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        PtyTerminal& term = Start(Options());
        support::RunSteps(term, {support::FirstPage(), {"a", support::NumberDialog("COMPORT")}});
        term.Send("12");
        term.Send("\x03");
        support::ExitStatus status;
        try {
            status = term.WaitForExit(10s);
        } catch (const support::TerminalError& error) {
            FAIL() << "the break was not taken: " << error.what();
        }
        ASSERT_TRUE(status.IsExitCode(255)) << status.Describe() << "\n" << term.Dump();
        ASSERT_EQ(Files(), SmallFiles) << support::Describe(Files());
    }
}

}  // namespace
