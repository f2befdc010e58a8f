// One page of the option table in the options window.
#include <algorithm>
#include <string>
#include <utility>

#include "options/OptionKind.h"
#include "text/Text.h"
#include "screens/Screens.h"

namespace screens {

namespace {

constexpr int IndicatorRow = 19;
constexpr int IndicatorColumn = 70;
constexpr std::uint8_t LineAttr = 0x0F;
constexpr std::size_t DescriptionField = 50;
constexpr std::string_view Indent = "       ";
constexpr std::size_t MarkColumn = 5;  // two left of the letter: screen column 7
constexpr std::string_view EmptyCatalogueLine = "       The option catalogue holds no options.";

// Two blanks part the value from the description; an entry with no value shows none.
std::string ValueColumn(const options::OptionEntry& entry) {
    std::string value = options::ValueText(entry);
    return value.empty() ? value : "  " + value;
}

// A line that would run past the window's inner edge has its description cut,
// so that the whole value text still ends at the edge; lines that fit are not moved.
std::string OptionLine(const options::OptionEntry& entry, int k, std::size_t width, bool changed) {
    std::string line(Indent);
    if (changed) line[MarkColumn] = '*';
    line += static_cast<char>('A' + k);
    line += " - ";
    const std::string value = ValueColumn(entry);
    std::string_view description = entry.Description;
    const std::size_t room = width - std::min(width, line.size() + value.size());
    if (description.size() > room) description = description.substr(0, room);
    line += description;
    if (description.size() < DescriptionField) {
        line.append(DescriptionField - description.size(), ' ');
    }
    line += value;
    return line.substr(0, width);
}

// The page drawn whole, as it always is.
void DrawWholePage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page,
                   const std::vector<std::int16_t>& valuesRead) {
    textui::ClearActiveWindow(ui);

    const int last = table.LastOption();
    const int pageCount = last / OptionsPerPage + 1;
    const std::string indicator =
        "Page " + text::IntegerToText(page + 1) + "/" + text::IntegerToText(pageCount);
    textui::WriteOnScreen(ui, indicator, IndicatorRow, IndicatorColumn, IndicatorAttr);

    // WriteInWindow does not stop at the window's edge; nothing written here may pass it.
    const auto width = static_cast<std::size_t>(ui.Active.X2 - ui.Active.X1 + 1);
    if (last < 0) {
        textui::WriteInWindow(ui, EmptyCatalogueLine.substr(0, width), 1, 1, LineAttr);
        return;
    }
    const int first = page * OptionsPerPage;
    for (int i = first; i <= last && i < first + OptionsPerPage; ++i) {
        const int k = i - first;
        const bool changed = static_cast<std::size_t>(i) < valuesRead.size() &&
                             options::KindOf(table[i].Kind) != options::ValueKind::None &&
                             table[i].Value != valuesRead[static_cast<std::size_t>(i)];
        textui::WriteInWindow(ui, OptionLine(table[i], k, width, changed), k + 1, 1, LineAttr);
    }
}

}  // namespace

// The cells are those of the whole page drawn again; only the rows that came
// out different are marked as changed, so a key costs the terminal no more
// than what it changed.
void DrawOptionPage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page,
                    const std::vector<std::int16_t>& valuesRead) {
    const textui::Screen before = ui.Cells;
    DrawWholePage(ui, table, page, valuesRead);
    textui::Screen& after = ui.Cells;
    std::uint32_t changed = before.ChangedRows;
    for (int row = 1; row <= textui::ScreenRows; ++row) {
        const textui::Cell* now = &std::as_const(after).At(1, row);
        if (!std::equal(now, now + textui::ScreenColumns, &before.At(1, row))) changed |= textui::RowBit(row);
    }
    after.ChangedRows = changed;
}

}  // namespace screens
