// The program's options through the real binary with no terminal at all: a
// new session without a controlling terminal, standard input from /dev/null.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;

struct CliResult {
    bool TimedOut = false;
    int Status = 0;
    std::string Out;
    std::string Err;

    int ExitCode() const { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }
};

class CommandLine : public support::RunFixture {
protected:
    CliResult Run(const std::vector<std::string>& arguments) const
    {
        const std::string out = Io("stdout").string();
        const std::string err = Io("stderr").string();
        const std::string dir = Dir().string();
        std::vector<std::string> argvStrings = {support::VnconfigBinary()->string()};
        argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : argvStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                               "PATH=/usr/local/bin:/usr/bin:/bin"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) envStrings.push_back(std::string(name) + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);

        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (setsid() < 0 || in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
                chdir(dir.c_str()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        CliResult result;
        const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd ended{pidFd, POLLIN, 0};
        result.TimedOut =
            pidFd >= 0 && poll(&ended, 1, static_cast<int>(support::RunTimeout.count())) == 0;
        if (pidFd >= 0) close(pidFd);
        if (result.TimedOut) kill(pid, SIGKILL);
        while (waitpid(pid, &result.Status, 0) < 0 && errno == EINTR) {
        }
        result.Out = support::ReadFile(out);
        result.Err = support::ReadFile(err);
        return result;
    }
};

TEST_F(CommandLine, HelpAndVersionNeedNoTerminalAndTouchNothing)
{
    Put(support::SmallFiles);
    const CliResult help = Run({"--help"});
    ASSERT_FALSE(help.TimedOut);
    EXPECT_EQ(help.ExitCode(), 0);
    EXPECT_EQ(help.Err, "");
    for (const char* part : {"Usage: vnconfig [STARTUPFILE]", "PgDn", "Home", "Vnconfig.dat", "Startup.bak",
                             "ESCDELAY", "80x24", "255", "64", "--version", "./--name"}) {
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
