/*
 * Checks how a PC attribute byte becomes the pen a terminal can show, and which bytes take the
 * terminal from one pen to the next. PenFor works from the byte and the capabilities alone, while
 * PenState remembers the pen last set, so the second test gives each row a new state. That state
 * is first brought to the row's starting pen, if it has one, and then the bytes, the return value
 * and the remembered pen are compared.
 */
#include "textui/terminal/PenState.h"

#include <gtest/gtest.h>

#include <string>

namespace textui {
namespace {

TEST(PenState, PcColoursMapToTheTerminals) {
    const TerminalCaps colours16 = AnsiCaps(256, OutputCharset::Utf8);
    const TerminalCaps colours8 = AnsiCaps(8, OutputCharset::Utf8);
    TerminalCaps mono = AnsiCaps(256, OutputCharset::Utf8);
    mono.Monochrome = true;
    TerminalCaps noBlink = colours16;
    noBlink.Blink.clear();
    const struct {
        const char* Name;
        const TerminalCaps& Caps;
        // The low four bits are the foreground, bits 4 to 6 the background and bit 7 blinking. Red
        // and blue swap places against ANSI numbers: 0x94 blinks, with background 1 (blue, ANSI 4)
        // and foreground 4 (red, ANSI 1).
        std::uint8_t Attr;
        // The flags are bold, blinking and reverse, and -1 means no colour. With 8 colours the
        // yellow of 0x2E becomes 3 with bold; in monochrome its brightness gives bold and its
        // green background gives reverse.
        Pen Expected;
    } rows[] = {
        {"white on black", colours16, 0x0F, {15, 0, false, false, false}},
        {"yellow on green", colours16, 0x2E, {11, 2, false, false, false}},
        {"yellow on red", colours16, 0x4E, {11, 1, false, false, false}},
        {"light cyan", colours16, 0x0B, {14, 0, false, false, false}},
        {"blue on brown", colours16, 0x61, {4, 3, false, false, false}},
        {"red on blue, blinking", colours16, 0x94, {1, 4, false, true, false}},
        {"blink not shown", noBlink, 0x94, {1, 4, false, false, false}},
        {"8 colours: bright as bold", colours8, 0x2E, {3, 2, true, false, false}},
        {"8 colours: grey", colours8, 0x07, {7, 0, false, false, false}},
        {"mono: frame", mono, 0x2E, {-1, -1, true, false, true}},
        {"mono: body", mono, 0x0F, {-1, -1, true, false, false}},
        {"mono: grey", mono, 0x07, {-1, -1, false, false, false}},
        {"no colours at all", AnsiCaps(0, OutputCharset::Ascii), 0x4E, {-1, -1, true, false, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(PenFor(row.Attr, row.Caps), row.Expected);
    }
}

TEST(PenState, ChangesOnlyWhatDiffersAndResetsToLeaveAMode) {
    const TerminalCaps ansi = AnsiCaps(256, OutputCharset::Utf8);
    TerminalCaps named;  // terminfo strings that are not ANSI ones
    named.AttributesOff = "<off>";
    named.Bold = "<bold>";
    named.Reverse = "<rev>";
    named.Foreground = [](int colour) { return "<fg" + std::to_string(colour) + ">"; };
    named.Background = [](int colour) { return "<bg" + std::to_string(colour) + ">"; };
    named.Colours = 8;
    const Pen body{15, 0, false, false, false};
    const Pen frame{11, 2, false, false, false};
    const Pen bold{3, 2, true, false, false};
    const struct {
        const char* Name;
        const TerminalCaps& Caps;
        std::optional<Pen> From;  // empty: not known
        Pen To;
        const char* Sent;
        // Stays false where the reset is just the 0 inside an ANSI sequence, as in
        // "\x1B[0;93;42m"; the separate <off> string is what counts.
        bool WasReset;  // the attributes-off string went out
    } rows[] = {
        {"same pen", ansi, body, body, "", false},
        {"unknown: from a reset", ansi, std::nullopt, body, "\x1B[0;97;40m", false},
        {"colours only", ansi, body, frame, "\x1B[93;42m", false},
        {"foreground only", ansi, frame, Pen{15, 2, false, false, false}, "\x1B[97m", false},
        {"leaving bold resets", ansi, bold, frame, "\x1B[0;93;42m", false},
        {"into bold", ansi, frame, bold, "\x1B[1;33m", false},
        {"terminfo: leaving bold", named, bold, Pen{3, 2, false, false, false}, "<off><fg3><bg2>", true},
        {"terminfo: colours", named, Pen{3, 2, false, false, false}, Pen{7, 0, false, false, false}, "<fg7><bg0>", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        PenState state;
        if (row.From) {
            // These bytes are dropped, since the call is there to make the state know its starting
            // pen. Without it Change would begin with a reset.
            std::string ignored;
            state.Change(ignored, *row.From, row.Caps);
        }
        std::string out;
        EXPECT_EQ(state.Change(out, row.To, row.Caps), row.WasReset);
        EXPECT_EQ(out, row.Sent);
        EXPECT_EQ(state.Current(), row.To);
    }
}

}  // namespace
}  // namespace textui
