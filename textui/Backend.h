// What a terminal must do for the text window services: present the model, give keys.
#pragma once

#include <optional>

#include "textui/KeyCodes.h"
#include "textui/Screen.h"

namespace textui {

class Backend {
public:
    virtual ~Backend() = default;

    // Shows the screen, writing only what changed since the last call.
    // False when the output failed.
    virtual bool Present(const Screen& screen) = 0;

    // The first frame is held back until a key is awaited: the keyboard is
    // taken now, nothing written, so that what is typed meanwhile waits for
    // the key loop rather than being echoed onto the screen.
    virtual void FrameHeldBack() {}

    // Waits for a key. With stopOnBreak the wait ends with no key as soon as
    // a Ctrl-Break is pending; without it a pending break is left pending and
    // the wait goes on. May throw Terminated.
    virtual std::optional<KeyCode> ReadKey(bool stopOnBreak) = 0;

    // A Ctrl-Break was pressed (or SIGINT arrived) and has not been taken yet.
    virtual bool BreakPending() = 0;

    // SIGTERM, SIGHUP or SIGQUIT arrived while no key was awaited (during a
    // save, say) and has not ended the run yet; 0 when none did.
    virtual int PendingEndSignal() { return 0; }

    // The display shows no colours, so MonoColourMapping applies.
    virtual bool Monochrome() const { return false; }
};

}  // namespace textui
