// The harness itself, against small programs of the system.
#include "tests/support/PtyTerminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/terminal/TerminalFixture.h"

namespace {

using support::Key;
using support::KeyStyle;
using support::PtyTerminal;
using support::StartOptions;
using support::TerminalError;

// Runs short shell scripts in a pty and checks what the harness makes of them: the emulated
// screen, the key bytes, the line modes, the exit status and the byte logs. Shell wraps a script
// in StartOptions, and constructing a PtyTerminal from these starts it. A test then waits for
// output before it looks at cells or modes, since the script runs at its own pace beside the test.
// Many scripts stop at "read x", which holds the program and its screen still until the test sends
// a line end or the terminal is destroyed.
StartOptions Shell(const std::string& script)
{
    StartOptions options;
    options.Argv = {"/bin/sh", "-c", script};
    return options;
}

TEST(PtyTerminal, ShowsTextWithColoursAndTakesTypedInput)
{
    PtyTerminal term(Shell("printf '\\033[1;31mred\\033[0m plain'; read x; echo; echo got:$x"));
    term.WaitForRowText(1, "red plain");
    EXPECT_TRUE(term.PenIsPlain());

    support::Cell red = term.CellAt(1, 1);
    EXPECT_EQ(red.Text, "r");
    EXPECT_EQ(red.Foreground.Kind, support::Colour::Type::Indexed);
    EXPECT_EQ(red.Foreground.Index, 1);
    EXPECT_TRUE(red.Bold);
    // Bold lifts a dark colour to its bright partner here: index 1 plus 8 is 9, while
    // Foreground.Index itself stays 1.
    EXPECT_EQ(red.ShownForeground16(), 9);
    support::Cell plain = term.CellAt(5, 1);
    EXPECT_EQ(plain.Text, "p");
    EXPECT_FALSE(plain.Bold);
    EXPECT_EQ(plain.Foreground.Kind, support::Colour::Type::Default);
    EXPECT_EQ(plain.ShownForeground16(), std::nullopt);

    term.Send("hello\r");
    // The typed line end is echoed and moves the cursor to row 2, the bare echo leaves that row
    // blank, so the answer stands on row 3. The typed letters themselves are echoed behind the
    // prompt text on row 1.
    term.WaitForRowText(3, "got:hello");
    EXPECT_EQ(term.RowTextTrimmed(1), "red plainhello");
    EXPECT_TRUE(term.WaitForExit().IsExitCode(0));
    // rfind with position 0 can match only at the very start, so this is a prefix test on the raw
    // bytes, escape sequences included.
    EXPECT_EQ(term.AllOutput().rfind("\x1b[1;31mred\x1b[0m plain", 0), 0U);
}

TEST(PtyTerminal, ColoursMapToPcAttributes)
{
    // 8 colours with bold, 256 colours and direct RGB: the three ways a
    // terminal program can ask for one PC colour; then blinking blue on
    // white reversed.
    PtyTerminal term(Shell("printf '\\033[1;33;42mA\\033[0m\\033[38;5;226;48;5;1mB\\033[0m"
                           "\\033[38;2;255;255;255;40mC\\033[0m\\033[5;7;34;47mD\\033[0m.\\033[32m'; read x"));
    term.WaitForRowText(1, "ABCD.");
    struct Case {
        int Column;
        std::uint8_t Attribute;
    };
    // The high digit is background plus 0x80 for blinking, the low digit foreground. PC numbering
    // swaps the red and blue bits of the terminal's: bold yellow 33 is 6 + 8 = E and green 42
    // stays 2, giving 0x2E, while red 48;5;1 becomes 4 in 0x4E. D is blue on white reversed, so
    // white 7 on blue 1, and 0x17 with the blink bit is 0x97.
    for (const Case& c : {Case{1, 0x2E}, Case{2, 0x4E}, Case{3, 0x0F}, Case{4, 0x97}}) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(term.CellAt(c.Column, 1).PcAttribute(), c.Attribute);
    }
    EXPECT_EQ(term.CellAt(5, 1).PcAttribute(), std::nullopt);  // default colours
    EXPECT_FALSE(term.PenIsPlain());  // left green
    // In the 256-colour cube 196 is 16 + 36 * 5, full red, which equals bright red 9. 17 is the
    // darkest blue step of the cube and equals none of the sixteen, so there is no answer rather
    // than a nearest one.
    EXPECT_EQ(support::Xterm16({support::Colour::Type::Indexed, 196}), 9);
    EXPECT_EQ(support::Xterm16({support::Colour::Type::Indexed, 17}), std::nullopt);
}

TEST(PtyTerminal, KeepsWideAndLineCharactersInTheirColumns)
{
    // The octal escapes are the UTF-8 bytes of the three characters, three bytes each. The x comes
    // last, so once it is on the screen the cells before it are filled too.
    PtyTerminal term(Shell("printf '\\342\\225\\222\\342\\225\\220\\347\\225\\214x'; read x"));
    term.WaitForRowText(1, "x");
    EXPECT_EQ(term.CellAt(1, 1).Text, "╒");
    EXPECT_EQ(term.CellAt(2, 1).Text, "═");
    EXPECT_EQ(term.CellAt(3, 1).Text, "界");
    EXPECT_EQ(term.CellAt(3, 1).Width, 2);
    // The wide character takes columns 3 and 4. Its second cell has width 0, which pushes x to
    // column 5 and the cursor to 6.
    EXPECT_EQ(term.CellAt(4, 1).Width, 0);
    EXPECT_EQ(term.CellAt(5, 1).Text, "x");
    EXPECT_EQ(term.RowTextTrimmed(1), "╒═界x");
    EXPECT_EQ(term.CursorColumn(), 6);
    EXPECT_EQ(term.CursorRow(), 1);
}

TEST(PtyTerminal, TracksAlternateScreenAndCursorVisibility)
{
    PtyTerminal term(Shell("printf before; tput smcup; tput civis; printf inside; read x;"
                           " tput rmcup; tput cnorm; printf ' after'; read x"));
    term.WaitFor([](const PtyTerminal& t) { return t.AlternateScreen() && !t.CursorVisible() && t.ScreenContains("inside"); },
                 "the alternate screen with the cursor hidden");
    EXPECT_FALSE(term.ScreenContains("before"));

    term.Send("\r");
    term.WaitFor([](const PtyTerminal& t) { return !t.AlternateScreen() && t.CursorVisible() && t.ScreenContains("after"); },
                 "the normal screen back with the cursor shown");
    // Leaving the alternate screen puts the cursor back where it was on entry, so the new text
    // continues the old row.
    EXPECT_EQ(term.RowTextTrimmed(1), "before after");
}

// The program under test reads the line and shows its bytes in hex.
constexpr const char* EchoKeyBytes = "read x; printf '%s' \"$x\" | od -An -tx1";

TEST(PtyTerminal, ArrowKeysFollowTheCursorKeyMode)
{
    PtyTerminal term(Shell(std::string("tput smkx; printf 'app\\n'; ") + EchoKeyBytes +
                           "; tput rmkx; printf 'normal\\n'; " + EchoKeyBytes + "; read x"));
    // SendKey encodes an arrow by the mode the emulator has seen so far, so the wait must come
    // first. Sent too early, Left would go out in the normal form.
    term.WaitFor([](const PtyTerminal& t) { return t.ApplicationCursorKeys() && t.ScreenContains("app"); },
                 "application cursor keys");
    EXPECT_TRUE(term.ApplicationKeypad());
    term.SendKey(Key::Left);
    term.Send("\r");
    // The terminal echoes a typed escape as ^[, so these hex digits can only come from od. The
    // letter O, 4f, marks application mode where normal mode has [, 5b.
    term.WaitForText("1b 4f 44");

    term.WaitFor([](const PtyTerminal& t) { return !t.ApplicationCursorKeys() && t.ScreenContains("normal"); },
                 "normal cursor keys");
    EXPECT_FALSE(term.ApplicationKeypad());
    term.SendKey(Key::Left);
    term.Send("\r");
    term.WaitForText("1b 5b 44");
}

TEST(KeySequence, IsWhatEachKeyboardSends)
{
    struct Case {
        KeyStyle Style;
        Key K;
        unsigned Modifiers;
        bool Application;
        std::string Bytes;
    };
    // For xterm a modifier travels as a number, 1 plus Shift 1, Alt 2 or Ctrl 4, hence 2, 3 and 5
    // in the rows below. A modified arrow keeps the bracket form even in application mode. The
    // Linux console has a code of its own for Shift+F6 instead.
    const Case cases[] = {
        {KeyStyle::Xterm, Key::F1, 0, false, "\x1bOP"},
        {KeyStyle::Xterm, Key::F4, 0, false, "\x1bOS"},
        {KeyStyle::Xterm, Key::F5, 0, false, "\x1b[15~"},
        {KeyStyle::Xterm, Key::F9, 0, false, "\x1b[20~"},
        {KeyStyle::Xterm, Key::F10, 0, false, "\x1b[21~"},
        {KeyStyle::Xterm, Key::F11, 0, false, "\x1b[23~"},
        {KeyStyle::Xterm, Key::F12, 0, false, "\x1b[24~"},
        {KeyStyle::Xterm, Key::F6, support::Shift, false, "\x1b[17;2~"},
        {KeyStyle::Xterm, Key::F7, support::Alt, false, "\x1b[18;3~"},
        {KeyStyle::Xterm, Key::F1, support::Ctrl, false, "\x1b[1;5P"},
        {KeyStyle::Xterm, Key::Left, 0, false, "\x1b[D"},
        {KeyStyle::Xterm, Key::Left, 0, true, "\x1bOD"},
        {KeyStyle::Xterm, Key::Right, support::Shift, true, "\x1b[1;2C"},
        {KeyStyle::Xterm, Key::Home, 0, true, "\x1bOH"},
        {KeyStyle::Xterm, Key::Delete, 0, false, "\x1b[3~"},
        {KeyStyle::Xterm, Key::Escape, 0, false, "\x1b"},
        {KeyStyle::Xterm, Key::Enter, 0, false, "\r"},
        {KeyStyle::Xterm, Key::Backspace, 0, false, "\x7f"},
        {KeyStyle::Xterm, Key::Tab, support::Shift, false, "\x1b[Z"},
        {KeyStyle::LinuxConsole, Key::F1, 0, false, "\x1b[[A"},
        {KeyStyle::LinuxConsole, Key::F5, 0, false, "\x1b[[E"},
        {KeyStyle::LinuxConsole, Key::F9, 0, false, "\x1b[20~"},
        {KeyStyle::LinuxConsole, Key::F10, 0, false, "\x1b[21~"},
        {KeyStyle::LinuxConsole, Key::F6, support::Shift, false, "\x1b[29~"},
        {KeyStyle::LinuxConsole, Key::Left, 0, true, "\x1bOD"},
        {KeyStyle::LinuxConsole, Key::Home, 0, false, "\x1b[1~"},
        {KeyStyle::Vt100, Key::F1, 0, false, "\x1bOP"},
        {KeyStyle::Vt100, Key::F4, 0, true, "\x1bOS"},
        {KeyStyle::Vt100, Key::Right, 0, false, "\x1b[C"},
        {KeyStyle::Vt100, Key::Backspace, 0, false, "\x08"},
    };
    for (const Case& c : cases) {
        // The sequences hold control characters, so the trace prints them escaped.
        SCOPED_TRACE(::testing::PrintToString(c.Bytes));
        EXPECT_EQ(support::KeySequence(c.Style, c.K, c.Modifiers, c.Application), c.Bytes);
    }
    EXPECT_THROW(support::KeySequence(KeyStyle::Vt100, Key::F9), std::invalid_argument);
    EXPECT_THROW(support::KeySequence(KeyStyle::LinuxConsole, Key::F1, support::Alt), std::invalid_argument);
    EXPECT_EQ(support::AltChar('x'), "\x1bx");
    // A control character keeps the low five bits of its letter: 0x63 for c becomes 0x03.
    EXPECT_EQ(support::CtrlChar('c'), "\x03");
    EXPECT_EQ(support::KeyStyleForTerm("linux"), KeyStyle::LinuxConsole);
    EXPECT_EQ(support::KeyStyleForTerm("vt100"), KeyStyle::Vt100);
    EXPECT_EQ(support::KeyStyleForTerm("screen-256color"), KeyStyle::Xterm);
}

TEST(PtyTerminal, ResizeReachesTheProgram)
{
    // A trapped signal ends the shell's wait, so the trap runs at once.
    PtyTerminal term(Shell("trap 'echo size:$(stty size)' WINCH; echo size:$(stty size); sleep 30 &"
                           " while wait $!; [ $? -gt 128 ]; do :; done"));
    term.WaitForRowText(1, "size:25 80");
    term.Resize(100, 30);
    EXPECT_EQ(term.Columns(), 100);
    EXPECT_EQ(term.Rows(), 30);
    // stty prints rows before columns, the reverse of Resize's arguments.
    term.WaitForRowText(2, "size:30 100");
    EXPECT_EQ(term.RowText(30).size(), 100U);
}

TEST(PtyTerminal, ReportsExitCodesAndSignals)
{
    PtyTerminal exits(Shell("exit 7"));
    EXPECT_TRUE(exits.WaitForExit().IsExitCode(7));

    // With exec, sleep takes over the shell's process, so the signal hits it directly and its
    // death is the status reported.
    PtyTerminal sleeps(Shell("printf ready; exec sleep 30"));
    sleeps.WaitForText("ready");
    sleeps.SendSignal(SIGTERM);
    support::ExitStatus status = sleeps.WaitForExit();
    EXPECT_TRUE(status.Signalled) << status.Describe();
    EXPECT_EQ(status.Signal, SIGTERM);
    EXPECT_THROW(sleeps.SendSignal(SIGTERM), TerminalError);
}

TEST(PtyTerminal, ReadsTheModesTheProgramLeaves)
{
    PtyTerminal restores(Shell("saved=$(stty -g); stty raw -echo; stty \"$saved\""));
    ASSERT_TRUE(restores.WaitForExit().IsExitCode(0));
    EXPECT_EQ(support::DescribeModeDifferences(restores.ModesBeforeStart(), restores.ModesNow()), "");
    EXPECT_TRUE(restores.ModesBeforeStart().c_iflag & IUTF8);

    PtyTerminal leaves(Shell("stty -echo -icanon"));
    ASSERT_TRUE(leaves.WaitForExit().IsExitCode(0));
    std::string differences = support::DescribeModeDifferences(leaves.ModesBeforeStart(), leaves.ModesNow());
    EXPECT_NE(differences.find("-ECHO"), std::string::npos) << differences;
    EXPECT_NE(differences.find("-ICANON"), std::string::npos) << differences;
}

TEST(PtyTerminal, RedirectsStandardStreams)
{
    support::ScratchDirectory dir;
    // With standard input from /dev/null, read meets the end of file at once and leaves x empty.
    // Only standard error still reaches the terminal.
    StartOptions options = Shell("read x; echo \"[$x]\"; echo on-terminal >&2; pwd >&2");
    options.StdinFromDevNull = true;
    options.StdoutFile = dir.Path() / "out.txt";
    options.WorkingDirectory = dir.Path();
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitForExit().IsExitCode(0));
    EXPECT_TRUE(term.ScreenContains("on-terminal"));
    EXPECT_TRUE(term.ScreenContains(dir.Path().filename().string()));
    // The file has a bare line feed, because the carriage return is added by the terminal, which
    // this output never passes.
    EXPECT_EQ(support::ReadFile(dir.Path() / "out.txt"), "[]\n");
}

TEST(PtyTerminal, GivesTheProgramAControlledEnvironment)
{
    // Set in the test's own environment to show that the program does not inherit them:
    // ${NAME-none} gives "none" only for a variable that is not set at all.
    setenv("NO_COLOR", "1", 1);
    setenv("LINES", "10", 1);
    StartOptions options = Shell("echo \"$TERM/$LANG/$LC_ALL/${NO_COLOR-none}/${LINES-none}/$EXTRA/${HOME-none}\"");
    options.Term = "screen-256color";
    // A value of nullopt removes the variable, where an empty string would only blank it.
    options.Environment = {{"EXTRA", "yes"}, {"HOME", std::nullopt}};
    PtyTerminal term(options);
    term.WaitForExit();
    unsetenv("NO_COLOR");
    unsetenv("LINES");
    EXPECT_EQ(term.RowTextTrimmed(1), "screen-256color/C.UTF-8/C.UTF-8/none/none/yes/none");
}

TEST(PtyTerminal, AnswersTheProgramsQueries)
{
    // A cursor position report, as programs ask for one.
    PtyTerminal term(Shell("stty raw -echo; printf 'ab\\033[6n'; r=$(dd bs=1 count=6 2>/dev/null);"
                           " stty sane; printf '%s' \"$r\" | od -An -c"));
    term.WaitForText("[   1   ;   3   R");
    EXPECT_TRUE(term.WaitForExit().IsExitCode(0));
}

TEST(PtyTerminal, FailsWithTheScreenWhenTheTextNeverComes)
{
    PtyTerminal ended(Shell("printf 'shown text'"));
    try {
        // The script ends at once, so the wait fails on the closed terminal long before its 30
        // seconds. The message then carries the screen with numbered rows.
        ended.WaitForText("missing", std::chrono::seconds(30));
        FAIL() << "the wait did not fail";
    } catch (const TerminalError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("closed the terminal before \"missing\""), std::string::npos) << message;
        EXPECT_NE(message.find(" 1 |shown text "), std::string::npos) << message;
    }

    PtyTerminal waits(Shell("read x"));
    EXPECT_THROW(waits.WaitForText("missing", std::chrono::milliseconds(100)), TerminalError);
    // A timeout only ends the wait; the program is left running.
    EXPECT_TRUE(waits.Running());
}

TEST(PtyTerminal, RefusesAProgramThatCannotStart)
{
    StartOptions missing;
    missing.Argv = {"/nonexistent/program"};
    EXPECT_THROW(PtyTerminal{missing}, TerminalError);
    StartOptions badDirectory = Shell("true");
    badDirectory.WorkingDirectory = "/nonexistent/directory";
    EXPECT_THROW(PtyTerminal{badDirectory}, TerminalError);
}

TEST(PtyTerminal, EndsARunningProgramWhenDestroyed)
{
    pid_t pid;
    {
        PtyTerminal term(Shell("printf up; exec sleep 30"));
        term.WaitForText("up");
        pid = term.Pid();
    }
    // WNOHANG keeps the test from blocking: a child still running would give 0, and one ended but
    // not collected its pid.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
    EXPECT_EQ(errno, ECHILD);
}

TEST(PtyTerminal, LogsEveryByteWithItsTime)
{
    PtyTerminal term(Shell("printf one; read x; printf two"));
    term.WaitForText("one");
    std::size_t before = term.OutputBytes();
    term.Send("\r");
    term.WaitForExit();
    std::size_t total = 0;
    for (const support::OutputChunk& chunk : term.Output()) total += chunk.Bytes.size();
    EXPECT_EQ(total, term.OutputBytes());
    // The typed "\r" is turned into a line feed on input and echoed as "\r\n". These two bytes and
    // the three of "two" make the 5 counted below.
    EXPECT_EQ(term.AllOutput(), "one\r\ntwo");
    EXPECT_EQ(term.OutputBytes() - before, 5U);  // the echoed line end and "two"
    EXPECT_LE(term.Output().front().Time, term.Output().back().Time);
    // Input is logged as it was sent, before the terminal converts it.
    ASSERT_EQ(term.Input().size(), 1U);
    EXPECT_EQ(term.Input()[0].Bytes, "\r");
}

}  // namespace
