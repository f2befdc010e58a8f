// What the editor's screens cost on the wire: the bytes the screen writer
// sends an 80x25 xterm-256color for the first frame, a toggle and a page turn.
#include <cstdio>
#include <string>
#include <vector>

#include "options/OptionKind.h"
#include "tests/screens/ScreensFixture.h"
#include "textui/terminal/ScreenWriter.h"

namespace screens_test {
namespace {

// The headless backend that also sends each present through the writer,
// and counts what was sent between one key read and the next.
class XtermBytes : public textui::HeadlessBackend {
public:
    XtermBytes() { writer_.SetTerminalSize(80, 25); }

    bool Present(const textui::Screen& screen) override {
        sent_ += writer_.Update(screen).size();
        return HeadlessBackend::Present(screen);
    }
    std::optional<textui::KeyCode> ReadKey(bool stopOnBreak) override {
        SentBeforeEachKey.push_back(sent_);
        sent_ = 0;
        return HeadlessBackend::ReadKey(stopOnBreak);
    }

    std::vector<std::size_t> SentBeforeEachKey;

private:
    textui::ScreenWriter writer_{textui::AnsiCaps(256, textui::OutputCharset::Utf8)};
    std::size_t sent_ = 0;
};

// The catalogue the terminal benchmarks measure: option i a number where i
// is a multiple of ten, else a switch, off for odd i and on for even i.
options::OptionTable MeasuredCatalogue(int count) {
    static const char* const phrases[] = {"log every call",      "allow new users",    "check for mail at logon",
                                          "show bulletins",      "enable chat paging", "ring bell on page",
                                          "use ANSI graphics"};
    options::OptionTable table;
    for (int i = 1; i <= count; ++i) {
        char number[12];  // room for any int, though the catalogue stops at 501
        std::snprintf(number, sizeof number, "%03d", i);
        options::OptionEntry entry{std::string("OPT") + number,
                                   std::string("Sample option ") + number + " - " + phrases[i % 7],
                                   i % 10 == 0 ? '#' : (i % 2 != 0 ? 'N' : 'Y'), 0};
        options::SetDefaultValue(entry);
        table.Entries.push_back(entry);
    }
    return table;
}

using ScreenBytes = ScreensTest;

TEST_F(ScreenBytes, FirstFrameToggleAndPageTurnAtFortyOptions) {
    XtermBytes xterm;
    ui.Io = &xterm;
    ui.KeyAwaited = false;  // as the run starts: the first frame goes out whole
    // A toggled back first: the page turn leaves a page without a mark, as it was measured.
    for (const auto& key : {CharKey('a'), CharKey('a'), F10, Esc}) xterm.QueueKey(key);
    options::OptionTable table = MeasuredCatalogue(40);
    BuildScreen();
    for (const options::OptionEntry& entry : table.Entries) state.ValuesRead.push_back(entry.Value);  // so the toggle marks A
    screens::EditOptions(state, ui, table);
    ui.Io = &keys;

    ASSERT_EQ(xterm.SentBeforeEachKey.size(), 4u);
    // No more than the writer sent when these figures were taken, the
    // toggle's "*" mark included.
    EXPECT_LE(xterm.SentBeforeEachKey[0], 3000u) << "the first frame";
    EXPECT_LE(xterm.SentBeforeEachKey[1], 20u) << "the toggle of option A, with its mark";
    EXPECT_LE(xterm.SentBeforeEachKey[3], 185u) << "the turn to page 2";
}

}  // namespace
}  // namespace screens_test
