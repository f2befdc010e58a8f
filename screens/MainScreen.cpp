// The standing screen: title, options and instructions windows.
#include <algorithm>
#include <string>

#include "screens/ConsoleCheck.h"
#include "screens/Places.h"
#include "screens/Screens.h"
#include "text/PrintableName.h"
#include "text/Text.h"

namespace screens {

namespace {
constexpr std::string_view TitleNotice = " - (c) VANTO Systems";
constexpr int InstructionWidth = 75;
constexpr int TitleRow = 2;
// The 80-column title window less its two frame columns.
constexpr std::size_t TitleRowWidth = 78;
// Must stay equal to the bottom row given to the options window in OpenStandingWindows.
constexpr int OptionsLowerFrameRow = 20;
constexpr std::string_view KeysLegend = " ? Help  / Find  U Undo ";
// Must match the number of windows OpenStandingWindows opens, since CloseStandingWindows removes
// that many from the top.
constexpr int StandingWindows = 3;  // title, instructions, options

}  // namespace

// The cut never splits an escaped byte.
std::string NameEnd(std::string_view name, std::size_t room) {
    std::string shown = text::PrintableName(name);
    if (shown.size() <= room) return shown;
    constexpr std::string_view cut = "...";
    // The max keeps the unsigned subtraction from wrapping and leaves at least one column for the
    // name, so a room under 4 can be exceeded.
    const std::size_t endRoom = std::max(room, cut.size() + 1) - cut.size();
    std::size_t start = name.size();
    for (std::size_t width = 0; start > 0; --start) {
        // Bytes are measured as printed, from the end backwards, and an escape counts whole. With
        // ten one-column bytes ABCDEFGHIJ and room 8, five fit, the sixth breaks the loop with
        // start at 5, and the result is "...FGHIJ".
        width += text::PrintableName(name.substr(start - 1, 1)).size();
        if (width > endRoom) break;
    }
    return std::string(cut) + text::PrintableName(name.substr(start));
}

std::string TextStart(std::string_view text, std::size_t room) {
    std::string shown = text::PrintableName(text);
    if (shown.size() <= room) return shown;
    constexpr std::string_view cut = "...";
    const std::size_t startRoom = std::max(room, cut.size() + 1) - cut.size();
    std::size_t end = 0;
    // The mirror of NameEnd: end stops on the first byte that does not fit, which is left out. The
    // same ten bytes in room 8 give "ABCDE...".
    for (std::size_t width = 0; end < text.size(); ++end) {
        width += text::PrintableName(text.substr(end, 1)).size();
        if (width > startRoom) break;
    }
    return text::PrintableName(text.substr(0, end)) + std::string(cut);
}

std::string FileInViewLine(std::string_view edited, std::string_view named, NamedFile how) {
    // The 8 is the length of "Editing ".
    if (how == NamedFile::Used) return "Editing " + NameEnd(edited, TitleRowWidth - 8);
    const std::string shownEdited = text::PrintableName(edited);
    const std::string rest =
        std::string(how == NamedFile::NotFound ? " not found" : " is read-only") + ": editing " + shownEdited;
    // The edited name is kept whole and the named one gets what is left. For " not found: editing
    // A.CFG", 25 columns, that is 53. The test avoids wrapping below zero when the rest alone
    // fills the row.
    const std::size_t room = TitleRowWidth > rest.size() ? TitleRowWidth - rest.size() : 0;
    return NameEnd(named, room) + rest;
}

void ShowFileInView(textui::TextUi& ui, std::string_view line) {
    // Cut first, because CenterText returns text that is too long unshortened, and it would run
    // over the frame.
    const std::string row = CenterText(line.substr(0, TitleRowWidth), static_cast<int>(TitleRowWidth));
    textui::WriteOnScreen(ui, row, TitleRow, 2, textui::MapAttribute(ui, BodyAttr));
}

// The pointer returned does not own the window; it must not be used once CloseTopWindow has freed
// it.
textui::TextWindow* OpenFramedWindow(textui::TextUi& ui, int x1, int y1, int x2, int y2, std::string_view header) {
    const std::string_view copied = header.substr(0, text::MaxTextLength);
    auto created = textui::CreateTextWindow(ui, x1, y1, x2, y2, true, false, true, BodyAttr, FrameAttr, HeaderAttr,
                                            copied);
    textui::TextWindow* window = created ? textui::ShowTextWindow(ui, std::move(created)) : nullptr;
    textui::ClearActiveWindow(ui);
    return window;
}

textui::TextWindow* OpenDialogWindow(textui::TextUi& ui, std::string_view header) {
    return OpenFramedWindow(ui, 10, 10, 70, 15, header);
}

// Takes whichever window is on top, so windows must be closed in the reverse of the order they
// were opened.
void CloseTopWindow(textui::TextUi& ui) { textui::FreeTextWindow(textui::RemoveTopWindow(ui)); }

std::string CenterText(std::string_view text, int width) {
    const int length = static_cast<int>(text.size());
    if (length >= width) {
        return std::string(text);
    }
    // An odd blank goes to the right: length 5 in width 10 gets 2 before and 3 after.
    std::string centred(static_cast<std::size_t>((width - length) / 2), ' ');
    centred += text;
    centred.resize(static_cast<std::size_t>(width), ' ');
    return centred;
}

// Resets only the change flag and the page. Coming back from the save question calls
// OpenStandingWindows directly instead, which leaves both as they were.
void BuildMainScreen(ScreenState& state, textui::TextUi& ui) {
    textui::ClearActiveWindow(ui);
    state.ChangesMade = false;
    state.CurrentPage = 0;
    OpenStandingWindows(ui);
}

void OpenStandingWindows(textui::TextUi& ui) {
    std::string title(TitleLine);
    title += TitleNotice;
    OpenFramedWindow(ui, 1, 1, 80, 3, title);

    OpenFramedWindow(ui, 1, 21, 80, 25, "Instructions");
    constexpr auto place = places::InstructionsWrite;
    // Console writes land in the active window, so these lines must come before the options window
    // opens.
    CheckedWrite(ui, CenterText("Press corresponding letter to change option", InstructionWidth) + "\r\n", place);
    CheckedWrite(ui, CenterText("Press F9 for previous page   F10 for next page", InstructionWidth) + "\r\n", place);
    // No line end after the last line, so the window never scrolls.
    CheckedWrite(ui, CenterText("Press ESC to Quit/Save/Abort", InstructionWidth), place);

    // Opened last so that it is the active window, whose area DrawOptionPage fills.
    const textui::TextWindow* options = OpenFramedWindow(ui, 1, 4, 80, 20, "Options To Set");
    // The new keys stand on the lower frame as the header stands on the upper one.
    const int legendColumn = 1 + (80 - static_cast<int>(KeysLegend.size())) / 2;
    // The legend is 24 columns long, so it starts at 1 + 56 / 2 = 29. If the window could not be
    // made, the header colour is mapped here instead of being read from it.
    textui::WriteOnScreen(ui, KeysLegend, OptionsLowerFrameRow, legendColumn,
                          options != nullptr ? options->HeaderAttr : textui::MapAttribute(ui, HeaderAttr));
}

void CloseStandingWindows(textui::TextUi& ui) {
    for (int i = 0; i < StandingWindows; ++i) CloseTopWindow(ui);
}

}  // namespace screens
