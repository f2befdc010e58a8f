// The question whether to save the changes, answered by Y or N, or put off
// with ESC; and the list of what changed, shown while it is asked.
#include <string>

#include "options/OptionKind.h"
#include "screens/ConsoleCheck.h"
#include "screens/Places.h"
#include "screens/Screens.h"
#include "text/Text.h"

namespace screens {

namespace {

constexpr char EscChar = 27;
// Below the dialog, in the rows it leaves blank; row 24 is its last, so an
// 80x24 terminal shows the whole window.
constexpr int ChangesTop = 16;
constexpr int ChangesBottom = 24;
constexpr int ChangesRows = ChangesBottom - ChangesTop - 1;
constexpr int ChangesColumn = 3;
constexpr std::size_t ChangesWidth = 76;

std::string ChangeLine(const options::OptionTable& table, int index, std::int16_t before) {
    const options::OptionEntry& entry = table[index];
    options::OptionEntry old = entry;
    old.Value = before;
    std::string line(1, static_cast<char>('A' + index % OptionsPerPage));
    line += "  p" + text::IntegerToText(index / OptionsPerPage + 1) + "  " + entry.Name + "  ";
    line += options::ValueText(old) + " -> " + options::ValueText(entry);
    return line;
}

}  // namespace

std::vector<std::string> ChangesList(const options::OptionTable& table, const std::vector<std::int16_t>& valuesRead) {
    std::vector<int> changed;
    for (int i = 0; i <= table.LastOption() && static_cast<std::size_t>(i) < valuesRead.size(); ++i) {
        if (options::KindOf(table[i].Kind) != options::ValueKind::None && table[i].Value != valuesRead[i]) {
            changed.push_back(i);
        }
    }
    if (changed.empty()) return {"No value differs from the file as it was read"};
    const std::size_t shown = changed.size() <= ChangesRows ? changed.size() : ChangesRows - 1;
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < shown; ++k) lines.push_back(ChangeLine(table, changed[k], valuesRead[changed[k]]));
    if (shown < changed.size()) lines.push_back("and " + text::IntegerToText(static_cast<long long>(changed.size() - shown)) + " more");
    return lines;
}

void OpenChangesWindow(textui::TextUi& ui, const std::vector<std::string>& lines) {
    OpenFramedWindow(ui, 1, ChangesTop, 80, ChangesBottom, "Values Changed");
    for (std::size_t k = 0; k < lines.size() && k < ChangesRows; ++k) {
        textui::WriteInWindow(ui, std::string_view(lines[k]).substr(0, ChangesWidth), static_cast<int>(k) + 1,
                              ChangesColumn, BodyAttr);
    }
}

SaveAnswer ConfirmSave(textui::TextUi& ui, std::string_view question) {
    OpenDialogWindow(ui, "Changes Made");
    textui::MoveCursor(ui, 3, 2);
    CheckedWrite(ui, question, places::SaveQuestionWrite);
    // A key without a character gives 0 and then its scan code; both count as
    // typed characters, so Shift+F6 (59h 'Y') answers yes. Only a typed ESC
    // puts the question off, not a scan code of the same number.
    SaveAnswer answer = SaveAnswer::Back;
    for (bool scanCode = false;;) {
        const auto typed = static_cast<char>(textui::ReadKeyChar(ui));
        const char c = text::UpperCaseChar(typed);
        if (c == 'Y' || c == 'N') {
            answer = c == 'Y' ? SaveAnswer::Yes : SaveAnswer::No;
            break;
        }
        if (typed == EscChar && !scanCode) break;
        scanCode = typed == 0 && !scanCode;
    }
    CloseTopWindow(ui);
    return answer;
}

}  // namespace screens
