#include "textui/curses/CursesTerminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textui/Errors.h"
#include "textui/KeyDecoder.h"
#include "textui/curses/ScreenWriter.h"
#include "textui/curses/Terminfo.h"

namespace textui {

namespace {

// What the signal handlers leave for the key loop.
volatile std::sig_atomic_t BreakRequested = 0;
volatile std::sig_atomic_t SuspendRequested = 0;
volatile std::sig_atomic_t Resized = 0;
volatile std::sig_atomic_t Continued = 0;
volatile std::sig_atomic_t EndSignal = 0;

// What the crash handler needs to give the terminal back; CrashFd is -1
// whenever the terminal is not taken over.
volatile std::sig_atomic_t CrashFd = -1;
termios CrashModes;
char CrashRestore[512];
volatile std::sig_atomic_t CrashRestoreLength = 0;

void OnBreak(int) { BreakRequested = 1; }
void OnSuspend(int) { SuspendRequested = 1; }
void OnResize(int) { Resized = 1; }
void OnContinue(int) { Continued = 1; }
void OnEnd(int signal) { EndSignal = signal; }

// Async-signal-safe calls only. SA_RESETHAND has made the action the default
// again, and SA_NODEFER lets the raise take effect at once.
void OnCrash(int signal) {
    const int fd = CrashFd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, CrashRestore, static_cast<std::size_t>(CrashRestoreLength));
        tcsetattr(fd, TCSANOW, &CrashModes);
    }
    raise(signal);
}

constexpr int FlagSignals[] = {SIGINT, SIGTSTP, SIGWINCH, SIGCONT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void (*HandlerFor(int signal))(int) {
    switch (signal) {
        case SIGINT: return OnBreak;
        case SIGTSTP: return OnSuspend;
        case SIGWINCH: return OnResize;
        case SIGCONT: return OnContinue;
        default: return OnEnd;
    }
}

// The flag signals wait while the key loop looks at the flags; the wait
// itself lets them in (ppoll), so none is missed between look and wait.
class FlagSignalsHeld {
public:
    FlagSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : FlagSignals) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &open_);
    }
    ~FlagSignalsHeld() { sigprocmask(SIG_SETMASK, &open_, nullptr); }
    FlagSignalsHeld(const FlagSignalsHeld&) = delete;
    FlagSignalsHeld& operator=(const FlagSignalsHeld&) = delete;
    const sigset_t* Open() const { return &open_; }

private:
    sigset_t open_;
};

// Writes all of it, across partial writes and interruptions.
bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    int stalls = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 50) {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

struct TerminalSetup {
    TerminalCaps Caps;
    std::string Enter;  // alternate screen, keypad transmit, visible cursor
    std::string Leave;  // everything back as it was
    InputEncoding Encoding = InputEncoding::Utf8;
    std::vector<std::pair<std::string, KeyCode>> Keys;
};

class CursesTerminal final : public Backend {
public:
    CursesTerminal(int fd, const termios& modes, TerminalSetup setup, std::chrono::milliseconds escTimeout);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    bool Present(const Screen& screen) override;
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override;
    bool BreakPending() override;
    bool Monochrome() const override { return writer_.Caps().Monochrome; }

private:
    void InstallHandlers();
    void RestoreHandlers();
    void Enter();
    void Leave();
    void Suspend();
    void TakeDisplaySignals();
    void Redraw();
    void MeasureSize();
    // Reads what the terminal sent; false when it has hung up.
    bool ReadInput();

    int fd_;
    termios modes_;  // the terminal's modes before we took it over
    std::string enter_;
    std::string leave_;
    std::chrono::milliseconds escTimeout_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::optional<Screen> screen_;
    bool tooSmall_ = false;
    int columns_ = ScreenColumns;
    int rows_ = ScreenRows;
    std::vector<std::pair<int, struct sigaction>> previousActions_;
    std::vector<char> crashStack_;
    stack_t previousStack_{};
};

CursesTerminal::CursesTerminal(int fd, const termios& modes, TerminalSetup setup,
                               std::chrono::milliseconds escTimeout)
    : fd_(fd),
      modes_(modes),
      enter_(std::move(setup.Enter)),
      leave_(std::move(setup.Leave)),
      escTimeout_(escTimeout),
      writer_(std::move(setup.Caps)),
      decoder_(setup.Encoding) {
    for (const auto& [bytes, key] : setup.Keys) decoder_.AddSequence(bytes, key);
    BreakRequested = 0;
    SuspendRequested = 0;
    Resized = 0;
    Continued = 0;
    EndSignal = 0;
    InstallHandlers();
    Enter();
    Redraw();
}

CursesTerminal::~CursesTerminal() {
    Leave();
    RestoreHandlers();
    close(fd_);
    terminfo::Unload();
}

void CursesTerminal::InstallHandlers() {
    crashStack_.resize(64 * 1024);
    stack_t stack{};
    stack.ss_sp = crashStack_.data();
    stack.ss_size = crashStack_.size();
    sigaltstack(&stack, &previousStack_);

    for (const int signal : FlagSignals) {
        struct sigaction action {};
        action.sa_handler = HandlerFor(signal);
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a wait wakes up
        struct sigaction previous {};
        sigaction(signal, &action, &previous);
        previousActions_.emplace_back(signal, previous);
    }
    for (const int signal : CrashSignals) {
        struct sigaction action {};
        action.sa_handler = OnCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        struct sigaction previous {};
        sigaction(signal, &action, &previous);
        previousActions_.emplace_back(signal, previous);
    }
}

void CursesTerminal::RestoreHandlers() {
    for (const auto& [signal, previous] : previousActions_) sigaction(signal, &previous, nullptr);
    previousActions_.clear();
    sigaltstack(&previousStack_, nullptr);
}

void CursesTerminal::Enter() {
    CrashFd = -1;
    CrashModes = modes_;
    const std::size_t length = std::min(leave_.size(), sizeof CrashRestore);
    std::memcpy(CrashRestore, leave_.data(), length);
    CrashRestoreLength = static_cast<std::sig_atomic_t>(length);

    termios raw = modes_;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl+C, Ctrl+Z and Ctrl+\ stay signals
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    while (tcsetattr(fd_, TCSADRAIN, &raw) != 0 && errno == EINTR) {
    }
    CrashFd = fd_;
    WriteAll(fd_, enter_);
    writer_.Invalidate();
}

void CursesTerminal::Leave() {
    CrashFd = -1;
    WriteAll(fd_, leave_);
    while (tcsetattr(fd_, TCSADRAIN, &modes_) != 0 && errno == EINTR) {
    }
}

// Ctrl+Z: the terminal goes back to the shell while we are stopped.
void CursesTerminal::Suspend() {
    Leave();
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t stopAndGo;
    sigemptyset(&stopAndGo);
    sigaddset(&stopAndGo, SIGTSTP);
    sigaddset(&stopAndGo, SIGCONT);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stopAndGo, nullptr);  // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &stopAndGo, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    Continued = 0;
    // The shell may have changed the modes meanwhile; those are the ones to give back.
    termios now{};
    if (tcgetattr(fd_, &now) == 0) modes_ = now;
    Enter();
    Redraw();
}

void CursesTerminal::MeasureSize() {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        const int columns = terminfo::Number("cols");
        const int rows = terminfo::Number("lines");
        columns_ = columns > 0 ? columns : ScreenColumns;
        rows_ = rows > 0 ? rows : ScreenRows;
    }
    tooSmall_ = columns_ < ScreenColumns || rows_ < ScreenRows;
    writer_.SetTerminalSize(columns_, rows_);
}

// The whole screen again, or while the terminal is too small, the notice.
void CursesTerminal::Redraw() {
    MeasureSize();
    if (tooSmall_) {
        const std::string needed = std::to_string(ScreenColumns) + "x" + std::to_string(ScreenRows);
        const std::string size = std::to_string(columns_) + "x" + std::to_string(rows_);
        std::string notice = "vnconfig needs a terminal of " + needed + "; this one is " + size;
        if (static_cast<int>(notice.size()) >= columns_) notice = "vnconfig needs " + needed + ", not " + size;
        WriteAll(fd_, writer_.Notice(notice));
        return;
    }
    writer_.Invalidate();
    if (screen_ && !WriteAll(fd_, writer_.Update(*screen_))) writer_.Invalidate();
}

void CursesTerminal::TakeDisplaySignals() {
    if (Continued) {
        // Stopped from outside: the modes and the screen may be anyone's now.
        Continued = 0;
        Resized = 0;
        Enter();
        Redraw();
    }
    if (Resized) {
        Resized = 0;
        Redraw();
    }
}

bool CursesTerminal::Present(const Screen& screen) {
    screen_ = screen;
    TakeDisplaySignals();
    if (tooSmall_) return true;
    if (!WriteAll(fd_, writer_.Update(screen))) {
        writer_.Invalidate();
        return false;
    }
    return true;
}

bool CursesTerminal::ReadInput() {
    char buffer[512];
    // Never blocks: a Ctrl+C between the poll and the read empties the input queue.
    const int flags = fcntl(fd_, F_GETFL);
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    const int readError = errno;
    fcntl(fd_, F_SETFL, flags);
    errno = readError;
    if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (decoder_.TakeBreak()) BreakRequested = 1;
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

std::optional<KeyCode> CursesTerminal::ReadKey(bool stopOnBreak) {
    const FlagSignalsHeld held;
    for (;;) {
        if (EndSignal != 0) throw Terminated{EndSignal};
        if (SuspendRequested) {
            SuspendRequested = 0;
            Suspend();
        }
        TakeDisplaySignals();
        if (stopOnBreak && BreakRequested) {
            BreakRequested = 0;
            return std::nullopt;
        }
        if (const std::optional<KeyCode> key = decoder_.TakeKey()) {
            if (tooSmall_) continue;  // nothing is edited on a screen that cannot be seen
            return key;
        }
        pollfd input{fd_, POLLIN, 0};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(escTimeout_);
        const timespec escWait{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(escTimeout_ - seconds).count())};
        const int ready = ppoll(&input, 1, decoder_.Waiting() ? &escWait : nullptr, held.Open());
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw Terminated{SIGHUP};
        }
        if (ready == 0) {
            decoder_.Flush();  // a lone ESC, or a sequence that never ended
            continue;
        }
        if ((input.revents & POLLIN) != 0) {
            if (!ReadInput()) throw Terminated{SIGHUP};
        } else if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            throw Terminated{SIGHUP};
        }
    }
}

bool CursesTerminal::BreakPending() {
    // A Ctrl+C that came as a byte counts as soon as it is there.
    pollfd input{fd_, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0 && ReadInput()) {
    }
    return BreakRequested != 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A terminal type this machine has no description of, as the family it belongs to.
bool LoadTerminalType(const std::string& type, int fd) {
    if (terminfo::Load(type, fd)) return true;
    constexpr std::pair<const char*, const char*> families[] = {
        {"xterm", "xterm"}, {"tmux", "screen"}, {"screen", "screen"}, {"rxvt", "rxvt"},   {"linux", "linux"},
        {"vt2", "vt220"},   {"vt1", "vt100"},   {"putty", "xterm"},   {"konsole", "xterm"}, {"gnome", "xterm"},
    };
    for (const auto& [prefix, family] : families) {
        if (type.rfind(prefix, 0) == 0 && type != family) return terminfo::Load(family, fd);
    }
    return false;
}

TerminalCaps CapsFromTerminfo(OutputCharset charset) {
    TerminalCaps caps;
    const std::string cup = terminfo::String("cup");
    caps.CursorAddress = [cup](int row, int column) { return terminfo::Expand(cup, row, column); };
    if (const std::string cuf = terminfo::String("cuf"); !cuf.empty()) {
        caps.CursorRight = [cuf](int count) { return terminfo::Expand(cuf, count); };
    }
    caps.ClearScreen = terminfo::String("clear");
    caps.AttributesOff = terminfo::String("sgr0");
    caps.Bold = terminfo::String("bold");
    caps.Blink = terminfo::String("blink");
    caps.Reverse = terminfo::String("rev");
    caps.Colours = terminfo::Number("colors");
    const std::string setaf = terminfo::String("setaf");
    const std::string setab = terminfo::String("setab");
    if (caps.Colours >= 8 && !setaf.empty() && !setab.empty()) {
        caps.Foreground = [setaf](int colour) { return terminfo::Expand(setaf, colour); };
        caps.Background = [setab](int colour) { return terminfo::Expand(setab, colour); };
    } else {
        caps.Colours = 0;
    }
    const char* noColour = std::getenv("NO_COLOR");
    caps.Monochrome = caps.Colours < 8 || (noColour != nullptr && *noColour != '\0');
    caps.Charset = charset;
    caps.EnterLineDrawing = terminfo::String("smacs");
    caps.ExitLineDrawing = terminfo::String("rmacs");
    caps.LineDrawingMap = terminfo::String("acsc");
    if (caps.ExitLineDrawing.empty() || caps.LineDrawingMap.empty()) caps.EnterLineDrawing.clear();
    caps.AttributesOffEndsLineDrawing =
        !caps.ExitLineDrawing.empty() && caps.AttributesOff.find(caps.ExitLineDrawing) != std::string::npos;
    caps.AutoMarginScrolls = terminfo::Flag("am") && !terminfo::Flag("xenl");

    // Where the terminal's strings are the ANSI ones, attributes go in one sequence.
    const TerminalCaps ansi = AnsiCaps(caps.Colours, charset);
    const bool ansiModes = caps.Bold == ansi.Bold && caps.Reverse == ansi.Reverse &&
                           (caps.Blink.empty() || caps.Blink == ansi.Blink) &&
                           (caps.AttributesOff.find("\x1B[m") != std::string::npos ||
                            caps.AttributesOff.find("\x1B[0m") != std::string::npos);
    bool ansiColours = true;
    if (caps.Colours >= 8) {
        for (const int colour : {0, 1, 7}) {
            ansiColours = ansiColours && caps.Foreground(colour) == ansi.Foreground(colour) &&
                          caps.Background(colour) == ansi.Background(colour);
        }
        if (caps.Colours >= 16) {
            ansiColours = ansiColours && caps.Foreground(9) == ansi.Foreground(9) &&
                          caps.Foreground(15) == ansi.Foreground(15);
        }
    }
    caps.AnsiSgr = ansiModes && ansiColours;
    return caps;
}

std::vector<std::pair<std::string, KeyCode>> KeysFromTerminfo(const std::string& type) {
    std::vector<std::pair<std::string, KeyCode>> keys;
    const auto add = [&](const char* name, KeyCode key) {
        std::string bytes = terminfo::String(name);
        if (!bytes.empty()) keys.emplace_back(std::move(bytes), key);
    };
    add("kcuu1", {0, scan::Up});
    add("kcud1", {0, scan::Down});
    add("kcub1", {0, scan::Left});
    add("kcuf1", {0, scan::Right});
    add("khome", {0, scan::Home});
    add("kend", {0, scan::End});
    add("kpp", {0, scan::PageUp});
    add("knp", {0, scan::PageDown});
    add("kich1", {0, scan::Insert});
    add("kdch1", {0, scan::Delete});
    add("kb2", {0, scan::KeypadCentre});
    add("kcbt", {0, scan::Tab});
    add("kent", {0x0D, scan::Enter});
    add("kLFT5", {0, scan::CtrlLeft});
    add("kRIT5", {0, scan::CtrlRight});
    add("kUP5", {0, scan::CtrlUp});
    add("kDN5", {0, scan::CtrlDown});
    add("kHOM5", {0, scan::CtrlHome});
    add("kEND5", {0, scan::CtrlEnd});
    add("kPRV5", {0, scan::CtrlPageUp});
    add("kNXT5", {0, scan::CtrlPageDown});
    const auto functionKey = [](int number, std::uint8_t lowBase, std::uint8_t highBase) {
        return KeyCode{0, static_cast<std::uint8_t>(number <= 10 ? lowBase + number - 1 : highBase + number - 11)};
    };
    // F13 and on are F1-F12 with Shift, Ctrl, Ctrl+Shift, Alt in turn, except
    // on rxvt and the Linux console, whose F13-F20 are Shift with F3-F10 (the
    // decoder knows them; rxvt's $ ^ @ endings too).
    const bool ownNumbering = type.rfind("rxvt", 0) == 0 || type.rfind("linux", 0) == 0;
    const int sets = ownNumbering ? 1 : 5;
    const std::uint8_t lowBases[] = {scan::F1, scan::ShiftF1, scan::CtrlF1, scan::CtrlF1, scan::AltF1};
    const std::uint8_t highBases[] = {scan::F11, scan::ShiftF11, scan::CtrlF11, scan::CtrlF11, scan::AltF11};
    for (int set = 0; set < sets; ++set) {
        for (int number = 1; number <= 12; ++number) {
            const std::string name = "kf" + std::to_string(set * 12 + number);
            add(name.c_str(), functionKey(number, lowBases[set], highBases[set]));
        }
    }
    return keys;
}

}  // namespace

std::unique_ptr<Backend> MakeCursesTerminal(std::ostream& err) {
    std::setlocale(LC_CTYPE, "");
    const std::string_view codeset = nl_langinfo(CODESET);
    OutputCharset charset = OutputCharset::Ascii;
    if (EqualsIgnoringCase(codeset, "UTF-8") || EqualsIgnoringCase(codeset, "utf8")) {
        charset = OutputCharset::Utf8;
    } else if (EqualsIgnoringCase(codeset, "ISO-8859-1") || EqualsIgnoringCase(codeset, "ISO8859-1")) {
        charset = OutputCharset::Latin1;
    }

    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        err << "vnconfig: there is no terminal to run on (/dev/tty: " << std::strerror(errno) << ")\n";
        return nullptr;
    }
    termios modes{};
    if (!isatty(fd) || tcgetattr(fd, &modes) != 0) {
        err << "vnconfig: there is no terminal to run on (/dev/tty: " << std::strerror(errno) << ")\n";
        close(fd);
        return nullptr;
    }
    const char* termValue = std::getenv("TERM");
    const std::string type = termValue == nullptr ? "" : termValue;
    if (type.empty()) {
        err << "vnconfig: TERM is not set, so the kind of terminal is unknown\n";
        close(fd);
        return nullptr;
    }
    if (!LoadTerminalType(type, fd)) {
        err << "vnconfig: the terminal type \"" << type << "\" is not known on this system\n";
        close(fd);
        return nullptr;
    }
    if (terminfo::String("cup").empty() || terminfo::String("clear").empty()) {
        err << "vnconfig: the terminal type \"" << type << "\" cannot place the cursor\n";
        terminfo::Unload();
        close(fd);
        return nullptr;
    }

    TerminalSetup setup;
    setup.Caps = CapsFromTerminfo(charset);
    const std::string alternateOff = terminfo::String("rmcup");
    setup.Enter = terminfo::String("smcup") + terminfo::String("enacs") + terminfo::String("smkx") +
                  terminfo::String("cnorm");
    setup.Leave = setup.Caps.AttributesOff;
    if (!setup.Caps.AttributesOffEndsLineDrawing) setup.Leave += setup.Caps.ExitLineDrawing;
    // Without a screen of its own to leave, the program's screen is cleared away.
    if (alternateOff.empty()) setup.Leave += setup.Caps.ClearScreen;
    setup.Leave += terminfo::String("rmkx") + terminfo::String("cnorm") + alternateOff;
    setup.Encoding = charset == OutputCharset::Utf8 ? InputEncoding::Utf8 : InputEncoding::Latin1;
    setup.Keys = KeysFromTerminfo(type);
    return std::make_unique<CursesTerminal>(fd, modes, std::move(setup), std::chrono::milliseconds(20));
}

}  // namespace textui
