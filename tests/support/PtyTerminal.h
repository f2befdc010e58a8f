// A real program run in a pseudo-terminal, its output read back through a
// terminal emulator (libvterm) cell by cell, and keys sent as terminals send them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace support {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a loaded build machine; every wait ends by itself. 5 s,
// times VNCONFIG_TEST_TIMEOUT_SCALE where the program runs slowed down (memcheck).
std::chrono::milliseconds DefaultTimeout();

// Thrown when a wait runs out or the terminal cannot be driven; the message
// carries the screen as it stood.
class TerminalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which keyboard the terminal has, and so which bytes a key sends.
enum class KeyStyle {
    Xterm,         // xterm, and tmux or screen in front of one
    LinuxConsole,  // the Linux virtual console
    Vt100,         // PF1-PF4, arrows, nothing else
};

// Bytes as a C string literal would show them: "\e[5;2H".
std::string Escaped(const std::string& bytes);

// Picks the keyboard a terminal of that TERM has.
KeyStyle KeyStyleForTerm(const std::string& term);

enum class Key {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown,
    Enter, Escape, Backspace, Tab,
};

// Modifier bits, combined with |.
enum Modifiers : unsigned {
    NoModifier = 0,
    Shift = 1,
    Alt = 2,
    Ctrl = 4,
};

// The bytes the terminal sends for a key. Application cursor mode is DECCKM
// as the program last set it. Throws std::invalid_argument for a key that
// terminal has not got (F5 on a VT100) or keeps to itself (Alt+F1 on the
// console switches consoles).
std::string KeySequence(KeyStyle style, Key key, unsigned modifiers = NoModifier,
                        bool applicationCursor = false);

// Alt+c sent as terminals do by default: ESC, then the character.
std::string AltChar(char c);
// Ctrl+letter: the control code (Ctrl+C is 03h).
std::string CtrlChar(char letter);

// A colour as the emulator reports it.
struct Colour {
    enum class Type { Default, Indexed, Rgb };
    Type Kind = Type::Default;
    std::uint8_t Index = 0;  // for Indexed: 0-255
    std::uint8_t Red = 0, Green = 0, Blue = 0;  // for Rgb
    friend bool operator==(const Colour&, const Colour&) = default;
};

std::string Describe(const Colour& colour);

// The xterm colour index 0-15 a colour is, when it is one of them: indexed
// 0-15 as they stand, and a 256-colour entry or an RGB value that is exactly
// one of xterm's sixteen. Nothing for the default colours.
std::optional<int> Xterm16(const Colour& colour);

// The PC colour (0 black, 1 blue, 2 green ... 14 yellow, 15 white) of an
// xterm colour index 0-15; the two orders differ in red and blue.
int PcColourFromXterm(int xtermIndex);

struct Cell {
    std::string Text;  // UTF-8; a blank for an empty cell
    int Width = 1;     // 2 for a wide character, 0 for the cell right of one
    Colour Foreground, Background;
    bool Bold = false, Underline = false, Italic = false, Blink = false, Reverse = false;

    // The colours as a viewer sees them: reverse applied, and a bold
    // foreground among 0-7 brightened as xterm and the console show it.
    // Nothing where a default colour is involved.
    std::optional<int> ShownForeground16() const;
    std::optional<int> ShownBackground16() const;
    // The PC attribute byte the cell shows (foreground, background 0-7,
    // blink bit 7); nothing when a colour is default or the background bright.
    std::optional<std::uint8_t> PcAttribute() const;
};

// How the child ended.
struct ExitStatus {
    bool Exited = false;  // by exit(): Code holds the code
    int Code = 0;
    bool Signalled = false;  // by a signal: Signal holds it
    int Signal = 0;
    bool IsExitCode(int code) const { return Exited && Code == code; }
    std::string Describe() const;
};

// One read of the child's output, as it came.
struct OutputChunk {
    Clock::time_point Time;
    std::string Bytes;
};

// One write of keys to the child.
struct InputChunk {
    Clock::time_point Time;
    std::string Bytes;
};

struct StartOptions {
    std::vector<std::string> Argv;  // Argv[0] is run: a path, or a name looked up in PATH
    std::filesystem::path WorkingDirectory;  // empty: the current one
    int Columns = 80;
    int Rows = 25;
    std::string Term = "xterm-256color";
    // Set (a value) or removed (nothing) after the defaults; the defaults are
    // PATH, HOME, USER, TMPDIR and the sanitizer settings from our own
    // environment, TERM, LANG and LC_ALL=C.UTF-8; NO_COLOR, LINES and
    // COLUMNS are never passed on.
    std::map<std::string, std::optional<std::string>> Environment;
    // The child's standard output goes to this file instead of the terminal
    // (created or truncated), so closing lines can be checked as bytes.
    std::optional<std::filesystem::path> StdoutFile;
    // Likewise for standard error, so its lines can be told from standard output's.
    std::optional<std::filesystem::path> StderrFile;
    bool StdinFromDevNull = false;
    // The pty's modes before the child starts; the kernel's defaults with
    // IUTF8 set, as a UTF-8 terminal starts, when not given.
    std::optional<termios> InitialModes;
    // Keyboard; taken from Term when not given.
    std::optional<KeyStyle> Keyboard;
};

class PtyTerminal {
public:
    using Predicate = std::function<bool(const PtyTerminal&)>;

    PtyTerminal() = default;
    // Delegating, so a failed start still runs the destructor.
    explicit PtyTerminal(const StartOptions& options) : PtyTerminal() { Start(options); }
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Opens the pty, sizes it and the emulator, and starts the child on it as
    // its controlling terminal. Throws TerminalError when the program cannot
    // be started at all (no such file, not executable).
    void Start(const StartOptions& options);

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && !exit_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    KeyStyle Keyboard() const { return keyboard_; }

    // Keys. Send writes the bytes as they are; SendKey picks the sequence
    // for the terminal's keyboard and the cursor-key mode now in force.
    void Send(const std::string& bytes);
    void SendKey(Key key, unsigned modifiers = NoModifier);
    void SendAlt(char c) { Send(AltChar(c)); }
    void SendCtrl(char letter) { Send(CtrlChar(letter)); }

    // Reads whatever output has arrived, waiting at most timeout for the
    // first of it. Returns true when anything was read.
    bool Pump(std::chrono::milliseconds timeout = 0ms);

    // Pumps output until the predicate holds. Throws TerminalError with
    // what, the screen and the latest output when the timeout runs out or
    // the child ends and its output stops while the predicate still fails.
    void WaitFor(const Predicate& predicate, const std::string& what,
                 std::chrono::milliseconds timeout = DefaultTimeout());
    // As WaitFor, but gives false instead of throwing.
    bool TryWaitFor(const Predicate& predicate, std::chrono::milliseconds timeout = DefaultTimeout());
    void WaitForText(const std::string& text, std::chrono::milliseconds timeout = DefaultTimeout());
    void WaitForRowText(int row, const std::string& text,
                        std::chrono::milliseconds timeout = DefaultTimeout());

    // Waits for the child to end, reading its output all the while and to
    // its end. Throws TerminalError on timeout (the child is killed later,
    // by the destructor).
    ExitStatus WaitForExit(std::chrono::milliseconds timeout = DefaultTimeout());
    std::optional<ExitStatus> Exit() const { return exit_; }

    // Resizes the emulator, then the pty; the kernel tells the child with SIGWINCH.
    void Resize(int columns, int rows);
    void SendSignal(int signal);

    // The screen, 1-based.
    Cell CellAt(int column, int row) const;
    std::string RowText(int row) const;  // the full width, blanks included
    std::string RowTextTrimmed(int row) const;  // without trailing blanks
    bool RowContains(int row, const std::string& text) const;
    bool ScreenContains(const std::string& text) const;
    // Every row, numbered, with the cursor and the modes; for failure messages.
    std::string Dump() const;

    int CursorColumn() const;
    int CursorRow() const;
    bool CursorVisible() const { return cursorVisible_; }
    bool AlternateScreen() const { return altScreen_; }
    // DECCKM, set with CSI ?1h (part of xterm's keypad transmit mode).
    bool ApplicationCursorKeys() const;
    // DECKPAM, set with ESC = (the other part of it).
    bool ApplicationKeypad() const;
    int Bells() const { return bells_; }
    // True when text written now would come out plain: no bold, blink,
    // reverse or underline, default colours.
    bool PenIsPlain() const;

    // The pty's modes as set before the child started, and as they are now
    // (after the exit: as the child left them).
    const termios& ModesBeforeStart() const { return modesBefore_; }
    termios ModesNow() const;

    // Everything the child wrote, chunk by chunk with the time each arrived.
    const std::vector<OutputChunk>& Output() const { return output_; }
    std::size_t OutputBytes() const { return outputBytes_; }
    std::string AllOutput() const;
    const std::vector<InputChunk>& Input() const { return input_; }

private:
    void Feed(const char* bytes, std::size_t length);
    void DrainAfterHangUp(Clock::time_point deadline);
    bool ReapIfEnded(bool block);
    void KillChild();
    std::string ProbeKeyboard(int vtermKey) const;
    std::string Failure(const std::string& what) const;
    friend struct PtyTerminalCallbacks;

    pid_t pid_ = -1;
    int master_ = -1;
    int pidFd_ = -1;
    bool hungUp_ = false;  // the master read EOF or EIO: no writer is left
    std::optional<ExitStatus> exit_;
    int columns_ = 80, rows_ = 25;
    KeyStyle keyboard_ = KeyStyle::Xterm;

    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int bells_ = 0;
    // While set, the emulator's output is a key probe, not a reply to the child.
    mutable std::string* probe_ = nullptr;

    termios modesBefore_{};
    std::vector<OutputChunk> output_;
    std::size_t outputBytes_ = 0;
    std::vector<InputChunk> input_;
};

// Differences between two sets of modes, one line each; empty when equal.
std::string DescribeModeDifferences(const termios& expected, const termios& actual);

// What the program left changed in its terminal: the alternate screen, a hidden
// cursor, cursor keys or keypad in application mode, a coloured pen, other
// modes. Empty when the terminal is as the program found it.
std::string RestoreFaults(const PtyTerminal& term);

}  // namespace support
