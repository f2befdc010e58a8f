// A session of the screens over the headless backend: keys in, cells out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "options/OptionTable.h"
#include "screens/Screens.h"
#include "textui/HeadlessBackend.h"
#include "textui/KeyCodes.h"
#include "textui/TextUi.h"
#include "tests/support/ScreenText.h"

namespace screens_test {

inline const textui::KeyCode Enter{0x0D, textui::scan::Enter};
inline const textui::KeyCode Esc{0x1B, textui::scan::Esc};
inline const textui::KeyCode F9{0, textui::scan::F9};
inline const textui::KeyCode F10{0, textui::scan::F10};
inline const textui::KeyCode Left{0, textui::scan::Left};
inline const textui::KeyCode Right{0, textui::scan::Right};

// The options window's outer rectangle, the top window while options are edited.
inline const textui::Rect OptionsWindowRect{1, 4, 80, 20};

inline textui::KeyCode CharKey(unsigned char c) { return {c, 0}; }
inline textui::KeyCode ScanKey(std::uint8_t scan) { return {0, scan}; }

// count entries of one kind, all at their defaults; descriptions "Option n".
inline options::OptionTable MakeTable(int count, char kind = 'N') {
    options::OptionTable table;
    for (int i = 1; i <= count; ++i) {
        table.Entries.push_back({"OPT" + std::to_string(i), "Option " + std::to_string(i), kind, 0});
    }
    return table;
}

using support::AttrAt;
using support::RowText;
using support::TextAt;

// count horizontal frame characters, as RowText and TextAt render them.
inline std::string Across(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += "\u2550";
    }
    return line;
}

inline std::string Padded(std::string_view text, std::size_t width) {
    std::string padded(text);
    padded.resize(width, ' ');
    return padded;
}

class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() {
        ui.Io = &keys;
        ui.KeyAwaited = true;  // as past the first key, where every present goes out at once
        ui.MonoColourMapping = true;  // as the run sets its screen up
        textui::SetTextColour(ui, 15);
        textui::SetTextBackground(ui, 0);
    }

    void BuildScreen() { screens::BuildMainScreen(state, ui); }

    void Queue(std::initializer_list<textui::KeyCode> list) {
        for (const auto& key : list) {
            keys.QueueKey(key);
        }
    }

    // The page indicator in the last interior row of the options window.
    std::string Indicator() const {
        std::string text = TextAt(ui, 70, 19, 10);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    textui::HeadlessBackend keys;
    textui::TextUi ui;
    screens::ScreenState state;
};

}  // namespace screens_test
