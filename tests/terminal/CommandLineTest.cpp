// The program's options through the real binary with no terminal at all: a
// new session without a controlling terminal, standard input from /dev/null.
#include <algorithm>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;

using CliResult = support::DetachedRun;

class CommandLine : public support::RunFixture {
protected:
    CliResult Run(const std::vector<std::string>& arguments) const { return RunWithoutTerminal(arguments); }
};

TEST_F(CommandLine, HelpAndVersionNeedNoTerminalAndTouchNothing)
{
    Put(support::SmallFiles);
    const CliResult help = Run({"--help"});
    ASSERT_FALSE(help.TimedOut);
    EXPECT_EQ(help.ExitCode(), 0);
    EXPECT_EQ(help.Err, "");
    for (const char* part : {"Usage: vnconfig [STARTUPFILE]", "PgDn", "Home", "Vnconfig.dat", "Startup.bak",
                             "ESCDELAY", "80x24", "255", "64", "75", "--version", "--list", "--get", "--set", "./--name"}) {
        EXPECT_NE(help.Out.find(part), std::string::npos) << part;
    }

    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.ExitCode(), 0);
    EXPECT_EQ(version.Out, "vnconfig 1.3\n");
    EXPECT_EQ(version.Err, "");
    EXPECT_EQ(Files(), support::SmallFiles) << support::Describe(Files());
}

TEST_F(CommandLine, UnknownOptionsAndStrayWordsAreUsageErrors)
{
    Put(support::SmallFiles);
    const std::vector<std::vector<std::string>> lines = {
        {"--frobnicate"}, {"--"}, {"--HELP"}, {"--help", "extra"}, {"--version", "Startup.bbs"}, {"--help=yes"}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.front());
        const CliResult result = Run(line);
        ASSERT_FALSE(result.TimedOut);
        EXPECT_EQ(result.ExitCode(), 64);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
        EXPECT_NE(result.Err.find("vnconfig --help"), std::string::npos) << result.Err;
    }
    EXPECT_EQ(Files(), support::SmallFiles) << support::Describe(Files());
}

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

}  // namespace

namespace {

// Every kind of entry: a number, switches on and off by default, an entry with
// no value, a name in code page 437 and one with a blank, and a later entry of
// an earlier one's name, which no keyword reaches.
const std::string EveryKind =
    "* every kind of entry\r\n"
    "COMPORT,#,Serial port number of the modem,\r\n"
    "MODEMINIT,Y,Send the modem initialisation string,\r\n"
    "FIFOBUFFER,N,Use the FIFO buffer of the serial port,\r\n"
    "BANNER,T,A line without a value,\r\n"
    "caf\x82,N,A name in code page 437,\r\n"
    "NODE COUNT,#,A name with a blank,\r\n"
    "COMPORT,Y,A second entry of the first one's name,\r\n";
const std::string EveryKindStartup = "COMPORT 2\r\nfifobuffer\r\nNODE COUNT 4\r\n";
const FileMap EveryKindFiles = {{"Vnconfig.dat", EveryKind}, {"Startup.bbs", EveryKindStartup}};

using Words = std::vector<std::string>;

TEST_F(CommandLine, ListShowsEverySettingInCatalogueOrder)
{
    Put(EveryKindFiles);
    const CliResult result = Run({"--list"});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode(), 0);
    EXPECT_EQ(result.Out, "COMPORT=2\nMODEMINIT=Yes\nFIFOBUFFER=Yes\nCAF\u00c9=No\nNODE COUNT=4\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Files(), EveryKindFiles) << support::Describe(Files());
}

TEST_F(CommandLine, ListOfTheExampleGivenBackToSetWritesNothing)
{
    Put({{"Vnconfig.dat", support::ReadFile(support::ExamplesDirectory() / "Vnconfig.dat")},
         {"Startup.bbs", support::ReadFile(support::ExamplesDirectory() / "Startup.bbs")}});
    const FileMap before = Files();
    const CliResult list = Run({"--list"});
    ASSERT_EQ(list.ExitCode(), 0) << list.Err;
    EXPECT_EQ(list.Out.substr(0, 41), "COMPORT=2\nBAUDRATE=384\nMODEMINIT=Yes\nHANG");
    EXPECT_NE(list.Out.find("\nANSWERDELAY=0\n"), std::string::npos);

    Words assignments = {"--set"};
    for (std::size_t at = 0, end; (end = list.Out.find('\n', at)) != std::string::npos; at = end + 1)
        assignments.push_back(list.Out.substr(at, end - at));
    EXPECT_GT(assignments.size(), 50u);
    const CliResult set = Run(assignments);
    EXPECT_EQ(set.ExitCode(), 0) << set.Err;
    EXPECT_EQ(set.Out, "");
    EXPECT_EQ(set.Err, "");
    EXPECT_EQ(Files(), before) << support::Describe(Files());

    Put(EveryKindFiles);
    const CliResult again = Run({"--set", "COMPORT=2", "MODEMINIT=Yes", "FIFOBUFFER=Yes", "CAF\u00c9=No",
                                 "NODE COUNT=4"});
    EXPECT_EQ(again.ExitCode(), 0) << again.Err;
    EXPECT_EQ(again.Out, "");
    EXPECT_EQ(Files(), EveryKindFiles) << support::Describe(Files());
}

TEST_F(CommandLine, GetReadsAKeywordInAnyLetterCase)
{
    Put(EveryKindFiles);
    const std::pair<std::string, std::string> cases[] = {
        {"COMPORT", "2\n"},      {"comport", "2\n"},     {"ComPort", "2\n"}, {"modeminit", "Yes\n"},
        {"FIFOBUFFER", "Yes\n"}, {"CAF\u00c9", "No\n"}, {"caf\u00e9", "No\n"}, {"node count", "4\n"},
    };
    for (const auto& [keyword, shown] : cases) {
        SCOPED_TRACE(keyword);
        const CliResult result = Run({"--get", keyword});
        EXPECT_EQ(result.ExitCode(), 0) << result.Err;
        EXPECT_EQ(result.Out, shown);
    }
    EXPECT_EQ(Files(), EveryKindFiles) << support::Describe(Files());
}

TEST_F(CommandLine, SetSavesAsTheEditorDoes)
{
    Put(EveryKindFiles);
    const CliResult result =
        Run({"--set", "comport=$1F", "MODEMINIT=off", "caf\u00e9=Y", "NODE COUNT=", "FIFOBUFFER=0"});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode(), 0) << result.Err;
    EXPECT_EQ(result.Out, "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind},
                                {"Startup.bbs", "COMPORT 31\r\nMODEMINIT\r\nCAF\x90\r\n"},
                                {"Startup.bak", EveryKindStartup}}))
        << support::Describe(Files());
}

TEST_F(CommandLine, SetTakesTheNumberEntrySyntaxWithinSixteenBits)
{
    Put(EveryKindFiles);
    const std::pair<std::string, std::string> cases[] = {
        {"42", "42"},         {"  42", "42"},       {"+42", "42"},    {"-42", "-42"},         {"$1f", "31"},
        {"-$10", "-16"},      {"32767", "32767"},   {"$7FFF", "32767"}, {"-32768", "-32768"}, {"-$8000", "-32768"},
        {"0", "0"},           {"", "0"},            {"$0", "0"},      {"00042", "42"},
    };
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE("COMPORT=" + value);
        Put({{"Startup.bbs", "COMPORT 7\r\n"}});
        const CliResult set = Run({"--set", "COMPORT=" + value});
        EXPECT_EQ(set.ExitCode(), 0) << set.Err;
        const CliResult get = Run({"--get", "COMPORT"});
        EXPECT_EQ(get.Out, shown + "\n");
    }
}

TEST_F(CommandLine, SetOfANamedStartupFileLeavesTheOthersAlone)
{
    Put(EveryKindFiles);
    Put({{"NODE2.BBS", "COMPORT 5\r\n"}});
    const CliResult set = Run({"--set", "MODEMINIT=No", "FIFOBUFFER=Yes", "NODE2.BBS"});
    EXPECT_EQ(set.ExitCode(), 0) << set.Err;
    EXPECT_EQ(set.Out, "Old NODE2.BBS renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}, {"Startup.bbs", EveryKindStartup},
                                {"NODE2.BBS", "COMPORT 5\r\nMODEMINIT\r\nFIFOBUFFER\r\n"},
                                {"Startup.bak", "COMPORT 5\r\n"}}))
        << support::Describe(Files());
    EXPECT_EQ(Run({"--get", "comport", "NODE2.BBS"}).Out, "5\n");
    EXPECT_EQ(Run({"--list", "NODE2.BBS"}).Out, "COMPORT=5\nMODEMINIT=No\nFIFOBUFFER=Yes\nCAF\u00c9=No\nNODE COUNT=0\n");
}

TEST_F(CommandLine, WithoutAStartupFileListShowsDefaultsAndSetCreatesIt)
{
    Put({{"Vnconfig.dat", EveryKind}});
    EXPECT_EQ(Run({"--list"}).Out, "COMPORT=0\nMODEMINIT=Yes\nFIFOBUFFER=No\nCAF\u00c9=No\nNODE COUNT=0\n");
    EXPECT_EQ(Run({"--get", "MODEMINIT"}).Out, "Yes\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}}));

    const CliResult set = Run({"--set", "COMPORT=3"});
    EXPECT_EQ(set.ExitCode(), 0) << set.Err;
    EXPECT_EQ(set.Out, "Startup file UPDATED!\r\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}, {"Startup.bbs", "COMPORT 3\r\n"}}));
}

TEST_F(CommandLine, RefusalsWriteNothing)
{
    Put(EveryKindFiles);
    Put({{"ReadOnly.bbs", "COMPORT 9\r\n"}});
    std::filesystem::permissions(Dir() / "ReadOnly.bbs", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    const FileMap before = Files();
    struct Case {
        Words Line;
        std::string Named;  // what the message must name
    };
    const Case cases[] = {
        {{"--set"}, "KEYWORD=VALUE"},
        {{"--set", "COMPORT"}, "COMPORT"},
        {{"--set", "COMPORT=1", "modeminit"}, "modeminit"},
        {{"--set", "COMPORT=1", "Startup.bbs", "MODEMINIT=No"}, "Startup.bbs"},
        {{"--set", "BOGUS=1"}, "BOGUS"},
        {{"--set", "BANNER=1"}, "BANNER"},
        {{"--set", "COMP=1"}, "COMP"},
        {{"--set", "COMPORT=32768"}, "32768"},
        {{"--set", "COMPORT=-32769"}, "-32769"},
        {{"--set", "COMPORT=$8000"}, "$8000"},
        {{"--set", "COMPORT=99999999999"}, "99999999999"},
        {{"--set", "COMPORT=4 2"}, "4 2"},
        {{"--set", "COMPORT=42 "}, "42 "},
        {{"--set", "COMPORT=abc"}, "abc"},
        {{"--set", "COMPORT=$"}, "$"},
        {{"--set", "MODEMINIT=maybe"}, "maybe"},
        {{"--set", "MODEMINIT="}, "MODEMINIT="},
        {{"--set", "COMPORT=1", "MODEMINIT=2"}, "MODEMINIT=2"},
        {{"--set", "COMPORT=1", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--set", "COMPORT=1", "ReadOnly.bbs"}, "ReadOnly.bbs"},
        {{"--set", "COMPORT=1", "--list"}, "--list"},
        {{"--set", "\xff=1"}, "\xff"},
        {{"--get"}, "KEYWORD"},
        {{"--get", "BOGUS"}, "BOGUS"},
        {{"--get", "BANNER"}, "BANNER"},
        {{"--get", "COMPORT", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--get", "COMPORT", "Startup.bbs", "extra"}, "extra"},
        {{"--get", "--list"}, "--list"},
        {{"--list", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--list", "Startup.bbs", "extra"}, "extra"},
        {{"--list", "--set"}, "--set"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& word : c.Line) line += " [" + word + "]";
        SCOPED_TRACE(line);
        const CliResult result = Run(c.Line);
        ASSERT_FALSE(result.TimedOut);
        EXPECT_EQ(result.ExitCode(), 64);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
        EXPECT_NE(result.Err.find(c.Named), std::string::npos) << result.Err;
    }
    EXPECT_EQ(Files(), before) << support::Describe(Files());
}

TEST_F(CommandLine, AFailingCatalogueHaltsAsInTheEditorWithTheLineOnStandardError)
{
    Put({{"Startup.bbs", EveryKindStartup}});
    for (const Words& line : {Words{"--list"}, Words{"--get", "COMPORT"}, Words{"--set", "COMPORT=1"}}) {
        SCOPED_TRACE(line.front());
        const CliResult result = Run(line);
        EXPECT_EQ(result.ExitCode(), 2);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err.substr(0, 33), "Runtime error 002 at 0001:0010.\nv") << result.Err;
    }
    EXPECT_EQ(Files(), (FileMap{{"Startup.bbs", EveryKindStartup}}));
}

}  // namespace

namespace {

TEST_F(CommandLine, SetIsRefusedWhileAnEditorRunsButListAndGetMayRead)
{
    Put(EveryKindFiles);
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
    EXPECT_EQ(Files(), EveryKindFiles) << support::Describe(Files());

    editor.SendKey(support::Key::Escape);
    EXPECT_TRUE(editor.WaitForExit(support::RunTimeout).IsExitCode(0));
    const CliResult after = Run({"--set", "COMPORT=9"});
    EXPECT_EQ(after.ExitCode(), 0) << after.Err;
    EXPECT_EQ(Run({"--get", "COMPORT"}).Out, "9\n");
}

}  // namespace
