// The program's options through the real binary with no terminal at all: a
// new session without a controlling terminal, standard input from /dev/null.
// The rules of the options are tested in-process (tests/driver/); these are
// what only the whole program shows.
#include <algorithm>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;

using CliResult = support::DetachedRun;
using Words = std::vector<std::string>;

class CommandLine : public support::RunFixture {
protected:
    CliResult Run(const Words& arguments, Output output = Output::File) const
    {
        return RunWithoutTerminal(arguments, output);
    }
};

TEST_F(CommandLine, AStartupFileNamedLikeAnOptionIsGivenWithItsDirectory)
{
    // "./--help" is the startup file's name, so the editor starts and, without a terminal, ends with 1.
    Put(support::SmallFiles);
    const CliResult result = Run({"./--help"});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode(), 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("terminal"), std::string::npos) << result.Err;
}

TEST_F(CommandLine, AMissingCatalogueHaltsWithTheLinesOnStandardError)
{
    Put({{"Startup.bbs", support::SmallStartup}});
    for (const Words& line : {Words{"--list"}, Words{"--get", "COMPORT"}, Words{"--set", "COMPORT=1"}}) {
        SCOPED_TRACE(line.front());
        const CliResult result = Run(line);
        EXPECT_EQ(result.ExitCode(), 2);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err.substr(0, 42), "Runtime error 002 at 0001:0010.\nvnconfig: ") << result.Err;
    }
    EXPECT_EQ(Files(), (FileMap{{"Startup.bbs", support::SmallStartup}}));
}

// As cat and ls end when their reader has gone: by SIGPIPE, or having
// written all, and never with a word on standard error.
TEST_F(CommandLine, FiltersEndQuietlyWhenTheReaderHasGone)
{
    std::string large;
    for (int i = 1; i <= 501; ++i) large += "OPTION" + std::to_string(i) + ",#,An option,\r\n";
    Put({{"Vnconfig.dat", large}});
    for (const Words& line : {Words{"--list"}, Words{"--get", "OPTION7"}, Words{"--help"}, Words{"--version"}}) {
        SCOPED_TRACE(line.front());
        const CliResult result = Run(line, Output::ClosedPipe);
        ASSERT_FALSE(result.TimedOut);
        const bool byPipe = WIFSIGNALED(result.Status) && WTERMSIG(result.Status) == SIGPIPE;
        EXPECT_TRUE(byPipe || result.ExitCode() == 0) << result.Status;
        EXPECT_EQ(result.Err, "");
    }
}

// A save that was made must be reported; the save stands all the same.
TEST_F(CommandLine, SetIntoAClosedPipeHaltsAfterTheSave)
{
    Put({{"Vnconfig.dat", support::SmallCatalogue}, {"Startup.bbs", "COMPORT 2\r\n"}});
    const CliResult result = Run({"--set", "COMPORT=3"}, Output::ClosedPipe);
    EXPECT_EQ(result.ExitCode(), 101);
    EXPECT_EQ(result.Err, "Runtime error 101 at 0004:0010.\nvnconfig: standard output could not be written\n");
    EXPECT_EQ(Run({"--get", "COMPORT"}).Out, "3\n");
    EXPECT_EQ(Run({"--set", "COMPORT=3"}).Out, "");
}

TEST_F(CommandLine, SetIsRefusedWhileAnEditorRunsButListAndGetMayRead)
{
    Put(support::SmallFiles);
    support::PtyTerminal& editor = Start(Options());
    editor.WaitFor(support::StandingScreenShown, "the standing screen");

    const CliResult refused = Run({"--set", "COMPORT=9"});
    ASSERT_FALSE(refused.TimedOut);
    EXPECT_EQ(refused.ExitCode(), 75);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
    EXPECT_NE(refused.Err.find("another vnconfig"), std::string::npos) << refused.Err;
    EXPECT_EQ(Run({"--get", "COMPORT"}).Out, "2\n");
    EXPECT_EQ(Run({"--list"}).ExitCode(), 0);
    EXPECT_EQ(Files(), support::SmallFiles) << support::Describe(Files());

    editor.SendKey(support::Key::Escape);
    EXPECT_TRUE(editor.WaitForExit(support::RunTimeout).IsExitCode(0));
    const CliResult after = Run({"--set", "COMPORT=9"});
    EXPECT_EQ(after.ExitCode(), 0) << after.Err;
    EXPECT_EQ(Run({"--get", "COMPORT"}).Out, "9\n");
}

}  // namespace
