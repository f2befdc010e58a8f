#include "textui/terminal/TerminalCaps.h"

namespace textui {

std::string AnsiColourParameter(int base, int brightBase, int colour) {
    char text[16];
    return std::string(text, PutAnsiColourParameter(text, base, brightBase, colour));
}

TerminalCaps AnsiCaps(int colours, OutputCharset charset) {
    TerminalCaps caps;
    caps.CursorAddress = [](int row, int column) {
        return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    caps.AnsiAddress = true;
    caps.CursorRight = [](int count) { return count == 1 ? std::string("\x1B[C") : "\x1B[" + std::to_string(count) + "C"; };
    caps.ClearScreen = "\x1B[H\x1B[2J";
    caps.AttributesOff = "\x1B(B\x1B[m";
    caps.AttributesOffEndsLineDrawing = true;
    caps.Bold = "\x1B[1m";
    caps.Blink = "\x1B[5m";
    caps.Reverse = "\x1B[7m";
    if (colours >= 8) {
        caps.Foreground = [](int colour) { return "\x1B[" + AnsiColourParameter(30, 90, colour) + "m"; };
        caps.Background = [](int colour) { return "\x1B[" + AnsiColourParameter(40, 100, colour) + "m"; };
    }
    caps.Colours = colours;
    caps.Monochrome = colours < 8;
    caps.AnsiSgr = true;
    caps.Charset = charset;
    caps.EnterLineDrawing = "\x1B(0";
    caps.ExitLineDrawing = "\x1B(B";
    caps.LineDrawingMap = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.MarginWaits = true;
    caps.BackgroundErase = true;
    return caps;
}

}  // namespace textui
