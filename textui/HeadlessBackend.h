// A backend without a terminal: scripted keys in, the presented screen out.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "textui/Backend.h"

namespace textui {

// Thrown when a test's script of keys runs dry, so a test fails instead of hanging.
struct KeysExhausted {};

// The script is a queue of keys and breaks. A break counts as pressed once every
// key queued before it has been read: from then on BreakPending() is true, so a
// script 'A', break, Enter makes the break take effect at the first check after
// 'A' was read (the next write, ReadKeyChar or CloseOutput), and Enter is never
// read. ReadKey(false) reads on past a break and leaves it pending, as the key
// loop does; ReadKey(true) ends at a pending break with no key and takes it.
class HeadlessBackend : public Backend {
public:
    // A key, or a Ctrl-Break at this point of the script.
    void QueueKey(KeyCode key);
    void QueueText(std::string_view cp437Text);  // one key a character; "\r" is Enter, "\x1B" ESC
    void QueueBreak();
    // While failing, Present() shows nothing and gives false.
    void FailOutput(bool fail) { outputFails_ = fail; }

    bool Present(const Screen& screen) override;
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override;
    bool BreakPending() override;

    // The screen as last shown, and how often Present() was called.
    const Screen& Presented() const { return presented_; }
    int PresentCount() const { return presents_; }
    bool ScriptEmpty() const { return script_.empty(); }

private:
    struct Step {
        bool Break = false;
        KeyCode Key;
    };
    std::deque<Step> script_;
    bool breakPending_ = false;
    bool outputFails_ = false;
    Screen presented_;
    int presents_ = 0;
};

}  // namespace textui
