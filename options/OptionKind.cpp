/*
 * Converts an option's Value to and from startup lines, typed numbers and shown text, and resolves
 * keywords to entries of the table. The kind letter, read through KindOf, picks the rule; an entry
 * with no value gives false or an empty text. No state is kept here: changes go into the entry
 * passed in. Keywords arrive as UTF-8 while Names are CP437, so a lookup converts and upper-cases
 * first. KeywordsReach repeats the matching of FindByKeyword over an index, so the two must change
 * together.
 */
#include "options/OptionKind.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "text/Cp437.h"
#include "text/Text.h"

namespace options {
namespace {

// Any Value other than 0 counts as on, not just SwitchOn.
bool IsOn(const OptionEntry& entry) { return entry.Value != SwitchOff; }

}  // namespace

bool StartupLine(const OptionEntry& entry, std::string& line) {
    switch (KindOf(entry.Kind)) {
    case ValueKind::Number:
        line = entry.Name + " " + text::IntegerToText(entry.Value);
        return entry.Value != 0;
    case ValueKind::Switch:
        line = entry.Name;
        // A 'Y' switch at 0 or an 'N' switch at 1 gives true; the line is filled in either way, so
        // the result must be looked at before the line is used.
        return IsOn(entry) != OnByDefault(entry.Kind);
    case ValueKind::None:
        break;
    }
    return false;
}

bool ApplyStartupLine(OptionEntry& entry, std::string_view afterName) {
    switch (KindOf(entry.Kind)) {
    case ValueKind::Number: {
        while (!afterName.empty() && afterName.back() == ' ') {
            afterName.remove_suffix(1);
        }
        // The Value is stored even when it lost high bits: 40000 is kept as -25536, and the false
        // result then comes from Exact differing from Value.
        const text::NumberConversion conversion = text::ConvertNumber(afterName);
        if (conversion.Ok) {
            entry.Value = conversion.Value;
        }
        return conversion.Ok && conversion.Exact == conversion.Value;
    }
    case ValueKind::Switch:
        // Set from the default rather than flipped, so a Name listed twice has the same effect as
        // once. What follows the Name is ignored.
        entry.Value = OnByDefault(entry.Kind) ? SwitchOff : SwitchOn;
        return true;
    case ValueKind::None:
        break;
    }
    return false;
}

TypedNumber CheckTypedNumber(std::string_view text) {
    if (text.empty()) return {NumberVerdict::Taken, 0};
    const text::NumberConversion number = text::ConvertNumber(text);
    if (!number.Ok) {
        // Too many digits for the conversion is still a number, one far outside.
        return {number.WellFormed ? NumberVerdict::OutOfRange : NumberVerdict::NotANumber, 0};
    }
    // The range is tested on Exact, since Value has already been narrowed to 16 bits.
    if (number.Exact < LowestNumber || number.Exact > HighestNumber) return {NumberVerdict::OutOfRange, 0};
    return {NumberVerdict::Taken, number.Value};
}

std::string RefusalReason(NumberVerdict verdict) {
    return verdict == NumberVerdict::OutOfRange ? " is outside " + std::string(NumberRangeText) : " is not a number";
}

void ToggleSwitch(OptionEntry& entry) {
    if (KindOf(entry.Kind) == ValueKind::Switch) {
        entry.Value = IsOn(entry) ? SwitchOff : SwitchOn;
    }
}

void SetSwitch(OptionEntry& entry, bool on) {
    if (KindOf(entry.Kind) == ValueKind::Switch) {
        entry.Value = on ? SwitchOn : SwitchOff;
    }
}

std::string PlainValueText(const OptionEntry& entry) {
    return KindOf(entry.Kind) == ValueKind::Number ? text::IntegerToText(entry.Value) : ValueText(entry);
}

std::string ValueText(const OptionEntry& entry) {
    switch (KindOf(entry.Kind)) {
    case ValueKind::Number:
        return entry.Value == 0 ? "Default" : text::IntegerToText(entry.Value);
    case ValueKind::Switch:
        return IsOn(entry) ? "Yes" : "No";
    case ValueKind::None:
        break;
    }
    return {};
}

// The pointer leads into table.Entries, so it lasts only until the table is filled again.
const OptionEntry* FindByKeyword(const OptionTable& table, const std::string& keyword) {
    const std::optional<std::string> cp437 = text::Utf8ToCp437(keyword);
    if (!cp437 || cp437->empty()) return nullptr;
    const std::string name = text::UpperCaseText(*cp437);
    for (const auto& entry : table.Entries) {
        // The kind is tested within the search, so an entry with no value does not hide a later
        // option of the same Name.
        if (KindOf(entry.Kind) != ValueKind::None && entry.Name == name) return &entry;
    }
    return nullptr;
}

bool NameOutOfReach(std::string_view name) {
    return name.empty() || name.find('\0') != std::string_view::npos || name.find('=') != std::string_view::npos;
}

// Compares addresses, so the entry must be an element of this table; a copy of one is never
// reached.
bool KeywordReaches(const OptionTable& table, const OptionEntry& entry) {
    return KindOf(entry.Kind) != ValueKind::None && !NameOutOfReach(entry.Name) &&
           FindByKeyword(table, text::Cp437ToUtf8(entry.Name)) == &entry;
}

std::vector<bool> KeywordsReach(const OptionTable& table) {
    // The first switch or number option of each Name, which its keyword finds.
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(table.Entries.size());
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const OptionEntry& entry = table.Entries[i];
        // try_emplace leaves an existing key alone: with one Name at 2 and 5, index 2 stays, so
        // only entry 2 is reached. The keys view the entries' kept bytes and copy nothing.
        if (KindOf(entry.Kind) != ValueKind::None) first.try_emplace(entry.Name, i);
    }
    std::vector<bool> reached(table.Entries.size(), false);
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const OptionEntry& entry = table.Entries[i];
        if (KindOf(entry.Kind) == ValueKind::None || NameOutOfReach(entry.Name)) continue;
        // The Name as a keyword typed for it is read, as FindByKeyword reads
        // one; plain ASCII comes back from UTF-8 as it went.
        const bool ascii = std::all_of(entry.Name.begin(), entry.Name.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7F; });
        std::optional<std::string> cp437 = ascii ? std::string(entry.Name) : text::Utf8ToCp437(text::Cp437ToUtf8(entry.Name));
        if (!cp437 || cp437->empty()) continue;
        // Upper-cased as a keyword would be, so a Name held in lower case does not find itself.
        const auto found = first.find(text::UpperCaseText(*cp437));
        reached[i] = found != first.end() && found->second == i;
    }
    return reached;
}

}  // namespace options
