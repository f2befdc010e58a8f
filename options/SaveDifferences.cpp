/*
 * Compares the table about to be saved with the values and lines the reading gave. Misread lines
 * are first gathered by option, then one pass over the table makes at most one row an option, and
 * a last pass adds the lines that name no option. Entry indexes tie table, valuesRead and the
 * unkept lines together, so all three must come from the same catalogue.
 */
#include "options/SaveDifferences.h"

#include <algorithm>

#include "options/OptionKind.h"
#include "text/Text.h"

namespace options {

namespace {

// The text after the option's name on its line, as written.
std::string TextAfterName(const UnkeptLine& line, const OptionEntry& entry) {
    // The min keeps substr from throwing when the line is shorter than the name.
    const std::string_view text = line.Text;
    return std::string(text::TrimmedView(text.substr(std::min(entry.Name.size(), text.size()))));
}

}  // namespace

std::vector<SaveDifference> DifferencesFromFile(const OptionTable& table, const std::vector<std::int16_t>& valuesRead,
                                                const LinesRead& read) {
    // The last line of each option that the reading did not take as written.
    std::vector<const UnkeptLine*> misread(table.Entries.size(), nullptr);
    for (const UnkeptLine& line : read.Unkept) {
        if (line.Entry >= 0 && static_cast<std::size_t>(line.Entry) < misread.size()) {
            misread[static_cast<std::size_t>(line.Entry)] = &line;
        }
    }
    std::vector<SaveDifference> differences;
    for (int i = 0; i <= table.LastOption(); ++i) {
        const OptionEntry& entry = table[i];
        if (KindOf(entry.Kind) == ValueKind::None) {
            continue;
        }
        const UnkeptLine* line = misread[static_cast<std::size_t>(i)];
        // An option beyond the end of valuesRead counts as unchanged, which also keeps the index
        // below in range.
        const bool changed = static_cast<std::size_t>(i) < valuesRead.size() && entry.Value != valuesRead[i];
        if (!changed && line == nullptr) {
            continue;
        }
        SaveDifference difference;
        difference.Entry = i;
        difference.After = ValueText(entry);
        if (line != nullptr) {
            difference.LineNumber = line->LineNumber;
            difference.Before = TextAfterName(*line, entry);
        } else {
            // A copy with the old value put in, so that both sides of the row are worded by the
            // same ValueText.
            OptionEntry old = entry;
            old.Value = valuesRead[static_cast<std::size_t>(i)];
            difference.Before = ValueText(old);
        }
        // A changed value keeps the default Changed even if its line was misread; only an
        // untouched one tells why the reading failed.
        if (!changed && line != nullptr) {
            difference.What = line->Why == UnkeptLine::Reason::DoesNotFit ? SaveDifference::Kind::Wrapped
                                                                          : SaveDifference::Kind::NotANumber;
        }
        differences.push_back(std::move(difference));
    }
    for (const UnkeptLine& line : read.Unkept) {
        if (line.Why == UnkeptLine::Reason::NamesNoOption) {
            differences.push_back({SaveDifference::Kind::LineNotKept, -1, line.LineNumber, line.Text, {}});
        }
    }
    return differences;
}

}  // namespace options
