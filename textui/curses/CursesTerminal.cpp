#include "textui/curses/CursesTerminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <utility>

#include "textui/Errors.h"
#include "textui/curses/SignalFlags.h"
#include "textui/curses/TerminalDevice.h"
#include "textui/curses/TerminalLookup.h"
#include "textui/terminal/KeyDecoder.h"
#include "textui/terminal/ScreenWriter.h"
#include "textui/terminal/TerminalProfile.h"

namespace textui {

namespace {

class CursesTerminal final : public Backend {
public:
    CursesTerminal(const FoundTerminal& found, TerminalProfile profile);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    bool Present(const Screen& screen) override;
    void FrameHeldBack() override;
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override;
    bool BreakPending() override;
    int PendingEndSignal() override { return signals_.EndSignal(); }
    bool Monochrome() const override { return writer_.Caps().Monochrome; }

private:
    // False when the terminal could not be written; throws Terminated or
    // CtrlBreak when a signal stopped the write on a stalled terminal.
    bool WriteAll(std::string_view data);
    void ThrowIfEnding() const;
    bool EnterFirst();
    bool Enter();
    void Leave();
    void Suspend();
    void TakeDisplaySignals();
    std::string WholeScreen();
    void Redraw();
    void MeasureSize();
    // Reads what the terminal sent; false when it has hung up.
    bool ReadInput();

    SignalGuard signals_;
    int fd_;
    termios modes_;  // the terminal's modes before we took it over
    std::shared_ptr<const TerminalDescription> description_;
    std::string enter_;
    std::string leave_;
    std::chrono::milliseconds escapeWait_;
    std::chrono::milliseconds textWait_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::optional<Screen> screen_;
    bool entered_ = false;  // raw modes set and the full-screen mode entered
    bool keyboardTaken_ = false;  // raw modes set ahead of the first frame
    bool tooSmall_ = false;
    // A write waited out a Ctrl+C's time for a terminal that took nothing:
    // the way back drops what it has not taken at once.
    bool stalled_ = false;
    int columns_ = ScreenColumns;
    int rows_ = ScreenRows;
};

CursesTerminal::CursesTerminal(const FoundTerminal& found, TerminalProfile profile)
    : fd_(found.Fd),
      modes_(found.Modes),
      description_(found.Description),
      enter_(std::move(profile.Enter)),
      leave_(std::move(profile.Leave)),
      escapeWait_(found.EscapeWait),
      textWait_(TextWait(found.EscapeWait)),
      writer_(std::move(profile.Caps)),
      decoder_(profile.Encoding, std::move(profile.Keys)) {}

CursesTerminal::~CursesTerminal() {
    if (entered_) {
        Leave();
    } else if (keyboardTaken_) {
        signals_.DisarmCrashRestore();
        tcsetattr(fd_, TCSANOW, &modes_);
    }
    close(fd_);
}

void CursesTerminal::ThrowIfEnding() const {
    if (signals_.EndSignal() != 0) throw Terminated{signals_.EndSignal()};
}

bool CursesTerminal::WriteAll(std::string_view data) {
    switch (WriteToTerminal(fd_, data, signals_)) {
        case WriteOutcome::Written: return true;
        case WriteOutcome::Failed: return false;
        case WriteOutcome::Stopped: break;
    }
    // Without an end signal it was a Ctrl+C's wait that ran out.
    if (signals_.EndSignal() == 0) stalled_ = true;
    ThrowIfEnding();
    throw CtrlBreak{};  // the "^C" cannot reach the screen: the ending prints it
}

// The terminal is taken over only when there is something to show or to
// read: a run that stops before (a second editor, a refused startup file, an
// end signal) leaves it untouched, not a byte written nor a mode changed.
bool CursesTerminal::EnterFirst() {
    ThrowIfEnding();
    if (signals_.TakeContinued()) {
        // Stopped before anything was shown: the shell may have changed the
        // modes meanwhile. With the keyboard already taken they may be our
        // own raw ones, which are not the ones to give back; either way the
        // raw modes are set again.
        termios now{};
        if (!keyboardTaken_ && tcgetattr(fd_, &now) == 0) modes_ = now;
        keyboardTaken_ = false;
    }
    signals_.TakeResize();  // measured as it is entered
    if (Enter() || tooSmall_) return true;
    ThrowIfEnding();
    return false;
}

void CursesTerminal::FrameHeldBack() {
    if (entered_ || keyboardTaken_) return;
    const termios raw = RawModes(modes_);
    signals_.DisarmCrashRestore();
    while (tcsetattr(fd_, TCSADRAIN, &raw) != 0 && errno == EINTR) {
    }
    signals_.ArmCrashRestore(fd_, modes_, {});
    keyboardTaken_ = true;
}

// Raw modes (unless set already for a frame held back), then the
// full-screen mode and the whole screen in one write. False when the screen
// could not be written.
bool CursesTerminal::Enter() {
    const std::string output = enter_ + WholeScreen();
    signals_.DisarmCrashRestore();
    if (!keyboardTaken_) {
        const termios raw = RawModes(modes_);
        while (tcsetattr(fd_, TCSADRAIN, &raw) != 0 && errno == EINTR) {
        }
    }
    signals_.ArmCrashRestore(fd_, modes_, leave_);
    entered_ = true;
    if (WriteAll(output)) return true;
    writer_.Invalidate();
    return false;
}

void CursesTerminal::Leave() {
    signals_.DisarmCrashRestore();
    entered_ = false;
    keyboardTaken_ = false;
    if (signals_.EndSignal() == 0 && !stalled_ && WriteToTerminal(fd_, leave_, signals_) == WriteOutcome::Written) {
        while (tcsetattr(fd_, TCSADRAIN, &modes_) != 0 && errno == EINTR) {
        }
        return;
    }
    // Draining could wait for ever on a terminal that reads nothing; one
    // known to take nothing is not waited for again.
    WriteWhileEnding(fd_, leave_, stalled_);
    stalled_ = false;
    tcsetattr(fd_, TCSANOW, &modes_);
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
    signals_.TakeContinued();
    // The shell may have changed the modes meanwhile; those are the ones to give back.
    termios now{};
    if (tcgetattr(fd_, &now) == 0) modes_ = now;
    Enter();
}

void CursesTerminal::MeasureSize() {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        const int columns = description_->Number(NumberCap::Columns);
        const int rows = description_->Number(NumberCap::Lines);
        columns_ = columns > 0 ? columns : ScreenColumns;
        rows_ = rows > 0 ? rows : ScreenRows;
    }
    tooSmall_ = columns_ < ScreenColumns || rows_ < LeastRows;
    writer_.SetTerminalSize(columns_, rows_);
}

// What shows the whole screen again, or while the terminal is too small, the notice.
std::string CursesTerminal::WholeScreen() {
    MeasureSize();
    if (tooSmall_) return writer_.Notice(TooSmallNotice(columns_, rows_));
    writer_.Invalidate();
    return screen_ ? writer_.Update(*screen_) : std::string();
}

void CursesTerminal::Redraw() {
    if (!WriteAll(WholeScreen())) writer_.Invalidate();
}

void CursesTerminal::TakeDisplaySignals() {
    if (signals_.TakeContinued()) {
        // Stopped from outside: the modes and the screen may be anyone's now.
        // Left first, so that entering again does not save our own colours as
        // the ones to give back.
        signals_.TakeResize();
        Leave();
        Enter();
    }
    if (signals_.TakeResize()) Redraw();
}

bool CursesTerminal::Present(const Screen& screen) {
    screen_ = screen;
    if (!entered_) return EnterFirst();
    TakeDisplaySignals();
    if (tooSmall_) return true;
    if (!WriteAll(writer_.Update(screen))) {
        ThrowIfEnding();
        writer_.Invalidate();
        return false;
    }
    return true;
}

bool CursesTerminal::ReadInput() {
    char buffer[512];
    // Never blocks (the terminal is open non-blocking): a Ctrl+C between the
    // poll and the read empties the input queue.
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (decoder_.TakeBreak()) signals_.RequestBreak();
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

std::optional<KeyCode> CursesTerminal::ReadKey(bool stopOnBreak) {
    const FlagSignalsHeld held;
    if (!entered_) EnterFirst();
    for (;;) {
        ThrowIfEnding();
        if (signals_.TakeSuspend()) Suspend();
        TakeDisplaySignals();
        // A break is left requested: the run ends by it, and each write of
        // that ending (its "^C", the way back) then waits for a terminal
        // that takes nothing only as long as a break's wait.
        if (tooSmall_ && signals_.BreakRequested()) throw CtrlBreak{};  // nothing else is shown to wait for
        if (stopOnBreak && signals_.BreakRequested()) return std::nullopt;
        if (const std::optional<KeyCode> key = decoder_.TakeKey()) {
            if (tooSmall_) continue;  // nothing is edited on a screen that cannot be seen
            return key;
        }
        pollfd input{fd_, POLLIN, 0};
        const std::chrono::milliseconds wait = decoder_.WaitingForText() ? textWait_ : escapeWait_;
        const timespec rest{static_cast<time_t>(wait.count() / 1000), static_cast<long>(wait.count() % 1000) * 1000000};
        const int ready = ppoll(&input, 1, decoder_.Waiting() ? &rest : nullptr, held.Open());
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
    // Before the raw modes what was typed waits in the terminal's line editing for them.
    if (!entered_) return signals_.BreakRequested();
    // A Ctrl+C that came as a byte counts as soon as it is there.
    pollfd input{fd_, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0 && ReadInput()) {
    }
    return signals_.BreakRequested();
}

}  // namespace

std::unique_ptr<Backend> MakeCursesTerminal(text::Sink& err) {
    std::optional<FoundTerminal> found = LookUpTerminal(err);
    if (!found) return nullptr;
    return std::make_unique<CursesTerminal>(
        *found, MakeTerminalProfile(found->Description, found->Type, found->Charset, found->NoColour));
}

}  // namespace textui
