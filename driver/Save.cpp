#include "driver/Save.h"

#include <signal.h>

#include <ctime>

#include "edit/StartupFile.h"
#include "text/PrintableName.h"

namespace driver {

namespace {

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class SaveSignalsHeld {
public:
    SaveSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndSignals) sigaddset(&held, signal);
        sigemptyset(&unhandled_);
        // Looked at before the hold, so that a save under a handler makes no call more inside it.
        for (const int signal : EndSignals) {
            struct sigaction action {};
            if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
                sigaddset(&unhandled_, signal);
                anyUnhandled_ = true;
            }
        }
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SaveSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SaveSignalsHeld(const SaveSignalsHeld&) = delete;
    SaveSignalsHeld& operator=(const SaveSignalsHeld&) = delete;

    // The first end signal that came while held and would have ended the
    // process the moment the hold ends; 0 when none came. Signals held
    // before the save stay held and pending.
    int TakeUnhandled() {
        if (!anyUnhandled_) return 0;
        for (const int signal : EndSignals) {
            if (sigismember(&previous_, signal) == 1) sigdelset(&unhandled_, signal);
        }
        const timespec noWait{};
        int first = 0;
        for (int taken; (taken = sigtimedwait(&unhandled_, nullptr, &noWait)) > 0;) {
            if (first == 0) first = taken;
        }
        return first;
    }

private:
    sigset_t previous_;
    sigset_t unhandled_;
    bool anyUnhandled_ = false;
};

}  // namespace

SavedFile SaveEditedStartupFile(const options::OptionTable& table, edit::StartupFileEdit& startupFile) {
    SavedFile saved;
    bool oldFileKept = false;
    {
        SaveSignalsHeld held;
        oldFileKept = startupFile.Save(table).has_value();
        saved.EndSignal = held.TakeUnhandled();
    }
    if (oldFileKept) {
        saved.ClosingLines.push_back("Old " + text::PrintableName(startupFile.Location().Name) +
                                     " renamed to startup.bak");
    }
    saved.ClosingLines.push_back("Startup file UPDATED!");
    for (const std::string& notice : {startupFile.NotCheckedNotice(), startupFile.NotKeptNotice()}) {
        if (notice.empty()) continue;
        saved.Notice += (saved.Notice.empty() ? "vnconfig: " : "\nvnconfig: ") + notice;
    }
    return saved;
}

std::string EditorBusyLine(const files::EditorBusy& busy) {
    return "vnconfig: another vnconfig is editing in " + busy.Directory + "; try again later";
}

}  // namespace driver
