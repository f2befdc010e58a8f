/*
 * Runs the real program in a pty inside a fresh scratch directory and turns what it leaves, on
 * disk and on screen, into values the tests compare. A fixture's SetUp makes the directory,
 * Options builds a command line that may go through the sandbox, and Start launches it as the one
 * current terminal. The helpers that press keys wait for a known screen before sending the next
 * one. Trees read before and after a run are compared as maps from relative name to contents.
 * ProbeAbilities stands apart: it tries out mounts and file attributes in a forked child, so the
 * test process keeps its own namespace.
 */
#include "tests/failures/FailureFixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace failures {

namespace {

// Empty both when the build defined no path and when nothing exists at it; SetUp then skips the
// test, so later code may dereference the result.
std::optional<fs::path> VnconfigBinary() {
#ifdef VNCONFIG_BINARY
    fs::path binary = VNCONFIG_BINARY;
    if (fs::exists(binary)) return binary;
#endif
    return std::nullopt;
}

// mkdtemp overwrites the X's in place, so it needs the string's own writable buffer. The caller
// has to remove the directory.
fs::path MakeScratchDirectory(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    return pattern;
}

// Control bytes as \xNN, so a difference in line ends shows.
std::string DescribeDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Starts up to 20 bytes before the difference: at 50 the excerpts cover bytes 30 to 89, at 7
    // they start at 0. It never passes the end of either string, so substr cannot throw.
    const std::size_t from = at < 20 ? 0 : at - 20;
    return "expected " + std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           "; they differ from byte " + std::to_string(at) + ": expected \"" + support::Escaped(expected.substr(from, 60)) +
           "\", got \"" + support::Escaped(actual.substr(from, 60)) + "\"";
}

// The child's verdict, as its exit code.
enum ProbeResult { Usable = 0, NoNamespace = 1, NoTmpfs = 2, NoImmutable = 3 };

// Leaves only through _exit, so the forked copy of the test process runs no exit handlers and
// flushes no inherited stdio buffers.
[[noreturn]] void ProbeInChild(const fs::path& directory) {
    // A new mount namespace can still share propagation with the old one; making every mount
    // private first keeps the tmpfs below out of the parent's view.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(NoNamespace);
    if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(NoTmpfs);
    const std::string file = (directory / "probe").string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) ::_exit(NoImmutable);
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) ::_exit(NoImmutable);
    ::_exit(Usable);
}

}  // namespace

FileTree ReadTree(const fs::path& root) {
    FileTree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Lexically: fs::relative would follow a symbolic link to its target.
        const std::string name = entry.path().lexically_relative(root).string();
        // The lock file a run leaves holds nothing; the lock tests look at it by name.
        if (entry.path().filename() == ".vnconfig-lock") continue;
        // Asked before is_directory, which follows links and would list a link to a directory as a
        // directory.
        if (entry.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name + "/"] = "";
        } else if (std::ifstream in(entry.path(), std::ios::binary); in) {
            tree[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        } else {
            tree[name] = "(cannot be read)";
        }
    }
    return tree;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream buffers, so a failed write may show only at the flush; a failed open is caught
    // here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Own(const fs::path& path, uid_t user) {
    if (::lchown(path.c_str(), user, user) != 0) throw std::runtime_error("lchown " + path.string());
}

::testing::AssertionResult SameTree(const FileTree& expected, const FileTree& actual) {
    std::string faults;
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            faults += "  " + name + " is missing\n";
        } else if (found->second != bytes) {
            faults += "  " + name + ": " + DescribeDifference(bytes, found->second) + "\n";
        }
    }
    // The first pass cannot see names that only the actual tree has.
    for (const auto& [name, bytes] : actual) {
        if (!expected.count(name))
            faults += "  " + name + " should not be there (" + std::to_string(bytes.size()) + " bytes: \"" +
                      support::Escaped(bytes.substr(0, 60)) + "\")\n";
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the files are not as expected:\n" << faults;
}

// Pads to three digits: 5 at "0006:0010" gives "Runtime error 005 at 0006:0010." and the line end.
std::string HaltLine(int errorNumber, const std::string& place) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", errorNumber);
    return "Runtime error " + std::string(number) + " at " + place + ".\r\n";
}

Abilities ProbeAbilities() {
    Abilities abilities;
    const fs::path directory = MakeScratchDirectory("vnconfig-probe");
    const pid_t child = ::fork();
    if (child == 0) ProbeInChild(directory);
    int status = 0;
    // Retried when a signal interrupts the wait. Without the check on child, a failed fork's -1
    // would make waitpid wait for any child.
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    // A failed fork or a child killed by a signal counts as having no namespace.
    const int result = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : NoNamespace;
    // NoImmutable is reported only after the tmpfs was mounted, so private mounts do work then.
    abilities.PrivateMounts = result == Usable || result == NoImmutable;
    abilities.ImmutableFiles = result == Usable;
    switch (result) {
    case NoNamespace: abilities.Why = "this machine gives no private mount namespace (unshare(CLONE_NEWNS))"; break;
    case NoTmpfs: abilities.Why = "a tmpfs cannot be mounted in a private mount namespace"; break;
    case NoImmutable: abilities.Why = "a tmpfs here takes no immutable attribute"; break;
    default: break;
    }
    return abilities;
}

::testing::AssertionResult TerminalGivenBack(const support::PtyTerminal& term) {
    const std::string faults = support::RestoreFaults(term);
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the terminal is not as the program found it:\n"
                                         << faults << term.Dump();
}

bool StandingScreenShown(const support::PtyTerminal& term) {
    return term.RowContains(4, "Options To Set") && term.RowContains(21, "Instructions") &&
           term.RowContains(24, "Press ESC to Quit/Save/Abort") && term.RowContains(19, "Page 1/");
}

std::string ValueOnPage(const support::PtyTerminal& term, char letter) {
    // Indent, letter, " - ", a 50-column description, two blanks: the value
    // starts in column 65 and runs to the frame.
    const int row = 5 + (letter - 'A');
    std::string value;
    for (int column = 65; column < 80; ++column) value += term.CellAt(column, row).Text;
    // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

void FailureTest::SetUp() {
    // The skip returns from this function only: a derived SetUp has to test IsSkipped() before it
    // uses Work(). root_ stays empty, which TearDown checks.
    if (!VnconfigBinary()) GTEST_SKIP() << "vnconfig is not built";
    root_ = MakeScratchDirectory("vnconfig-failure");
    fs::create_directory(Work());
    // Open to everyone, so a case can run the program as another user.
    for (const fs::path& directory : {root_, Work()}) fs::permissions(directory, fs::perms(0755));
}

void FailureTest::TearDown() {
    terminal_.reset();
    if (root_.empty()) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

FileTree FailureTest::Files() const {
    FileTree tree = ReadTree(root_);
    // The run's own output file would otherwise show up as an extra entry against a tree taken
    // before the run.
    tree.erase("stdout");
    return tree;
}

std::string FailureTest::Stdout() const { return ReadFile(root_ / "stdout"); }

// Steps {"as", "4096"} with {"--list"} give: sandbox, as, 4096, --, vnconfig, --list. Without
// steps the program is started directly.
support::StartOptions FailureTest::Options(const std::vector<std::string>& sandboxSteps,
                                           const std::vector<std::string>& arguments) const {
    support::StartOptions options;
    if (!sandboxSteps.empty()) {
        options.Argv = {FAILURE_SANDBOX};
        options.Argv.insert(options.Argv.end(), sandboxSteps.begin(), sandboxSteps.end());
        options.Argv.push_back("--");
    }
    options.Argv.push_back(VnconfigBinary()->string());
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.WorkingDirectory = Work();
    options.StdoutFile = root_ / "stdout";
    return options;
}

support::PtyTerminal& FailureTest::Start(const support::StartOptions& options) {
    // The old terminal is gone before the new one is constructed, as both may use the same stdout
    // file. References from an earlier Start dangle from here on.
    terminal_.reset();
    terminal_ = std::make_unique<support::PtyTerminal>(options);
    return *terminal_;
}

void FailureTest::FlipSecondSwitchAndAnswerY() {
    support::PtyTerminal& term = Terminal();
    term.WaitFor(StandingScreenShown, "the first page");
    term.Send("b");
    // Escape must wait until the switch shows, since the question awaited next is about changes
    // made.
    term.WaitFor([](const support::PtyTerminal& t) { return ValueOnPage(t, 'B') == "No"; },
                 "option B switched to No");
    term.SendKey(support::Key::Escape);
    term.WaitForText("There were changes made. Save them? (Y/n) - ");
    term.Send("y");
}

bool FailureTest::EndAStoppedSave() {
    support::PtyTerminal& term = Terminal();
    // Also met when the program has ended, so a save that goes through is not held up until the
    // wait gives up.
    const auto notSavedOrEnded = [](const support::PtyTerminal& t) {
        return !t.Running() || t.ScreenContains("Not Saved");
    };
    if (!term.TryWaitFor(notSavedOrEnded) || !term.Running()) return false;
    term.Send("x");
    const auto askedOrEnded = [](const support::PtyTerminal& t) {
        return !t.Running() || t.ScreenContains("There were changes made. Save them? (Y/n) - ");
    };
    // The program may also end without asking again; the window came all the same, so the result
    // is still true.
    if (term.TryWaitFor(askedOrEnded) && term.Running()) term.Send("n");
    return true;
}

void FailureTest::FlipSecondSwitchAndSave() {
    FlipSecondSwitchAndAnswerY();
    // The result is dropped, so this serves saves that go through as well as those that stop.
    EndAStoppedSave();
}

}  // namespace failures
