// A backend without a terminal: scripted keys in, the presented screen out.
#pragma once

#include <deque>
#include <optional>

#include "textui/Backend.h"

namespace textui {

// Thrown when a test's script of keys runs dry, so a test fails instead of hanging.
struct KeysExhausted {};

class HeadlessBackend : public Backend {
public:
    // A key, or a Ctrl-Break at this point of the script.
    void QueueKey(KeyCode key);
    void QueueText(std::string_view cp437Text);  // printable characters as keys
    void QueueBreak();
    void FailOutput(bool fail) { outputFails_ = fail; }

    bool Present(const Screen& screen) override;
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override;
    bool BreakPending() override;

    const Screen& Presented() const { return presented_; }
    int PresentCount() const { return presents_; }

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
