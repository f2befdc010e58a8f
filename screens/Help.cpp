// Help: the keys, and what --set takes for each line of the page shown.
#include <algorithm>
#include <string>

#include "options/OptionKind.h"
#include "screens/Screens.h"
#include "text/Text.h"

namespace screens {

namespace {

constexpr std::size_t HelpWidth = 76;  // from window column 2 to one before the edge

// These six lines, the blank, the heading and up to 14 options make 22 rows, just what the frame
// of a 24-row window leaves. Unlike the option lines they are not cut to HelpWidth, so each must
// fit by itself.
constexpr std::string_view KeyLines[] = {
    "A to N  change that option: a switch flips, a number opens its window",
    "F10 Right PgDn  next page    F9 Left PgUp  previous page",
    "Home first page  End last page  / Find  ? Help  U undo",
    "ESC  end; if anything changed: Y saves, N does not, ESC comes back",
    "Ctrl+C  end at once, saving nothing    *  marks a changed value",
    "Number window: Enter alone is Default; ESC on an empty line keeps the value",
};

std::string Takes(const options::OptionTable& table, const options::OptionEntry& entry) {
    // An entry of kind None skips the keyword check, so it reports "no value to set" whether or
    // not its keyword can be reached.
    if (options::KindOf(entry.Kind) != options::ValueKind::None && !options::KeywordReaches(table, entry)) {
        return "--set cannot name it";
    }
    switch (options::KindOf(entry.Kind)) {
    case options::ValueKind::Switch:
        return "Yes/No";
    case options::ValueKind::Number:
        return std::string(options::NumberRangeText);
    case options::ValueKind::None:
        break;
    }
    return "no value to set";
}

}  // namespace

std::vector<std::string> HelpLines(const options::OptionTable& table, std::int16_t page) {
    std::vector<std::string> lines(std::begin(KeyLines), std::end(KeyLines));
    lines.emplace_back();
    lines.push_back("Page " + text::IntegerToText(page + 1) + ": the letter, the keyword, what --set takes");
    const int first = page * OptionsPerPage;
    // A short last page stops at the table's end: with LastOption 30, page 2 runs from 28 to 30,
    // letters A to C. An empty table gives -1, and neither loop runs.
    const int last = std::min<int>(table.LastOption(), first + OptionsPerPage - 1);
    std::size_t width = 0;
    // The longest keyword on this page sets the column, so the padding subtraction below cannot
    // wrap.
    for (int i = first; i <= last; ++i) width = std::max(width, table[i].Name.size());
    for (int i = first; i <= last; ++i) {
        std::string line(1, static_cast<char>('A' + i - first));
        line += "  " + table[i].Name + std::string(width - table[i].Name.size(), ' ') + "  " + Takes(table, table[i]);
        lines.push_back(line.substr(0, HelpWidth));
    }
    return lines;
}

void ShowHelp(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page) {
    OpenFramedWindow(ui, 1, 1, 80, 24, "Help");
    const std::vector<std::string> lines = HelpLines(table, page);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        textui::WriteInWindow(ui, lines[k], static_cast<int>(k) + 1, 2, BodyAttr);
    }
    // ReadBiosKey presents nothing itself, so the window has to be put on the screen before the
    // wait.
    textui::PresentScreen(ui);
    (void)ReadBiosKey(ui);  // any key closes it, and does nothing else
    CloseTopWindow(ui);
}

}  // namespace screens
