// The description read from the terminfo database, against what the
// library's own lookup by name gives for the same entry.
#include "textui/curses/Terminfo.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <memory>
#include <string>

namespace {

using textui::FlagCap;
using textui::NumberCap;
using textui::StringCap;

std::shared_ptr<textui::TerminfoDescription> Load(const char* type) { return textui::TerminfoDescription::Load(type); }

// Every capability the profile asks for, read by its place in the entry
// (or, if extended, by the entry's names), is what the library finds by name:
// a wrong name or place for any of them shows here on some terminal.
TEST(TerminfoDescription, EveryCapabilityIsTheOneTheLibraryFindsByName) {
    for (const char* type : {"xterm-256color", "linux", "vt100", "screen-256color", "tmux-256color", "rxvt-unicode"}) {
        SCOPED_TRACE(type);
        const auto description = Load(type);
        if (!description) continue;  // not described on this system
        for (std::size_t i = 0; i < textui::StringCapCount; ++i) {
            const auto cap = static_cast<StringCap>(i);
            const std::string name(textui::CapName(cap));
            SCOPED_TRACE(name);
            const char* byName = tigetstr(name.c_str());
            const std::string expected = byName == nullptr || byName == reinterpret_cast<char*>(-1) ? "" : byName;
            const std::string got = description->String(cap);
            // Padding ("$<5>") is taken out; vt100 has it, see below.
            if (expected.find("$<") == std::string::npos) {
                EXPECT_EQ(got, expected);
            } else {
                EXPECT_EQ(got.find("$<"), std::string::npos);
                EXPECT_FALSE(got.empty());
            }
        }
        for (const NumberCap cap : {NumberCap::Colours, NumberCap::Columns, NumberCap::Lines}) {
            const std::string name(textui::CapName(cap));
            const int byName = tigetnum(name.c_str());
            EXPECT_EQ(description->Number(cap), byName < 0 ? -1 : byName) << name;
        }
        for (const FlagCap cap : {FlagCap::AutoMargins, FlagCap::MarginWaits, FlagCap::BackgroundErase}) {
            const std::string name(textui::CapName(cap));
            EXPECT_EQ(description->Flag(cap), tigetflag(name.c_str()) > 0) << name;
        }
    }
}

// A few strings as infocmp shows them, so that the agreement above is not
// one of two lookups failing alike.
TEST(TerminfoDescription, StandardAndExtendedStringsAreTheEntrysOwn) {
    const auto xterm = Load("xterm-256color");
    if (!xterm) GTEST_SKIP() << "xterm-256color is not described on this system";
    const struct {
        StringCap Cap;
        const char* Value;
    } rows[] = {
        {StringCap::CursorAddress, "\x1B[%i%p1%d;%p2%dH"},
        {textui::FunctionKeyCap(1), "\x1BOP"},
        {textui::FunctionKeyCap(13), "\x1B[1;2P"},
        {textui::FunctionKeyCap(60), "\x1B[24;3~"},
        {StringCap::KeyCtrlLeft, "\x1B[1;5D"},
        {StringCap::KeyCtrlPageDown, "\x1B[6;5~"},
        {StringCap::AttributesOff, "\x1B(B\x1B[m"},
        {StringCap::KeyEnter, "\x1BOM"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(textui::CapName(row.Cap));
        EXPECT_EQ(xterm->String(row.Cap), row.Value);
    }
    EXPECT_EQ(xterm->Number(NumberCap::Colours), 256);
    EXPECT_TRUE(xterm->Flag(FlagCap::BackgroundErase));

    const auto vt100 = Load("vt100");
    if (!vt100) return;
    EXPECT_EQ(vt100->String(StringCap::ClearScreen), "\x1B[H\x1B[J");  // clear=\E[H\E[J$<50>
    EXPECT_EQ(vt100->String(StringCap::KeyCtrlLeft), "");             // no extended strings
    EXPECT_EQ(vt100->Number(NumberCap::Colours), -1);
}

}  // namespace
