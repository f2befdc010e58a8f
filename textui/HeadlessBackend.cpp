/*
 * Plays a queue of scripted keys and breaks to the program and keeps a copy of the last screen it
 * showed. Queueing appends steps and ReadKey takes them from the front; a break step only raises a
 * flag, which ReadKey(true) clears and BreakPending merely reports.
 */
#include "textui/HeadlessBackend.h"

namespace textui {

namespace {

// The scan codes a PC keyboard gives with the characters tests type.
std::uint8_t ScanOf(char c) {
    switch (c) {
    case '\r': return scan::Enter;
    case '\x1B': return scan::Esc;
    case '\b': return scan::Backspace;
    case '\t': return scan::Tab;
    default: return scan::OfAscii(static_cast<unsigned char>(c));
    }
}

}  // namespace

void HeadlessBackend::QueueKey(KeyCode key) { script_.push_back({false, key}); }

void HeadlessBackend::QueueText(std::string_view cp437Text) {
    for (const char c : cp437Text) QueueKey({static_cast<std::uint8_t>(c), ScanOf(c)});
}

void HeadlessBackend::QueueBreak() { script_.push_back({true, {}}); }

bool HeadlessBackend::Present(const Screen& screen) {
    ++presents_;
    if (outputFails_) return false;
    presented_ = screen;
    return true;
}

std::optional<KeyCode> HeadlessBackend::ReadKey(bool stopOnBreak) {
    for (;;) {
        // Tested before the script, so a break left over from ReadKey(false) ends this read
        // without using up a step, even when the script is empty.
        if (stopOnBreak && breakPending_) {
            breakPending_ = false;
            return std::nullopt;
        }
        if (script_.empty()) throw KeysExhausted{};
        const Step step = script_.front();
        script_.pop_front();
        if (!step.Break) return step.Key;
        breakPending_ = true;
    }
}

bool HeadlessBackend::BreakPending() { return breakPending_; }

}  // namespace textui
