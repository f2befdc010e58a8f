/*
 * Runs a program on a real pseudo-terminal and feeds its output to a libvterm emulator, so tests
 * can press keys, wait for text and inspect cells. Start prepares the emulator, pty and child;
 * afterwards Pump reads the master and Feed logs the bytes and passes them to the emulator, which
 * the screen queries read. Output advances only while something pumps, as the sending and waiting
 * methods do. hungUp_ and exit_ record two separate ends: the slave closed by its holders, and the
 * child reaped. The key functions stand apart and turn a key into one keyboard's bytes.
 */
#include "tests/support/PtyTerminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <vterm.h>

extern char** environ;

namespace support {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what)
{
    throw TerminalError(what + ": " + std::strerror(errno));
}

std::string Csi(const std::string& body) { return "\x1b[" + body; }
// ESC O and one letter: the form of unmodified F1 to F4 on xterm, and of the arrows in application
// cursor mode.
std::string Ss3(char final) { return std::string("\x1bO") + final; }

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
std::string ModifierParameter(unsigned modifiers) { return std::to_string(1 + (modifiers & 7U)); }

// A key the keyboard lacks is a mistake in the test, so it throws instead of silently sending
// nothing.
[[noreturn]] void NoSuchKey(const char* terminal, const std::string& key)
{
    throw std::invalid_argument(std::string("a ") + terminal + " keyboard cannot send " + key);
}

std::string KeyName(Key key, unsigned modifiers)
{
    // Indexed by the value of Key, so the names must stay in the order of that enum.
    static constexpr std::array<const char*, 26> names = {
        "F1",   "F2",    "F3",   "F4",  "F5",     "F6",     "F7",       "F8",     "F9",
        "F10",  "F11",   "F12",  "Up",  "Down",   "Right",  "Left",     "Home",   "End",
        "Insert", "Delete", "PageUp", "PageDown", "Enter", "Escape", "Backspace", "Tab"};
    std::string name;
    if (modifiers & Ctrl) name += "Ctrl+";
    if (modifiers & Alt) name += "Alt+";
    if (modifiers & Shift) name += "Shift+";
    return name + names[static_cast<std::size_t>(key)];
}

// This and the next three functions rely on the order of Key: F1 to F12 in one run, and Up, Down,
// Right, Left in one run, which gives the finals A, B, C, D.
bool IsFunctionKey(Key key) { return key >= Key::F1 && key <= Key::F12; }
int FunctionNumber(Key key) { return static_cast<int>(key) - static_cast<int>(Key::F1) + 1; }
bool IsArrow(Key key) { return key >= Key::Up && key <= Key::Left; }
char ArrowFinal(Key key) { return static_cast<char>('A' + (static_cast<int>(key) - static_cast<int>(Key::Up))); }

// The keys that are the same control code on every terminal, with Alt as an ESC prefix.
std::optional<std::string> PlainKey(Key key, unsigned modifiers, const char* backspace)
{
    std::string bytes;
    switch (key) {
    case Key::Enter: bytes = "\r"; break;
    case Key::Escape: bytes = "\x1b"; break;
    case Key::Tab: bytes = "\t"; break;
    case Key::Backspace: bytes = backspace; break;
    // No value tells the caller to go on with its own table for function, cursor and editing keys.
    default: return std::nullopt;
    }
    return (modifiers & Alt) ? "\x1b" + bytes : bytes;
}

std::string XtermKey(Key key, unsigned modifiers, bool applicationCursor)
{
    // Shift+Tab and Ctrl+Backspace are settled first, because PlainKey would give them the bytes
    // of the bare key. Other Ctrl and Shift combinations of the plain keys are masked off below,
    // so Ctrl+Enter sends the same as Enter.
    if (key == Key::Tab && modifiers == Shift) return Csi("Z");
    if (key == Key::Backspace && modifiers == Ctrl) return "\x08";
    if (auto plain = PlainKey(key, modifiers & Alt, "\x7f")) return *plain;
    if (IsFunctionKey(key)) {
        int n = FunctionNumber(key);
        if (n <= 4) {
            // F1 to F4 end in P to S. Shift+F1 has the parameter 1 + 1 and becomes ESC [ 1;2P,
            // while plain F1 is ESC O P.
            char final = static_cast<char>('P' + n - 1);
            return modifiers ? Csi("1;" + ModifierParameter(modifiers) + final) : Ss3(final);
        }
        // The codes have gaps after 15 and 21, so they cannot be computed: F5 is 15, F6 is 17 and
        // F11 is 23.
        static constexpr std::array<int, 8> codes = {15, 17, 18, 19, 20, 21, 23, 24};
        std::string code = std::to_string(codes[static_cast<std::size_t>(n - 5)]);
        return Csi(code + (modifiers ? ";" + ModifierParameter(modifiers) : "") + "~");
    }
    char final = 0;
    if (IsArrow(key)) final = ArrowFinal(key);
    if (key == Key::Home) final = 'H';
    if (key == Key::End) final = 'F';
    if (final) {
        // A modified key has the CSI form even in application mode, as ESC O has no place for the
        // parameter: Ctrl+Up is ESC [ 1;5A.
        if (modifiers) return Csi("1;" + ModifierParameter(modifiers) + final);
        return applicationCursor ? Ss3(final) : Csi(std::string(1, final));
    }
    // The keys handled above have returned, so the remaining 6 is PageDown.
    int code = key == Key::Insert ? 2 : key == Key::Delete ? 3 : key == Key::PageUp ? 5 : 6;
    return Csi(std::to_string(code) + (modifiers ? ";" + ModifierParameter(modifiers) : "") + "~");
}

std::string LinuxConsoleKey(Key key, unsigned modifiers, bool applicationCursor)
{
    if (auto plain = PlainKey(key, modifiers & ~static_cast<unsigned>(Shift), "\x7f")) return *plain;
    if (IsFunctionKey(key)) {
        int n = FunctionNumber(key);
        // Shift+F1 to F10 are F11 to F20; Alt+Fn switches consoles.
        if (modifiers == Shift && n <= 10) n += 10;
        else if (modifiers != NoModifier) NoSuchKey("Linux console", KeyName(key, modifiers));
        // F1 to F5 have a second bracket and a letter, so F1 is ESC [ [ A.
        if (n <= 5) return Csi(std::string("[") + static_cast<char>('A' + n - 1));
        // Starts at F6 and runs to F20. Shift+F1 has become n = 11 above, takes index 5 and sends
        // ESC [ 23~.
        static constexpr std::array<int, 15> codes = {17, 18, 19, 20, 21, 23, 24, 25,
                                                      26, 28, 29, 31, 32, 33, 34};
        return Csi(std::to_string(codes[static_cast<std::size_t>(n - 6)]) + "~");
    }
    if (modifiers != NoModifier) NoSuchKey("Linux console", KeyName(key, modifiers));
    if (IsArrow(key)) return applicationCursor ? Ss3(ArrowFinal(key)) : Csi(std::string(1, ArrowFinal(key)));
    // Home and End have numbers here, 1 and 4, where the xterm keyboard sends the letters H and F.
    int code = key == Key::Home     ? 1
               : key == Key::Insert ? 2
               : key == Key::Delete ? 3
               : key == Key::End    ? 4
               : key == Key::PageUp ? 5
                                    : 6;
    return Csi(std::to_string(code) + "~");
}

std::string Vt100Key(Key key, unsigned modifiers, bool applicationCursor)
{
    // This keyboard is given no modified keys at all, so even Alt with a plain key is refused.
    if (modifiers != NoModifier) NoSuchKey("VT100", KeyName(key, modifiers));
    if (auto plain = PlainKey(key, NoModifier, "\x08")) return *plain;
    if (IsFunctionKey(key) && FunctionNumber(key) <= 4) return Ss3(static_cast<char>('P' + FunctionNumber(key) - 1));
    if (IsArrow(key)) return applicationCursor ? Ss3(ArrowFinal(key)) : Csi(std::string(1, ArrowFinal(key)));
    // Whatever is left, such as F5 to F12, Home or Insert, has no sequence on this keyboard.
    NoSuchKey("VT100", KeyName(key, modifiers));
}

struct Rgb {
    int R, G, B;
};

// xterm's default palette.
constexpr std::array<Rgb, 16> XtermBasic = {{{0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
                                             {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
                                             {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                             {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}}};

// Gives the colour of an index from 0 to 255. From 16 on comes a 6x6x6 cube with the levels 0, 95,
// 135, 175, 215 and 255: index 208 is 192 into it, with digits 5, 2, 0, hence (255, 135, 0). The
// last 24 are greys from 8 to 238 in steps of 10.
Rgb Xterm256(int index)
{
    if (index < 16) return XtermBasic[static_cast<std::size_t>(index)];
    if (index < 232) {
        auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        int i = index - 16;
        return {level(i / 36), level(i / 6 % 6), level(i % 6)};
    }
    int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
}

// Accepts an exact match only: (255, 0, 0) is 9, but a shade that is merely close has no number,
// so a wrong colour cannot pass for a right one.
std::optional<int> MatchBasic(Rgb rgb)
{
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = XtermBasic[static_cast<std::size_t>(i)];
        if (c.R == rgb.R && c.G == rgb.G && c.B == rgb.B) return i;
    }
    return std::nullopt;
}

// Splits the code point into groups of six bits behind a length-marking first byte: U+2502 takes
// the three-byte branch and gives E2 94 82.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Colour ToColour(const VTermColor& c)
{
    Colour colour;
    // The default flag has to be tested first, because a default colour also carries an indexed or
    // RGB type and would otherwise look like one that was set.
    if (c.type & VTERM_COLOR_DEFAULT_MASK) return colour;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        colour.Kind = Colour::Type::Indexed;
        colour.Index = c.indexed.idx;
    } else {
        colour.Kind = Colour::Type::Rgb;
        colour.Red = c.rgb.red;
        colour.Green = c.rgb.green;
        colour.Blue = c.rgb.blue;
    }
    return colour;
}


// Zero means the deadline has passed; a rest below one millisecond counts as passed too. The cap
// keeps the result within the int that poll takes.
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left, 60'000));
}

std::string FindProgram(const std::string& name, const std::string& path)
{
    // Made absolute against the test's own directory, because the child may change directory
    // before the exec. Whether the file exists is not checked here; a wrong path comes back as an
    // execve failure.
    if (name.find('/') != std::string::npos) return std::filesystem::absolute(name).string();
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH element means the current directory, as in a shell.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw TerminalError("cannot start " + name + ": not found in PATH " + path);
}

// Keeps an fd off 0-2 so the child's dup2 onto them cannot clobber it.
int AboveStdio(int fd)
{
    // A failed open's -1 passes straight through, and a failed move gives -1 as well, so one test
    // by the caller covers both. After a move the old number is closed and must not be used.
    if (fd < 0 || fd >= 3) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// An fd closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    // Takes ownership and may renumber the descriptor, so use Get afterwards, not the number
    // passed in.
    explicit UniqueFd(int fd) : fd_(AboveStdio(fd)) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Closes the descriptor held so far before taking the new one. Assigning an empty UniqueFd is
    // therefore the way to close early, which Start does after the fork.
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd()
    {
        if (fd_ >= 0) close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

// What the child reports through the pipe when it cannot exec.
struct StartFailure {
    // Indexes the stages table in Start. The struct is two plain ints so that the child can write
    // it raw, without allocating.
    int Stage;
    int Error;
};

// Bit may be a mask of several bits, as with CSIZE and TABDLY.
struct FlagName {
    tcflag_t Bit;
    const char* Name;
};

// Gives one line for a differing field and nothing for an equal one. A plus marks a flag set in
// actual, a minus one that is missing there: a terminal left without canonical mode and echo shows
// " -ICANON -ECHO".
std::string FlagDifferences(const char* field, tcflag_t expected, tcflag_t actual,
                            std::initializer_list<FlagName> names)
{
    if (expected == actual) return {};
    std::ostringstream out;
    out << field << ": expected 0x" << std::hex << expected << ", got 0x" << actual << std::dec;
    // Starts with all differing bits and loses the ones named below; what remains is printed as a
    // number, so no difference goes unreported.
    tcflag_t unnamed = expected ^ actual;
    for (const FlagName& flag : names) {
        if ((expected ^ actual) & flag.Bit) {
            out << ((actual & flag.Bit) ? " +" : " -") << flag.Name;
            unnamed &= ~flag.Bit;
        }
    }
    if (unnamed) out << " (other bits 0x" << std::hex << unnamed << ")";
    out << "\n";
    return out.str();
}

}  // namespace

std::string Escaped(const std::string& bytes)
{
    std::string out;
    // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters;
    // UTF-8 text passes through readable. The backslash is doubled to keep it apart from the
    // escapes made here.
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The emulator's callbacks, reaching into the terminal they belong to.
struct PtyTerminalCallbacks {
    // Notes the two properties the tests ask about and ignores the rest. Returning 1 tells
    // libvterm that the change was handled.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        auto* terminal = static_cast<PtyTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) terminal->altScreen_ = value->boolean != 0;
        return 1;
    }
    static int Bell(void* user)
    {
        ++static_cast<PtyTerminal*>(user)->bells_;
        return 1;
    }
    // What the emulator sends back: the answer to a query of the child's, or
    // a key being probed for the mode it is in.
    static void Output(const char* bytes, std::size_t length, void* user)
    {
        auto* terminal = static_cast<PtyTerminal*>(user);
        // A probe's bytes go to its string alone; written to the master, they would reach the
        // child as a key that was not pressed.
        if (terminal->probe_) {
            terminal->probe_->append(bytes, length);
        } else if (terminal->master_ >= 0) {
            [[maybe_unused]] ssize_t written = write(terminal->master_, bytes, length);
        }
    }
};

namespace {

// The entries are positional and must follow the field order of VTermScreenCallbacks; libvterm
// skips null ones. It keeps the pointer it is given, so the table has to outlive the emulators
// using it.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr,                            // damage
    nullptr,                            // moverect
    nullptr,                            // movecursor
    &PtyTerminalCallbacks::SetTermProp,  // settermprop
    &PtyTerminalCallbacks::Bell,         // bell
    nullptr,                            // resize
    nullptr,                            // sb_pushline
    nullptr,                            // sb_popline
};

}  // namespace

KeyStyle KeyStyleForTerm(const std::string& term)
{
    // Prefixes are compared, so variants such as linux-16color or vt220 get the keyboard of their
    // family, and an unknown name gets xterm's.
    if (term.rfind("linux", 0) == 0) return KeyStyle::LinuxConsole;
    if (term.rfind("vt", 0) == 0) return KeyStyle::Vt100;
    return KeyStyle::Xterm;
}

std::string KeySequence(KeyStyle style, Key key, unsigned modifiers, bool applicationCursor)
{
    switch (style) {
    case KeyStyle::Xterm: return XtermKey(key, modifiers, applicationCursor);
    case KeyStyle::LinuxConsole: return LinuxConsoleKey(key, modifiers, applicationCursor);
    case KeyStyle::Vt100: return Vt100Key(key, modifiers, applicationCursor);
    }
    // Reached only for a value outside the enum, as the cases above return.
    throw std::invalid_argument("unknown keyboard");
}

std::string AltChar(char c) { return std::string("\x1b") + c; }

std::string CtrlChar(char letter)
{
    // DEL has to be singled out: '?' lies outside the range from @ to _, and masking would give
    // 0x1F.
    if (letter == '?') return "\x7f";
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < '@' || upper > '_') throw std::invalid_argument(std::string("no control code for ") + letter);
    // Keeps the low five bits: c becomes C, 0x43, and then 0x03. The counted constructor matters
    // for @, whose zero byte would make an empty string if passed as C text.
    return std::string(1, static_cast<char>(upper & 0x1F));
}

std::string Describe(const Colour& colour)
{
    switch (colour.Kind) {
    case Colour::Type::Default: return "default";
    case Colour::Type::Indexed: return "index " + std::to_string(colour.Index);
    case Colour::Type::Rgb:
        return "rgb(" + std::to_string(colour.Red) + "," + std::to_string(colour.Green) + "," +
               std::to_string(colour.Blue) + ")";
    }
    return "?";
}

// Brings a colour down to the 16 basic ones where it equals one of them exactly: index 196 is pure
// red and gives 9, while 208 matches none. The default colour has no number, since the terminal
// chooses how it looks.
std::optional<int> Xterm16(const Colour& colour)
{
    switch (colour.Kind) {
    case Colour::Type::Default: return std::nullopt;
    case Colour::Type::Indexed:
        if (colour.Index < 16) return colour.Index;
        return MatchBasic(Xterm256(colour.Index));
    case Colour::Type::Rgb: return MatchBasic({colour.Red, colour.Green, colour.Blue});
    }
    return std::nullopt;
}

int PcColourFromXterm(int xtermIndex)
{
    // xterm has red in bit 0 and blue in bit 2, and the PC has them the other way round, so 1
    // becomes 4 and 3 becomes 6. The bright bit, 8, is the same in both: 11 becomes 14.
    static constexpr std::array<int, 8> low = {0, 4, 2, 6, 1, 5, 3, 7};
    return low[static_cast<std::size_t>(xtermIndex & 7)] | (xtermIndex & 8);
}

std::optional<int> Cell::ShownForeground16() const
{
    auto fg = Xterm16(Reverse ? Background : Foreground);
    // Bold brightens the dark eight, so 3 shows as 11. It is applied after the swap for reverse
    // video, since it affects whichever colour is drawn as the text.
    if (fg && Bold && *fg < 8) *fg += 8;
    return fg;
}

std::optional<int> Cell::ShownBackground16() const { return Xterm16(Reverse ? Foreground : Background); }

std::optional<std::uint8_t> Cell::PcAttribute() const
{
    auto fg = ShownForeground16();
    auto bg = ShownBackground16();
    // The attribute has three bits for the background, because bit 7 is blink, so a bright
    // background cannot be expressed. Bright yellow, 11, on green, 2, gives 14 | 2 << 4 = 0x2E.
    if (!fg || !bg || *bg >= 8) return std::nullopt;
    return static_cast<std::uint8_t>(PcColourFromXterm(*fg) | PcColourFromXterm(*bg) << 4 | (Blink ? 0x80 : 0));
}

std::string ExitStatus::Describe() const
{
    if (Exited) return "exit code " + std::to_string(Code);
    if (Signalled) {
        // Returns the name without SIG, such as KILL, or null for a number it does not know, in
        // which case the number stands alone.
        const char* name = sigabbrev_np(Signal);
        return "killed by signal " + std::to_string(Signal) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    return "still running";
}

PtyTerminal::~PtyTerminal()
{
    // The child goes first, so that it no longer runs on the pty when the master is closed.
    KillChild();
    if (pidFd_ >= 0) close(pidFd_);
    if (master_ >= 0) close(master_);
    if (vterm_) vterm_free(vterm_);
}

void PtyTerminal::KillChild()
{
    // Once the child is reaped its pid may belong to another process, so it must not be signalled
    // again. A pid of 0 would be worse still: kill would then reach the test's own process group.
    if (pid_ <= 0 || exit_) return;
    // The child leads a session and a process group of its own: take any of
    // its helpers along.
    kill(-pid_, SIGKILL);
    // Reaches the child even when it has not yet made its own group and the call above found none.
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Recorded so that later calls see an ended program and leave the pid alone.
    exit_ = ExitStatus{false, 0, true, SIGKILL};
}

std::chrono::milliseconds DefaultTimeout()
{
    const char* scale = std::getenv("VNCONFIG_TEST_TIMEOUT_SCALE");
    // The scale can only lengthen the wait: 3 gives 15 seconds, while text that is not a number
    // reads as 0 and is raised to 1.
    const int factor = scale != nullptr ? std::max(1, std::atoi(scale)) : 1;
    return std::chrono::milliseconds(5000) * factor;
}

namespace {

// The words of VNCONFIG_TEST_WRAPPER (a memory checker, say) run in front of
// the editor itself; other programs run as they are.
std::vector<std::string> WrappedArgv(const std::vector<std::string>& argv)
{
    const char* wrapper = std::getenv("VNCONFIG_TEST_WRAPPER");
    // Only the file name is compared, so the editor is recognised under whatever directory it was
    // started from. Reading argv[0] relies on Start having refused an empty argument list.
    if (wrapper == nullptr || std::filesystem::path(argv[0]).filename() != "vnconfig") return argv;
    std::vector<std::string> wrapped;
    std::istringstream words(wrapper);
    // Split at white space with no quoting, so a word of the wrapper cannot contain a blank.
    for (std::string word; words >> word;) wrapped.push_back(word);
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

}  // namespace

// Readies everything the child needs, then forks, and waits on a pipe to learn whether the exec
// worked. Failures throw TerminalError. A second call is refused once pid_ is set, even if the
// program has ended, so use a new object for each run.
void PtyTerminal::Start(const StartOptions& options)
{
    if (pid_ > 0) throw TerminalError("the terminal already runs a program");
    if (options.Argv.empty()) throw TerminalError("nothing to run");
    columns_ = options.Columns;
    rows_ = options.Rows;
    keyboard_ = options.Keyboard.value_or(KeyStyleForTerm(options.Term));

    // The environment, fixed before the fork: the child may only exec.
    std::map<std::string, std::string> environment;
    // Only these variables pass from the test's environment to the child, so other settings of the
    // person running the tests cannot change what the program does.
    for (const char* name : {"PATH", "HOME", "USER", "LOGNAME", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                             "LSAN_OPTIONS", "MSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    if (!environment.count("PATH")) environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    environment["TERM"] = options.Term;
    environment["LANG"] = "C.UTF-8";
    environment["LC_ALL"] = "C.UTF-8";
    // Applied after the fixed values, so a test can replace even TERM or LANG; an entry without a
    // value removes the variable.
    for (const auto& [name, value] : options.Environment) {
        if (value) environment[name] = *value;
        else environment.erase(name);
    }
    for (const char* name : {"NO_COLOR", "LINES", "COLUMNS"}) {
        if (!options.Environment.count(name) || !options.Environment.at(name)) environment.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers refer into envStrings, so that vector has to be complete before this loop and
    // unchanged until the exec. argvStrings below follows the same rule.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings = WrappedArgv(options.Argv);
    // Searches the PATH the child will have, and names the wrapper when there is one.
    std::string program = FindProgram(argvStrings[0], environment["PATH"]);
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Converted now because making the string allocates, which the child must not do between fork
    // and exec.
    std::string directory = options.WorkingDirectory.string();

    // The emulator, ready before the first byte can come.
    vterm_ = vterm_new(rows_, columns_);
    if (!vterm_) throw TerminalError("vterm_new failed");
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtyTerminalCallbacks::Output, this);
    state_ = vterm_obtain_state(vterm_);
    screen_ = vterm_obtain_screen(vterm_);
    // Without this the emulator's screen layer would not switch to an alternate screen, and
    // altScreen_ could not follow the program.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
    // libvterm wants a reset before its first input. It comes after the callbacks are set, so that
    // property changes it makes reach them.
    vterm_screen_reset(screen_, 1);

    // O_NOCTTY keeps the pty from becoming the test's own controlling terminal; the child claims
    // it for itself later.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) ThrowErrno("posix_openpt");
    master_ = AboveStdio(master_);
    if (master_ < 0) ThrowErrno("fcntl");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) ThrowErrno("grantpt/unlockpt");
    char slaveName[128];
    if (ptsname_r(master_, slaveName, sizeof slaveName) != 0) ThrowErrno("ptsname_r");
    UniqueFd slave(open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.Get() < 0) ThrowErrno(std::string("open ") + slaveName);

    termios modes{};
    if (options.InitialModes) {
        modes = *options.InitialModes;
    } else {
        if (tcgetattr(slave.Get(), &modes) != 0) ThrowErrno("tcgetattr");
        // Tells the line discipline that input is UTF-8, so that erasing in canonical mode removes
        // a whole character rather than one byte.
        modes.c_iflag |= IUTF8;
    }
    if (tcsetattr(slave.Get(), TCSANOW, &modes) != 0) ThrowErrno("tcsetattr");
    // Read back instead of copied, so the baseline for RestoreFaults is what the kernel really
    // holds.
    if (tcgetattr(slave.Get(), &modesBefore_) != 0) ThrowErrno("tcgetattr");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    // Set before the fork, so the program finds the right size on its first query.
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");

    UniqueFd devNull, stdoutFile, stderrFile;
    if (options.StdinFromDevNull) {
        devNull = UniqueFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (devNull.Get() < 0) ThrowErrno("open /dev/null");
    }
    if (options.StdoutFile) {
        stdoutFile = UniqueFd(open(options.StdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (stdoutFile.Get() < 0) ThrowErrno("open " + options.StdoutFile->string());
    }
    if (options.StderrFile) {
        stderrFile = UniqueFd(open(options.StderrFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (stderrFile.Get() < 0) ThrowErrno("open " + options.StderrFile->string());
    }
    int stdinFd = options.StdinFromDevNull ? devNull.Get() : slave.Get();
    int stdoutFd = options.StdoutFile ? stdoutFile.Get() : slave.Get();
    int stderrFd = options.StderrFile ? stderrFile.Get() : slave.Get();
    int slaveFd = slave.Get();
    int pipeEnds[2];
    // Close-on-exec is what makes the pipe tell: a successful exec closes the child's end and the
    // parent reads end of file, while a failure sends a StartFailure first.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
    // UniqueFd also lifts both ends above 2; otherwise the child's dup2 calls could overwrite the
    // end it reports through.
    UniqueFd execRead(pipeEnds[0]), execWrite(pipeEnds[1]);
    int execWriteFd = execWrite.Get();

    pid_t pid = fork();
    if (pid < 0) ThrowErrno("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        auto fail = [&](int stage) {
            // errno is saved before the write can change it. _exit skips the exit handlers and
            // buffered output that the child inherited from the test.
            StartFailure failure{stage, errno};
            [[maybe_unused]] ssize_t written = write(execWriteFd, &failure, sizeof failure);
            _exit(127);
        };
        // Has to precede TIOCSCTTY, because only a session leader without a terminal can acquire
        // one. It also gives the child the process group that KillChild signals.
        if (setsid() < 0) fail(0);
        if (ioctl(slaveFd, TIOCSCTTY, 0) != 0) fail(1);
        // dup2 leaves close-on-exec off on its copies, so 0, 1 and 2 survive the exec while the
        // descriptors they came from close.
        if (dup2(stdinFd, 0) < 0 || dup2(stdoutFd, 1) < 0 || dup2(stderrFd, 2) < 0) fail(2);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        // An ignored signal would stay ignored across the exec, and so would a blocked one, hence
        // the empty mask below. The calls for SIGKILL and SIGSTOP fail, which does no harm.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!directory.empty() && chdir(directory.c_str()) != 0) fail(3);
        execve(program.c_str(), argv.data(), envp.data());
        fail(4);
    }
    pid_ = pid;
    // Only the child holds the slave now, so its end shows as a hang-up.
    slave = UniqueFd();
    // While the parent still held a write end, the read below could not see end of file after a
    // successful exec.
    execWrite = UniqueFd();

    // The pipe closes on exec, or carries why there was none.
    StartFailure failure{};
    // Stays 0 when the pipe closes empty, which is the sign that the exec went through.
    ssize_t got = 0;
    pollfd waitExec{execRead.Get(), POLLIN, 0};
    if (poll(&waitExec, 1, static_cast<int>(DefaultTimeout().count())) > 0) {
        do {
            got = read(execRead.Get(), &failure, sizeof failure);
        } while (got < 0 && errno == EINTR);
    }
    if (got == static_cast<ssize_t>(sizeof failure)) {
        // The child exits right after reporting, so a blocking wait is short. It leaves no zombie
        // behind and sets exit_, so the destructor does not signal the pid.
        ReapIfEnded(true);
        // The order must match the numbers given to fail in the child; stage 3, chdir, also gets
        // the directory's name.
        static constexpr std::array<const char*, 5> stages = {"setsid", "TIOCSCTTY", "dup2", "chdir", "execve"};
        std::string stage = stages[static_cast<std::size_t>(failure.Stage)];
        if (failure.Stage == 3) stage += " " + directory;
        throw TerminalError("cannot start " + program + ": " + stage + ": " + std::strerror(failure.Error));
    }

    int flags = fcntl(master_, F_GETFL);
    // Pump reads until the master has nothing more, and Send needs a full pty to return at once so
    // that it can read in between. Both would hang on a blocking descriptor.
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    // A descriptor that turns readable when the child ends. If the kernel refuses, it stays -1 and
    // WaitForExit falls back to short polls.
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

bool PtyTerminal::ReapIfEnded(bool block)
{
    // The kernel hands out the status once only, so later calls answer from the stored copy.
    if (exit_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // A result of 0 means the child is still running, and a negative one that there was nothing to
    // collect; exit_ stays empty in both cases.
    if (got != pid_) return false;
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.Exited = true;
        result.Code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signalled = true;
        result.Signal = WTERMSIG(status);
    }
    exit_ = result;
    if (pidFd_ >= 0) {
        close(pidFd_);
        pidFd_ = -1;
    }
    return true;
}

void PtyTerminal::Feed(const char* bytes, std::size_t length)
{
    // Kept with its time of arrival and in order, so AllOutput can rebuild the whole stream later.
    output_.push_back({Clock::now(), std::string(bytes, length)});
    outputBytes_ += length;
    vterm_input_write(vterm_, bytes, length);
}

// Reads what has arrived and returns at once if there was something; otherwise it waits up to
// timeout for the first bytes. The result says whether any came, so false means either silence or
// a hang-up. A timeout of 0 takes only what is already there.
bool PtyTerminal::Pump(std::chrono::milliseconds timeout)
{
    if (master_ < 0) return false;
    Clock::time_point deadline = Clock::now() + timeout;
    bool any = false;
    for (;;) {
        while (!hungUp_) {
            char buffer[65536];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                Feed(buffer, static_cast<std::size_t>(n));
                any = true;
            } else if (n == 0 || errno == EIO) {
                // Every holder of the slave side has closed it.
                hungUp_ = true;
            } else if (errno == EINTR) {
                continue;
            } else {
                // The master is empty for now, which a non-blocking read reports as EAGAIN.
                break;
            }
        }
        if (any || hungUp_) return any;
        int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        pollfd readable{master_, POLLIN, 0};
        // A hang-up wakes poll too; the next read then reports it and sets hungUp_.
        if (poll(&readable, 1, left) == 0) return false;
    }
}

void PtyTerminal::Send(const std::string& bytes)
{
    if (master_ < 0) throw TerminalError("no program was started");
    // The whole text is logged before the first byte goes out, so the time is that of the key
    // press, not of its arrival.
    input_.push_back({Clock::now(), bytes});
    Clock::time_point deadline = Clock::now() + DefaultTimeout();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The pty may accept only part of a long text, so done marks where the next write goes on.
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) ThrowErrno(Failure("sending \"" + Escaped(bytes) + "\""));
        // The child reads no input; keep its output flowing so it cannot
        // block on a full pty while we wait.
        if (MillisecondsLeft(deadline) == 0)
            throw TerminalError(Failure("the program to take the keys \"" + Escaped(bytes) + "\""));
        Pump(0ms);
        pollfd writable{master_, static_cast<short>(POLLOUT | (hungUp_ ? 0 : POLLIN)), 0};
        // Waits in slices of at most 100 ms, so that the loop soon pumps and tries to write again.
        poll(&writable, 1, std::min(MillisecondsLeft(deadline), 100));
    }
}

void PtyTerminal::SendKey(Key key, unsigned modifiers)
{
    // The cursor key mode is the one set by output fed so far. Wait for the program's screen
    // before sending an arrow, or it may go out in the form for the old mode.
    Send(KeySequence(keyboard_, key, modifiers, ApplicationCursorKeys()));
}

bool PtyTerminal::TryWaitFor(const Predicate& predicate, std::chrono::milliseconds timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the hang-up and the deadline, so text that came with the program's last
        // output, or just as time ran out, still counts.
        if (predicate(*this)) return true;
        // Nothing can change the screen any more.
        if (hungUp_) return false;
        int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        Pump(std::chrono::milliseconds(left));
    }
}

void PtyTerminal::WaitFor(const Predicate& predicate, const std::string& what, std::chrono::milliseconds timeout)
{
    if (TryWaitFor(predicate, timeout)) return;
    // Collects the exit status if there is one, so that the failure text can say how the program
    // ended.
    ReapIfEnded(false);
    throw TerminalError(Failure(what));
}

void PtyTerminal::WaitForText(const std::string& text, std::chrono::milliseconds timeout)
{
    // The search goes row by row, so text that wraps onto the next row is not found.
    WaitFor([&](const PtyTerminal& t) { return t.ScreenContains(text); }, "\"" + text + "\" on the screen",
            timeout);
}

void PtyTerminal::WaitForRowText(int row, const std::string& text, std::chrono::milliseconds timeout)
{
    WaitFor([&](const PtyTerminal& t) { return t.RowContains(row, text); },
            "\"" + text + "\" in row " + std::to_string(row), timeout);
}

ExitStatus PtyTerminal::WaitForExit(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0) throw TerminalError("no program was started");
    Clock::time_point deadline = Clock::now() + timeout;
    while (!ReapIfEnded(false)) {
        // Output has to keep flowing here: a program blocked on a full pty would never reach its
        // end.
        Pump(0ms);
        int left = MillisecondsLeft(deadline);
        if (left == 0) throw TerminalError(Failure("the program to end"));
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        if (pidFd_ >= 0) fds[count++] = {pidFd_, POLLIN, 0};
        // A hung-up master is left out because poll would report it at once every time and the
        // loop would spin.
        if (!hungUp_) fds[count++] = {master_, POLLIN, 0};
        // Without a pidfd the exit can only be polled for.
        poll(fds.data(), count, pidFd_ >= 0 ? left : std::min(left, 10));
    }
    // Collects the last output for at most two seconds more, and not beyond the caller's deadline.
    DrainAfterHangUp(std::min(deadline, Clock::now() + 2s));
    return *exit_;
}

void PtyTerminal::DrainAfterHangUp(Clock::time_point deadline)
{
    // The last output can still be in the pty after the exit; it is all read
    // once the master reports the hang-up. A helper left holding the slave
    // open would keep it from coming, hence the deadline.
    while (!hungUp_ && MillisecondsLeft(deadline) > 0) Pump(std::chrono::milliseconds(MillisecondsLeft(deadline)));
}

void PtyTerminal::Resize(int columns, int rows)
{
    if (!vterm_) throw TerminalError("no program was started");
    columns_ = columns;
    rows_ = rows;
    // The emulator is resized before the kernel tells the program, so the redraw that follows
    // meets a screen of the new size.
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");
}

void PtyTerminal::SendSignal(int signal)
{
    // Refused after the exit because the pid may have passed to another process. Call WaitForExit
    // for a program expected to end, since exit_ is set only when the child is reaped.
    if (pid_ <= 0 || exit_) throw TerminalError("no running program to signal");
    if (kill(pid_, signal) != 0) ThrowErrno("kill");
}

Cell PtyTerminal::CellAt(int column, int row) const
{
    if (!screen_ || column < 1 || column > columns_ || row < 1 || row > rows_)
        throw std::out_of_range("no cell at column " + std::to_string(column) + ", row " + std::to_string(row));
    VTermScreenCell raw{};
    // Positions here count from 1 and libvterm's from 0, hence the shift.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    Cell cell;
    if (raw.chars[0] == static_cast<std::uint32_t>(-1)) {
        cell.Width = 0;  // the right half of a wide character
    } else if (raw.chars[0] == 0) {
        // A cell that holds nothing reads as a blank, so row text keeps its columns.
        cell.Text = " ";
    } else {
        // A cell can hold a base character followed by combining marks; a zero ends the list
        // before the array does.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i]; ++i) AppendUtf8(cell.Text, raw.chars[i]);
        cell.Width = raw.width;
    }
    cell.Foreground = ToColour(raw.fg);
    cell.Background = ToColour(raw.bg);
    cell.Bold = raw.attrs.bold;
    cell.Underline = raw.attrs.underline != 0;
    cell.Italic = raw.attrs.italic;
    cell.Blink = raw.attrs.blink;
    cell.Reverse = raw.attrs.reverse;
    return cell;
}

std::string PtyTerminal::RowText(int row) const
{
    std::string text;
    // The right half of a wide character adds nothing, and frame characters take several bytes, so
    // an offset into this string is not a column.
    for (int column = 1; column <= columns_; ++column) text += CellAt(column, row).Text;
    return text;
}

std::string PtyTerminal::RowTextTrimmed(int row) const
{
    std::string text = RowText(row);
    // On a blank row npos + 1 wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool PtyTerminal::RowContains(int row, const std::string& text) const
{
    // The range is tested first because CellAt throws for a row outside the screen; a wait for
    // such a row just fails to match.
    return row >= 1 && row <= rows_ && RowText(row).find(text) != std::string::npos;
}

bool PtyTerminal::ScreenContains(const std::string& text) const
{
    for (int row = 1; row <= rows_; ++row) {
        if (RowContains(row, text)) return true;
    }
    return false;
}

int PtyTerminal::CursorColumn() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
}

int PtyTerminal::CursorRow() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row + 1;
}

std::string PtyTerminal::ProbeKeyboard(int vtermKey) const
{
    // The emulator keeps its modes to itself but encodes keys by them.
    std::string bytes;
    // Diverts the emulator's output into bytes for the length of one key. It must be cleared
    // before returning, or a later answer to the child would be appended to a string that no
    // longer exists.
    probe_ = &bytes;
    vterm_keyboard_key(vterm_, static_cast<VTermKey>(vtermKey), VTERM_MOD_NONE);
    probe_ = nullptr;
    return bytes;
}

// Up is encoded as ESC O A in application mode and as ESC [ A otherwise, so the probe's answer
// tells the mode. Before Start there is no emulator and the answer is false.
bool PtyTerminal::ApplicationCursorKeys() const { return vterm_ && ProbeKeyboard(VTERM_KEY_UP) == "\x1bOA"; }

bool PtyTerminal::ApplicationKeypad() const { return vterm_ && ProbeKeyboard(VTERM_KEY_KP_0) == "\x1bOp"; }

bool PtyTerminal::PenIsPlain() const
{
    if (!state_) return true;
    for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
        VTermValue value{};
        vterm_state_get_penattr(state_, attr, &value);
        if (value.number != 0) return false;
    }
    for (VTermAttr attr : {VTERM_ATTR_FOREGROUND, VTERM_ATTR_BACKGROUND}) {
        VTermValue value{};
        vterm_state_get_penattr(state_, attr, &value);
        // Asks whether the colour is still the default, not how it looks: black set explicitly
        // does not count as plain.
        if (ToColour(value.color).Kind != Colour::Type::Default) return false;
    }
    return true;
}

termios PtyTerminal::ModesNow() const
{
    termios modes{};
    // A master's modes are its slave's.
    if (master_ < 0 || tcgetattr(master_, &modes) != 0) ThrowErrno("tcgetattr");
    return modes;
}

std::string PtyTerminal::AllOutput() const
{
    std::string all;
    all.reserve(outputBytes_);
    for (const OutputChunk& chunk : output_) all += chunk.Bytes;
    return all;
}

std::string PtyTerminal::Dump() const
{
    std::ostringstream out;
    if (!vterm_) return "(no terminal)\n";
    out << "screen " << columns_ << "x" << rows_ << ":\n";
    for (int row = 1; row <= rows_; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d", row);
        out << number << " |" << RowText(row) << "|\n";
    }
    out << "cursor at column " << CursorColumn() << ", row " << CursorRow()
        << (cursorVisible_ ? ", visible" : ", hidden") << (altScreen_ ? "; alternate screen" : "; normal screen")
        << (ApplicationCursorKeys() ? "; application cursor keys" : "")
        << (ApplicationKeypad() ? "; application keypad" : "") << (PenIsPlain() ? "" : "; pen not plain") << "\n";
    // A known exit status says the most, so it comes first; a hang-up without one means only that
    // the terminal was closed.
    out << "program: " << (exit_ ? exit_->Describe() : hungUp_ ? "closed the terminal" : "running") << "\n";
    std::string all = AllOutput();
    // Counted before escaping, so the printed tail can be longer than 400 characters.
    constexpr std::size_t tail = 400;
    out << "last output (" << outputBytes_ << " bytes in all): \""
        << Escaped(all.size() > tail ? all.substr(all.size() - tail) : all) << "\"\n";
    return out.str();
}

std::string PtyTerminal::Failure(const std::string& what) const
{
    // The text passed in has to read well after either opening, as "the program to end" does.
    std::string how = hungUp_ ? "the program closed the terminal before " : "timed out waiting for ";
    return how + what + "\n" + Dump();
}

// Compares two sets of modes field by field and returns one line per difference, so an empty
// string means they match.
std::string DescribeModeDifferences(const termios& expected, const termios& actual)
{
    std::string out;
    out += FlagDifferences("c_iflag", expected.c_iflag, actual.c_iflag,
                           {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
                            {INPCK, "INPCK"}, {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"}, {IGNCR, "IGNCR"},
                            {ICRNL, "ICRNL"}, {IXON, "IXON"}, {IXANY, "IXANY"}, {IXOFF, "IXOFF"},
                            {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"}});
    out += FlagDifferences("c_oflag", expected.c_oflag, actual.c_oflag,
                           {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}, {ONOCR, "ONOCR"},
                            {ONLRET, "ONLRET"}, {TABDLY, "TABDLY"}});
    out += FlagDifferences("c_cflag", expected.c_cflag, actual.c_cflag,
                           {{CSIZE, "CSIZE"}, {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"},
                            {PARODD, "PARODD"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}});
    out += FlagDifferences("c_lflag", expected.c_lflag, actual.c_lflag,
                           {{ISIG, "ISIG"}, {ICANON, "ICANON"}, {ECHO, "ECHO"}, {ECHOE, "ECHOE"},
                            {ECHOK, "ECHOK"}, {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"},
                            {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"}});
    static constexpr std::array<std::pair<int, const char*>, 13> controls = {{{VINTR, "VINTR"},
                                                                              {VQUIT, "VQUIT"},
                                                                              {VERASE, "VERASE"},
                                                                              {VKILL, "VKILL"},
                                                                              {VEOF, "VEOF"},
                                                                              {VTIME, "VTIME"},
                                                                              {VMIN, "VMIN"},
                                                                              {VSTART, "VSTART"},
                                                                              {VSTOP, "VSTOP"},
                                                                              {VSUSP, "VSUSP"},
                                                                              {VEOL, "VEOL"},
                                                                              {VWERASE, "VWERASE"},
                                                                              {VLNEXT, "VLNEXT"}}};
    // Goes through all slots, not just the named ones, so a change in another slot is reported by
    // its number.
    for (int i = 0; i < NCCS; ++i) {
        if (expected.c_cc[i] == actual.c_cc[i]) continue;
        std::string name = "c_cc[" + std::to_string(i) + "]";
        for (const auto& [index, controlName] : controls) {
            if (index == i) name = std::string("c_cc[") + controlName + "]";
        }
        out += name + ": expected " + std::to_string(expected.c_cc[i]) + ", got " + std::to_string(actual.c_cc[i]) +
               "\n";
    }
    if (expected.c_line != actual.c_line) out += "c_line differs\n";
    if (cfgetispeed(&expected) != cfgetispeed(&actual) || cfgetospeed(&expected) != cfgetospeed(&actual))
        out += "speed differs\n";
    return out;
}

// Returns one line for each thing the program failed to put back, or an empty string. Call it
// after WaitForExit, so that the program's last sequences have reached the emulator and its final
// modes are set. Requires a started terminal, as ModesNow throws without one.
std::string RestoreFaults(const PtyTerminal& term)
{
    std::string faults;
    if (term.AlternateScreen()) faults += "the alternate screen is still shown\n";
    if (!term.CursorVisible()) faults += "the cursor is still hidden\n";
    if (term.ApplicationCursorKeys()) faults += "the cursor keys are left in application mode\n";
    if (term.ApplicationKeypad()) faults += "the keypad is left in application mode\n";
    if (!term.PenIsPlain()) faults += "the pen is left with colours or attributes\n";
    return faults + DescribeModeDifferences(term.ModesBeforeStart(), term.ModesNow());
}

}  // namespace support
