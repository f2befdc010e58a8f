// A text UI over the headless backend, white on black like the program's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenText.h"
#include "textui/HeadlessBackend.h"
#include "textui/TextUi.h"

namespace textui_test {

using support::AttrAt;
using support::RowText;
using support::TextAt;

inline std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

class TextUiTest : public ::testing::Test {
protected:
    TextUiTest() {
        ui.Io = &keys;
        ui.KeyAwaited = true;  // as past the first key, where every present goes out at once
        textui::SetTextColour(ui, 15);
        textui::SetTextBackground(ui, 0);
    }

    // Every cell a different character and attribute, so a wrong restore shows.
    void FillWithPattern() {
        for (std::size_t i = 0; i < ui.Cells.Cells.size(); ++i) {
            ui.Cells.Cells[i] = {static_cast<char>('!' + i % 90), static_cast<std::uint8_t>(i % 251)};
        }
    }

    textui::TextWindow* Show(int x1, int y1, int x2, int y2, std::string_view header = "", bool clear = true,
                             bool save = true) {
        return textui::ShowTextWindow(
            ui, textui::CreateTextWindow(ui, x1, y1, x2, y2, true, clear, save, 0x0F, 0x2E, 0x4E, header));
    }

    textui::HeadlessBackend keys;
    textui::TextUi ui;
};

}  // namespace textui_test
