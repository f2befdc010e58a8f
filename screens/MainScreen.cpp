// The standing screen: title, options and instructions windows.
#include <string>

#include "text/Text.h"
#include "screens/ConsoleCheck.h"
#include "screens/Screens.h"

namespace screens {

namespace {
constexpr std::string_view TitleNotice = " - (c) VANTO Systems";
constexpr int InstructionWidth = 75;
}  // namespace

textui::TextWindow* OpenFramedWindow(textui::TextUi& ui, int x1, int y1, int x2, int y2, std::string_view header) {
    const std::string_view copied = header.substr(0, text::MaxTextLength);
    auto created = textui::CreateTextWindow(ui, x1, y1, x2, y2, true, false, true, BodyAttr, FrameAttr, HeaderAttr,
                                            copied);
    textui::TextWindow* window = created ? textui::ShowTextWindow(ui, std::move(created)) : nullptr;
    textui::ClearActiveWindow(ui);
    return window;
}

std::string CenterText(std::string_view text, int width) {
    const int length = static_cast<int>(text.size());
    if (length >= width) {
        return std::string(text);
    }
    std::string centred(static_cast<std::size_t>((width - length) / 2), ' ');
    centred += text;
    centred.resize(static_cast<std::size_t>(width), ' ');
    return centred;
}

void BuildMainScreen(ScreenState& state, textui::TextUi& ui) {
    textui::ClearActiveWindow(ui);
    state.ChangesMade = false;

    std::string title(TitleLine);
    title += TitleNotice;
    OpenFramedWindow(ui, 1, 1, 80, 3, title);

    OpenFramedWindow(ui, 1, 21, 80, 25, "Instructions");
    constexpr auto place = files::HaltPlace::InstructionsWrite;
    CheckedWrite(ui, CenterText("Press corresponding letter to change option", InstructionWidth) + "\r\n", place);
    CheckedWrite(ui, CenterText("Press F9 for previous page   F10 for next page", InstructionWidth) + "\r\n", place);
    // No line end after the last line, so the window never scrolls.
    CheckedWrite(ui, CenterText("Press ESC to Quit/Save/Abort", InstructionWidth), place);

    OpenFramedWindow(ui, 1, 4, 80, 20, "Options To Set");
}

}  // namespace screens
