/*
 * Turns PC attributes into terminal pens and writes the bytes that lead from one pen to the next.
 * PenFor does the translation; Change compares its result with the pen remembered in pen_, appends
 * the difference and remembers the new pen. The caller must send what was appended, or pen_ no
 * longer matches the terminal.
 */
#include "textui/terminal/PenState.h"

namespace textui {

namespace {

// PC colour number to ANSI colour number: blue and red, cyan and brown swap.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Pen PenFor(std::uint8_t attr, const TerminalCaps& caps) {
    const int foreground = attr & 0x0F;
    const int background = (attr >> 4) & 0x07;
    Pen pen;
    pen.Blink = (attr & 0x80) != 0 && !caps.Blink.empty();
    // Without eight colours only a rough likeness is left, and the colour numbers stay at -1 so
    // that Change sends none.
    if (caps.Monochrome || caps.Colours < 8) {
        pen.Reverse = background != 0;
        pen.Bold = foreground >= 8;
        return pen;
    }
    pen.Background = AnsiOfPc[background];
    pen.Foreground = AnsiOfPc[foreground & 7];
    if (foreground >= 8) {
        if (caps.Colours >= 16) {
            // With 16 colours, attribute 1Eh gives background 4 and foreground 3 + 8 = 11; with
            // eight it gives foreground 3 and bold.
            pen.Foreground += 8;
        } else {
            pen.Bold = true;
        }
    }
    return pen;
}

bool PenState::Change(std::string& out, const Pen& pen, const TerminalCaps& caps) {
    if (pen_ && *pen_ == pen) return false;
    // Modes and colours are only ever added one by one; taking one away needs a full reset. The
    // base is then an empty pen, so whatever should stay is sent again: from bold red to plain red
    // sends the reset and the colours.
    const bool reset = !pen_ || (pen_->Bold && !pen.Bold) || (pen_->Blink && !pen.Blink) ||
                       (pen_->Reverse && !pen.Reverse) || (pen_->Foreground >= 0 && pen.Foreground < 0) ||
                       (pen_->Background >= 0 && pen.Background < 0);
    const Pen base = reset ? Pen{} : *pen_;
    pen_ = pen;
    if (caps.AnsiSgr) {
        char text[48];
        text[0] = '\x1B';
        text[1] = '[';
        char* end = text + 2;
        const auto add = [&](int number) {
            if (end != text + 2) *end++ = ';';
            end = PutDecimal(end, number);
        };
        const auto addColour = [&](int base, int brightBase, int colour) {
            if (end != text + 2) *end++ = ';';
            end = PutAnsiColourParameter(end, base, brightBase, colour);
        };
        if (reset) add(0);
        if (pen.Bold && !base.Bold) add(1);
        if (pen.Blink && !base.Blink) add(5);
        if (pen.Reverse && !base.Reverse) add(7);
        if (pen.Foreground >= 0 && pen.Foreground != base.Foreground) addColour(30, 90, pen.Foreground);
        if (pen.Background >= 0 && pen.Background != base.Background) addColour(40, 100, pen.Background);
        *end++ = 'm';
        // At least one parameter is in the text by now, as the pens differ and any loss forced a
        // reset.
        out.append(text, static_cast<std::size_t>(end - text));
        return false;  // ESC [ 0 m leaves the character set alone
    }
    if (reset) out += caps.AttributesOff;
    if (pen.Bold && !base.Bold) out += caps.Bold;
    if (pen.Blink && !base.Blink) out += caps.Blink;
    if (pen.Reverse && !base.Reverse) out += caps.Reverse;
    if (pen.Foreground >= 0 && pen.Foreground != base.Foreground && caps.Foreground) {
        out += caps.Foreground(pen.Foreground);
    }
    if (pen.Background >= 0 && pen.Background != base.Background && caps.Background) {
        out += caps.Background(pen.Background);
    }
    return reset;
}

}  // namespace textui
