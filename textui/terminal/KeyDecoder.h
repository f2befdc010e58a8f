// Turns the bytes a terminal sends into keys as the PC BIOS gives them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textui/KeyCodes.h"

namespace textui {

// How long the bytes so far wait for the rest of a key before Flush: for a
// lone ESC, the milliseconds ESCDELAY gives (1 to 1000; anything else and no
// value give 20); for the first bytes of a character, 100 ms or that, if longer.
std::chrono::milliseconds EscapeWait(const char* escDelay);
std::chrono::milliseconds TextWait(std::chrono::milliseconds escapeWait);

// How the terminal encodes typed text beyond ASCII.
enum class InputEncoding { Utf8, Latin1 };

// The sequences a terminal sends for its keys, their bytes one after another
// in one text. Only sequences that start with ESC and have more bytes count;
// a sequence given again stands for the key it was given last.
class KeySequences {
public:
    void Reserve(std::size_t sequences, std::size_t bytes);
    void Add(std::string_view bytes, KeyCode key);

    // The longest sequence the bytes start with (Length 0: none), and
    // whether a longer one starts with all of them.
    struct Match {
        std::size_t Length = 0;
        KeyCode Key;
        bool LongerMayCome = false;
    };
    Match Longest(std::string_view bytes) const;

    // The key these very bytes stand for.
    std::optional<KeyCode> Find(std::string_view bytes) const;

private:
    struct Sequence {
        std::uint32_t Start;
        std::uint8_t Length;
        KeyCode Key;
    };

    std::string bytes_;
    std::vector<Sequence> sequences_;
};

// Feed it bytes, take keys. A sequence cut off at the end of the bytes so far
// waits for more; the caller decides how long (Waiting) and then calls Flush,
// which takes what is there as it stands: a lone ESC becomes the ESC key.
// Unknown sequences and malformed text are dropped whole.
class KeyDecoder {
public:
    // own: the sequences this terminal sends for its keys, tried before the
    // built-in ones.
    explicit KeyDecoder(InputEncoding encoding = InputEncoding::Utf8, KeySequences own = {})
        : encoding_(encoding), sequences_(std::move(own)) {}

    // One sequence more for the terminal's own.
    void AddSequence(std::string_view bytes, KeyCode key) { sequences_.Add(bytes, key); }

    void Feed(std::string_view bytes);
    void Flush();

    // The bytes so far end inside a sequence.
    bool Waiting() const { return !pending_.empty(); }
    // They end inside a character (after an ESC for Alt, or not): its other
    // bytes may come later than a key sequence's on a slow link.
    bool WaitingForText() const;

    std::optional<KeyCode> TakeKey();

    // Ctrl+C came in as a byte since the last call: a Ctrl-Break, not a key.
    bool TakeBreak();

private:
    struct Step {
        bool NeedMore = false;
        std::size_t Length = 0;          // bytes taken from the front
        std::optional<KeyCode> Key;      // none: dropped
        bool Break = false;
    };

    void Decode(bool flush);
    Step DecodeFront(std::string_view bytes, bool flush) const;
    Step DecodeEscape(std::string_view bytes, bool flush) const;
    Step DecodeText(std::string_view bytes, bool flush) const;
    std::optional<Step> DecodeTerminalSequence(std::string_view bytes, bool flush) const;

    InputEncoding encoding_;
    KeySequences sequences_;
    std::string pending_;
    std::deque<KeyCode> keys_;
    bool break_ = false;
};

}  // namespace textui
