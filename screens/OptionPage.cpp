// One page of the option table in the options window.
#include <string>

#include "options/TextHelpers.h"
#include "screens/Screens.h"

namespace screens {

namespace {

constexpr int IndicatorRow = 19;
constexpr int IndicatorColumn = 70;
constexpr std::uint8_t LineAttr = 0x0F;
constexpr std::size_t DescriptionField = 50;
constexpr std::string_view Indent = "       ";
constexpr std::string_view EmptyCatalogueLine = "       The option catalogue holds no options.";

std::string ValueText(const options::OptionEntry& entry) {
    switch (entry.Kind) {
    case '#':
        return entry.Value == 0 ? "  Default" : "  " + options::IntegerToText(entry.Value);
    case 'Y':
    case 'N':
        return entry.Value != 0 ? "  Yes" : "  No";
    default:
        return {};
    }
}

std::string OptionLine(const options::OptionEntry& entry, int k) {
    std::string line(Indent);
    line += static_cast<char>('A' + k);
    line += " - ";
    line += entry.Description;
    if (entry.Description.size() < DescriptionField) {
        line.append(DescriptionField - entry.Description.size(), ' ');
    }
    line += ValueText(entry);
    return line;
}

// WriteInWindow does not stop at the window's edge; a long line would run over
// the frame and into the next row, so it is cut at the interior's right edge.
void WriteLineInWindow(textui::TextUi& ui, std::string_view line, int row) {
    const auto width = static_cast<std::size_t>(ui.Active.X2 - ui.Active.X1 + 1);
    textui::WriteInWindow(ui, line.substr(0, width), row, 1, LineAttr);
}

}  // namespace

void DrawOptionPage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page) {
    textui::ClearActiveWindow(ui);

    const int last = table.LastOption();
    const int pageCount = last / OptionsPerPage + 1;
    const std::string indicator =
        "Page " + options::IntegerToText(page + 1) + "/" + options::IntegerToText(pageCount);
    textui::WriteOnScreen(ui, indicator, IndicatorRow, IndicatorColumn, IndicatorAttr);

    if (last < 0) {
        WriteLineInWindow(ui, EmptyCatalogueLine, 1);
        return;
    }
    const int first = page * OptionsPerPage;
    for (int i = first; i <= last && i < first + OptionsPerPage; ++i) {
        const int k = i - first;
        WriteLineInWindow(ui, OptionLine(table[i], k), k + 1);
    }
}

}  // namespace screens
