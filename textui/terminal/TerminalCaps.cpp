/*
 * Builds the escape strings of an ANSI terminal, either as a whole set of capabilities or appended
 * piecemeal to a caller's output. Places come in 0-based and go out 1-based; the appending
 * functions format in a local buffer, then append once.
 */
#include "textui/terminal/TerminalCaps.h"

#include <charconv>

namespace textui {

// Eleven bytes hold even -2147483648, so the conversion cannot run out of room; no terminating
// null is written.
char* PutLongDecimal(char* at, int number) { return std::to_chars(at, at + 11, number).ptr; }

// With bases 30 and 90, colour 3 gives 33, colour 9 gives 91 and colour 200 gives 38;5;200.
std::string AnsiColourParameter(int base, int brightBase, int colour) {
    char text[16];
    return std::string(text, PutAnsiColourParameter(text, base, brightBase, colour));
}

void AppendAnsiAddress(std::string& out, int row, int column) {
    char text[32];
    text[0] = '\x1B';
    text[1] = '[';
    char* end = PutDecimal(text + 2, row + 1);
    *end++ = ';';
    end = PutDecimal(end, column + 1);
    *end++ = 'H';
    out.append(text, static_cast<std::size_t>(end - text));
}

void AppendAnsiRight(std::string& out, int count) {
    char text[16];
    text[0] = '\x1B';
    text[1] = '[';
    char* end = PutDecimal(text + 2, count);
    *end++ = 'C';
    out.append(text, static_cast<std::size_t>(end - text));
}

TerminalCaps AnsiCaps(int colours, OutputCharset charset) {
    TerminalCaps caps;
    caps.CursorAddress = [](int row, int column) {
        return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    caps.AnsiAddress = true;
    // A move by one leaves out the number, unlike the form AnsiRight stands for, and that flag
    // keeps its default of false.
    caps.CursorRight = [](int count) { return count == 1 ? std::string("\x1B[C") : "\x1B[" + std::to_string(count) + "C"; };
    caps.ClearScreen = "\x1B[H\x1B[2J";
    caps.AttributesOff = "\x1B(B\x1B[m";
    // AttributesOff begins with the same bytes as ExitLineDrawing.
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
