/*
 * Turns a terminal's description into the strings, expansion functions and key table that a
 * full-screen program needs to draw and read keys. MakeTerminalProfile builds the whole result:
 * CapsFrom fills the output side, KeysFrom the input side, and the enter and leave strings are
 * then joined from the description and the finished caps. Plain strings are copied out at once,
 * while those with parameters are expanded later by closures that share ownership of the
 * description. The remaining functions stand apart from this and work out the character set from
 * the environment, a locale name or a codeset name.
 */
#include "textui/terminal/TerminalProfile.h"

#include <iterator>

#include "text/Text.h"

namespace textui {

namespace {

using Description = std::shared_ptr<const TerminalDescription>;

// The strings most terminal descriptions hold, whose expansions the writer
// can make itself.
constexpr std::string_view AnsiCup = "\x1B[%i%p1%d;%p2%dH";
constexpr std::string_view AnsiCuf = "\x1B[%p1%dC";
// Picks one of three forms by colour number: 1 gives ESC[31m, 9 gives ESC[91m (9 - 8 after the
// "9"), and 200 gives ESC[38;5;200m.
constexpr std::string_view AnsiForeground16 = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
constexpr std::string_view AnsiBackground16 = "\x1B[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
// Puts the number straight after the 3, so it selects a palette colour only for 0 to 7: 9 would
// give ESC[39m, the default colour. That is why CapsFrom accepts this pair as known only when the
// terminal has exactly 8 colours.
constexpr std::string_view AnsiForeground8 = "\x1B[3%p1%dm";
constexpr std::string_view AnsiBackground8 = "\x1B[4%p1%dm";

TerminalCaps CapsFrom(const Description& terminal, OutputCharset charset, bool noColour) {
    TerminalCaps caps;
    // The writer prices every cursor move it makes; where the terminal's
    // strings are the usual ANSI ones it formats them itself instead of
    // expanding one for each move.
    const std::string cup = terminal->String(StringCap::CursorAddress);
    const auto ansiAddress = [](int row, int column) {
        std::string address;
        AppendAnsiAddress(address, row, column);
        return address;
    };
    // An exact match saves the expansions. Otherwise two sample positions decide: 0,0 shows
    // whether counting starts at one, and 11,79 has a different row and column, so a string that
    // swaps them fails.
    if (cup == AnsiCup || (terminal->Expand(cup, 0, 0) == ansiAddress(0, 0) &&
                           terminal->Expand(cup, 11, 79) == ansiAddress(11, 79))) {
        caps.CursorAddress = ansiAddress;
        caps.AnsiAddress = true;
    } else {
        // The captured pointer keeps the description alive for as long as any copy of the caps
        // holds this function.
        caps.CursorAddress = [terminal, cup](int row, int column) { return terminal->Expand(cup, row, column); };
    }
    if (const std::string cuf = terminal->String(StringCap::CursorRight); !cuf.empty()) {
        const auto ansiRight = [](int count) {
            std::string right;
            AppendAnsiRight(right, count);
            return right;
        };
        if (cuf == AnsiCuf ||
            (terminal->Expand(cuf, 1) == ansiRight(1) && terminal->Expand(cuf, 79) == ansiRight(79))) {
            caps.CursorRight = ansiRight;
            caps.AnsiRight = true;
        } else {
            caps.CursorRight = [terminal, cuf](int count) { return terminal->Expand(cuf, count); };
        }
    }
    caps.ClearScreen = terminal->String(StringCap::ClearScreen);
    caps.AttributesOff = terminal->String(StringCap::AttributesOff);
    caps.Bold = terminal->String(StringCap::Bold);
    caps.Blink = terminal->String(StringCap::Blink);
    caps.Reverse = terminal->String(StringCap::Reverse);
    caps.Colours = terminal->Number(NumberCap::Colours);
    const std::string setaf = terminal->String(StringCap::Foreground);
    const std::string setab = terminal->String(StringCap::Background);
    // Colour is all or nothing: with fewer than 8 colours or either string missing, the count
    // becomes 0 and neither function is set. Code that calls Foreground or Background must check
    // Colours first.
    if (caps.Colours >= 8 && !setaf.empty() && !setab.empty()) {
        caps.Foreground = [terminal, setaf](int colour) { return terminal->Expand(setaf, colour); };
        caps.Background = [terminal, setab](int colour) { return terminal->Expand(setab, colour); };
    } else {
        caps.Colours = 0;
    }
    // noColour only sets this flag; Colours and the two colour functions stay as the terminal gave
    // them.
    caps.Monochrome = caps.Colours < 8 || noColour;
    caps.Charset = charset;
    caps.EnterLineDrawing = terminal->String(StringCap::EnterLineDrawing);
    caps.ExitLineDrawing = terminal->String(StringCap::ExitLineDrawing);
    caps.LineDrawingMap = terminal->String(StringCap::LineDrawingMap);
    // Line drawing needs a way in, a way out and a map. If either of the others is missing, the
    // empty way in marks it as unavailable.
    if (caps.ExitLineDrawing.empty() || caps.LineDrawingMap.empty()) caps.EnterLineDrawing.clear();
    // An attribute reset may also switch the character set back, as ESC(B ESC[m does where ESC(B
    // ends line drawing. The test for empty matters because find on an empty string succeeds at
    // position 0.
    caps.AttributesOffEndsLineDrawing =
        !caps.ExitLineDrawing.empty() && caps.AttributesOff.find(caps.ExitLineDrawing) != std::string::npos;
    // This and MarginWaits are exact opposites. Only automatic margins without the waiting flag
    // count as scrolling; a terminal with no automatic margins counts as waiting.
    caps.AutoMarginScrolls = terminal->Flag(FlagCap::AutoMargins) && !terminal->Flag(FlagCap::MarginWaits);
    caps.MarginWaits = !terminal->Flag(FlagCap::AutoMargins) || terminal->Flag(FlagCap::MarginWaits);
    caps.BackgroundErase = terminal->Flag(FlagCap::BackgroundErase);

    // Where the terminal's strings are the ANSI ones, attributes go in one sequence.
    const TerminalCaps ansi = AnsiCaps(caps.Colours, charset);
    // Blink may be absent, but bold and reverse must match exactly. The reset is searched for
    // rather than compared, since it may carry other sequences too.
    const bool ansiModes = caps.Bold == ansi.Bold && caps.Reverse == ansi.Reverse &&
                           (caps.Blink.empty() || caps.Blink == ansi.Blink) &&
                           (caps.AttributesOff.find("\x1B[m") != std::string::npos ||
                            caps.AttributesOff.find("\x1B[0m") != std::string::npos);
    // The usual strings are known to expand to the ANSI colours.
    const bool knownColours = (setaf == AnsiForeground16 && setab == AnsiBackground16) ||
                              (caps.Colours == 8 && setaf == AnsiForeground8 && setab == AnsiBackground8);
    bool ansiColours = true;
    // Without colour the functions are unset and must not be called, so ansiColours stays true and
    // the modes alone decide AnsiSgr.
    if (caps.Colours >= 8 && !knownColours) {
        for (const int colour : {0, 1, 7}) {
            ansiColours = ansiColours && caps.Foreground(colour) == ansi.Foreground(colour) &&
                          caps.Background(colour) == ansi.Background(colour);
        }
        if (caps.Colours >= 16) {
            ansiColours = ansiColours && caps.Foreground(9) == ansi.Foreground(9) &&
                          caps.Foreground(15) == ansi.Foreground(15);
        }
    }
    caps.AnsiSgr = ansiModes && ansiColours;
    return caps;
}

KeySequences KeysFrom(const TerminalDescription& terminal, std::string_view type) {
    // F13 and on are F1-F12 with Shift, Ctrl, Ctrl+Shift, Alt in turn, except
    // on rxvt and the Linux console, whose F13-F20 are Shift with F3-F10 (the
    // decoder knows them; rxvt's $ ^ @ endings too).
    const bool ownNumbering = type.starts_with("rxvt") || type.starts_with("linux");
    const int functionKeys = ownNumbering ? 12 : FunctionKeyCount;
    constexpr std::pair<StringCap, KeyCode> named[] = {
        {StringCap::KeyUp, {0, scan::Up}},
        {StringCap::KeyDown, {0, scan::Down}},
        {StringCap::KeyLeft, {0, scan::Left}},
        {StringCap::KeyRight, {0, scan::Right}},
        {StringCap::KeyHome, {0, scan::Home}},
        {StringCap::KeyEnd, {0, scan::End}},
        {StringCap::KeyPageUp, {0, scan::PageUp}},
        {StringCap::KeyPageDown, {0, scan::PageDown}},
        {StringCap::KeyInsert, {0, scan::Insert}},
        {StringCap::KeyDelete, {0, scan::Delete}},
        {StringCap::KeyCentre, {0, scan::KeypadCentre}},
        {StringCap::KeyBackTab, {0, scan::Tab}},
        {StringCap::KeyEnter, {0x0D, scan::Enter}},
    };
    KeySequences keys;
    // Room for as many sequences as are asked for, of a usual length.
    const std::size_t most = std::size(named) + static_cast<std::size_t>(functionKeys);
    keys.Reserve(most, 8 * most);
    const auto add = [&](StringCap cap, KeyCode key) { keys.Add(terminal.String(cap), key); };
    for (const auto& [cap, key] : named) add(cap, key);
    // Indexed by set, 0 to 4, so five sets of 12 keys is the limit: FunctionKeyCount must not
    // exceed 60. Set 3, Ctrl+Shift, yields the same codes as set 2, Ctrl.
    constexpr std::uint8_t lowBases[] = {scan::F1, scan::ShiftF1, scan::CtrlF1, scan::CtrlF1, scan::AltF1};
    constexpr std::uint8_t highBases[] = {scan::F11, scan::ShiftF11, scan::CtrlF11, scan::CtrlF11, scan::AltF11};
    for (int index = 0; index < functionKeys; ++index) {
        const int set = index / 12;
        const int number = index % 12 + 1;
        // F11 and F12 have a base of their own in each set. F13 has index 12, so set 1, number 1
        // and ShiftF1; F24 has index 23, so set 1, number 12 and ShiftF11 + 1.
        const auto code = number <= 10 ? lowBases[set] + number - 1 : highBases[set] + number - 11;
        add(FunctionKeyCap(index + 1), KeyCode{0, static_cast<std::uint8_t>(code)});
    }
    return keys;
}

}  // namespace

// Any unrecognised name, the empty one included, falls back to ASCII.
OutputCharset CharsetOfCodeset(std::string_view codeset) {
    if (text::EqualIgnoringAsciiCase(codeset, "UTF-8") || text::EqualIgnoringAsciiCase(codeset, "utf8")) return OutputCharset::Utf8;
    if (text::EqualIgnoringAsciiCase(codeset, "ISO-8859-1") || text::EqualIgnoringAsciiCase(codeset, "ISO8859-1")) {
        return OutputCharset::Latin1;
    }
    return OutputCharset::Ascii;
}

// The result views the string that getenv returned, without a copy, so it lasts only while that
// storage is left unchanged.
std::string_view CtypeLocaleName(const std::function<const char*(const char*)>& getenv) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// Names are matched exactly, case included. No value means "not known here", which callers must
// keep apart from Ascii.
std::optional<OutputCharset> CharsetOfBuiltInLocale(std::string_view name) {
    if (name.empty() || name == "C" || name == "POSIX") return OutputCharset::Ascii;
    if (name == "C.UTF-8") return OutputCharset::Utf8;
    return std::nullopt;
}

bool CanShowScreen(const TerminalDescription& terminal) {
    return !terminal.String(StringCap::CursorAddress).empty() && !terminal.String(StringCap::ClearScreen).empty();
}

// The description must not be null, and CanShowScreen is not consulted here, so that check belongs
// to the caller.
TerminalProfile MakeTerminalProfile(std::shared_ptr<const TerminalDescription> terminal, std::string_view type,
                                    OutputCharset charset, bool noColour) {
    TerminalProfile profile;
    profile.Caps = CapsFrom(terminal, charset, noColour);
    const std::string alternateOff = terminal->String(StringCap::LeaveAlternate);
    profile.Enter =
        terminal->String(StringCap::EnterAlternate) + terminal->String(StringCap::EnableLineDrawing) + terminal->String(StringCap::KeypadOn) + terminal->String(StringCap::CursorNormal);
    // Attributes go off before any clearing, because a terminal with background erase fills
    // cleared cells with the current background colour.
    profile.Leave = profile.Caps.AttributesOff;
    if (!profile.Caps.AttributesOffEndsLineDrawing) profile.Leave += profile.Caps.ExitLineDrawing;
    // Without a screen of its own to leave, the program's screen is cleared away.
    if (alternateOff.empty()) profile.Leave += profile.Caps.ClearScreen;
    // Leaving the alternate screen comes last, after the other resets have been sent.
    profile.Leave += terminal->String(StringCap::KeypadOff) + terminal->String(StringCap::CursorNormal) + alternateOff;
    // Input has no ASCII choice: everything but UTF-8 is read as Latin-1.
    profile.Encoding = charset == OutputCharset::Utf8 ? InputEncoding::Utf8 : InputEncoding::Latin1;
    profile.Keys = KeysFrom(*terminal, type);
    return profile;
}

}  // namespace textui
