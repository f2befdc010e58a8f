// What the writer knows of a terminal: its strings, expanded by the caller
// (parameterised ones through the functions), and how it behaves.
#pragma once

#include <functional>
#include <string>

namespace textui {

// What the terminal can show of code page 437.
enum class OutputCharset { Utf8, Latin1, Ascii };

// Empty strings and functions mean the terminal lacks them.
struct TerminalCaps {
    std::function<std::string(int row, int column)> CursorAddress;  // 0-based; required
    std::function<std::string(int count)> CursorRight;
    // The address is ESC [ row;column H and the move right ESC [ count C
    // (1-based numbers, no padding), so that the writer can price a move by
    // its numbers' digits and format only the one it sends.
    bool AnsiAddress = false;
    bool AnsiRight = false;
    std::string ClearScreen;         // homes the cursor too, as terminfo's clear does
    std::string AttributesOff;
    std::string Bold, Blink, Reverse;
    std::function<std::string(int colour)> Foreground, Background;
    int Colours = 0;                 // below 8: none
    bool Monochrome = false;         // no colours shown, or the user asked for none
    bool AnsiSgr = false;            // attributes may go as one ESC [ ... m
    OutputCharset Charset = OutputCharset::Utf8;
    std::string EnterLineDrawing, ExitLineDrawing;
    std::string LineDrawingMap;      // pairs: VT100 line-drawing character, the terminal's
    bool AttributesOffEndsLineDrawing = false;
    bool AutoMarginScrolls = false;  // writing the terminal's last cell scrolls it
    // After a row's last column the cursor stays on that row (no automatic
    // margin, or one that waits for the next character), where a carriage
    // return finds its start.
    bool MarginWaits = false;
    // An erase fills with the background set (terminfo's bce); without it
    // erased cells take the terminal's own colours.
    bool BackgroundErase = false;
};

// An xterm-like terminal, for tests and as the model the backend checks against.
TerminalCaps AnsiCaps(int colours, OutputCharset charset);

// A number in decimal at `at` (room for eleven bytes); gives its end. The
// one or two digits nearly every number in a terminal's string has go
// without a loop, the rest out of line.
char* PutLongDecimal(char* at, int number);
inline char* PutDecimal(char* at, int number) {
    if (static_cast<unsigned>(number) < 10) {
        *at = static_cast<char>('0' + number);
        return at + 1;
    }
    if (static_cast<unsigned>(number) < 100) {
        at[0] = static_cast<char>('0' + number / 10);
        at[1] = static_cast<char>('0' + number % 10);
        return at + 2;
    }
    return PutLongDecimal(at, number);
}

// The parameter of an ANSI colour: base + colour for the first eight,
// brightBase for the next eight, the 256-colour form beyond. The first form
// writes it at `at` (at most 12 bytes) and gives its end.
inline char* PutAnsiColourParameter(char* at, int base, int brightBase, int colour) {
    if (colour < 8) return PutDecimal(at, base + colour);
    if (colour < 16) return PutDecimal(at, brightBase + colour - 8);
    at = PutDecimal(at, base + 8);
    *at++ = ';';
    *at++ = '5';
    *at++ = ';';
    return PutDecimal(at, colour);
}
std::string AnsiColourParameter(int base, int brightBase, int colour);

// The usual ANSI cursor strings, appended: ESC [ row;column H for a 0-based
// place, ESC [ count C. Their lengths are what the writer prices them by.
void AppendAnsiAddress(std::string& out, int row, int column);
void AppendAnsiRight(std::string& out, int count);

}  // namespace textui
