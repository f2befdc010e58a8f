#include "textui/curses/SignalFlags.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace textui {

namespace {

// What the handlers leave for the key loop. Signal handlers can reach
// nothing else, so these are the process's one set of flags.
volatile std::sig_atomic_t Installed = 0;
volatile std::sig_atomic_t BreakFlag = 0;
volatile std::sig_atomic_t SuspendFlag = 0;
volatile std::sig_atomic_t ResizeFlag = 0;
volatile std::sig_atomic_t ContinueFlag = 0;
volatile std::sig_atomic_t EndFlag = 0;

// What the crash handler needs to give the terminal back; CrashFd is -1
// whenever the terminal is not taken over.
volatile std::sig_atomic_t CrashFd = -1;
termios CrashModes;
char CrashRestore[512];
volatile std::sig_atomic_t CrashRestoreLength = 0;
// The stack a crash handler runs on, for a crash that overflowed the
// stack. Zero pages the system gives only once a crash touches them.
alignas(16) char CrashStack[64 * 1024];

void OnBreak(int) { BreakFlag = 1; }
void OnSuspend(int) { SuspendFlag = 1; }
void OnResize(int) { ResizeFlag = 1; }
void OnContinue(int) { ContinueFlag = 1; }
void OnEnd(int signal) { EndFlag = signal; }

// Async-signal-safe calls only. SA_RESETHAND has made the action the default
// again, and SA_NODEFER lets the raise take effect at once.
void OnCrash(int signal) {
    GiveTerminalBackAtCrash();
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

bool Take(volatile std::sig_atomic_t& flag) {
    const bool set = flag != 0;
    flag = 0;
    return set;
}

}  // namespace

SignalGuard::SignalGuard() {
    if (Installed) throw std::logic_error("the terminal's signal handlers are already installed");
    Installed = 1;
    BreakFlag = 0;
    SuspendFlag = 0;
    ResizeFlag = 0;
    ContinueFlag = 0;
    EndFlag = 0;
    CrashFd = -1;

    stack_t stack{};
    stack.ss_sp = CrashStack;
    stack.ss_size = sizeof CrashStack;
    sigaltstack(&stack, &previousStack_);

    static_assert(std::size(FlagSignals) + std::size(CrashSignals) == HandledSignals);
    std::size_t handled = 0;
    for (const int signal : FlagSignals) {
        struct sigaction action {};
        action.sa_handler = HandlerFor(signal);
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a wait wakes up
        struct sigaction previous {};
        sigaction(signal, &action, &previous);
        previousActions_[handled++] = {signal, previous};
    }
    for (const int signal : CrashSignals) {
        struct sigaction action {};
        action.sa_handler = OnCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        struct sigaction previous {};
        sigaction(signal, &action, &previous);
        previousActions_[handled++] = {signal, previous};
    }
}

SignalGuard::~SignalGuard() {
    CrashFd = -1;
    for (const auto& [signal, previous] : previousActions_) sigaction(signal, &previous, nullptr);
    sigaltstack(&previousStack_, nullptr);
    Installed = 0;
}

bool SignalGuard::TakeBreak() { return Take(BreakFlag); }
bool SignalGuard::TakeSuspend() { return Take(SuspendFlag); }
bool SignalGuard::TakeResize() { return Take(ResizeFlag); }
bool SignalGuard::TakeContinued() { return Take(ContinueFlag); }
void SignalGuard::RequestBreak() { BreakFlag = 1; }
bool SignalGuard::BreakRequested() const { return BreakFlag != 0; }
int SignalGuard::EndSignal() const { return EndFlag; }

void SignalGuard::ArmCrashRestore(int fd, const termios& modes, std::string_view leave) {
    CrashFd = -1;
    CrashModes = modes;
    const std::size_t length = std::min(leave.size(), sizeof CrashRestore);
    if (length != 0) std::memcpy(CrashRestore, leave.data(), length);  // an empty view's data may be null
    CrashRestoreLength = static_cast<std::sig_atomic_t>(length);
    CrashFd = fd;
}

void SignalGuard::DisarmCrashRestore() { CrashFd = -1; }

void GiveTerminalBackAtCrash() {
    const int fd = CrashFd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, CrashRestore, static_cast<std::size_t>(CrashRestoreLength));
        tcsetattr(fd, TCSANOW, &CrashModes);
    }
}

namespace {

// The signal mask is the process's too: a hold inside another (a redraw in
// the key wait) lets the signals in as the outermost one does.
int HoldDepth = 0;
sigset_t OutermostOpen;

}  // namespace

FlagSignalsHeld::FlagSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : FlagSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &restore_);
    if (HoldDepth++ == 0) OutermostOpen = restore_;
    open_ = OutermostOpen;
}

FlagSignalsHeld::~FlagSignalsHeld() {
    --HoldDepth;
    sigprocmask(SIG_SETMASK, &restore_, nullptr);
}

}  // namespace textui
