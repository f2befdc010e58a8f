// The question whether to save the changes, answered by Y or N, or put off
// with ESC; and the list of what changed, shown while it is asked.
#include <algorithm>
#include <string>

#include "options/OptionKind.h"
#include "screens/ConsoleCheck.h"
#include "screens/Places.h"
#include "screens/Screens.h"
#include "text/PrintableName.h"
#include "text/Text.h"

namespace screens {

namespace {

constexpr char EscChar = 27;
// Below the dialog, in the rows it leaves blank; row 24 is its last, so an
// 80x24 terminal shows the whole window.
constexpr int ChangesTop = 16;
constexpr int ChangesBottom = 24;
constexpr std::size_t ChangesRows = ChangesBottom - ChangesTop - 1;
constexpr int ChangesColumn = 3;
constexpr std::size_t ChangesWidth = 76;
constexpr std::string_view ChangesHeader = "Values Changed in ";
constexpr std::size_t HeaderRoom = 76;
constexpr std::uint8_t PageUpScan = 0x49;
constexpr std::uint8_t PageDownScan = 0x51;
// The Not Saved window's interior, columns 6 to 75: its texts from column 2.
constexpr std::size_t NotSavedWidth = 68;
constexpr std::size_t NotSavedReasonRowCount = 4;
constexpr int NotSavedColumn = 2;

std::string OptionPlace(int index) {
    std::string place(1, static_cast<char>('A' + index % OptionsPerPage));
    return place + "  p" + text::IntegerToText(index / OptionsPerPage + 1) + "  ";
}

// The file's text is cut to the window, so that a row always ends with what
// the save writes.
std::string ChangeRow(const options::OptionTable& table, const options::SaveDifference& difference) {
    using Kind = options::SaveDifference::Kind;
    const auto roomLeft = [](std::size_t used) { return used < ChangesWidth ? ChangesWidth - used : 0; };
    if (difference.What == Kind::LineNotKept) {
        const std::string lead = "line " + text::IntegerToText(difference.LineNumber) + " not kept: ";
        return lead + TextStart(difference.Before, roomLeft(lead.size()));
    }
    const std::string lead = OptionPlace(difference.Entry) + table[difference.Entry].Name + "  ";
    const std::string rest = " -> " + difference.After + (difference.What == Kind::Changed ? "" : " as read");
    return lead + TextStart(difference.Before, roomLeft(lead.size() + rest.size())) + rest;
}

}  // namespace

// The rows of the page cut to the window, the page indicator on the lower
// frame, written straight to the screen: the question may stand above them.
void ShowChangesPage(textui::TextUi& ui, const std::vector<std::string>& rows, int page) {
    const std::vector<std::string> lines = ChangesPage(rows, page);
    const std::uint8_t body = textui::MapAttribute(ui, BodyAttr);
    for (std::size_t k = 0; k < ChangesRows; ++k) {
        std::string line = k < lines.size() ? lines[k].substr(0, ChangesWidth) : std::string();
        line.resize(ChangesWidth, ' ');
        textui::WriteOnScreen(ui, line, ChangesTop + 1 + static_cast<int>(k), ChangesColumn + 1, body);
    }
    const int pages = ChangesPageCount(rows);
    if (pages > 1) {
        const std::string indicator =
            " " + text::IntegerToText(page + 1) + "/" + text::IntegerToText(pages) + " ";
        textui::WriteOnScreen(ui, indicator, ChangesBottom, 1 + (80 - static_cast<int>(indicator.size())) / 2,
                              textui::MapAttribute(ui, HeaderAttr));
    }
}

std::vector<std::string> NotSavedReasonRows(std::string_view reason) {
    std::vector<std::string> rows;
    while (!reason.empty()) {
        if (rows.size() + 1 == NotSavedReasonRowCount && reason.size() > NotSavedWidth) {
            rows.push_back(std::string(reason.substr(0, NotSavedWidth - 3)) + "...");
            break;
        }
        std::size_t cut = std::min(reason.size(), NotSavedWidth);
        // At the last blank that fits, where there is one.
        if (cut < reason.size()) {
            const std::size_t blank = reason.substr(0, cut + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) cut = blank;
        }
        rows.emplace_back(reason.substr(0, cut));
        reason.remove_prefix(cut);
        while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
    }
    return rows;
}

void ShowNotSaved(textui::TextUi& ui, std::string_view haltLine, std::string_view reason) {
    OpenFramedWindow(ui, 5, 9, 76, 16, "Not Saved");
    textui::WriteInWindow(ui, haltLine.substr(0, NotSavedWidth), 1, NotSavedColumn, BodyAttr);
    const std::vector<std::string> rows = NotSavedReasonRows(reason);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        textui::WriteInWindow(ui, rows[k], static_cast<int>(k) + 2, NotSavedColumn, BodyAttr);
    }
    textui::WriteInWindow(ui, "Press any key", 6, NotSavedColumn, BodyAttr);
    textui::MoveCursor(ui, NotSavedColumn + 13, 6);
    // A key without a character comes as 0 and then its scan code: both go.
    if (textui::ReadKeyChar(ui) == 0) textui::ReadKeyChar(ui);
    CloseTopWindow(ui);
}

std::vector<std::string> ChangesList(const options::OptionTable& table,
                                     const std::vector<options::SaveDifference>& differences,
                                     std::string_view fileName, const options::LinesRead& read) {
    std::vector<std::string> rows;
    if (read.NoLineNamesAnOption()) {
        // A long name shows its end, so that the row still says what the save does.
        constexpr std::string_view lead = "No line of ";
        const std::string rest = " names an option: the save replaces all " + text::IntegerToText(read.Lines) + " lines";
        rows.push_back(std::string(lead) + NameEnd(fileName, ChangesWidth - lead.size() - rest.size()) + rest);
    }
    for (const options::SaveDifference& difference : differences) rows.push_back(ChangeRow(table, difference));
    if (rows.empty()) rows.emplace_back("No value differs from the file as it was read");
    return rows;
}

int ChangesPageCount(const std::vector<std::string>& rows) {
    if (rows.size() <= ChangesRows) return 1;
    return static_cast<int>((rows.size() + ChangesRows - 2) / (ChangesRows - 1));
}

std::vector<std::string> ChangesPage(const std::vector<std::string>& rows, int page) {
    if (rows.size() <= ChangesRows) return rows;
    const std::size_t first = std::min(rows.size(), static_cast<std::size_t>(page) * (ChangesRows - 1));
    const std::size_t end = std::min(rows.size(), first + ChangesRows - 1);
    std::vector<std::string> lines(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                   rows.begin() + static_cast<std::ptrdiff_t>(end));
    if (end < rows.size()) lines.push_back("and " + text::IntegerToText(static_cast<long long>(rows.size() - end)) + " more");
    return lines;
}

void OpenChangesWindow(textui::TextUi& ui, std::string_view fileName, const std::vector<std::string>& rows) {
    const std::string header(ChangesHeader);
    OpenFramedWindow(ui, 1, ChangesTop, 80, ChangesBottom, header + NameEnd(fileName, HeaderRoom - header.size()));
    ShowChangesPage(ui, rows, 0);
}

SaveAnswer ConfirmSave(textui::TextUi& ui, std::string_view question, const std::function<void(int)>& turnPage) {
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
        if (scanCode && turnPage && (typed == PageDownScan || typed == PageUpScan)) {
            turnPage(typed == PageDownScan ? 1 : -1);
        }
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
