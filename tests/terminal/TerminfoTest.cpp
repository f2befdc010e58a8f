// The description read from the terminfo database, against what the
// library's own lookup by name gives for the same entry.
#include "textui/curses/Terminfo.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <memory>
#include <optional>
#include <string>

#include "textui/KeyCodes.h"
#include "textui/terminal/KeyDecoder.h"

namespace {

using textui::FlagCap;
using textui::NumberCap;
using textui::StringCap;

std::shared_ptr<textui::TerminfoDescription> Load(const char* type) { return textui::TerminfoDescription::Load(type); }

// Every capability the profile asks for, read by its place in the entry, is
// what the library finds by name: a wrong name or place for any of them shows
// here on some terminal.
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
TEST(TerminfoDescription, StringsAreTheEntrysOwn) {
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
    EXPECT_EQ(vt100->Number(NumberCap::Colours), -1);
}

// The entries are read without their extended capabilities. The only ones
// the keys could want are the Ctrl keys some entries add (kLFT5 and so on,
// xterm's and rxvt's forms in the whole terminfo database), and those are
// sequences the decoder knows itself.
TEST(TerminfoDescription, TheCtrlKeysOfExtendedStringsNeedNoneOfThem) {
    const struct {
        const char* Name;
        textui::KeyCode Key;
    } keys[] = {
        {"kLFT5", {0, textui::scan::CtrlLeft}}, {"kRIT5", {0, textui::scan::CtrlRight}},
        {"kUP5", {0, textui::scan::CtrlUp}},    {"kDN5", {0, textui::scan::CtrlDown}},
        {"kHOM5", {0, textui::scan::CtrlHome}}, {"kEND5", {0, textui::scan::CtrlEnd}},
        {"kPRV5", {0, textui::scan::CtrlPageUp}}, {"kNXT5", {0, textui::scan::CtrlPageDown}},
    };
    int seen = 0;
    for (const char* type : {"xterm-256color", "tmux-256color", "rxvt-unicode", "screen-256color", "linux"}) {
        SCOPED_TRACE(type);
        use_extended_names(TRUE);
        int status = 0;
        if (setupterm(type, -1, &status) != OK) continue;
        for (const auto& key : keys) {
            const char* bytes = tigetstr(key.Name);
            if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) continue;
            SCOPED_TRACE(key.Name);
            ++seen;
            textui::KeyDecoder decoder;
            decoder.Feed(bytes);
            decoder.Flush();
            EXPECT_EQ(decoder.TakeKey(), std::optional<textui::KeyCode>(key.Key));
            EXPECT_FALSE(decoder.TakeKey());
        }
        del_curterm(cur_term);
    }
    if (seen == 0) GTEST_SKIP() << "no description here has them";
}

}  // namespace
