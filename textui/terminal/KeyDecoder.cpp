/*
 * Splits a stream of terminal bytes into PC keys, however the reads cut it up. Feed appends to
 * pending_ and Decode takes one step after another off its front, putting keys in keys_ for
 * TakeKey and noting Ctrl+C in break_. Bytes after an ESC are tried first against the terminal's
 * own sequences, then as CSI or SS3 sequences, then as Alt with a key. An unfinished tail stays in
 * pending_ until more bytes complete it or Flush forces a decision.
 */
#include "textui/terminal/KeyDecoder.h"

#include <algorithm>

#include "text/Cp437.h"

namespace textui {

namespace {

constexpr unsigned char EscByte = 0x1B;
constexpr unsigned char CtrlCByte = 0x03;
// Longer than any key sequence a terminal sends; a longer one is garbage.
constexpr std::size_t MaxSequence = 32;

struct Modifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Higher
// bits (lock keys on some terminals) are ignored.
Modifiers FromModifierParameter(long value, bool alt) {
    Modifiers m;
    if (value >= 2) {
        const long bits = (value - 1) & 0x0F;
        m.Shift = (bits & 1) != 0;
        m.Alt = (bits & 2) != 0 || (bits & 8) != 0;
        m.Ctrl = (bits & 4) != 0;
    }
    m.Alt = m.Alt || alt;
    return m;
}

// The BIOS looks at Alt first, then Ctrl, then Shift.
KeyCode FunctionKey(int number, Modifiers m) {
    const bool low = number <= 10;
    const int offset = low ? number - 1 : number - 11;
    std::uint8_t base = low ? scan::F1 : scan::F11;
    if (m.Alt) {
        base = low ? scan::AltF1 : scan::AltF11;
    } else if (m.Ctrl) {
        base = low ? scan::CtrlF1 : scan::CtrlF11;
    } else if (m.Shift) {
        base = low ? scan::ShiftF1 : scan::ShiftF11;
    }
    return {0, static_cast<std::uint8_t>(base + offset)};
}

// The values index NavTable, so both must keep the same order and a new key needs a row in the
// same place.
enum class Nav { Home, Up, PageUp, Left, Centre, Right, End, Down, PageDown, Insert, Delete };

struct NavCodes {
    std::uint8_t Plain, Ctrl;
};

// Shift leaves the grey keys as they are. Alt with them is a key only the
// enhanced keyboard call reports; the call the program reads with drops it
// (and Alt+Up's 98h would answer the save question as "y" with diaeresis).
constexpr NavCodes NavTable[] = {
    {scan::Home, scan::CtrlHome},
    {scan::Up, scan::CtrlUp},
    {scan::PageUp, scan::CtrlPageUp},
    {scan::Left, scan::CtrlLeft},
    {scan::KeypadCentre, scan::CtrlKeypadCentre},
    {scan::Right, scan::CtrlRight},
    {scan::End, scan::CtrlEnd},
    {scan::Down, scan::CtrlDown},
    {scan::PageDown, scan::CtrlPageDown},
    {scan::Insert, scan::CtrlInsert},
    {scan::Delete, scan::CtrlDelete},
};

std::optional<KeyCode> NavKey(Nav key, Modifiers m) {
    const NavCodes& codes = NavTable[static_cast<int>(key)];
    if (m.Alt) return std::nullopt;
    return KeyCode{0, m.Ctrl ? codes.Ctrl : codes.Plain};
}

KeyCode TabKey(Modifiers m) {
    if (m.Alt) return {0, scan::AltTab};
    if (m.Ctrl) return {0, scan::CtrlTab};
    // Shift+Tab differs from Tab only by its character of 0; the scan code is the same.
    if (m.Shift) return {0, scan::Tab};
    return {0x09, scan::Tab};
}

// Counts from 01h as 'a', so 0Ah gives the scan code of J: a line feed is Ctrl+J, not Enter. Right
// only for 01h to 1Ah; ESC must not get here.
KeyCode LetterControl(unsigned char byte) { return {byte, scan::OfAscii(static_cast<unsigned char>('a' + byte - 1))}; }

// A byte below 20h, or DEL. Ctrl+C is handled before.
KeyCode ControlKey(unsigned char byte) {
    switch (byte) {
        case 0x00: return {0x00, scan::OfAscii('2')};  // Ctrl+@ is Ctrl+2 on the PC
        case 0x08:
        case 0x7F: return {0x08, scan::Backspace};     // terminals send either for Backspace
        case 0x09: return {0x09, scan::Tab};
        case 0x0D: return {0x0D, scan::Enter};
        case 0x1C: return {0x1C, scan::OfAscii('\\')};
        case 0x1D: return {0x1D, scan::OfAscii(']')};
        case 0x1E: return {0x1E, scan::OfAscii('6')};
        case 0x1F: return {0x1F, scan::OfAscii('-')};
        default: return LetterControl(byte);
    }
}

// Alt with the key that sends this byte; none for keys Alt gives nothing with.
std::optional<KeyCode> AltKey(unsigned char byte) {
    if (byte == ' ') return KeyCode{0x20, scan::Space};
    if (byte > 0x20 && byte < 0x7F) {
        const std::uint8_t code = scan::OfAscii(byte);
        if (code == 0) return std::nullopt;
        // The scan codes of the number row run without a gap from 1 to =, and so do their Alt
        // codes, but from another start. Alt+3 is two past '1' and becomes Alt1 + 2.
        if (code >= scan::OfAscii('1') && code <= scan::OfAscii('=')) {
            return KeyCode{0, static_cast<std::uint8_t>(scan::Alt1 + (code - scan::OfAscii('1')))};
        }
        return KeyCode{0, code};
    }
    switch (byte) {
        case 0x08:
        case 0x7F: return KeyCode{0, scan::Backspace};
        case 0x09: return KeyCode{0, scan::AltTab};
        case 0x0D: return KeyCode{0, scan::Enter};
        default: break;
    }
    // Alt with a Ctrl+letter byte gives the same key as Alt with the letter: 01h becomes Alt+A.
    // Ctrl+C is left out, so that after an ESC it still counts as a break.
    if (byte >= 0x01 && byte <= 0x1A && byte != CtrlCByte) {
        return KeyCode{0, scan::OfAscii(static_cast<unsigned char>('a' + byte - 1))};
    }
    return std::nullopt;
}

// The three byte classes of a control sequence do not overlap, so one pass can tell where the
// parameters end, where intermediates follow and which byte closes the sequence.
bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Numbers separated by ';', an empty one as -1. None for private markers,
// sub-parameters or absurd values.
std::optional<std::vector<long>> ParseParameters(std::string_view text) {
    std::vector<long> values;
    long value = -1;
    for (const char c : text) {
        if (c == ';') {
            values.push_back(value);
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Checked after each digit, so a long run of digits cannot overflow the value.
            if (value > 9999) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // The last number has no ';' after it and is added here; "5;" therefore ends with a -1.
    if (!text.empty()) values.push_back(value);
    if (values.size() > 2) return std::nullopt;
    return values;
}

// The key of CSI n ~ (with rxvt's $ ^ @ endings for Shift, Ctrl, Ctrl+Shift).
std::optional<KeyCode> TildeKey(long number, Modifiers m) {
    switch (number) {
        case 1:
        case 7: return NavKey(Nav::Home, m);
        case 2: return NavKey(Nav::Insert, m);
        case 3: return NavKey(Nav::Delete, m);
        case 4:
        case 8: return NavKey(Nav::End, m);
        case 5: return NavKey(Nav::PageUp, m);
        case 6: return NavKey(Nav::PageDown, m);
        // The numbering skips 16 and 22, so each group subtracts one more than the group before:
        // 15 is F5, 17 is F6, 21 is F10 and 23 is F11.
        case 11: case 12: case 13: case 14: case 15: return FunctionKey(static_cast<int>(number - 10), m);
        case 17: case 18: case 19: case 20: case 21: return FunctionKey(static_cast<int>(number - 11), m);
        case 23: case 24: return FunctionKey(static_cast<int>(number - 12), m);
        default: break;
    }
    // The Linux console's and rxvt's F13-F20 are Shift with F3-F10; their
    // Shift+F1 and Shift+F2 send what F11 and F12 send.
    constexpr long shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i) {
        if (shifted[i] == number) {
            // The table's first entry stands for F3, so 25 gives Shift+F3 and 34 gives Shift+F10.
            // Alt or Ctrl, if also given, still wins in FunctionKey.
            m.Shift = true;
            return FunctionKey(i + 3, m);
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> LetterFinalKey(unsigned char final, Modifiers m) {
    switch (final) {
        case 'A': return NavKey(Nav::Up, m);
        case 'B': return NavKey(Nav::Down, m);
        case 'C': return NavKey(Nav::Right, m);
        case 'D': return NavKey(Nav::Left, m);
        case 'H': return NavKey(Nav::Home, m);
        case 'F': return NavKey(Nav::End, m);
        case 'E':
        case 'G': return NavKey(Nav::Centre, m);
        // P to S count up from F1, so 'R' is F3.
        case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, m);
        default: return std::nullopt;
    }
}

// Picks the key from the final byte, with the parameters already split. For the numbered keys the
// first parameter is the key and the second the modifier: 3;5~ is Ctrl+Delete. No key means the
// sequence is dropped.
std::optional<KeyCode> CsiKey(const std::vector<long>& p, unsigned char final, bool alt) {
    switch (final) {
        case '~':
        case '$':
        case '^':
        case '@': {
            // Without a key number, as in ESC [ ~ or ESC [ ;5~, there is nothing to look up.
            if (p.empty() || p[0] < 0) return std::nullopt;
            Modifiers m = FromModifierParameter(p.size() == 2 ? p[1] : 1, alt);
            if (final == '$' || final == '@') m.Shift = true;
            if (final == '^' || final == '@') m.Ctrl = true;
            return TildeKey(p[0], m);
        }
        case 'Z': {
            Modifiers m = FromModifierParameter(p.size() == 2 ? p[1] : 1, alt);
            // This final byte itself means Shift+Tab, so Shift is set even where no modifier was
            // sent; Alt or Ctrl from the parameter still goes first in TabKey.
            m.Shift = true;
            return TabKey(m);
        }
        case 'a': return NavKey(Nav::Up, {true, false, alt});  // rxvt's Shift+arrows
        case 'b': return NavKey(Nav::Down, {true, false, alt});
        case 'c': return NavKey(Nav::Right, {true, false, alt});
        case 'd': return NavKey(Nav::Left, {true, false, alt});
        default: {
            // CSI 1;m X; a lone parameter is the modifier on older terminals.
            const long modifier = p.size() == 2 ? p[1] : p.size() == 1 ? p[0] : 1;
            return LetterFinalKey(final, FromModifierParameter(modifier, alt));
        }
    }
}

// The keypad in application mode, as with Num Lock on.
std::optional<KeyCode> KeypadKey(unsigned char final, bool alt) {
    constexpr struct {
        char Final;
        char Char;
        std::uint8_t Scan;
    } keypad[] = {
        {'j', '*', scan::KeypadStar}, {'k', '+', scan::KeypadPlus}, {'l', ',', scan::OfAscii(',')},
        {'m', '-', scan::KeypadMinus}, {'n', '.', scan::KeypadPoint}, {'o', '/', scan::OfAscii('/')},
        {'p', '0', scan::Keypad0}, {'q', '1', scan::Keypad1}, {'r', '2', scan::Keypad2},
        {'s', '3', scan::Keypad3}, {'t', '4', scan::Keypad4}, {'u', '5', scan::Keypad5},
        {'v', '6', scan::Keypad6}, {'w', '7', scan::Keypad7}, {'x', '8', scan::Keypad8},
        {'y', '9', scan::Keypad9}, {'X', '=', scan::OfAscii('=')},
    };
    for (const auto& k : keypad) {
        if (k.Final == static_cast<char>(final)) {
            // Goes by the character, so Alt with a keypad digit gives the same code as Alt with
            // that digit in the number row.
            if (alt) return AltKey(static_cast<unsigned char>(k.Char));
            return KeyCode{static_cast<std::uint8_t>(k.Char), k.Scan};
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> Ss3Key(const std::vector<long>& p, unsigned char final, bool alt) {
    // The last parameter is the modifier whether one or two were sent: ESC O 5 P and ESC O 1;5 P
    // are both Ctrl+F1.
    const Modifiers m = FromModifierParameter(p.empty() ? 1 : p.back(), alt);
    switch (final) {
        case 'a': return NavKey(Nav::Up, {false, true, alt});  // rxvt's Ctrl+arrows
        case 'b': return NavKey(Nav::Down, {false, true, alt});
        case 'c': return NavKey(Nav::Right, {false, true, alt});
        case 'd': return NavKey(Nav::Left, {false, true, alt});
        case 'M': return alt ? KeyCode{0, scan::Enter} : KeyCode{0x0D, scan::Enter};
        default: break;
    }
    if (auto key = LetterFinalKey(final, m)) return key;
    return KeypadKey(final, alt);
}

// What a sequence introducer stands for when nothing valid follows it.
struct Introducer {
    std::size_t Length;              // bytes up to the first one after the introducer
    std::size_t FallbackLength;      // what is taken when the sequence does not go on
    std::optional<KeyCode> Fallback;
    bool Alt;
};

enum class SequenceKind { Csi, Ss3 };

}  // namespace

void KeySequences::Reserve(std::size_t sequences, std::size_t bytes) {
    sequences_.reserve(sequences);
    bytes_.reserve(bytes);
}

void KeySequences::Add(std::string_view bytes, KeyCode key) {
    // Other input is ignored without a word. The ESC is required because only DecodeEscape looks
    // in this table, and the length limit also keeps the size within its one-byte field.
    if (bytes.size() < 2 || bytes.size() > MaxSequence || static_cast<unsigned char>(bytes[0]) != EscByte) return;
    // Kept as given, a repeat too: of equal matches the lookups take the last.
    sequences_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint8_t>(bytes.size()), key});
    // Must come after the entry is made: its Start is the size before the append, which is where
    // these bytes land.
    bytes_.append(bytes);
}

// Looks at each entry once and answers two questions together. If ESC O and ESC O P are both
// known, the bytes ESC O give Length 2 and LongerMayCome, and the caller decides whether to wait.
KeySequences::Match KeySequences::Longest(std::string_view bytes) const {
    Match match;
    for (const Sequence& entry : sequences_) {
        const std::string_view sequence(bytes_.data() + entry.Start, entry.Length);
        if (sequence.size() > bytes.size()) {
            // Here the bytes so far are a beginning of the longer sequence, so the next read may
            // complete it.
            if (sequence.starts_with(bytes)) match.LongerMayCome = true;
        } else if (sequence.size() >= match.Length && bytes.starts_with(sequence)) {
            match.Length = sequence.size();
            match.Key = entry.Key;
        }
    }
    return match;
}

std::optional<KeyCode> KeySequences::Find(std::string_view bytes) const {
    const Match match = Longest(bytes);
    // A match that covers only the front of the bytes does not count; the check for 0 also turns
    // away empty input.
    if (match.Length == 0 || match.Length != bytes.size()) return std::nullopt;
    return match.Key;
}

std::chrono::milliseconds EscapeWait(const char* escDelay) {
    constexpr std::chrono::milliseconds standard{20};
    if (escDelay == nullptr || *escDelay == '\0') return standard;
    int value = 0;
    for (const char* p = escDelay; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return standard;
        value = value * 10 + (*p - '0');
        // Stopping as soon as the value passes 1000 keeps any number of digits from overflowing
        // it.
        if (value > 1000) return standard;
    }
    return value >= 1 ? std::chrono::milliseconds(value) : standard;
}

std::chrono::milliseconds TextWait(std::chrono::milliseconds escapeWait) {
    return std::max(escapeWait, std::chrono::milliseconds(100));
}

bool KeyDecoder::WaitingForText() const {
    if (encoding_ != InputEncoding::Utf8 || pending_.empty()) return false;
    // Skips an ESC that may stand for Alt. A lone ESC then has nothing after it and is not text,
    // while ESC C3h is, because C3h opens a two-byte character.
    const std::size_t at = static_cast<unsigned char>(pending_[0]) == EscByte ? 1 : 0;
    return at < pending_.size() &&
           text::DecodeUtf8(std::string_view(pending_).substr(at)).Status == text::Utf8Status::Incomplete;
}

void KeyDecoder::Feed(std::string_view bytes) {
    pending_.append(bytes);
    Decode(false);
}

void KeyDecoder::Flush() { Decode(true); }

std::optional<KeyCode> KeyDecoder::TakeKey() {
    if (keys_.empty()) return std::nullopt;
    const KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

bool KeyDecoder::TakeBreak() {
    // Reading clears the flag, so several Ctrl+C bytes between two calls count as one break.
    const bool taken = break_;
    break_ = false;
    return taken;
}

void KeyDecoder::Decode(bool flush) {
    // This view points into pending_, so nothing may change pending_ inside the loop; what was
    // taken is erased once, at the end.
    const std::string_view all(pending_);
    std::size_t position = 0;
    while (position < all.size()) {
        Step step = DecodeFront(all.substr(position), flush);
        if (step.NeedMore) {
            if (!flush) break;
            // With flush nothing may be left waiting: a step that still asks for more has the rest
            // dropped without a key, so Waiting is false after Flush.
            step = Step{false, all.size() - position, std::nullopt, false};
        }
        // A step of no length still moves on by one byte, or the loop would never end.
        position += step.Length == 0 ? 1 : step.Length;
        if (step.Break) break_ = true;
        if (step.Key) keys_.push_back(*step.Key);
    }
    pending_.erase(0, position);
}

// Needs at least one byte. ESC and Ctrl+C must be tested before the other control bytes, as
// ControlKey has no case for either.
KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes, bool flush) const {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == EscByte) return DecodeEscape(bytes, flush);
    if (first == CtrlCByte) return Step{false, 1, std::nullopt, true};
    if (first < 0x20 || first == 0x7F) return Step{false, 1, ControlKey(first), false};
    if (first < 0x80) return Step{false, 1, KeyCode{first, scan::OfAscii(first)}, false};
    return DecodeText(bytes, flush);
}

namespace {

// Parses a CSI or SS3 sequence whose introducer ends at intro.Length.
// Returns need-more, or the length taken and the key (none: dropped).
struct Parsed {
    bool NeedMore = false;
    std::size_t Length = 0;
    std::optional<KeyCode> Key;
};

Parsed ParseSequence(std::string_view bytes, const Introducer& intro, SequenceKind kind, bool flush) {
    const std::size_t start = intro.Length;
    const auto fallback = [&] { return Parsed{false, intro.FallbackLength, intro.Fallback}; };
    // For input that ends inside a sequence: waits while fewer than 32 bytes follow the
    // introducer, otherwise, or on flush, drops the bytes up to here without a key.
    const auto cutOff = [&](std::size_t at) {
        if (!flush && at - start < MaxSequence) return Parsed{true, 0, std::nullopt};
        return Parsed{false, at, std::nullopt};
    };
    // Nothing follows the introducer yet. Waiting may complete the sequence; on flush it is taken
    // for what it is by itself, so ESC [ becomes Alt+[.
    if (start == bytes.size()) return flush ? fallback() : Parsed{true, 0, std::nullopt};

    std::size_t i = start;
    // Must come before the general scan, which would take the second '[' as a final byte and leave
    // the letter to be read as typed text. ESC [ [ B is F2.
    if (kind == SequenceKind::Csi && bytes[i] == '[') {
        // The Linux console's F1-F5: CSI [ A ... CSI [ E.
        if (i + 1 == bytes.size()) return cutOff(i + 1);
        const auto final = static_cast<unsigned char>(bytes[i + 1]);
        // Takes only the introducer and the '[', so the unexpected byte is decoded on its own in
        // the next step.
        if (!IsFinal(final)) return Parsed{false, i + 1, std::nullopt};
        std::optional<KeyCode> key;
        if (final >= 'A' && final <= 'E') key = FunctionKey(final - 'A' + 1, Modifiers{false, false, intro.Alt});
        return Parsed{false, i + 2, key};
    }
    // Looks no further than a waiting sequence may grow, so a long one is cut
    // at the same byte however the reads split it.
    const std::size_t limit = std::min(bytes.size(), start + MaxSequence);
    while (i < limit && IsParameter(static_cast<unsigned char>(bytes[i]))) ++i;
    const std::size_t parametersEnd = i;
    // '$' lies in the range of intermediates, but rxvt ends sequences with it: ESC [ 23 $ is
    // Shift+F11. Treated as an intermediate, it would make the parser wait for another byte.
    bool rxvtFinal = kind == SequenceKind::Csi && i < limit && bytes[i] == '$';
    if (!rxvtFinal) {
        while (i < limit && IsIntermediate(static_cast<unsigned char>(bytes[i]))) ++i;
    }
    if (i == limit) return cutOff(i);
    const auto final = static_cast<unsigned char>(bytes[i]);
    if (!rxvtFinal && !IsFinal(final)) {
        // Nothing but the introducer came before the odd byte, so it was a key by itself: ESC [
        // followed by another ESC is Alt+[, and the second ESC is decoded next.
        if (i == start) return fallback();
        return Parsed{false, i, std::nullopt};  // the odd byte starts afresh
    }
    const bool intermediates = i != parametersEnd && !rxvtFinal;
    const auto parameters = ParseParameters(bytes.substr(start, parametersEnd - start));
    std::optional<KeyCode> key;
    // Sequences with intermediates or unreadable parameters are well formed but name no key here;
    // they are still taken whole, so that their bytes do not show up as typed text.
    if (parameters && !intermediates) {
        key = kind == SequenceKind::Csi ? CsiKey(*parameters, final, intro.Alt) : Ss3Key(*parameters, final, intro.Alt);
    }
    return Parsed{false, i + 1, key};
}

}  // namespace

// Each return settles how many bytes belong to the ESC. Where the next byte does not go with it,
// lone takes the ESC alone and leaves that byte for the following step.
KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes, bool flush) const {
    // The terminal's own sequences go first, so they can override the built-in meaning of the same
    // bytes.
    if (auto own = DecodeTerminalSequence(bytes, flush)) return *own;
    const KeyCode escKey{EscByte, scan::Esc};
    const Step lone{false, 1, escKey, false};
    if (bytes.size() == 1) return flush ? lone : Step{true, 0, std::nullopt, false};

    const auto second = static_cast<unsigned char>(bytes[1]);
    const auto toStep = [](const Parsed& p) { return Step{p.NeedMore, p.Length, p.Key, false}; };
    if (second == '[' || second == 'O') {
        const Introducer intro{2, 2, AltKey(second), false};
        return toStep(ParseSequence(bytes, intro, second == '[' ? SequenceKind::Csi : SequenceKind::Ss3, flush));
    }
    if (second == EscByte) {
        // ESC ESC [ ... is Alt with a cursor or function key; otherwise two ESCs.
        if (bytes.size() == 2) return flush ? lone : Step{true, 0, std::nullopt, false};
        const auto third = static_cast<unsigned char>(bytes[2]);
        // Only the first ESC is taken. The second meets the third byte in the next step, so ESC
        // ESC a gives the ESC key and then Alt+A.
        if (third != '[' && third != 'O') return lone;
        const Introducer intro{3, 1, escKey, true};
        return toStep(ParseSequence(bytes, intro, third == '[' ? SequenceKind::Csi : SequenceKind::Ss3, flush));
    }
    if (second < 0x80) {
        if (second == CtrlCByte) return lone;
        const std::optional<KeyCode> alt = AltKey(second);
        if (!alt) return lone;
        return Step{false, 2, alt, false};
    }
    // These bytes open a CSI or SS3 sequence in Latin-1, so the ESC is a key by itself and
    // DecodeText parses what follows.
    if (encoding_ == InputEncoding::Latin1 && (second == 0x9B || second == 0x8F)) return lone;
    // Alt with a character beyond ASCII: the PC has no such key.
    const Step text = DecodeText(bytes.substr(1), flush);
    // Asks for more with the ESC still in front, so the character's later bytes are judged
    // together with it.
    if (text.NeedMore) return text;
    if (!text.Key) return lone;
    // Takes the ESC and the character together without a key; leaving the character would type it
    // as if Alt had not been held.
    return Step{false, 1 + text.Length, std::nullopt, false};
}

KeyDecoder::Step KeyDecoder::DecodeText(std::string_view bytes, bool flush) const {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto asKey = [](char32_t codePoint) -> std::optional<KeyCode> {
        // The glyphs code page 437 shows for control codes ("←" is ESC's) are
        // not typed characters: taken as keys they would act as ESC or Enter.
        const auto byte = text::UnicodeToCp437(codePoint);
        // Typed characters carry a scan code of 0, as no PC key is known for them. Without a byte
        // in the code page the character is dropped.
        if (byte && *byte >= 0x80) return KeyCode{*byte, 0};
        return std::nullopt;
    };
    if (encoding_ == InputEncoding::Latin1) {
        // The one-byte forms of CSI and SS3. Only Latin-1 input can have them, since in UTF-8
        // these values occur inside characters. There is no fallback key, so one cut short gives
        // nothing.
        if (first == 0x9B || first == 0x8F) {
            const Introducer intro{1, 1, std::nullopt, false};
            const Parsed p =
                ParseSequence(bytes, intro, first == 0x9B ? SequenceKind::Csi : SequenceKind::Ss3, flush);
            return Step{p.NeedMore, p.Length, p.Key, false};
        }
        return Step{false, 1, asKey(first), false};
    }

    const text::Utf8Letter letter = text::DecodeUtf8(bytes);
    switch (letter.Status) {
    case text::Utf8Status::Ok: return Step{false, letter.Length, asKey(letter.CodePoint), false};
    case text::Utf8Status::Incomplete:
        if (!flush) return Step{true, 0, std::nullopt, false};
        break;
    case text::Utf8Status::Invalid: break;
    }
    // Drops a single byte, not the whole rest, so decoding can pick up again at the next good
    // character.
    return Step{false, 1, std::nullopt, false};
}

std::optional<KeyDecoder::Step> KeyDecoder::DecodeTerminalSequence(std::string_view bytes, bool flush) const {
    const KeySequences::Match match = sequences_.Longest(bytes);
    // Waits even if a shorter sequence already matches, because taking it now would split the
    // longer one. On flush the shorter match is taken.
    if (match.LongerMayCome && !flush) return Step{true, 0, std::nullopt, false};
    if (match.Length > 0) return Step{false, match.Length, match.Key, false};
    return std::nullopt;
}

}  // namespace textui
