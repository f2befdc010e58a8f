// One page of the option table in the options window.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "options/OptionKind.h"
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
    return static_cast<std::size_t>(i) < valuesRead.size() && table[i].Value != valuesRead[static_cast<std::size_t>(i)] &&
           options::KindOf(table[i].Kind) != options::ValueKind::None;
}

// All that a row of the window is made of. A row made of the same as the last
// time it was made has the same cells, which are then taken as they were.
struct RowInputs {
    int Width = 0;
    std::uint8_t TextAttr = 0;
    std::uint8_t LineAttr = 0;
    int IndicatorAt = -1;  // the indicator's column in the row, -1 where it is not in it
    std::int16_t Page = 0;  // the indicator's numbers, where it is in the row
    int PageCount = 0;
    int Letter = -1;  // the page position of an option's line; -2 for the empty catalogue's; -1 for none
    char Kind = ' ';
    std::int16_t Value = 0;
    bool Changed = false;
    friend bool operator==(const RowInputs&, const RowInputs&) = default;
};

struct MadeRow {
    bool Made = false;
    RowInputs Inputs;
    options::DescriptionText Description;  // of the option the line shows
    std::array<textui::Cell, textui::ScreenColumns> Row;
};

void MakeRow(const RowInputs& in, const options::OptionEntry* entry, std::string_view indicator, std::string& line,
             std::array<textui::Cell, textui::ScreenColumns>& cells) {
    line.clear();
    if (in.Letter == -2) {
        line = EmptyCatalogueLine.substr(0, static_cast<std::size_t>(in.Width));
    } else if (in.Letter >= 0) {
        MakeOptionLine(line, *entry, in.Letter, static_cast<std::size_t>(in.Width), in.Changed);
    }
    // The line over the indicator over the blank, each cell written once.
    const std::size_t used = line.size();
    for (std::size_t c = 0; c < used; ++c) cells[c] = {line[c], in.LineAttr};
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(used), cells.begin() + in.Width, textui::Cell{' ', in.TextAttr});
    if (in.IndicatorAt >= 0) {
        for (std::size_t c = std::max(used, static_cast<std::size_t>(in.IndicatorAt)),
                         after = static_cast<std::size_t>(in.IndicatorAt) + indicator.size();
             c < after; ++c) {
            cells[c] = {indicator[c - static_cast<std::size_t>(in.IndicatorAt)], IndicatorAttr};
        }
    }
}

}  // namespace

// Each row of the window is made as the whole page is drawn (blank in the
// window's colours, the indicator, the row's line) and written only where it
// differs, so that a key costs no more than the lines it changed. A row made
// of the same as the last time keeps the cells made then.
void DrawOptionPage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page,
                    const std::vector<std::int16_t>& valuesRead) {
    const textui::Rect area = ui.Active;
    const int width = area.X2 - area.X1 + 1;
    const std::uint8_t lineAttr = textui::MapAttribute(ui, LineAttr);
    const int last = table.LastOption();
    const int pageCount = last / OptionsPerPage + 1;
    // "Page N/M", made in place: it is made again for every key.
    char indicatorText[32] = "Page ";
    char* indicatorEnd = std::to_chars(indicatorText + 5, indicatorText + 16, page + 1).ptr;
    *indicatorEnd++ = '/';
    indicatorEnd = std::to_chars(indicatorEnd, indicatorText + sizeof indicatorText, pageCount).ptr;
    const std::string_view indicator(indicatorText, static_cast<std::size_t>(indicatorEnd - indicatorText));
    const bool indicatorInside = IndicatorRow >= area.Y1 && IndicatorRow <= area.Y2 && IndicatorColumn >= area.X1 &&
                                 IndicatorColumn + static_cast<int>(indicator.size()) - 1 <= area.X2;
    const int first = page * OptionsPerPage;
    static std::array<MadeRow, textui::ScreenRows + 1> made;  // by screen row
    static std::string line;  // where a row's text is made, its room kept
    RowInputs in;
    in.Width = width;
    in.TextAttr = ui.TextAttribute;
    in.LineAttr = lineAttr;
    for (int row = area.Y1; row <= area.Y2; ++row) {
        const bool withIndicator = indicatorInside && row == IndicatorRow;
        in.IndicatorAt = withIndicator ? IndicatorColumn - area.X1 : -1;
        in.Page = withIndicator ? page : 0;
        in.PageCount = withIndicator ? pageCount : 0;
        const int k = row - area.Y1;
        const options::OptionEntry* entry = nullptr;
        in.Letter = -1;
        if (last < 0) {
            if (k == 0) in.Letter = -2;
        } else if (k < OptionsPerPage && first + k <= last) {
            entry = &table[first + k];
            in.Letter = k;
            in.Kind = entry->Kind;
            in.Value = entry->Value;
            in.Changed = IsChanged(table, first + k, valuesRead);
        }
        if (entry == nullptr) {
            in.Kind = ' ';
            in.Value = 0;
            in.Changed = false;
        }
        MadeRow& kept = made[static_cast<std::size_t>(row)];
        // A copy of the entry's text shares its kept bytes: a row keeps none anew.
        const options::DescriptionText description = entry != nullptr ? entry->Description : options::DescriptionText();
        if (!kept.Made || !(kept.Inputs == in) || !(kept.Description == description)) {
            MakeRow(in, entry, indicator, line, kept.Row);
            kept.Inputs = in;
            kept.Description = description;
            kept.Made = true;
        }
        textui::PutWindowRow(ui, row - area.Y1 + 1, kept.Row.data());
    }
    // Where the window is not the options window, the indicator goes where it always stands.
    if (!indicatorInside) textui::WriteOnScreen(ui, indicator, IndicatorRow, IndicatorColumn, IndicatorAttr);
    textui::MoveCursor(ui, 1, 1);
}

}  // namespace screens
