// The terminal given back as the program found it, however the run ends; and
// the program on its controlling terminal whatever its standard streams are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;
using support::PtyTerminal;
using support::SmallFiles;
using support::Step;

const FileMap Saved = {{"Vnconfig.dat", support::SmallCatalogue},
                       {"Startup.bak", support::SmallStartup},
                       {"Startup.bbs", "COMPORT 2\r\nMODEMINIT\r\nFIFOBUFFER\r\nNODES 4\r\n"}};

// Modes a fresh pty starts with, changed where a program that sets "sane"
// modes on its way out instead of the ones it found would differ.
termios UnusualModes()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pty");
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    const bool got = slave >= 0 && tcgetattr(slave, &modes) == 0;
    if (slave >= 0) close(slave);
    close(master);
    if (!got) throw std::runtime_error("cannot read a pty's modes");
    modes.c_iflag |= IUTF8 | IXANY;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | ECHOKE);
    modes.c_cc[VERASE] = 0x08;
    modes.c_cc[VKILL] = 0x18;
    return modes;
}

// No core file of a SIGQUIT may land in the directory under test.
class NoCoreFiles {
public:
    NoCoreFiles()
    {
        getrlimit(RLIMIT_CORE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &previous_); }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

private:
    rlimit previous_{};
};

struct Ending {
    const char* Name = "";
    FileMap Before = {};
    std::vector<Step> Steps = {};
    int Signal = 0;  // sent from outside after the steps; the program then ends by it
    int ExitCode = 0;
    FileMap After = {};
};

const Step FlipModemInit = support::Select('b', support::ModemInitText, "No");

const std::vector<Ending> Endings = {
    {.Name = "EscWithoutChange", .Before = SmallFiles, .Steps = {support::FirstPage(), {"\x1b"}}, .After = SmallFiles},
    {.Name = "SavedWithTheChangeNowListed",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"y"}},
     .After = Saved},
    {.Name = "NotSavedWithTheChangeNowListed",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"n"}},
     .After = SmallFiles},
    {.Name = "HaltWithoutCatalogue",
     .Before = {{"Startup.bbs", support::SmallStartup}},
     .ExitCode = 2,
     .After = {{"Startup.bbs", support::SmallStartup}}},
    {.Name = "CtrlBreakOnThePageNowAtOnce",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), {"\x03"}},
     .ExitCode = 255,
     .After = SmallFiles},
    {.Name = "CtrlBreakInTheNumberDialog",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), {"a", support::NumberDialog("COMPORT")}, {"12", {{51, 12, "12"}}}, {"\x03"}},
     .ExitCode = 255,
     .After = SmallFiles},
    {.Name = "Sigterm", .Before = SmallFiles, .Steps = {support::FirstPage()}, .Signal = SIGTERM, .After = SmallFiles},
    {.Name = "Sighup", .Before = SmallFiles, .Steps = {support::FirstPage()}, .Signal = SIGHUP, .After = SmallFiles},
    {.Name = "Sigquit", .Before = SmallFiles, .Steps = {support::FirstPage()}, .Signal = SIGQUIT, .After = SmallFiles},
    // A crash gives the terminal back before the signal takes its course.
    {.Name = "Sigsegv", .Before = SmallFiles, .Steps = {support::FirstPage()}, .Signal = SIGSEGV, .After = SmallFiles},
    {.Name = "Sigabrt", .Before = SmallFiles, .Steps = {support::FirstPage()}, .Signal = SIGABRT, .After = SmallFiles},
    {.Name = "SigtermWhileTheQuestionAndNowItsChangesWait",
     .Before = SmallFiles,
     .Steps = {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped})},
     .Signal = SIGTERM,
     .After = SmallFiles},
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.Name; }

class TerminalGivenBack : public support::RunFixture, public ::testing::WithParamInterface<Ending> {};

INSTANTIATE_TEST_SUITE_P(Endings, TerminalGivenBack, ::testing::ValuesIn(Endings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.Name); });

TEST_P(TerminalGivenBack, AsItWasFound)
{
    const Ending& ending = GetParam();
    Put(ending.Before);
    support::StartOptions options = Options();
    options.InitialModes = UnusualModes();
    const NoCoreFiles noCore;
    PtyTerminal& term = Start(options);
    ASSERT_EQ(term.ModesBeforeStart().c_cc[VERASE], 0x08) << "the pty did not take the modes";
    support::RunSteps(term, ending.Steps);
    if (ending.Signal != 0) term.SendSignal(ending.Signal);
    const support::ExitStatus status = term.WaitForExit(support::RunTimeout);

    if (ending.Signal != 0) {
        EXPECT_TRUE(status.Signalled && status.Signal == ending.Signal) << status.Describe();
    } else {
        EXPECT_TRUE(status.IsExitCode(ending.ExitCode)) << status.Describe() << "\n" << term.Dump();
    }
    EXPECT_TRUE(support::TerminalRestored(term));
    EXPECT_EQ(Files(), ending.After) << support::Describe(Files());
}

std::optional<std::string> Strace()
{
    for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return std::nullopt;
}

// Runs that stop before there is anything to show: a second editor, a startup
// file refused before it is read, an end signal or a crash as the lock is
// taken. Their terminal gets not a byte, and keeps its modes.
struct EarlyStop {
    const char* Name = "";
    std::vector<std::string> Arguments = {};
    bool WhileAnotherEdits = false;
    int SignalAtLock = 0;  // sent by strace as the lock is taken; the program then ends by it
    int ExitCode = 0;
    std::string OutStart = {};  // standard output begins so, and is empty when this is
    std::string Err = {};       // standard error, "DIR" standing for the directory
};

const std::vector<EarlyStop> EarlyStops = {
    {.Name = "SecondEditor",
     .WhileAnotherEdits = true,
     .ExitCode = 75,
     .Err = "vnconfig: another vnconfig is editing in DIR; try again later\n"},
    {.Name = "TheCatalogueAsTheStartupFile",
     .Arguments = {"Vnconfig.dat"},
     .ExitCode = 5,
     .OutStart = "Runtime error 005 at ",
     .Err = "vnconfig: Cannot edit Vnconfig.dat: it is the option catalogue Vnconfig.dat, not a startup file\n"},
    {.Name = "SigtermAtTheLock", .SignalAtLock = SIGTERM},
    {.Name = "SighupAtTheLock", .SignalAtLock = SIGHUP},
    {.Name = "SigquitAtTheLock", .SignalAtLock = SIGQUIT},
    {.Name = "SigsegvAtTheLock", .SignalAtLock = SIGSEGV},
};

void PrintTo(const EarlyStop& stop, std::ostream* out) { *out << stop.Name; }

class NothingShown : public support::RunFixture, public ::testing::WithParamInterface<EarlyStop> {};

INSTANTIATE_TEST_SUITE_P(EarlyStops, NothingShown, ::testing::ValuesIn(EarlyStops),
                         [](const ::testing::TestParamInfo<EarlyStop>& info) { return std::string(info.param.Name); });

TEST_P(NothingShown, LeavesTheTerminalUntouched)
{
    const EarlyStop& stop = GetParam();
    Put(SmallFiles);
    std::unique_ptr<PtyTerminal> first;
    if (stop.WhileAnotherEdits) {
        first = std::make_unique<PtyTerminal>(Options());
        first->WaitFor(support::StandingScreenShown, "the first run's screen");
    }
    support::StartOptions options = Options(stop.Arguments);
    if (stop.SignalAtLock != 0) {
        const std::optional<std::string> strace = Strace();
        if (!strace) GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh installs it)";
        const std::vector<std::string> traced = {
            *strace, "-qq", "-o", Io("strace.log").string(), "-e",
            "inject=fcntl:signal=" + std::to_string(stop.SignalAtLock) + ":when=1", "--"};
        options.Argv.insert(options.Argv.begin(), traced.begin(), traced.end());
        // The leak check would stop the traced program with ptrace at its end.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.Environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    }
    options.InitialModes = UnusualModes();
    options.StdoutFile = Io("stdout");
    options.StderrFile = Io("stderr");
    const NoCoreFiles noCore;
    PtyTerminal& term = Start(options);
    const support::ExitStatus status = term.WaitForExit(support::RunTimeout);

    if (stop.SignalAtLock != 0) {
        EXPECT_TRUE(status.Signalled && status.Signal == stop.SignalAtLock) << status.Describe();
    } else {
        EXPECT_TRUE(status.IsExitCode(stop.ExitCode)) << status.Describe();
    }
    EXPECT_EQ(term.OutputBytes(), 0u) << support::Escaped(term.AllOutput().substr(0, 200));
    EXPECT_EQ(support::DescribeModeDifferences(term.ModesBeforeStart(), term.ModesNow()), "");
    const std::string out = support::ReadFile(Io("stdout"));
    EXPECT_EQ(out.substr(0, stop.OutStart.size()), stop.OutStart) << out;
    EXPECT_EQ(out.empty(), stop.OutStart.empty()) << out;
    std::string err = stop.Err;
    if (const std::size_t dir = err.find("DIR"); dir != std::string::npos)
        err.replace(dir, 3, std::filesystem::canonical(Dir()).string());
    EXPECT_EQ(support::ReadFile(Io("stderr")), err);
    EXPECT_EQ(Files(), SmallFiles) << support::Describe(Files());

    if (first) {
        first->SendKey(support::Key::Escape);
        EXPECT_TRUE(first->WaitForExit(support::RunTimeout).IsExitCode(0));
    }
}

using Suspend = support::RunFixture;

// Ctrl+Z gives the terminal back and stops; on resume the screen comes back
// with the edit made before. The pty's session has no shell to stop for, so
// the stop itself passes at once, as it would after a shell's "fg".
TEST_F(Suspend, CtrlZGivesTheTerminalBackAndResumesWithTheEditNowListedAtTheQuestion)
{
    Put(SmallFiles);
    PtyTerminal& term = Start(Options());
    support::RunSteps(term, {support::FirstPage(), FlipModemInit});
    const std::size_t before = term.AllOutput().size();
    term.Send("\x1a");
    term.WaitFor(
        [before](const PtyTerminal& t) {
            const std::string after = t.AllOutput().substr(before);
            const std::size_t left = after.find("\x1b[?1049l");
            return left != std::string::npos && after.find("\x1b[?1049h", left) != std::string::npos &&
                   support::StandingScreenShown(t);
        },
        "the terminal given back and taken again");
    EXPECT_TRUE(term.RowContains(6, "No"));
    support::RunSteps(term, {support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"y"}});
    const support::ExitStatus status = term.WaitForExit(support::RunTimeout);
    EXPECT_TRUE(status.IsExitCode(0)) << status.Describe();
    EXPECT_TRUE(support::TerminalRestored(term));
    EXPECT_EQ(Files(), Saved) << support::Describe(Files());
}

using Streams = support::RunFixture;

// The screen and the keyboard are the controlling terminal, not the standard streams.
TEST_F(Streams, WorksWithStdinFromDevNullAndStdoutToAFileWithTheChangeNowListed)
{
    Put(SmallFiles);
    support::StartOptions options = Options();
    options.StdinFromDevNull = true;
    options.StdoutFile = Io("stdout");
    PtyTerminal& term = Start(options);
    support::RunSteps(term, {support::FirstPage(), FlipModemInit, support::EscToSaveQuestionListing({support::ModemInitFlipped, support::HotkeysDropped}), {"y"}});
    const support::ExitStatus status = term.WaitForExit(support::RunTimeout);

    EXPECT_TRUE(status.IsExitCode(0)) << status.Describe() << "\n" << term.Dump();
    EXPECT_EQ(support::ReadFile(Io("stdout")), "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(Files(), Saved) << support::Describe(Files());
    EXPECT_TRUE(support::TerminalRestored(term));
}

TEST_F(Streams, WithoutAnyTerminalEndsAtOnce)
{
    Put(SmallFiles);
    const support::DetachedRun run = RunWithoutTerminal();

    ASSERT_FALSE(run.TimedOut) << "the program waited for a terminal that is not there";
    EXPECT_EQ(run.ExitCode(), 1) << "status " << run.Status;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("terminal"), std::string::npos) << run.Err;
    EXPECT_EQ(Files(), SmallFiles) << support::Describe(Files());
}


// The terminal is looked for before the lock: with another editor at work,
// a run without one still ends with 1, not with 75.
TEST_F(Streams, WithoutAnyTerminalEndsBeforeTheLockIsLookedAt)
{
    Put(SmallFiles);
    PtyTerminal& editor = Start(Options());
    editor.WaitFor(support::StandingScreenShown, "the standing screen");
    const support::DetachedRun run = RunWithoutTerminal();

    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode(), 1) << "status " << run.Status;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("no terminal"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("another vnconfig"), std::string::npos) << run.Err;
    editor.SendKey(support::Key::Escape);
    EXPECT_TRUE(editor.WaitForExit(support::RunTimeout).IsExitCode(0));
    EXPECT_EQ(Files(), SmallFiles) << support::Describe(Files());
}

}  // namespace
