// The key loop: letters select options, F9/F10, the arrows and PgUp/PgDn turn
// pages, Home and End jump to the first and the last page, / finds, ? helps,
// U takes back the last change, ESC ends.
#include "options/OptionKind.h"
#include "screens/ConsoleCheck.h"
#include "text/Text.h"
#include "screens/Screens.h"

namespace screens {

namespace {

constexpr std::uint8_t EscChar = 27;

std::int16_t PreviousPage(std::int16_t page, int last) {
    const int t = (page + MaxPages - 1) % MaxPages;
    return static_cast<std::int16_t>(t * OptionsPerPage > last ? last / OptionsPerPage : t);
}

std::int16_t NextPage(std::int16_t page, int last) {
    const int t = (page + 1) % MaxPages;
    return static_cast<std::int16_t>(t * OptionsPerPage > last ? 0 : t);
}

void SelectOption(ScreenState& state, textui::TextUi& ui, options::OptionTable& table, int index) {
    options::OptionEntry& entry = table[index];
    const std::int16_t before = entry.Value;
    switch (options::KindOf(entry.Kind)) {
    case options::ValueKind::Switch:
        options::ToggleSwitch(entry);
        break;
    case options::ValueKind::Number: {
        const std::optional<std::int16_t> value = NumberEntry(ui, NumberPrompt, entry);
        if (!value) return;  // left with ESC: nothing changed
        entry.Value = *value;
        break;
    }
    case options::ValueKind::None:
        break;
    }
    state.ChangesMade = true;
    if (entry.Value != before) state.Changes.push_back({index, before});
}

// The last change back as it was, on its page; nothing when none is left.
void TakeBackLastChange(ScreenState& state, options::OptionTable& table) {
    if (state.Changes.empty()) return;
    const ValueChange change = state.Changes.back();
    state.Changes.pop_back();
    table[change.Index].Value = change.Before;
    state.CurrentPage = static_cast<std::int16_t>(change.Index / OptionsPerPage);
}

// The line in the header colours, the cursor on its letter.
void MarkFoundLine(textui::TextUi& ui, int line) {
    textui::PaintWindowRow(ui, line + 1, HeaderAttr);
    textui::MoveCursor(ui, 8, line + 1);
}

}  // namespace

textui::KeyCode ReadBiosKey(textui::TextUi& ui) { return textui::ReadBiosKeyCode(ui); }

void EditOptions(ScreenState& state, textui::TextUi& ui, options::OptionTable& table) {
    std::int16_t& currentPage = state.CurrentPage;
    textui::KeyCode key;
    int found = -1;  // the page line of a Find hit, marked until the next key
    do {
        DrawOptionPage(ui, table, currentPage, state.ValuesRead);
        if (found >= 0) MarkFoundLine(ui, found);
        // Not under the I/O check: the page is no console write.
        textui::PresentScreen(ui);
        CheckedFirstFrame(ui);
        key = ReadBiosKey(ui);
        found = -1;
        const auto c = static_cast<std::uint8_t>(text::UpperCaseChar(static_cast<char>(key.Char)));
        const int last = table.LastOption();
        if (c >= 'A' && c <= 'N') {
            // A letter past the last entry names nothing and changes nothing.
            const int index = currentPage * OptionsPerPage + (c - 'A');
            if (index <= last) {
                SelectOption(state, ui, table, index);
            }
        } else if (c == 'U') {
            TakeBackLastChange(state, table);
        } else if (c == '/') {
            if (const std::optional<int> hit = FindOption(state.Find, ui, table)) {
                currentPage = static_cast<std::int16_t>(*hit / OptionsPerPage);
                found = *hit % OptionsPerPage;
            }
        } else if (c == '?') {
            ShowHelp(ui, table, currentPage);
        } else if (c == 0) {
            switch (key.Scan) {
            case textui::scan::F9:
            case textui::scan::Left:
            case textui::scan::PageUp:
                currentPage = PreviousPage(currentPage, last);
                break;
            case textui::scan::F10:
            case textui::scan::Right:
            case textui::scan::PageDown:
                currentPage = NextPage(currentPage, last);
                break;
            case textui::scan::Home:
                currentPage = 0;
                break;
            case textui::scan::End:
                // The page F9 shows from the first one: the last that holds options.
                currentPage = PreviousPage(0, last);
                break;
            default:
                break;
            }
        }
    } while (key.Char != EscChar);
}

}  // namespace screens
