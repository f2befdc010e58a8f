// Every screen of a run as the writer sends it, against the same screen drawn
// the plain way (each cell addressed, its attributes set from a reset), both
// read back through libvterm on the terminal types the editor meets: the
// shorter bytes must leave the very same cells.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "tests/support/TempDirectory.h"
#include "textui/HeadlessBackend.h"
#include "textui/curses/Terminfo.h"
#include "textui/terminal/GlyphCache.h"
#include "textui/terminal/ScreenWriter.h"
#include "textui/terminal/TerminalProfile.h"

namespace {

using textui::KeyCode;

// An 80x25 emulator fed bytes.
class Emulator {
public:
    explicit Emulator(bool utf8) : vt_(vterm_new(textui::ScreenRows, textui::ScreenColumns), vterm_free) {
        vterm_set_utf8(vt_.get(), utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
    VTermScreenCell At(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

private:
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
    VTermScreen* screen_ = nullptr;
};

// The cell by cell differences of two emulators' screens, for the first few.
std::string Differences(const Emulator& sent, const Emulator& plain) {
    std::string found;
    int count = 0;
    for (int row = 0; row < textui::ScreenRows; ++row) {
        for (int column = 0; column < textui::ScreenColumns; ++column) {
            VTermScreenCell a = sent.At(row, column);
            VTermScreenCell b = plain.At(row, column);
            // An erased cell holds no character, a blank drawn one a blank: they look the same.
            for (VTermScreenCell* cell : {&a, &b}) {
                if (cell->chars[0] == 0) cell->chars[0] = ' ';
            }
            const bool same = a.chars[0] == b.chars[0] && a.attrs.bold == b.attrs.bold &&
                              a.attrs.reverse == b.attrs.reverse && a.attrs.blink == b.attrs.blink &&
                              vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
            if (!same && count++ < 5) {
                found += "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": U+" +
                         std::to_string(a.chars[0]) + " against U+" + std::to_string(b.chars[0]) + "; ";
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " cells differ: " + found;
}

// The screen drawn the plain way: every cell addressed, its pen set after a
// reset, line drawing entered and left around each character that needs it.
std::string PlainFrame(const textui::Screen& screen, const textui::TerminalCaps& caps) {
    std::string out = caps.AttributesOff + caps.ClearScreen;
    for (int row = 1; row <= textui::ScreenRows; ++row) {
        for (int column = 1; column <= textui::ScreenColumns; ++column) {
            if (caps.AutoMarginScrolls && row == textui::ScreenRows && column == textui::ScreenColumns) continue;
            const textui::Cell& cell = screen.At(column, row);
            const textui::Pen pen = textui::PenFor(cell.Attr, caps);
            out += caps.CursorAddress(row - 1, column - 1) + caps.AttributesOff;
            if (pen.Bold) out += caps.Bold;
            if (pen.Blink) out += caps.Blink;
            if (pen.Reverse) out += caps.Reverse;
            if (pen.Foreground >= 0 && caps.Foreground) out += caps.Foreground(pen.Foreground);
            if (pen.Background >= 0 && caps.Background) out += caps.Background(pen.Background);
            const textui::Glyph glyph = textui::MakeGlyph(cell.Char, caps);
            out += glyph.LineDrawing ? caps.EnterLineDrawing + glyph.Bytes + caps.ExitLineDrawing : glyph.Bytes;
        }
    }
    return out;
}

// The run's headless backend, which also sends every present through the
// writer to one emulator and checks it against a plain drawing of the same
// screen on another.
class WireChecked : public textui::Backend {
public:
    // The faults and the count of screens are the test's: the run frees its backend.
    WireChecked(textui::HeadlessBackend& keys, const textui::TerminalProfile& profile, std::vector<std::string>& faults,
                int& presents)
        : Faults(faults), Presents(presents), keys_(keys), caps_(profile.Caps), enter_(profile.Enter), writer_(profile.Caps),
          sent_(profile.Caps.Charset == textui::OutputCharset::Utf8) {
        writer_.SetTerminalSize(80, 25);
        sent_.Feed(enter_);
    }
    bool Present(const textui::Screen& screen) override {
        sent_.Feed(writer_.Update(screen));
        Emulator plain(caps_.Charset == textui::OutputCharset::Utf8);
        plain.Feed(enter_ + PlainFrame(screen, caps_));
        const std::string differences = Differences(sent_, plain);
        if (!differences.empty()) Faults.push_back("screen " + std::to_string(Presents) + ": " + differences);
        ++Presents;
        return keys_.Present(screen);
    }
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override { return keys_.ReadKey(stopOnBreak); }
    bool BreakPending() override { return keys_.BreakPending(); }
    bool Monochrome() const override { return caps_.Monochrome; }

    std::vector<std::string>& Faults;
    int& Presents;

private:
    textui::HeadlessBackend& keys_;
    textui::TerminalCaps caps_;
    std::string enter_;
    textui::ScreenWriter writer_;
    Emulator sent_;
};

const std::string Catalogue =
    "ASKPHONE,Y,Ask a new caller for a telephone number,\r\n"
    "ALIASES,N,Allow callers to log on under an alias,\r\n"
    "NODES,#,Number of nodes,\r\n"
    "* and enough for a second page\r\n"
    "OPT04,N,Option four,\r\nOPT05,Y,Option five,\r\nOPT06,#,Option six,\r\nOPT07,N,Option seven,\r\n"
    "OPT08,N,Option eight,\r\nOPT09,Y,Option nine,\r\nOPT10,#,Option ten,\r\nOPT11,N,Option eleven,\r\n"
    "OPT12,N,Option twelve,\r\nOPT13,Y,Option thirteen,\r\nOPT14,#,Option fourteen,\r\nOPT15,N,Option fifteen,\r\n";

struct WireCase {
    const char* Term;
    textui::OutputCharset Charset;
    bool NoColour;
};

void PrintTo(const WireCase& c, std::ostream* out) { *out << c.Term << (c.NoColour ? " NO_COLOR" : ""); }

class WireScreens : public support::TempDirectory, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireScreens, EveryScreenOfARunLeavesTheCellsOfAPlainDrawing) {
    const WireCase& c = GetParam();
    const std::shared_ptr<textui::TerminfoDescription> description = textui::TerminfoDescription::Load(c.Term);
    if (!description) GTEST_SKIP() << c.Term << " is not described on this system";
    const textui::TerminalProfile profile = textui::MakeTerminalProfile(description, c.Term, c.Charset, c.NoColour);

    WriteFile("Vnconfig.dat", Catalogue);
    WriteFile("Startup.bbs", "NODES 4\r\n");
    textui::HeadlessBackend keys;
    // The first frame, a toggle, a page turn and back, the number window,
    // Find, Help, then the list of changes with the save question.
    keys.QueueText("a");
    keys.QueueKey({0, textui::scan::F10});
    keys.QueueKey({0, textui::scan::F9});
    keys.QueueText("c12\r/OPT1\r?x\x1Bn");
    std::vector<std::string> faults;
    int presents = 0;
    text::StringSink out;
    text::StringSink err;
    const char* argv[] = {"vnconfig"};
    const int exitCode = driver::Main(
        [&] { return std::make_unique<WireChecked>(keys, profile, faults, presents); },
        1, argv, out, err);
    EXPECT_EQ(exitCode, 0) << err.Text;
    EXPECT_TRUE(keys.ScriptEmpty());
    EXPECT_GE(presents, 10);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Screens of blanks, words, frame pieces and a few colours, each the last
// one changed here and there: whatever the writer skips, joins or draws
// again, the cells must come out as drawn the plain way.
TEST_P(WireScreens, ChangedScreensOfAnyMakeLeaveTheCellsOfAPlainDrawing) {
    const WireCase& c = GetParam();
    const std::shared_ptr<textui::TerminfoDescription> description = textui::TerminfoDescription::Load(c.Term);
    if (!description) GTEST_SKIP() << c.Term << " is not described on this system";
    const textui::TerminalProfile profile = textui::MakeTerminalProfile(description, c.Term, c.Charset, c.NoColour);
    textui::ScreenWriter writer(profile.Caps);
    writer.SetTerminalSize(80, 25);
    const bool utf8 = profile.Caps.Charset == textui::OutputCharset::Utf8;
    Emulator sent(utf8);
    sent.Feed(profile.Enter);
    const char chars[] = {' ', ' ', ' ', 'a', 'b', '\xCD', '\xB3', '\xC9', '\xC4', '\x82', '\xDB'};
    const std::uint8_t attrs[] = {0x1F, 0x1F, 0x17, 0x70, 0x07, 0x4E, 0x2E, 0x0F};
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 8) % below;
    };
    textui::Screen screen;
    for (textui::Cell& cell : screen.Cells) cell = {chars[next(3) == 0 ? next(11) : 0], attrs[next(4) == 0 ? next(8) : 0]};
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE("screen " + std::to_string(step));
        screen.CursorRow = static_cast<int>(next(25)) + 1;
        screen.CursorColumn = static_cast<int>(next(80)) + 1;
        screen.ChangedRows = textui::AllRows;
        sent.Feed(writer.Update(screen));
        Emulator plain(utf8);
        plain.Feed(profile.Enter + PlainFrame(screen, profile.Caps));
        const std::string differences = Differences(sent, plain);
        ASSERT_TRUE(differences.empty()) << differences;
        // Runs of changes along a row: words with single blanks between, frames, colours.
        for (int change = static_cast<int>(next(12)); change >= 0; --change) {
            const auto at = static_cast<std::size_t>(next(2000));
            for (std::size_t i = at; i < std::min<std::size_t>(at + next(30), 2000); ++i) {
                screen.Cells[i] = {next(4) == 0 ? ' ' : chars[next(11)], attrs[next(3) == 0 ? next(8) : 0]};
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, WireScreens,
                         ::testing::Values(WireCase{"xterm-256color", textui::OutputCharset::Utf8, false},
                                           WireCase{"linux", textui::OutputCharset::Utf8, false},
                                           WireCase{"vt100", textui::OutputCharset::Ascii, false},
                                           WireCase{"screen-256color", textui::OutputCharset::Utf8, false},
                                           WireCase{"xterm-256color", textui::OutputCharset::Latin1, true}),
                         [](const ::testing::TestParamInfo<WireCase>& info) {
                             std::string name = std::string(info.param.Term) + (info.param.NoColour ? "_NO_COLOR" : "");
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
