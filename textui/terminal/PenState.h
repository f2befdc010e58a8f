// The terminal's pen: how a cell's attribute is drawn, and the bytes that
// change the pen the terminal has to the one the next cell needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "textui/terminal/TerminalCaps.h"

namespace textui {

// Terminal colour numbers (-1 none) and modes.
struct Pen {
    int Foreground = -1;
    int Background = -1;
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// PC attribute to pen: the PC colour order (1 blue, 4 red, 6 brown) turned into
// the terminal's, bright foregrounds as colours 8-15 where there are 16, else as
// bold; monochrome: a background makes reverse, a bright foreground bold.
Pen PenFor(std::uint8_t attr, const TerminalCaps& caps);

class PenState {
public:
    // Appends the fewest attribute strings from the pen the terminal has to
    // `pen` (all of them from a reset where that is unknown). True when they
    // began with the terminal's attributes-off string.
    bool Change(std::string& out, const Pen& pen, const TerminalCaps& caps);

    // The terminal's attributes are off (Pen{}), or not known at all.
    void Reset() { pen_ = Pen{}; }
    // The terminal has `pen` by bytes the caller sent: those Change gave
    // for it before from the same pen.
    void Assume(const Pen& pen) { pen_ = pen; }
    void Forget() { pen_.reset(); }

    const std::optional<Pen>& Current() const { return pen_; }

private:
    std::optional<Pen> pen_;
};

}  // namespace textui
