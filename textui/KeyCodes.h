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
constexpr std::uint8_t KeypadCentre = 0x4C;  // keypad 5 with Num Lock off
constexpr std::uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPageDown = 0x76;
constexpr std::uint8_t CtrlHome = 0x77, CtrlPageUp = 0x84, CtrlUp = 0x8D, CtrlKeypadCentre = 0x8F;
constexpr std::uint8_t CtrlDown = 0x91, CtrlInsert = 0x92, CtrlDelete = 0x93, CtrlTab = 0x94;
constexpr std::uint8_t AltTab = 0xA5;
// Alt+1 ... Alt+9, Alt+0, Alt+-, Alt+= are 78h-83h.
constexpr std::uint8_t Alt1 = 0x78;
// The keypad keys when Num Lock gives their characters.
constexpr std::uint8_t KeypadStar = 0x37, KeypadMinus = 0x4A, KeypadPlus = 0x4E;
constexpr std::uint8_t Keypad7 = 0x47, Keypad8 = 0x48, Keypad9 = 0x49, Keypad4 = 0x4B, Keypad5 = 0x4C;
constexpr std::uint8_t Keypad6 = 0x4D, Keypad1 = 0x4F, Keypad2 = 0x50, Keypad3 = 0x51, Keypad0 = 0x52;
constexpr std::uint8_t KeypadPoint = 0x53;

// The scan code of the US-layout key that types an ASCII character (with or
// without Shift, letters either case); 0 for characters no key types.
constexpr std::uint8_t OfAscii(unsigned char c) {
    constexpr const char* rows[] = {
        "1234567890-=", "!@#$%^&*()_+",   // 02h-0Dh
        "qwertyuiop[]", "QWERTYUIOP{}",   // 10h-1Bh
        "asdfghjkl;'`", "ASDFGHJKL:\"~", // 1Eh-29h
        "\\zxcvbnm,./", "|ZXCVBNM<>?",    // 2Bh-35h
    };
    constexpr std::uint8_t firsts[] = {0x02, 0x02, 0x10, 0x10, 0x1E, 0x1E, 0x2B, 0x2B};
    if (c == ' ') return Space;
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            if (static_cast<unsigned char>(rows[r][i]) == c) return static_cast<std::uint8_t>(firsts[r] + i);
        }
    }
    return 0;
}
}  // namespace scan

}  // namespace textui
