// The two ways the text window services end a run early.
#pragma once

namespace textui {

// The operator pressed Ctrl-Break; "^C" and a line end are already on the screen.
struct CtrlBreak {};

// SIGTERM, SIGHUP or SIGQUIT arrived; the terminal is given back and the signal re-raised.
struct Terminated {
    int Signal = 0;
};

}  // namespace textui
