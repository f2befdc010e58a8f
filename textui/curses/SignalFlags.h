// The process's signal handlers while the terminal is taken over: they only
// set flags, except for a crash, which gives the terminal back and re-raises.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <string_view>
#include <utility>

namespace textui {

// Installs the handlers for its lifetime. The flags are the process's, so a
// second guard while one exists throws std::logic_error.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // Each Take clears its flag.
    bool TakeBreak();
    bool TakeSuspend();
    bool TakeResize();
    bool TakeContinued();
    void RequestBreak();  // Ctrl+C came as a byte
    bool BreakRequested() const;
    int EndSignal() const;  // SIGTERM, SIGHUP or SIGQUIT once one came; else 0

    // What a crash writes and sets on fd to give the terminal back; until
    // Disarm, when the terminal is not taken over.
    void ArmCrashRestore(int fd, const termios& modes, std::string_view leave);
    void DisarmCrashRestore();

private:
    // Held in the guard, so that nothing is allocated once a handler is in:
    // a guard that could not be made leaves none behind.
    static constexpr std::size_t HandledSignals = 12;
    std::array<std::pair<int, struct sigaction>, HandledSignals> previousActions_{};
    stack_t previousStack_{};
};

// Gives the terminal back as a crash does, where a guard has it taken over:
// for a run that ends without its destructors. Async-signal-safe.
void GiveTerminalBackAtCrash();

// The flag signals wait while the flags are looked at; a wait lets them in
// atomically (ppoll with Open()), so none is missed between look and wait.
class FlagSignalsHeld {
public:
    FlagSignalsHeld();
    ~FlagSignalsHeld();
    FlagSignalsHeld(const FlagSignalsHeld&) = delete;
    FlagSignalsHeld& operator=(const FlagSignalsHeld&) = delete;
    const sigset_t* Open() const { return &open_; }

private:
    sigset_t restore_;  // the mask before this hold
    sigset_t open_;     // the mask before the outermost hold
};

}  // namespace textui
