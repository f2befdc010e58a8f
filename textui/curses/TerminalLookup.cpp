/*
 * Gathers what the backend must know about the terminal before anything on it is changed. The
 * locale's character set is settled first, then the device is opened and its modes saved, and last
 * the type in TERM is matched to a description able to show the screen. A failure at either of the
 * later stages prints one line and returns nothing.
 */
#include "textui/curses/TerminalLookup.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "text/PrintableName.h"
#include "textui/curses/TerminalDevice.h"
#include "textui/curses/Terminfo.h"
#include "textui/terminal/KeyDecoder.h"
#include "textui/terminal/TerminalProfile.h"

namespace textui {

OutputCharset LocaleCharset() {
    static const OutputCharset charset = [] {
        if (const auto builtIn = CharsetOfBuiltInLocale(CtypeLocaleName(std::getenv))) return *builtIn;
        std::setlocale(LC_CTYPE, "");
        // nl_langinfo answers for the locale in force, so setlocale has to run before it.
        return CharsetOfCodeset(nl_langinfo(CODESET));
    }();
    return charset;
}

std::optional<FoundTerminal> LookUpTerminal(text::Sink& err) {
    const OutputCharset charset = LocaleCharset();
    FoundTerminal found;
    found.Fd = OpenTerminal(found.Modes);
    if (found.Fd < 0) {
        err.Write("vnconfig: there is no terminal to run on (/dev/tty: " + std::string(std::strerror(errno)) + ")\n");
        return std::nullopt;
    }
    const char* termValue = std::getenv("TERM");
    const std::string type = termValue == nullptr ? "" : termValue;
    const std::string shownType = text::PrintableName(type);
    std::shared_ptr<TerminfoDescription> description;
    if (type.empty()) {
        err.Write("vnconfig: TERM is not set, so the kind of terminal is unknown\n");
    } else if (description = TerminfoDescription::Load(type); !description) {
        err.Write("vnconfig: the terminal type \"" + shownType + "\" is not known on this system\n");
    } else if (!CanShowScreen(*description)) {
        err.Write("vnconfig: the terminal type \"" + shownType + "\" cannot place the cursor\n");
        description.reset();
    }
    // Each of the three failures above leaves description null, so this one exit closes the
    // descriptor for them all.
    if (!description) {
        close(found.Fd);
        return std::nullopt;
    }
    const char* noColour = std::getenv("NO_COLOR");
    // Set but empty counts as not set: NO_COLOR=0 turns colour off, NO_COLOR= does not.
    found.NoColour = noColour != nullptr && *noColour != '\0';
    found.Charset = charset;
    found.Type = type;
    found.Description = std::move(description);
    found.EscapeWait = EscapeWait(std::getenv("ESCDELAY"));
    return found;
}

}  // namespace textui
