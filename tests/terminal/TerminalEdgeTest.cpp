// The editor at the edges of its terminal: 24 rows, a slow link that splits
// keys in time (ESCDELAY), and a terminal that stops reading.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/terminal/VnconfigFixture.h"

namespace {

using support::PtyTerminal;
using namespace std::chrono_literals;

using TerminalEdge = support::VnconfigTest;

// Reads output until none has come for a while, so a screen is complete.
void Settle(PtyTerminal& term) {
    while (term.Pump(150ms)) {
    }
}

// Rows 1 to 24 of the two terminals, cell by cell, and the cursor.
::testing::AssertionResult SameTopRows(const PtyTerminal& full, const PtyTerminal& short24) {
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const support::Cell a = full.CellAt(column, row);
            const support::Cell b = short24.CellAt(column, row);
            if (a.Text != b.Text || a.PcAttribute() != b.PcAttribute()) {
                return ::testing::AssertionFailure() << "cell " << column << "," << row << " differs:\n80x25:\n"
                                                     << full.Dump() << "\n80x24:\n" << short24.Dump();
            }
        }
    }
    if (full.CursorColumn() != short24.CursorColumn() || full.CursorRow() != short24.CursorRow() ||
        full.CursorVisible() != short24.CursorVisible()) {
        return ::testing::AssertionFailure() << "the cursors differ:\n" << full.Dump() << "\n" << short24.Dump();
    }
    return ::testing::AssertionSuccess();
}

// Every screen the editor shows, on 80x25 and on 80x24 side by side with the
// same keys: the shorter one holds the longer one's rows 1 to 24 exactly.
TEST_F(TerminalEdge, TwentyFourRowsShowEveryScreenButItsLastRow) {
    support::StartOptions options = Options();
    const auto full = std::make_unique<PtyTerminal>(options);
    // A directory of its own: one editor at a time may edit a directory.
    const support::ScratchDirectory other;
    for (const char* name : {"Vnconfig.dat", "Startup.bbs"}) {
        std::filesystem::copy_file(Dir() / name, other.Path() / name);
    }
    options.WorkingDirectory = other.Path();
    options.Rows = 24;
    const auto short24 = std::make_unique<PtyTerminal>(options);
    const struct {
        const char* What;
        std::string Keys;
        std::string Shown;  // a text on the screen once the keys took effect
    } steps[] = {
        {"the first page", "", "Page 1/5"},
        {"the second page", "\x1B[21~", "Page 2/5"},
        {"the number dialog with a typed line", "\x1B[20~a12", "Input Value (Press ENTER for default)-12"},
        {"the page with the new value", "\r", "Page 1/5"},
        {"the save question", "\x1B", "There were changes made. Save them? (Y/n) - "},
        {"the closing line", "n", "Startup file NOT updated!"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        for (PtyTerminal* term : {full.get(), short24.get()}) {
            if (!step.Keys.empty()) term->Send(step.Keys);
            term->WaitForText(step.Shown);
            Settle(*term);
        }
        EXPECT_TRUE(SameTopRows(*full, *short24));
    }
    EXPECT_TRUE(full->WaitForExit().IsExitCode(0));
    EXPECT_TRUE(short24->WaitForExit().IsExitCode(0));
}

// ESC and the rest of F10 sent 300 ms apart: a lone ESC (the editing ends)
// unless ESCDELAY makes the wait longer; a value out of range is ignored.
TEST_F(TerminalEdge, EscDelaySetsHowLongAnEscWaitsForTheRestOfAKey) {
    const struct {
        std::optional<std::string> EscDelay;
        bool TurnsThePage;
    } rows[] = {{std::nullopt, false}, {"1000", true}, {"1001", false}, {"abc", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.EscDelay.value_or("unset"));
        support::StartOptions options = Options();
        if (row.EscDelay) options.Environment["ESCDELAY"] = *row.EscDelay;
        PtyTerminal& term = Start(options);
        term.WaitFor(support::StandingScreenShown, "the standing screen");
        term.Send("\x1B");
        std::this_thread::sleep_for(300ms);
        term.Send("[21~");
        if (row.TurnsThePage) {
            term.WaitForText("Page 2/5");
            term.SendKey(support::Key::Escape);
        }
        EXPECT_TRUE(term.WaitForExit().IsExitCode(0)) << term.Dump();
        EXPECT_TRUE(support::TerminalRestored(term));
    }
}

// A slow link delivers "é" as two reads 60 ms apart, longer than a lone ESC
// waits: the character still arrives whole.
TEST_F(TerminalEdge, ACharacterSplitInTimeArrivesWhole) {
    PtyTerminal& term = Start(Options());
    term.WaitFor(support::StandingScreenShown, "the standing screen");
    term.Send("a");
    term.WaitForText("Input Value (Press ENTER for default)-");
    term.Send("\xC3");
    std::this_thread::sleep_for(60ms);
    term.Send("\xA9" "1");
    term.WaitForText("Input Value (Press ENTER for default)-\u00E91");
}

// Whether the editor has ended (a zombie, or reaped), by a second after a
// signal or as much longer as it runs slowed down (memcheck).
bool EndsSoon(const PtyTerminal& term) {
    const auto ended = [&] {
        std::ifstream status("/proc/" + std::to_string(term.Pid()) + "/stat");
        std::string pid, name, state;
        status >> pid >> name >> state;
        return !status || state == "Z";
    };
    const auto deadline = support::Clock::now() + support::DefaultTimeout() / 5;
    while (!ended() && support::Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return ended();
}

// The terminal stops reading while the editor writes (a stalled link): SIGTERM,
// SIGHUP and SIGINT (Ctrl+C, exit 255) still end it within a second, the
// terminal given back as far as it goes.
TEST_F(TerminalEdge, EndSignalsEndItWhileTheTerminalReadsNothing) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PtyTerminal& term = Start(Options());
        term.WaitFor(support::StandingScreenShown, "the standing screen");
        // Page turns, not read, until the editor's writes block.
        for (int i = 0; i < 400; ++i) term.Send("\x1B[21~");
        std::this_thread::sleep_for(300ms);
        term.SendSignal(signal);
        EXPECT_TRUE(EndsSoon(term)) << "still running a second after the signal";
        const support::ExitStatus status = term.WaitForExit();
        if (signal == SIGINT) {
            EXPECT_TRUE(status.IsExitCode(255)) << status.Describe();
        } else {
            EXPECT_TRUE(status.Signalled && status.Signal == signal) << status.Describe();
        }
        EXPECT_EQ(term.ModesNow().c_lflag, term.ModesBeforeStart().c_lflag);
    }
}

// A Ctrl+C that the editor sees while it waits for a key, on a terminal that
// then takes nothing more: its "^C" and the way back wait only as long as on
// a terminal that stalled in a write.
TEST_F(TerminalEdge, ACtrlCBetweenKeysEndsItWhenTheTerminalThenTakesNothing) {
    PtyTerminal& term = Start(Options());
    term.WaitFor(support::StandingScreenShown, "the standing screen");
    Settle(term);
    // The editor's way to the terminal filled up behind its back, as a link
    // that stopped reading leaves it: written from the terminal's own side.
    const std::filesystem::path terminal =
        std::filesystem::read_symlink("/proc/" + std::to_string(term.Pid()) + "/fd/0");
    const int filler = ::open(terminal.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(filler, 0) << terminal << ": " << std::strerror(errno);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    term.SendSignal(SIGINT);
    EXPECT_TRUE(EndsSoon(term)) << "still running a second after the Ctrl+C";
    EXPECT_TRUE(term.WaitForExit().IsExitCode(255));
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesBeforeStart().c_lflag);
}

}  // namespace

// A terminal whose locale is not UTF-8 gets the names' bytes from 80h on
// escaped, on standard output and standard error alike: there 9Bh, a byte
// of the UTF-8 form of 0BEh, is CSI. A file gets UTF-8 in any locale, so
// the list can be given back to --set.
TEST_F(TerminalEdge, LineModesEscapeHighBytesOnlyToATerminalThatIsNotUtf8)
{
    support::WriteFile(Dir() / "Vnconfig.dat", "PORT\xBE,N,A switch,\r\nA\\B,Y,Another,\r\n");
    support::WriteFile(Dir() / "Startup.bbs", "X\xBEY\r\n");
    const std::string escapedNote = "vnconfig: Startup.bbs line 1: X\\276Y names no option";
    struct Case {
        const char* Locale;
        bool ToFile;
        std::string OnTerminal;  // what the terminal shows, standard error included
        std::string InFile;
    };
    const Case cases[] = {
        {"C", false, "PORT\\276=No\r\nA\\\\B=Yes\r\n", ""},
        {"C", true, escapedNote, "PORT\u255B=No\nA\\B=Yes\n"},
        {"C.UTF-8", false, "PORT\u255B=No\r\nA\\B=Yes\r\nvnconfig: Startup.bbs line 1: X\u255BY names no option\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + (c.ToFile ? ", to a file" : ""));
        support::StartOptions options = Options("xterm-256color", {"--list"});
        options.Environment["LC_ALL"] = c.Locale;
        options.Environment["LANG"] = std::nullopt;
        if (c.ToFile) options.StdoutFile = Dir() / "list.txt";
        PtyTerminal& term = Start(options);
        EXPECT_TRUE(term.WaitForExit().IsExitCode(0)) << term.Dump();
        const std::string shown = term.AllOutput();
        EXPECT_NE(shown.find(c.OnTerminal), std::string::npos) << support::Escaped(shown);
        if (std::string(c.Locale) == "C") {
            EXPECT_NE(shown.find(escapedNote), std::string::npos) << support::Escaped(shown);
            EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char b) { return (b & 0x80) == 0; }))
                << support::Escaped(shown);
        }
        if (c.ToFile) {
            EXPECT_EQ(support::ReadFile(Dir() / "list.txt"), c.InFile);
        }
    }
}

// TERM comes from outside: an unknown one is named with its controls escaped.
TEST_F(TerminalEdge, AnUnknownTerminalTypeIsNamedEscaped)
{
    PtyTerminal& term = Start(Options("no\x1b]0;x\x07such"));
    EXPECT_TRUE(term.WaitForExit().IsExitCode(1)) << term.Dump();
    EXPECT_NE(term.AllOutput().find("vnconfig: the terminal type \"no\\033]0;x\\007such\" is not known on this system"),
              std::string::npos)
        << support::Escaped(term.AllOutput());
}
