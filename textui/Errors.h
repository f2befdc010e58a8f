// The two ways the text window services end a run early; both are caught
// only in driver/Ending.cpp, with the other ways a run ends.
#pragma once

namespace textui {

// The operator pressed Ctrl-Break; "^C" and a line end are already on the screen.
struct CtrlBreak {};

// SIGTERM, SIGHUP or SIGQUIT arrived (for --set, SIGINT too); what the run
// said is printed once the terminal is given back, then the signal re-raised.
struct Terminated {
    int Signal = 0;
};

}  // namespace textui
