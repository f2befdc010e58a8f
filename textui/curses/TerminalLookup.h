// Which terminal the editor runs on: /dev/tty, its type from TERM and that
// type's description, and what the locale, NO_COLOR and ESCDELAY say.
#pragma once

#include <termios.h>

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>

#include "textui/terminal/TerminalDescription.h"
#include "textui/terminal/TerminalProfile.h"

namespace textui {

struct FoundTerminal {
    int Fd = -1;      // open non-blocking; the caller closes it
    termios Modes{};  // the modes it had before anything was changed
    std::shared_ptr<const TerminalDescription> Description;
    TerminalProfile Profile;
    std::chrono::milliseconds EscapeWait{};
};

// Empty, after one line on err saying why and with nothing left open, when
// there is no terminal to run on or its type cannot show the screen.
std::optional<FoundTerminal> LookUpTerminal(std::ostream& err);

}  // namespace textui
