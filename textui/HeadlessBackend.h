// A backend without a terminal: scripted keys in, the presented screen out.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "textui/Backend.h"

namespace textui {

// Thrown when a test's script of keys runs dry, so a test fails instead of hanging.
struct KeysExhausted {};

// The script is a queue of keys and breaks, each taking place while the program
// waits for the keyboard: a break step is pressed when a ReadKey reaches it.
// ReadKey(true) then ends with no key and takes the break; ReadKey(false), the
// key loop's reading, reads on past it and leaves it pending for the next write,
// ReadKeyChar or CloseOutput to notice. So 'A', break, Enter in a line input
// ends at the key after 'A'; break, 'b' in the key loop ends after the prompt
// that 'b' opens. A write before the read that reaches a break does not see it.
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
