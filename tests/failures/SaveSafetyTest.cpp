// The save against what can happen to it half-way: a kill or an error at each
// of its system calls, a link planted at each of them, a second editor, end
// signals, and the owner and mode it must keep. The system calls are found
// and hit with strace: its log of a plain save names them, and its fault
// injection kills, fails or stops the program at one of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace failures {
namespace {

const std::string OldBackup = "an older backup\r\n";
const std::string LeftoverPrefix = ".vnconfig-save-";
// The directory after a save that kept the old file as the backup, under
// the name the older backup had.
const FileTree SavedFiles = {{"work/", ""},
                             {"work/Vnconfig.dat", SaveCatalogue},
                             {"work/Startup.bbs", NewStartup},
                             {"work/startup.bak", OldStartup}};

std::optional<std::string> Strace() {
    for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return std::nullopt;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string NameOfCall(const std::string& line) {
    const std::size_t paren = line.find('(');
    return paren == std::string::npos ? "" : line.substr(0, paren);
}

// A log line as far as it tells one call from another, whether it finished
// or not: the call's name and first argument (unless that is what the call
// gives back), and after AT_FDCWD the name it is given. The random part of the save's own file names is masked.
std::string Masked(std::string line) {
    for (std::size_t at = line.find(LeftoverPrefix); at != std::string::npos; at = line.find(LeftoverPrefix, at + 1))
        line.replace(at + LeftoverPrefix.size(), 12, "XXXXXXXXXXXX");
    const std::size_t open = line.find('(');
    // Its first argument is what it gives back.
    if (open == std::string::npos || line.compare(0, open, "getrandom") == 0) return line.substr(0, open);
    std::size_t end = line.find_first_of(",) ", open);
    if (line.compare(open + 1, 9, "AT_FDCWD,") == 0) end = line.find_first_of(",)", open + 10);
    return line.substr(0, end == std::string::npos ? line.size() : end);
}

// One system call of the save: its name, and which call of that name it is
// counted from the start, as strace's when= counts.
struct SaveCall {
    std::string Name;
    int Occurrence = 0;
    std::string Line;  // masked
    std::string Logged;  // as the log has it
};

// The save runs with the end signals held: its calls stand between the two masks.
std::vector<SaveCall> SaveCalls(const std::string& log) {
    const std::vector<std::string> lines = LinesOf(log);
    std::vector<SaveCall> calls;
    std::map<std::string, int> seen;
    bool inSave = false;
    for (const std::string& line : lines) {
        const std::string name = NameOfCall(line);
        if (name.empty() || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) continue;
        const int occurrence = ++seen[name];
        if (line.rfind("rt_sigprocmask(SIG_BLOCK, [HUP INT QUIT TERM]", 0) == 0) {
            inSave = true;
            continue;
        }
        if (inSave && line.rfind("rt_sigprocmask(SIG_SETMASK", 0) == 0) break;
        // The allocator's calls (AddressSanitizer's among them) are not the save's steps.
        const bool memory = name == "mmap" || name == "munmap" || name == "brk" || name == "mremap" ||
                            name == "madvise" || name == "mprotect";
        if (inSave && !memory) calls.push_back({name, occurrence, Masked(line), line});
    }
    return calls;
}

// The occurrence-th call of that name in a log.
std::string CallInLog(const std::string& log, const std::string& name, int occurrence) {
    int seen = 0;
    for (const std::string& line : LinesOf(log)) {
        if (NameOfCall(line) == name && line.rfind("---", 0) != 0 && ++seen == occurrence) return Masked(line);
    }
    return "";
}

std::string Describe(const std::vector<SaveCall>& calls) {
    std::string text;
    for (const SaveCall& call : calls) text += "  " + call.Line + "\n";
    return text;
}

bool IsLeftover(const std::string& name) { return name.rfind("work/" + LeftoverPrefix, 0) == 0; }

// As another user, the board's account: a symbolic link at name, put there
// in one rename whatever stood there.
void PlantLink(const fs::path& name, const fs::path& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string planting = name.parent_path() / ".planting";
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(1);
        ::unlink(planting.c_str());
        if (::symlink(target.c_str(), planting.c_str()) != 0) ::_exit(2);
        ::_exit(::rename(planting.c_str(), name.c_str()) == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Until strace's log shows the program stopped at the injected call. The log
// is no screen change, so it is looked at every few milliseconds.
void WaitUntilStopped(support::PtyTerminal& term, const fs::path& log) {
    const auto deadline = support::Clock::now() + support::DefaultTimeout();
    while (!fs::exists(log) || ReadFile(log).find("--- stopped by SIGSTOP ---") == std::string::npos) {
        if (support::Clock::now() > deadline || !term.Running()) {
            throw support::TerminalError("the program never stopped at the call:\n" + term.Dump());
        }
        term.TryWaitFor([](const support::PtyTerminal&) { return false; }, 5ms);
    }
}

// The editor under strace is strace's only child.
pid_t TracedChild(pid_t strace) {
    std::ifstream children("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

class SaveSafetyTest : public FailureTest {
protected:
    void SetUp() override {
        FailureTest::SetUp();
        if (IsSkipped()) return;
        strace_ = Strace();
        if (!strace_) GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh installs it)";
    }

    // The scene of every case: the catalogue, the old startup file and an old backup.
    void PutFiles() {
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) fs::remove_all(entry.path());
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
        WriteFile(Work() / "Startup.bbs", OldStartup);
        WriteFile(Work() / "startup.bak", OldBackup);
    }

    fs::path Log() const { return Root() / "strace.log"; }

    // The files as the case left them, without the trace beside them.
    FileTree FilesWithoutLog() const {
        FileTree files = Files();
        files.erase("strace.log");
        return files;
    }

    support::StartOptions Traced(const std::vector<std::string>& injections,
                                 const std::vector<std::string>& arguments = {}) const {
        support::StartOptions options = Options({}, arguments);
        std::vector<std::string> argv = {*strace_, "-qq", "-o", Log().string()};
        for (const std::string& injection : injections) {
            argv.push_back("-e");
            argv.push_back("inject=" + injection);
        }
        argv.push_back("--");
        options.Argv.insert(options.Argv.begin(), argv.begin(), argv.end());
        // The leak check stops the program with ptrace at its end, which a
        // program that strace traces already cannot; the other checks stay.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.Environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
        return options;
    }

    // Which read(2) of a plain run, ESC on the first page, first reads the
    // file of that name in the work directory; 0 where none does. Each
    // descriptor's path is shown in the log to tell the file's reads by it.
    int FirstReadOf(const std::string& name) {
        support::StartOptions withPaths = Traced({});
        withPaths.Argv.insert(withPaths.Argv.begin() + 2, "-y");
        support::PtyTerminal& plain = Start(withPaths);
        plain.WaitFor(StandingScreenShown, "the first page");
        plain.SendKey(support::Key::Escape);
        if (!plain.WaitForExit().IsExitCode(0)) return 0;
        int reads = 0;
        for (const std::string& line : LinesOf(ReadFile(Log()))) {
            if (NameOfCall(line) != "read") continue;
            ++reads;
            if (line.find("/work/" + name + ">") != std::string::npos) return reads;
        }
        return 0;
    }

    // The system calls of a plain save, from a run that saves.
    std::vector<SaveCall> PlainSaveCalls() {
        PutFiles();
        support::PtyTerminal& term = Start(Traced({}));
        FlipSecondSwitchAndSave();
        const support::ExitStatus exit = term.WaitForExit();
        EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << term.Dump();
        std::vector<SaveCall> calls = SaveCalls(ReadFile(Log()));
        EXPECT_GT(calls.size(), 10u) << ReadFile(Log());
        fs::remove(Log());
        return calls;
    }

    // The files as a save must leave them whatever stopped it: the startup
    // file complete, old or new, and the old settings in it or in the backup.
    ::testing::AssertionResult InvariantHolds(bool leftoversAllowed) const {
        const FileTree files = Files();
        std::string faults;
        const auto at = [&](const std::string& name) -> const std::string* {
            const auto found = files.find(name);
            return found == files.end() ? nullptr : &found->second;
        };
        const std::string* startup = at("work/Startup.bbs");
        const std::string* backup = at("work/startup.bak");
        if (startup == nullptr || (*startup != OldStartup && *startup != NewStartup))
            faults += "the startup file is neither the old nor the new one\n";
        if ((startup == nullptr || *startup != OldStartup) && (backup == nullptr || *backup != OldStartup))
            faults += "the old settings are lost\n";
        for (const auto& [name, bytes] : files) {
            const bool known = name == "work/" || name == "strace.log" || name == "work/Startup.bbs" ||
                               (name == "work/Vnconfig.dat" && bytes == SaveCatalogue) ||
                               (name == "work/startup.bak" && (bytes == OldStartup || bytes == OldBackup)) ||
                               (leftoversAllowed && IsLeftover(name));
            if (!known) faults += name + " should not be there (\"" + support::Escaped(bytes.substr(0, 40)) + "\")\n";
        }
        if (faults.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << faults << "files:\n" << DescribeTree(files);
    }

    static std::string DescribeTree(const FileTree& files) {
        std::string text;
        for (const auto& [name, bytes] : files)
            text += "  " + name + ": \"" + support::Escaped(bytes.substr(0, 40)) + "\"\n";
        return text;
    }

    // A second run shows what the startup file holds, never the defaults by accident.
    void ExpectASecondRunShowsTheFile() {
        const bool isNew = ReadFile(Work() / "Startup.bbs") == NewStartup;
        support::PtyTerminal& term = Start(Options({}));
        term.WaitFor(StandingScreenShown, "the first page of a second run");
        EXPECT_EQ(ValueOnPage(term, 'A'), "2") << term.Dump();
        EXPECT_EQ(ValueOnPage(term, 'B'), isNew ? "No" : "Yes") << term.Dump();
        term.SendKey(support::Key::Escape);
        EXPECT_TRUE(term.WaitForExit().IsExitCode(0));
    }

    std::optional<std::string> strace_;
};

struct Fault {
    const char* Name;
    const char* Injection;  // what strace does at the call
};

const Fault Faults[] = {
    {"Kill", "signal=SIGKILL"},
    {"NoSpace", "error=ENOSPC"},
    {"IoError", "error=EIO"},
    {"NotPermitted", "error=EPERM"},
};

class SaveFaultTest : public SaveSafetyTest, public ::testing::WithParamInterface<Fault> {};

// A kill takes effect once the call is done, so each state between two calls
// is where some kill leaves the disk; an error replaces the call's outcome.
TEST_P(SaveFaultTest, AtEachSystemCallOfTheSaveKeepsTheOldOrTheNewFile) {
    const Fault& fault = GetParam();
    const bool kill = std::string(fault.Injection) == "signal=SIGKILL";
    const std::vector<SaveCall> calls = PlainSaveCalls();
    for (const SaveCall& call : calls) {
        SCOPED_TRACE(call.Line + " (" + call.Name + " " + std::to_string(call.Occurrence) + ")");
        PutFiles();
        const FileTree before = ReadTree(Work());
        support::PtyTerminal& term =
            Start(Traced({call.Name + ":" + fault.Injection + ":when=" + std::to_string(call.Occurrence)}));
        FlipSecondSwitchAndAnswerY();
        // The session comes back only where nothing on disk changed.
        if (EndAStoppedSave()) {
            EXPECT_EQ(ReadTree(Work()), before) << DescribeTree(ReadTree(Work()));
        }
        const support::ExitStatus exit = term.WaitForExit();
        const std::string log = ReadFile(Log());
        ASSERT_EQ(CallInLog(log, call.Name, call.Occurrence), call.Line) << "another call was hit:\n" << log;
        if (kill) {
            EXPECT_TRUE(exit.Signalled && exit.Signal == SIGKILL) << exit.Describe();
        } else {
            // Saved after all, or halted with an error number.
            const std::set<int> codes = {0, 2, 3, 4, 5, 17, 101, 150, 152, 162};
            EXPECT_TRUE(exit.Exited && codes.count(exit.Code)) << exit.Describe() << "\n" << term.Dump();
        }
        EXPECT_TRUE(InvariantHolds(kill));
        ExpectASecondRunShowsTheFile();
        if (HasFailure()) {
            ADD_FAILURE() << "the save's calls:\n" << Describe(calls);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFault, SaveFaultTest, ::testing::ValuesIn(Faults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.Name; });

// Held after each call, the save finds a link of the board's account (who
// may write the directory) at the startup file's name, the backup's, or a
// name the save made. Whatever it is, no file outside the directory changes:
// the save completes or stops with 5.
class PlantedLinkTest : public SaveSafetyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlantedLinkTest, AtAnyStepIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::vector<SaveCall> calls = PlainSaveCalls();
    const fs::path victim = Root() / "victim";
    WriteFile(victim, "VICTIM\r\n");
    fs::permissions(victim, fs::perms(0644));
    fs::permissions(Work(), fs::perms(0777));
    const std::string target = GetParam();
    for (const SaveCall& call : calls) {
        SCOPED_TRACE(call.Line + ", a link at " + target);
        PutFiles();
        const FileTree before = ReadTree(Work());
        support::PtyTerminal& term =
            Start(Traced({call.Name + ":signal=SIGSTOP:when=" + std::to_string(call.Occurrence)}));
        FlipSecondSwitchAndAnswerY();
        WaitUntilStopped(term, Log());
        std::vector<fs::path> names;
        if (target != "(new)") {
            names.push_back(Work() / target);
        } else {
            for (const fs::directory_entry& entry : fs::directory_iterator(Work())) {
                if (!before.count(entry.path().filename().string())) names.push_back(entry.path());
            }
        }
        for (const fs::path& name : names) PlantLink(name, victim);
        const pid_t editor = TracedChild(term.Pid());
        ASSERT_GT(editor, 0);
        ::kill(editor, SIGCONT);
        EndAStoppedSave();
        const support::ExitStatus exit = term.WaitForExit();

        EXPECT_TRUE(exit.IsExitCode(0) || exit.IsExitCode(5)) << exit.Describe() << "\n" << term.Dump();
        EXPECT_EQ(ReadFile(victim), "VICTIM\r\n");
        struct stat status {};
        ASSERT_EQ(::stat(victim.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_EQ(status.st_uid, 0u);
        if (HasFailure()) {
            ADD_FAILURE() << "the save's calls:\n" << Describe(calls) << "files:\n" << DescribeTree(Files());
            return;
        }
    }
}

// The startup file's name, the new backup's, the old backup's, and every name
// the save itself made by then.
INSTANTIATE_TEST_SUITE_P(AtEachName, PlantedLinkTest,
                         ::testing::Values("Startup.bbs", "Startup.bak", "startup.bak", "(new)"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name == "(new)" ? std::string("NewNames")
                                                    : name == "Startup.bbs" ? std::string("StartupFile")
                                                    : name == "Startup.bak" ? std::string("Backup")
                                                                            : std::string("OldBackup");
                         });

// As the board's account, which owns the directory: the directory swapped for
// a link to another one, in two renames.
void SwapForLink(const fs::path& directory, const fs::path& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(1);
        const std::string moved = directory.string() + ".real";
        if (::rename(directory.c_str(), moved.c_str()) != 0) ::_exit(2);
        ::_exit(::symlink(target.c_str(), directory.c_str()) == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A startup file named through a directory of the board's account, saved by
// root: held after each call of the save, the account swaps that directory
// for a link to a directory of root's. Whatever the step, the save completes
// in the directory it resolved at the start or stops with 5, and no file
// outside that directory changes or appears. The run looks the directory up
// by its name in the two resolutions only: one component at a time, so that
// its own name is what the trace shows.
TEST_F(SaveSafetyTest, ADirectorySwappedOnTheWayRedirectsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "swapping as another user needs root";
    const fs::path board = Root() / "board";
    const fs::path node = board / "node2";
    const fs::path rootOwned = Root() / "rootdir";
    const std::vector<std::string> arguments = {"--set", "FIFO=No", (node / "NODE2.BBS").string()};
    const auto put = [&] {
        PutFiles();
        fs::remove_all(board);
        fs::remove_all(rootOwned);
        fs::create_directories(node);
        fs::create_directory(rootOwned);
        WriteFile(node / "NODE2.BBS", OldStartup);
        WriteFile(rootOwned / "NODE2.BBS", "VICTIM\r\n");
        for (const fs::path& path : {board, node, node / "NODE2.BBS"}) {
            ASSERT_EQ(::lchown(path.c_str(), Nobody, Nobody), 0);
        }
    };
    put();
    support::PtyTerminal& plain = Start(Traced({}, arguments));
    ASSERT_TRUE(plain.WaitForExit().IsExitCode(0)) << plain.Dump();
    const std::string log = ReadFile(Log());
    const std::vector<SaveCall> calls = SaveCalls(log);
    ASSERT_GT(calls.size(), 10u) << log;
    int namings = 0;
    for (const std::string& line : LinesOf(log)) {
        if (NameOfCall(line) != "execve" && line.find("node2\"") != std::string::npos) ++namings;
    }
    EXPECT_LE(namings, 2) << log;

    for (const SaveCall& call : calls) {
        SCOPED_TRACE(call.Line + " (" + call.Name + " " + std::to_string(call.Occurrence) + ")");
        put();
        fs::remove(Log());
        support::PtyTerminal& term =
            Start(Traced({call.Name + ":signal=SIGSTOP:when=" + std::to_string(call.Occurrence)}, arguments));
        WaitUntilStopped(term, Log());
        SwapForLink(node, rootOwned);
        ASSERT_TRUE(fs::is_symlink(node));
        const pid_t editor = TracedChild(term.Pid());
        ASSERT_GT(editor, 0);
        ::kill(editor, SIGCONT);
        EndAStoppedSave();
        const support::ExitStatus exit = term.WaitForExit();

        EXPECT_TRUE(exit.IsExitCode(0) || exit.IsExitCode(5)) << exit.Describe() << "\n" << term.Dump();
        EXPECT_TRUE(SameTree({{"NODE2.BBS", "VICTIM\r\n"}}, ReadTree(rootOwned)));
        const std::string saved = ReadFile(board / "node2.real" / "NODE2.BBS");
        EXPECT_EQ(saved, exit.IsExitCode(0) ? NewStartup : OldStartup);
        // The run's own directory: only the backup may have become the old file.
        FileTree work = ReadTree(Work());
        if (work.count("startup.bak") && work["startup.bak"] == OldStartup) work["startup.bak"] = OldBackup;
        EXPECT_TRUE(SameTree({{"Vnconfig.dat", SaveCatalogue}, {"Startup.bbs", OldStartup}, {"startup.bak", OldBackup}},
                             work));
        if (HasFailure()) {
            ADD_FAILURE() << "the save's calls:\n" << Describe(calls);
            return;
        }
    }
}

// A signal that ends the editor waits for the save; the closing lines are
// printed, then the signal takes effect. Ctrl+C ends it at the first of them.
TEST_F(SaveSafetyTest, EndSignalsDuringTheSaveTakeEffectWhenItIsComplete) {
    struct Case {
        int Signal;
        std::string Stdout;
    };
    const Case cases[] = {
        {SIGTERM, Updated},
        {SIGHUP, Updated},
        {SIGQUIT, Updated},
        {SIGINT, "Old Startup.bbs renamed to startup.bak\r\n^C\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.Signal));
        PutFiles();
        // Held once the new file is flushed, before anything else is changed.
        support::PtyTerminal& term = Start(Traced({"fsync:signal=SIGSTOP:when=1"}));
        FlipSecondSwitchAndAnswerY();
        WaitUntilStopped(term, Log());
        const pid_t editor = TracedChild(term.Pid());
        ASSERT_GT(editor, 0);
        ::kill(editor, c.Signal);
        ::kill(editor, SIGCONT);
        const support::ExitStatus exit = term.WaitForExit();

        if (c.Signal == SIGINT) {
            EXPECT_TRUE(exit.IsExitCode(255)) << exit.Describe();
        } else {
            EXPECT_TRUE(exit.Signalled && exit.Signal == c.Signal) << exit.Describe() << "\n" << term.Dump();
        }
        EXPECT_EQ(Stdout(), c.Stdout);
        EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), NewStartup);
        EXPECT_EQ(ReadFile(Work() / "startup.bak"), OldStartup);
        EXPECT_TRUE(TerminalGivenBack(term));
    }
}

// --set has no handler that only notes a signal: the save holds the end
// signals, INT among them, and once it is complete its closing lines go out
// before the signal ends the run.
TEST_F(SaveSafetyTest, EndSignalsDuringTheSaveOfSetLetItsClosingLinesOutFirst) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PutFiles();
        fs::remove(Log());  // the last case's, which shows a stop already
        WriteFile(Work() / "Startup.bbs", OldStartup + "HOTKEYS\r\n");
        // Held once the new file is flushed, before anything else is changed.
        support::PtyTerminal& term = Start(Traced({"fsync:signal=SIGSTOP:when=1"}, {"--set", "FIFO=No"}));
        WaitUntilStopped(term, Log());
        const pid_t editor = TracedChild(term.Pid());
        ASSERT_GT(editor, 0);
        ::kill(editor, signal);
        ::kill(editor, SIGCONT);
        const support::ExitStatus exit = term.WaitForExit();

        EXPECT_TRUE(exit.Signalled && exit.Signal == signal) << exit.Describe() << "\n" << term.Dump();
        EXPECT_EQ(Stdout(), Updated);
        EXPECT_NE(term.AllOutput().find("1 line was not kept"), std::string::npos) << term.Dump();
        EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), NewStartup);
        EXPECT_EQ(ReadFile(Work() / "startup.bak"), OldStartup + "HOTKEYS\r\n");
    }
}

// A startup file that is there but fails to read halts before editing: a
// save from the defaults would drop its settings.
TEST_F(SaveSafetyTest, AStartupFileThatFailsToReadHaltsBeforeEditing) {
    PutFiles();
    const int reads = FirstReadOf("Startup.bbs");
    ASSERT_GT(reads, 0) << ReadFile(Log());

    PutFiles();
    const FileTree before = Files();
    support::PtyTerminal& term = Start(Traced({"read:error=EIO:when=" + std::to_string(reads)}));
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(162)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(Stdout(), HaltLine(162, "0005:0040"));
    EXPECT_NE(term.AllOutput().find("vnconfig: Cannot read Startup.bbs: Input/output error"), std::string::npos)
        << term.Dump();
    FileTree expected = before;
    expected.erase("strace.log");
    EXPECT_TRUE(SameTree(expected, FilesWithoutLog()));
}

// Keys typed while the files are read wait for the first page: the keyboard
// is taken before the catalogue is read, so they are not echoed onto the
// screen the run gives back.
TEST_F(SaveSafetyTest, KeysTypedWhileTheFilesAreReadAreNotEchoed) {
    PutFiles();
    const int reads = FirstReadOf("Vnconfig.dat");
    ASSERT_GT(reads, 0) << ReadFile(Log());

    PutFiles();
    support::PtyTerminal& term =
        Start(Traced({"read:delay_enter=700000:when=" + std::to_string(reads)}));
    std::this_thread::sleep_for(300ms);
    term.Send("b");
    term.WaitFor(StandingScreenShown, "the first page");
    term.SendKey(support::Key::Escape);
    term.WaitForText("Save them?");
    term.Send("n");
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << term.Dump();
    // The key reached the editor (the question came, so B was changed) and
    // nothing of it stands on the screen given back.
    EXPECT_NE(Stdout().find("Startup file NOT updated!"), std::string::npos) << Stdout();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(term.RowTextTrimmed(row), "") << term.Dump();
}

// A link whose target cannot be read leads nowhere: the name is not looked
// up again where the link stands, which would read another file.
TEST_F(SaveSafetyTest, ALinkThatCannotBeReadHalts) {
    PutFiles();
    fs::create_directory(Work() / "node2");
    WriteFile(Work() / "node2" / "Startup.bbs", "COMPORT 4\r\n");
    fs::create_directory_symlink("node2", Work() / "current");
    const FileTree before = FilesWithoutLog();
    support::PtyTerminal& term = Start(Traced({"readlinkat:error=EIO"}, {"--get", "COMPORT", "current/Startup.bbs"}));
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(162)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(Stdout(), "") << term.Dump();
    EXPECT_NE(term.AllOutput().find("vnconfig: Cannot look at current/Startup.bbs: Input/output error"),
              std::string::npos)
        << term.Dump();
    EXPECT_TRUE(SameTree(before, FilesWithoutLog()));
}

// Where the file system makes no hard links, the backup is a copy, made as
// the new file is: complete, with the old one's owner and mode, or not at all;
// where it has no exchange or no-replace rename either, a plain rename over
// the names looked at before. Where it takes no locks, the editor goes on
// without one.
TEST_F(SaveSafetyTest, SavesWithoutHardLinksOrLocks) {
    struct Case {
        std::vector<std::string> Injections;
        bool OlderBackup;
    };
    const Case cases[] = {
        {{"link,linkat:error=EPERM"}, true},
        {{"link,linkat:error=EOPNOTSUPP"}, true},
        {{"link,linkat:error=ENOSYS"}, true},
        {{"link,linkat:error=ENOSYS", "renameat2:error=EINVAL"}, true},
        {{"link,linkat:error=EPERM", "renameat2:error=ENOSYS"}, false},
        {{"fcntl:error=ENOLCK:when=1"}, true},  // the first fcntl takes the lock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Injections.back() + (c.OlderBackup ? "" : ", no older backup"));
        PutFiles();
        if (!c.OlderBackup) fs::remove(Work() / "startup.bak");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((Work() / "Startup.bbs").c_str(), Nobody, Nobody), 0);
        }
        ASSERT_EQ(::chmod((Work() / "Startup.bbs").c_str(), 0640), 0);
        support::PtyTerminal& term = Start(Traced(c.Injections));
        FlipSecondSwitchAndSave();
        const support::ExitStatus exit = term.WaitForExit();
        EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << term.Dump();
        EXPECT_NE(ReadFile(Log()).find("(INJECTED)"), std::string::npos);
        EXPECT_EQ(Stdout(), Updated);
        const std::string backup = c.OlderBackup ? "startup.bak" : "Startup.bak";
        FileTree expected = SavedFiles;
        expected.erase("work/startup.bak");
        expected["work/" + backup] = OldStartup;
        EXPECT_TRUE(SameTree(expected, FilesWithoutLog()));
        struct stat status {};
        ASSERT_EQ(::stat((Work() / backup).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(status.st_uid, ::geteuid() == 0 ? Nobody : ::geteuid());
    }
}

// A named file's name reaches the closing line and a halt's line escaped
// once, as every name from outside is: no control byte, one backslash each.
TEST_F(SaveSafetyTest, ANameFromOutsideIsShownEscapedOnceAfterTheSaveAndAtItsHalts) {
    const std::string hostile = "N\x1b]0;x\x07\\ODE.BBS";
    const std::string shown = "N\\033]0;x\\007\\\\ODE.BBS";
    const std::vector<std::string> arguments = {"--set", "FIFO=No", hostile};
    PutFiles();
    WriteFile(Work() / hostile, OldStartup);
    support::PtyTerminal& plain = Start(Traced({}, arguments));
    ASSERT_TRUE(plain.WaitForExit().IsExitCode(0)) << plain.Dump();
    EXPECT_EQ(Stdout(), "Old " + shown + " renamed to startup.bak\r\nStartup file UPDATED!\r\n")
        << support::Escaped(Stdout());
    const std::vector<SaveCall> calls = SaveCalls(ReadFile(Log()));
    // The backup's link, not the one that names the unnamed new file.
    const auto backupLink = std::find_if(calls.begin(), calls.end(), [](const SaveCall& call) {
        return call.Name == "linkat" && call.Logged.find("/proc/self/fd") == std::string::npos;
    });
    ASSERT_NE(backupLink, calls.end()) << Describe(calls);

    PutFiles();
    WriteFile(Work() / hostile, OldStartup);
    fs::remove(Log());
    support::PtyTerminal& term =
        Start(Traced({"linkat:error=EACCES:when=" + std::to_string(backupLink->Occurrence)}, arguments));
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << term.Dump();
    const std::string err = term.AllOutput();
    EXPECT_NE(err.find("Cannot rename " + shown + " to Startup.bak: Permission denied"), std::string::npos)
        << support::Escaped(err);
    EXPECT_EQ(ReadFile(Work() / hostile), OldStartup);
    EXPECT_EQ(ReadFile(Work() / "startup.bak"), OldBackup);
}

// Without unnamed files the new one is made under a name nobody can guess,
// and a save killed with it there leaves it for the next save to remove.
TEST_F(SaveSafetyTest, SavesWhereTheFileSystemHasNoUnnamedFiles) {
    const std::vector<SaveCall> calls = PlainSaveCalls();
    const auto unnamed = std::find_if(calls.begin(), calls.end(), [](const SaveCall& call) {
        return call.Logged.find("O_TMPFILE") != std::string::npos;
    });
    ASSERT_NE(unnamed, calls.end()) << Describe(calls);
    const std::string noUnnamedFiles = "openat:error=EOPNOTSUPP:when=" + std::to_string(unnamed->Occurrence);

    PutFiles();
    WriteFile(Work() / (LeftoverPrefix + "killedsave12"), "COMPORT 3\r\n");
    support::PtyTerminal& term = Start(Traced({noUnnamedFiles}));
    FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << term.Dump();
    const std::string log = ReadFile(Log());
    EXPECT_NE(log.find("= -1 EOPNOTSUPP (Operation not supported) (INJECTED)"), std::string::npos) << log;
    EXPECT_NE(log.find("O_WRONLY|O_CREAT|O_EXCL|O_NOCTTY|O_NOFOLLOW"), std::string::npos) << log;
    EXPECT_TRUE(SameTree(SavedFiles, FilesWithoutLog()));
}

// The new file takes the old one's owner, group and permission bits, whatever
// the umask; a file made anew gets 0666 less the umask.
TEST_F(FailureTest, KeepsTheOwnerGroupAndModeOfTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    struct Case {
        bool Old;
        unsigned Mode;
        mode_t Umask;
        unsigned Expected;
    };
    const Case cases[] = {
        {true, 0600, 000, 0600}, {true, 0600, 077, 0600}, {true, 0640, 000, 0640}, {true, 0640, 077, 0640},
        {false, 0, 022, 0644},   {false, 0, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Old ? "old file " + std::to_string(c.Mode) : std::string("no old file")) + ", umask " +
                     std::to_string(c.Umask));
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) fs::remove_all(entry.path());
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
        const fs::path startup = Work() / "Startup.bbs";
        if (c.Old) {
            WriteFile(startup, OldStartup);
            ASSERT_EQ(::chown(startup.c_str(), Nobody, Nobody), 0);
            ASSERT_EQ(::chmod(startup.c_str(), c.Mode), 0);
        }
        const mode_t previous = ::umask(c.Umask);
        support::PtyTerminal& term = Start(Options({}));
        ::umask(previous);
        FlipSecondSwitchAndSave();
        ASSERT_TRUE(term.WaitForExit().IsExitCode(0)) << term.Dump();

        struct stat status {};
        ASSERT_EQ(::stat(startup.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.Expected);
        EXPECT_EQ(status.st_uid, c.Old ? Nobody : 0u);
        EXPECT_EQ(status.st_gid, c.Old ? Nobody : 0u);
        if (c.Old) {
            ASSERT_EQ(::stat((Work() / "Startup.bak").c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.Mode);
            EXPECT_EQ(status.st_uid, Nobody);
        }
    }
}

}  // namespace
}  // namespace failures

namespace failures {
namespace {

// Every status call of a --set, failed with EIO one at a time: the run ends
// 0 exactly when the new settings are in the file, and never with 75, which
// says only that another run holds the lock. Once the new file is in place a
// check that cannot be made is said on standard error, and the run ends 0.
TEST_F(SaveSafetyTest, AFailedStatusCallIsReportedAsWhatHappened) {
    const std::vector<std::string> arguments = {"--set", "FIFO=No"};
    const std::set<std::string> statusCalls = {"statx", "fstat", "newfstatat", "lstat", "stat"};
    PutFiles();
    ASSERT_TRUE(Start(Traced({}, arguments)).WaitForExit().IsExitCode(0)) << Terminal().Dump();
    std::map<std::string, int> seen;
    for (const std::string& line : LinesOf(ReadFile(Log()))) {
        if (statusCalls.count(NameOfCall(line))) ++seen[NameOfCall(line)];
    }
    ASSERT_GT(seen["statx"], 10) << ReadFile(Log());

    int expected = 0;
    std::vector<std::string> injected;  // the calls failed, each seen failed in its run's log
    for (const auto& [name, count] : seen) {
        expected += count;
        for (int occurrence = 1; occurrence <= count; ++occurrence) {
            const std::string call = name + " " + std::to_string(occurrence);
            SCOPED_TRACE(call);
            PutFiles();
            fs::remove(Log());
            support::PtyTerminal& term =
                Start(Traced({name + ":error=EIO:when=" + std::to_string(occurrence)}, arguments));
            const support::ExitStatus exit = term.WaitForExit();
            if (ReadFile(Log()).find("(INJECTED)") != std::string::npos) injected.push_back(call);
            const bool saved = ReadFile(Work() / "Startup.bbs") == NewStartup;
            EXPECT_EQ(exit.IsExitCode(0), saved) << exit.Describe() << "\n" << term.Dump();
            // The error injected, or the dynamic loader's own failure before the program runs.
            EXPECT_TRUE(exit.IsExitCode(0) || exit.IsExitCode(162) || exit.IsExitCode(127))
                << exit.Describe() << "\n" << term.Dump();
            EXPECT_EQ(term.AllOutput().find("somebody else's file"), std::string::npos) << term.Dump();
            // The program's own status calls are statx (the loader's and the
            // directory listing's are not): none fails unsaid, so a saved run
            // had its fault after the new file was in place, and says so.
            if (name == "statx" && saved) {
                EXPECT_NE(term.AllOutput().find("could not be checked"), std::string::npos) << term.Dump();
            }
            if (saved && term.AllOutput().find("could not be checked") != std::string::npos) {
                EXPECT_NE(term.AllOutput().find(
                              "vnconfig: Startup.bbs could not be checked after the save: Input/output error\r\n"),
                          std::string::npos)
                    << term.Dump();
                EXPECT_EQ(Stdout(), Updated);
            }
            if (HasFailure()) return;
        }
    }
    std::string list;
    for (const std::string& call : injected) list += call + ", ";
    EXPECT_EQ(injected.size(), static_cast<std::size_t>(expected)) << list;
}

}  // namespace
}  // namespace failures
