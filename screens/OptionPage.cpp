// One page of the option table in the options window.
#include <algorithm>
#include <array>
#include <cstring>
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
// Made in `line`, whose room is kept from one line to the next.
void MakeOptionLine(std::string& line, const options::OptionEntry& entry, int k, std::size_t width, bool changed) {
    line.assign(Indent);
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
    if (line.size() > width) line.resize(width);
}

bool IsChanged(const options::OptionTable& table, int i, const std::vector<std::int16_t>& valuesRead) {
    return static_cast<std::size_t>(i) < valuesRead.size() && options::KindOf(table[i].Kind) != options::ValueKind::None &&
           table[i].Value != valuesRead[static_cast<std::size_t>(i)];
}

}  // namespace

// Each row of the window is made as the whole page is drawn (blank in the
// window's colours, the indicator, the row's line) and written only where it
// differs, so that a key costs no more than the lines it changed.
void DrawOptionPage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page,
                    const std::vector<std::int16_t>& valuesRead) {
    const textui::Rect area = ui.Active;
    const int width = area.X2 - area.X1 + 1;
    const std::uint8_t lineAttr = textui::MapAttribute(ui, LineAttr);
    const int last = table.LastOption();
    const int pageCount = last / OptionsPerPage + 1;
    const std::string indicator = "Page " + text::IntegerToText(page + 1) + "/" + text::IntegerToText(pageCount);
    const bool indicatorInside = IndicatorRow >= area.Y1 && IndicatorRow <= area.Y2 && IndicatorColumn >= area.X1 &&
                                 IndicatorColumn + static_cast<int>(indicator.size()) - 1 <= area.X2;
    const int first = page * OptionsPerPage;
    std::array<textui::Cell, textui::ScreenColumns> cells;
    std::string line;
    line.reserve(textui::ScreenColumns);
    for (int row = area.Y1; row <= area.Y2; ++row) {
        std::fill_n(cells.begin(), width, textui::Cell{' ', ui.TextAttribute});
        if (indicatorInside && row == IndicatorRow) {
            for (std::size_t c = 0; c < indicator.size(); ++c) {
                cells[static_cast<std::size_t>(IndicatorColumn - area.X1) + c] = {indicator[c], IndicatorAttr};
            }
        }
        const int k = row - area.Y1;
        line.clear();
        if (last < 0) {
            if (k == 0) line = EmptyCatalogueLine.substr(0, static_cast<std::size_t>(width));
        } else if (k < OptionsPerPage && first + k <= last) {
            MakeOptionLine(line, table[first + k], k, static_cast<std::size_t>(width), IsChanged(table, first + k, valuesRead));
        }
        for (std::size_t c = 0; c < line.size(); ++c) cells[c] = {line[c], lineAttr};
        const textui::Cell* shown = &std::as_const(ui.Cells).At(area.X1, row);
        if (std::memcmp(shown, cells.data(), static_cast<std::size_t>(width) * sizeof(textui::Cell)) != 0) {
            std::copy_n(cells.begin(), width, &ui.Cells.At(area.X1, row));
        }
    }
    // Where the window is not the options window, the indicator goes where it always stands.
    if (!indicatorInside) textui::WriteOnScreen(ui, indicator, IndicatorRow, IndicatorColumn, IndicatorAttr);
    ui.Cells.CursorColumn = area.X1;
    ui.Cells.CursorRow = area.Y1;
}

}  // namespace screens
