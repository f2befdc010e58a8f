// Whole runs of the built program in a pty, over a small catalogue written
// inline: the files written and found again, keys sent step by step with what
// each must bring on the screen, and the screen as the program last drew it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PtyTerminal.h"
#include "tests/terminal/TerminalFixture.h"
#include "tests/terminal/VnconfigFixture.h"

namespace support {

using namespace std::chrono_literals;

// Generous: a loaded build machine may be slow, and every wait ends as soon
// as its screen is there.
constexpr std::chrono::milliseconds RunTimeout = 20s;

// Four options, one of each sort; the startup file names three of them out of
// catalogue order, one in lower case, and one keyword the catalogue lacks.
constexpr const char* SmallCatalogue =
    "* Keyword, kind, description,\r\n"
    "COMPORT,#,Serial port number of the modem,\r\n"
    "MODEMINIT,Y,Send the modem initialisation string,\r\n"
    "FIFOBUFFER,N,Use the FIFO buffer of the serial port,\r\n"
    "NODES,#,Number of nodes the board runs,\r\n";
constexpr const char* SmallStartup = "NODES 4\r\nfifobuffer\r\nHOTKEYS\r\nCOMPORT 2\r\n";
constexpr const char* ComportText = "Serial port number of the modem";
constexpr const char* ModemInitText = "Send the modem initialisation string";
constexpr const char* FifoText = "Use the FIFO buffer of the serial port";
constexpr const char* NodesText = "Number of nodes the board runs";

constexpr const char* SaveQuestionText = "   There were changes made. Save them? (Y/n) - ";
constexpr const char* NumberPromptText = "Input Value (Press ENTER for default)-";

// Every file under a directory by its path relative to it, with its bytes.
using FileMap = std::map<std::string, std::string>;

// The small catalogue and its startup file, as a test puts them in its directory.
inline const FileMap SmallFiles = {{"Vnconfig.dat", SmallCatalogue}, {"Startup.bbs", SmallStartup}};

inline FileMap FilesUnder(const std::filesystem::path& dir)
{
    FileMap files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // The lock file a run leaves holds nothing.
        if (entry.is_directory() || entry.path().filename() == ".vnconfig-lock") continue;
        files[entry.path().lexically_relative(dir).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

inline std::string Describe(const FileMap& files)
{
    std::string out;
    for (const auto& [name, bytes] : files) {
        out += "  " + name + ": \"";
        for (char c : bytes) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        out += "\"\n";
    }
    return out.empty() ? "  (no files)\n" : out;
}

inline std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A row's text padded with blanks to the screen's width.
inline std::string FullRow(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// An option line as the page shows it from screen column 2 on.
inline std::string OptionLine(char letter, const std::string& description, const std::string& value,
                              bool changed = false)
{
    std::string line = std::string(changed ? "     * " : "       ") + letter + " - " + description;
    if (description.size() < 50) line += std::string(50 - description.size(), ' ');
    return value.empty() ? line : line + "  " + value;
}

// Text that stands at a place on the screen, and its attribute where it matters.
struct Shown {
    int Column = 1;
    int Row = 1;
    std::string Text = {};
    std::optional<std::uint8_t> Attribute = std::nullopt;
};

// So many cells of text from (column, row) on, as the emulator shows them.
inline std::string CellsAt(const PtyTerminal& term, int column, int row, std::size_t cells)
{
    std::string text;
    for (int c = column; c <= term.Columns() && cells > 0; ++c, --cells) text += term.CellAt(c, row).Text;
    return text;
}

inline std::size_t CellCount(const std::string& utf8)
{
    std::size_t cells = 0;
    for (unsigned char c : utf8) cells += (c & 0xC0) != 0x80;
    return cells;
}

inline bool Shows(const PtyTerminal& term, const Shown& shown)
{
    return CellsAt(term, shown.Column, shown.Row, CellCount(shown.Text)) == shown.Text;
}

inline void ExpectAttribute(const PtyTerminal& term, const Shown& shown)
{
    if (!shown.Attribute) return;
    const int cells = static_cast<int>(CellCount(shown.Text));
    for (int c = shown.Column; c < shown.Column + cells; ++c) {
        const Cell cell = term.CellAt(c, shown.Row);
        EXPECT_EQ(cell.PcAttribute(), shown.Attribute)
            << "at column " << c << ", row " << shown.Row << " of \"" << shown.Text << "\": foreground "
            << Describe(cell.Foreground) << ", background " << Describe(cell.Background)
            << (cell.Bold ? ", bold" : "");
        if (cell.PcAttribute() != shown.Attribute) return;  // one message a text is enough
    }
}

// Keys as a terminal sends them, then what must be on the screen before the
// next keys go; nothing to wait for when the keys end the run.
struct Step {
    std::string Keys = {};
    std::vector<Shown> Wait = {};
    std::optional<std::pair<int, int>> Cursor = std::nullopt;  // column, row
};

inline void RunSteps(PtyTerminal& term, const std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (!step.Keys.empty()) term.Send(step.Keys);
        if (step.Wait.empty() && !step.Cursor) continue;
        std::string what = "step " + std::to_string(i + 1) + ":";
        for (const Shown& shown : step.Wait)
            what += " \"" + shown.Text + "\" at column " + std::to_string(shown.Column) + ", row " +
                    std::to_string(shown.Row) + ";";
        if (step.Cursor)
            what += " the cursor at column " + std::to_string(step.Cursor->first) + ", row " +
                    std::to_string(step.Cursor->second);
        term.WaitFor(
            [&](const PtyTerminal& t) {
                for (const Shown& shown : step.Wait) {
                    if (!Shows(t, shown)) return false;
                }
                return !step.Cursor ||
                       (t.CursorColumn() == step.Cursor->first && t.CursorRow() == step.Cursor->second);
            },
            what, RunTimeout);
        for (const Shown& shown : step.Wait) ExpectAttribute(term, shown);
    }
}

// The first page of the small catalogue, once the program has drawn it.
inline Step FirstPage(const std::string& comport = "2", const std::string& modemInit = "Yes")
{
    return {"",
            {{34, 4, "Options To Set", 0x4E},
             {2, 5, OptionLine('A', ComportText, comport), 0x0F},
             {2, 6, OptionLine('B', ModemInitText, modemInit), 0x0F},
             {2, 7, OptionLine('C', FifoText, "Yes"), 0x0F},
             {2, 8, OptionLine('D', NodesText, "4"), 0x0F},
             {2, 9, std::string(68, ' ')},
             {70, 19, "Page 1/1", 0x0B},
             {35, 21, "Instructions", 0x4E}}};
}

// Presses a letter and waits for the page to show that option's new value,
// marked where it differs from what the file gave.
inline Step Select(char letter, const std::string& description, const std::string& value, bool changed = true)
{
    const int row = 5 + (letter - 'a');
    return {std::string(1, letter),
            {{2, row, OptionLine(static_cast<char>(letter - 'a' + 'A'), description, value, changed), 0x0F}}};
}

// The page's line of a flipped MODEMINIT in the list of changes.
constexpr const char* ModemInitFlipped = "B  p1  MODEMINIT  Yes -> No";
// The small startup file's HOTKEYS, which names no option, in that list.
constexpr const char* HotkeysDropped = "line 3 not kept: HOTKEYS";

// The window under the save question that lists the changes of the file
// named in its header: rows 16 to 24, its lines from column 4, the rest of
// its interior blank; where the list has pages, which one on its lower frame.
inline std::vector<Shown> ChangesWindow(const std::vector<std::string>& lines, const std::string& file = "Startup.bbs",
                                        const std::string& page = "")
{
    const std::string header = "Values Changed in " + file;
    const int before = static_cast<int>(80 - CellCount(header)) / 2 - 1;
    const int after = 78 - before - static_cast<int>(CellCount(header));
    std::vector<Shown> shown = {{1, 16, "╒" + Repeat("═", before), 0x2E},
                                {2 + before, 16, header, 0x4E},
                                {2 + before + static_cast<int>(CellCount(header)), 16, Repeat("═", after) + "╕", 0x2E}};
    if (page.empty()) {
        shown.push_back({1, 24, "╘" + Repeat("═", 78) + "╛", 0x2E});
    } else {
        const std::string indicator = " " + page + " ";
        const int column = 1 + (80 - static_cast<int>(indicator.size())) / 2;
        shown.push_back({1, 24, "╘" + Repeat("═", column - 2), 0x2E});
        shown.push_back({column, 24, indicator, 0x4E});
        shown.push_back({column + static_cast<int>(indicator.size()), 24,
                         Repeat("═", 80 - column - static_cast<int>(indicator.size())) + "╛", 0x2E});
    }
    for (int row = 17; row <= 23; ++row) {
        const std::size_t k = static_cast<std::size_t>(row - 17);
        const std::string line = k < lines.size() ? lines[k] : "";
        shown.push_back({1, row, "│  " + line + std::string(76 - CellCount(line), ' ') + "│"});
    }
    return shown;
}

// ESC, and the save question on the blank screen, the cursor after it, with
// the changes listed below it.
inline Step EscToSaveQuestionListing(const std::vector<std::string>& changes, const std::string& file = "Startup.bbs",
                                     const std::string& page = "")
{
    Step step{"\x1b",
              {{1, 9, FullRow("")},
               {10, 10, "╒" + Repeat("═", 23), 0x2E},
               {34, 10, "Changes Made", 0x4E},
               {46, 10, Repeat("═", 24) + "╕", 0x2E},
               {10, 12, "│", 0x2E},
               {11, 12, "  " + std::string(SaveQuestionText) + std::string(10, ' '), 0x0F},
               {70, 12, "│", 0x2E},
               {10, 15, "╘", 0x2E}},
              std::pair{60, 12}};
    for (const Shown& shown : ChangesWindow(changes, file, page)) step.Wait.push_back(shown);
    return step;
}

// The terminals every screen of the additions is checked on, at 80x24.
struct TerminalKind {
    const char* Term;
    bool NoColour;  // NO_COLOR set
    bool Colour;    // whether the screen shows colours there
    std::string Name() const { return std::string(Term) + (NoColour ? " with NO_COLOR" : ""); }
};
inline const TerminalKind EveryTerminalKind[] = {
    {"xterm-256color", false, true}, {"linux", false, true}, {"vt100", false, false}, {"xterm-256color", true, false},
};

// Start options for that terminal at 80x24.
inline void OnTerminal(StartOptions& options, const TerminalKind& kind)
{
    options.Term = kind.Term;
    options.Rows = 24;
    if (kind.NoColour) options.Environment["NO_COLOR"] = "1";
}

// The number entry window of an option, waiting with empty input.
inline std::vector<Shown> NumberDialog(const std::string& name)
{
    const std::string header = "Number Entry for " + name;
    return {{10 + static_cast<int>(61 - header.size()) / 2, 10, header, 0x4E},
            {10, 10, "╒", 0x2E},
            {11, 12, "  " + std::string(NumberPromptText) + std::string(19, ' '), 0x0F},
            {70, 15, "╛", 0x2E}};
}

// The program's output until it left its alternate screen, replayed into a
// terminal of its own: the screen as the program last drew it, which the
// terminal under test no longer shows.
inline std::unique_ptr<PtyTerminal> ReplayUntilLeft(const PtyTerminal& term, const std::filesystem::path& file)
{
    std::string output = term.AllOutput();
    const std::size_t left = output.rfind("\x1b[?1049l");
    if (left != std::string::npos) output.erase(left);
    WriteFile(file, output);
    StartOptions options;
    options.Argv = {"/bin/cat", file.string()};
    options.Columns = term.Columns();
    options.Rows = term.Rows();
    auto replay = std::make_unique<PtyTerminal>(options);
    replay->WaitForExit(RunTimeout);
    return replay;
}

// How a run without a terminal ended, and what it wrote.
struct DetachedRun {
    bool TimedOut = false;
    int Status = 0;
    std::string Out;
    std::string Err;

    int ExitCode() const { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }
};

// A run in a scratch directory of the test's own files; the program's
// standard output and error, when sent to files, go to a second one.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!VnconfigBinary()) GTEST_SKIP() << "vnconfig is not built";
    }

    const std::filesystem::path& Dir() const { return dir_.Path(); }
    std::filesystem::path Io(const std::string& name) const { return io_.Path() / name; }

    void Put(const FileMap& files) const
    {
        for (const auto& [name, bytes] : files) {
            const std::filesystem::path path = Dir() / name;
            std::filesystem::create_directories(path.parent_path());
            WriteFile(path, bytes);
        }
    }

    FileMap Files() const { return FilesUnder(Dir()); }

    StartOptions Options(const std::vector<std::string>& arguments = {}) const
    {
        StartOptions options;
        options.Argv = {VnconfigBinary()->string()};
        options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
        options.WorkingDirectory = Dir();
        return options;
    }

    // The program in a new session, so with no controlling terminal at all,
    // standard input from /dev/null and its output to files; killed when it
    // outlasts RunTimeout.
    // Standard output to a file, or to a pipe whose reader has gone before the program starts.
    enum class Output { File, ClosedPipe };

    DetachedRun RunWithoutTerminal(const std::vector<std::string>& arguments = {},
                                   Output output = Output::File) const
    {
        const std::string out = Io("stdout").string();
        const std::string err = Io("stderr").string();
        const std::string dir = Dir().string();
        std::vector<std::string> argvStrings = {VnconfigBinary()->string()};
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

        int closedPipe[2] = {-1, -1};
        if (output == Output::ClosedPipe) {
            if (pipe2(closedPipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            close(closedPipe[0]);
        }
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int o = output == Output::ClosedPipe ? closedPipe[1]
                                                           : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (setsid() < 0 || in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
                chdir(dir.c_str()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (closedPipe[1] >= 0) close(closedPipe[1]);
        DetachedRun result;
        const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd ended{pidFd, POLLIN, 0};
        result.TimedOut =
            pidFd >= 0 && poll(&ended, 1, static_cast<int>(RunTimeout.count())) == 0;
        if (pidFd >= 0) close(pidFd);
        if (result.TimedOut) kill(pid, SIGKILL);
        while (waitpid(pid, &result.Status, 0) < 0 && errno == EINTR) {
        }
        if (output == Output::File) result.Out = ReadFile(out);
        result.Err = ReadFile(err);
        return result;
    }

    PtyTerminal& Start(const StartOptions& options)
    {
        terminal_ = std::make_unique<PtyTerminal>(options);
        return *terminal_;
    }

    ScratchDirectory dir_;
    ScratchDirectory io_;
    std::unique_ptr<PtyTerminal> terminal_;
};

}  // namespace support
