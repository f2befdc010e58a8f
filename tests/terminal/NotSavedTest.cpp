// A save that stops before it changes a file gives the session back: its
// window, then the question again, in a pty.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;
using support::PtyTerminal;
using support::Shown;
using support::Step;

const std::string OldBackup = "COMPORT 1\r\n";

class NotSaved : public support::RunFixture {
protected:
    // The small files with a read-only Startup.bak beside them, and the
    // editor started on them with its output kept apart.
    PtyTerminal& StartWithAReadOnlyBackup(const support::TerminalKind* kind = nullptr)
    {
        Put(support::SmallFiles);
        Put({{"Startup.bak", OldBackup}});
        EXPECT_EQ(chmod((Dir() / "Startup.bak").c_str(), 0444), 0);
        support::StartOptions options = Options();
        if (kind != nullptr) support::OnTerminal(options, *kind);
        options.StdoutFile = Io("stdout");
        options.StderrFile = Io("stderr");
        return Start(options);
    }
};

FileMap With(FileMap files, const FileMap& more)
{
    for (const auto& [name, bytes] : more) files[name] = bytes;
    return files;
}

const std::string Saved = "COMPORT 7\r\nMODEMINIT\r\nFIFOBUFFER\r\nNODES 4\r\n";
const std::vector<std::string> Changes = {"A  p1  COMPORT  2 -> 7", support::ModemInitFlipped, support::HotkeysDropped};

// The window at 5,9,76,16: the halt line, the first row of its reason, the prompt.
Step NotSavedWindow(const std::string& haltLine, const std::string& reasonStart)
{
    return {"y",
            {{5, 9, "╒" + support::Repeat("═", 30), 0x2E},
             {36, 9, "Not Saved", 0x4E},
             {45, 9, support::Repeat("═", 31) + "╕", 0x2E},
             {6, 10, " " + haltLine, 0x0F},
             {7, 11, reasonStart, 0x0F},
             {6, 15, " Press any key" + std::string(56, ' '), 0x0F},
             {5, 16, "╘" + support::Repeat("═", 70) + "╛", 0x2E}}};
}

// Two changes, then Y with a read-only Startup.bak: the window, and the question back.
std::vector<Step> StoppedByTheBackup()
{
    return {support::FirstPage(),
            support::Select('b', support::ModemInitText, "No"),
            {"a", support::NumberDialog("COMPORT"), std::pair{51, 12}},
            {"7\r", {{2, 5, support::OptionLine('A', support::ComportText, "7", true), 0x0F}}},
            support::EscToSaveQuestionListing(Changes),
            NotSavedWindow("Runtime error 005 at 0002:0020.", "Cannot rename Startup.bbs to Startup.bak")};
}

// Colours where the terminal has them; on the others only the texts count.
std::vector<Step> Coloured(std::vector<Step> steps, bool colour)
{
    if (colour) return steps;
    for (Step& step : steps) {
        for (Shown& shown : step.Wait) shown.Attribute.reset();
    }
    return steps;
}

TEST_F(NotSaved, AfterTheCauseIsMendedYSavesEveryChangeOfTheSession)
{
    for (const support::TerminalKind& c : support::EveryTerminalKind) {
        SCOPED_TRACE(c.Name());
        std::filesystem::remove_all(Dir() / "Startup.bak");
        std::filesystem::remove_all(Dir() / "startup.bak");
        PtyTerminal& term = StartWithAReadOnlyBackup(&c);
        support::RunSteps(term, Coloured(StoppedByTheBackup(), c.Colour));
        EXPECT_EQ(Files(), With(support::SmallFiles, {{"Startup.bak", OldBackup}}));
        ASSERT_EQ(chmod((Dir() / "Startup.bak").c_str(), 0644), 0);  // mended from another terminal
        Step again = support::EscToSaveQuestionListing(Changes);
        again.Keys = "x";  // any key
        support::RunSteps(term, Coloured({again, {"y"}}, c.Colour));
        EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
        EXPECT_EQ(Files(), With(support::SmallFiles, {{"Startup.bak", support::SmallStartup}, {"Startup.bbs", Saved}}));
        EXPECT_EQ(support::ReadFile(Io("stdout")), "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    }
}

// N ends as the halt would have: its lines, its code, nothing saved; and
// ESC goes back to the pages with every value as the operator left it.
TEST_F(NotSaved, NAfterAStopEndsWithTheHalt)
{
    PtyTerminal& term = StartWithAReadOnlyBackup();
    support::RunSteps(term, StoppedByTheBackup());
    Step pagesBack = {"\x1b", {{2, 5, support::OptionLine('A', support::ComportText, "7", true), 0x0F},
                                   {2, 6, support::OptionLine('B', support::ModemInitText, "No", true), 0x0F}}};
    Step askedAgain = support::EscToSaveQuestionListing(Changes);
    support::RunSteps(term, {{"\x1b[6~", support::EscToSaveQuestionListing(Changes).Wait}, pagesBack, askedAgain, {"n"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(5)) << term.Dump();
    EXPECT_EQ(support::ReadFile(Io("stdout")), "Runtime error 005 at 0002:0020.\r\n");
    const std::string err = support::ReadFile(Io("stderr"));
    EXPECT_EQ(err.rfind("vnconfig: Cannot rename Startup.bbs to Startup.bak", 0), 0u) << err;
    EXPECT_EQ(Files(), With(support::SmallFiles, {{"Startup.bak", OldBackup}}));
}

// SIGTERM while the window waits ends the run with the halt, not the signal.
TEST_F(NotSaved, AnEndSignalAtItsWindowEndsWithTheHalt)
{
    PtyTerminal& term = StartWithAReadOnlyBackup();
    support::RunSteps(term, StoppedByTheBackup());
    ASSERT_EQ(::kill(term.Pid(), SIGTERM), 0);
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(5)) << term.Dump();
    EXPECT_EQ(support::ReadFile(Io("stdout")), "Runtime error 005 at 0002:0020.\r\n");
    EXPECT_EQ(Files(), With(support::SmallFiles, {{"Startup.bak", OldBackup}}));
}

// A name that leads elsewhere than at the start would lead there again: the
// window says so, and any key ends the run with that halt.
TEST_F(NotSaved, ANameThatLeadsElsewhereEndsOnItsWindow)
{
    Put(support::SmallFiles);
    support::StartOptions options = Options();
    options.StdoutFile = Io("stdout");
    options.StderrFile = Io("stderr");
    PtyTerminal& term = Start(options);
    support::RunSteps(term, {support::FirstPage(), support::Select('b', support::ModemInitText, "No"),
                             support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped})});
    ASSERT_EQ(std::rename((Dir() / "Startup.bbs").c_str(), (Dir() / "Moved.bbs").c_str()), 0);
    Put({{"Startup.bbs", "NODES 9\r\n"}});
    support::RunSteps(term, {NotSavedWindow("Runtime error 005 at 0002:0030.", "Cannot save Startup.bbs"), {"x"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(5)) << term.Dump();
    EXPECT_EQ(support::ReadFile(Io("stdout")), "Runtime error 005 at 0002:0030.\r\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", support::SmallCatalogue},
                                {"Moved.bbs", support::SmallStartup},
                                {"Startup.bbs", "NODES 9\r\n"}}));
}

}  // namespace
