// Find: a line of text looked for in the options' keywords and descriptions.
#include <string>

#include "screens/Places.h"
#include "screens/Screens.h"
#include "text/Text.h"

namespace screens {

namespace {

bool Holds(const options::OptionEntry& entry, const std::string& upperText) {
    return text::UpperCaseText(entry.Name).find(upperText) != std::string::npos ||
           text::UpperCaseText(entry.Description).find(upperText) != std::string::npos;
}

}  // namespace

std::optional<int> FindNext(const options::OptionTable& table, std::string_view text, int after) {
    const int count = table.LastOption() + 1;
    if (count <= 0 || text.empty()) return std::nullopt;
    const std::string upper = text::UpperCaseText(text);
    // From the option after the last hit, round to that hit itself.
    const int start = after < 0 || after >= count ? 0 : after + 1;
    for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        if (Holds(table[i], upper)) return i;
    }
    return std::nullopt;
}

std::optional<int> FindOption(FindState& find, textui::TextUi& ui, const options::OptionTable& table) {
    std::string note;
    for (;;) {
        const textui::LineOrLeave line =
            AskInDialog(ui, "Find", note, FindPrompt, places::FindPromptWrite, places::FindLineRead);
        if (line.Left) return std::nullopt;
        // Enter alone looks again for the text last looked for.
        if (!line.Text.empty()) find.Text = line.Text;
        if (find.Text.empty()) return std::nullopt;
        if (const std::optional<int> hit = FindNext(table, find.Text, find.LastHit)) {
            find.LastHit = *hit;
            return hit;
        }
        note = "Nothing holds " + find.Text;
    }
}

}  // namespace screens
