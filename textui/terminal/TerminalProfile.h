// Everything the backend takes from a terminal's description: the writer's
// capabilities, the key table, and the strings that enter and leave.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textui/KeyCodes.h"
#include "textui/terminal/KeyDecoder.h"
#include "textui/terminal/ScreenWriter.h"
#include "textui/terminal/TerminalDescription.h"

namespace textui {

struct TerminalProfile {
    TerminalCaps Caps;
    std::string Enter;  // alternate screen, keypad transmit, visible cursor
    std::string Leave;  // everything back as it was
    InputEncoding Encoding = InputEncoding::Utf8;
    std::vector<std::pair<std::string, KeyCode>> Keys;  // tried before the decoder's own
};

// What the terminal can show, from the locale's character set (nl_langinfo).
OutputCharset CharsetOfCodeset(std::string_view codeset);

// True when the terminal can place the cursor and clear itself, which the
// screen needs.
bool CanShowScreen(const TerminalDescription& terminal);

// The profile of a terminal of this type (TERM, which picks the numbering of
// the function keys) with this character set. noColour: the user asked for
// none (NO_COLOR). The description is kept for the parameterised strings.
TerminalProfile MakeTerminalProfile(std::shared_ptr<const TerminalDescription> terminal, std::string_view type,
                                    OutputCharset charset, bool noColour);

}  // namespace textui
