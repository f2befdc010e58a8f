// A key as the PC BIOS keyboard service gives it: character code and scan code.
// This is the one table of scan codes in the program.
#pragma once

#include <cstdint>

namespace textui {

struct KeyCode {
    std::uint8_t Char = 0;
    std::uint8_t Scan = 0;
    friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

namespace scan {
constexpr std::uint8_t Esc = 0x01;
constexpr std::uint8_t Backspace = 0x0E;
constexpr std::uint8_t Tab = 0x0F;
constexpr std::uint8_t Enter = 0x1C;
constexpr std::uint8_t Space = 0x39;
// F1-F10 are 3Bh-44h; F11, F12 85h, 86h.
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t F9 = 0x43;
constexpr std::uint8_t F10 = 0x44;
constexpr std::uint8_t F11 = 0x85;
constexpr std::uint8_t F12 = 0x86;
// Shift+F1-F10 54h-5Dh, Ctrl+F1-F10 5Eh-67h, Alt+F1-F10 68h-71h.
constexpr std::uint8_t ShiftF1 = 0x54;
constexpr std::uint8_t CtrlF1 = 0x5E;
constexpr std::uint8_t AltF1 = 0x68;
constexpr std::uint8_t ShiftF11 = 0x87, ShiftF12 = 0x88;
constexpr std::uint8_t CtrlF11 = 0x89, CtrlF12 = 0x8A;
constexpr std::uint8_t AltF11 = 0x8B, AltF12 = 0x8C;
constexpr std::uint8_t Home = 0x47, Up = 0x48, PageUp = 0x49;
constexpr std::uint8_t Left = 0x4B, Right = 0x4D;
constexpr std::uint8_t End = 0x4F, Down = 0x50, PageDown = 0x51;
constexpr std::uint8_t Insert = 0x52, Delete = 0x53;
// Alt+1 ... Alt+9, Alt+0, Alt+-, Alt+= are 78h-83h.
constexpr std::uint8_t Alt1 = 0x78;
}  // namespace scan

}  // namespace textui
