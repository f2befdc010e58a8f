// Which terminal the editor runs on: /dev/tty, its type from TERM and that
// type's description, and what the locale, NO_COLOR and ESCDELAY say.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "text/Sink.h"
#include "textui/terminal/ScreenWriter.h"
#include "textui/terminal/TerminalDescription.h"

namespace textui {

struct FoundTerminal {
    int Fd = -1;      // open non-blocking; the caller closes it
    termios Modes{};  // the modes it had before anything was changed
    std::shared_ptr<const TerminalDescription> Description;
    std::string Type;                             // TERM
    OutputCharset Charset = OutputCharset::Utf8;  // what the locale can show
    bool NoColour = false;                        // NO_COLOR is set
    std::chrono::milliseconds EscapeWait{};
};

// What the locale's character set (LC_CTYPE, from the environment) can show:
// the one place the run asks, for the screen and for the lines it prints;
// worked out once. A locale that is always there is known by its name, so
// the C library's lookup runs only for the others.
OutputCharset LocaleCharset();

// Empty, after one line on err saying why and with nothing left open, when
// there is no terminal to run on or its type cannot show the screen.
std::optional<FoundTerminal> LookUpTerminal(text::Sink& err);

}  // namespace textui
