// What the profile asks of a terminal's description: the capabilities it
// uses, and the expansion of a parameterised one. The curses edge answers
// from the terminfo database; tests answer from tables kept by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textui {

// The string capabilities the program uses, all of them standard ones: the
// function keys, F1 to F60, last. (Of the extended ones, which a description
// may add, none is needed: the Ctrl keys some give, kLFT5 and the like, are
// the sequences the key decoder knows itself.)
enum class StringCap : std::uint8_t {
    CursorAddress,     // cup
    CursorRight,       // cuf
    ClearScreen,       // clear
    AttributesOff,     // sgr0
    Bold,              // bold
    Blink,             // blink
    Reverse,           // rev
    Foreground,        // setaf
    Background,        // setab
    EnterLineDrawing,  // smacs
    ExitLineDrawing,   // rmacs
    LineDrawingMap,    // acsc
    EnableLineDrawing, // enacs
    EnterAlternate,    // smcup
    LeaveAlternate,    // rmcup
    KeypadOn,          // smkx
    KeypadOff,         // rmkx
    CursorNormal,      // cnorm
    KeyUp,             // kcuu1
    KeyDown,           // kcud1
    KeyLeft,           // kcub1
    KeyRight,          // kcuf1
    KeyHome,           // khome
    KeyEnd,            // kend
    KeyPageUp,         // kpp
    KeyPageDown,       // knp
    KeyInsert,         // kich1
    KeyDelete,         // kdch1
    KeyCentre,         // kb2
    KeyBackTab,        // kcbt
    KeyEnter,          // kent
    KeyF1,             // kf1, and F2 to F60 (kf2 to kf60) after it
};

constexpr int FunctionKeyCount = 60;
constexpr std::size_t StringCapCount = static_cast<std::size_t>(StringCap::KeyF1) + FunctionKeyCount;

// F1 to F60.
constexpr StringCap FunctionKeyCap(int number) {
    return static_cast<StringCap>(static_cast<int>(StringCap::KeyF1) + number - 1);
}

enum class NumberCap : std::uint8_t { Colours, Columns, Lines };  // colors, cols, lines
enum class FlagCap : std::uint8_t { AutoMargins, MarginWaits, BackgroundErase };  // am, xenl, bce

// The terminfo names, as infocmp shows them.
std::string_view CapName(StringCap cap);
std::string_view CapName(NumberCap cap);
std::string_view CapName(FlagCap cap);

class TerminalDescription {
public:
    virtual ~TerminalDescription() = default;

    // A string capability without its padding marks; empty when absent.
    virtual std::string String(StringCap cap) const = 0;
    virtual int Number(NumberCap cap) const = 0;  // -1 when absent
    virtual bool Flag(FlagCap cap) const = 0;

    // A parameterised string with its parameters filled in; empty for an empty one.
    virtual std::string Expand(const std::string& capability, int first, int second = 0) const = 0;
};

}  // namespace textui
