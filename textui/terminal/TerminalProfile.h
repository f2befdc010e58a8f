// Everything the backend takes from a terminal's description: the writer's
// capabilities, the key table, and the strings that enter and leave.
#pragma once

#include <functional>
#include <memory>
#include <optional>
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
    KeySequences Keys;  // tried before the decoder's own
};

// What the terminal can show, from the locale's character set (nl_langinfo).
OutputCharset CharsetOfCodeset(std::string_view codeset);

// The locale's name for LC_CTYPE as setlocale finds it in the environment
// (LC_ALL, LC_CTYPE, LANG, the first one set and not empty); empty for none.
// getenv is the lookup, so that tests can give their own.
std::string_view CtypeLocaleName(const std::function<const char*(const char*)>& getenv);

// The character set of a locale that is always present (none named, C,
// POSIX, C.UTF-8), known without asking the C library, whose lookup of any
// other name reads the system's locale aliases; empty for any other.
std::optional<OutputCharset> CharsetOfBuiltInLocale(std::string_view name);

// True when the terminal can place the cursor and clear itself, which the
// screen needs.
bool CanShowScreen(const TerminalDescription& terminal);

// The profile of a terminal of this type (TERM, which picks the numbering of
// the function keys) with this character set. noColour: the user asked for
// none (NO_COLOR). The description is kept for the parameterised strings.
TerminalProfile MakeTerminalProfile(std::shared_ptr<const TerminalDescription> terminal, std::string_view type,
                                    OutputCharset charset, bool noColour);

}  // namespace textui
