// What an option's kind letter means, in one place: '#' a number, 'Y' a switch
// that is on by default, 'N' a switch that is off by default, any other
// character an entry that is shown but has no value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/OptionTable.h"

namespace options {

enum class ValueKind { None, Number, Switch };

// Inline, as the catalogue's load asks each line's.
inline ValueKind KindOf(char kind) {
    switch (kind) {
    case '#':
        return ValueKind::Number;
    case 'Y':
    case 'N':
        return ValueKind::Switch;
    default:
        return ValueKind::None;
    }
}

// A switch's Value.
constexpr std::int16_t SwitchOn = 1;
constexpr std::int16_t SwitchOff = 0;
inline bool OnByDefault(char kind) { return kind == 'Y'; }

// The value the catalogue gives a new entry: a number 0, a switch its
// default; an entry with no value keeps what it holds.
inline void SetDefaultValue(OptionEntry& entry) {
    switch (KindOf(entry.Kind)) {
    case ValueKind::Number:
        entry.Value = 0;
        break;
    case ValueKind::Switch:
        entry.Value = OnByDefault(entry.Kind) ? SwitchOn : SwitchOff;
        break;
    case ValueKind::None:
        break;
    }
}

// The startup file's line for the entry when its value departs from the
// default: a switch by its Name alone, a number by its Name, a blank and the
// number. False, and the line unspecified, for an entry at its default or with no value.
bool StartupLine(const OptionEntry& entry, std::string& line);

// Applies a startup file line that names the entry; afterName is what follows
// the Name. A switch leaves its default; a number takes the number, and text
// that is no number changes nothing. False when the setting is not kept as
// written: a number that does not convert or does not fit in 16 bits.
bool ApplyStartupLine(OptionEntry& entry, std::string_view afterName);

// A number option's range; what lies outside is refused where a person
// types the value, never wrapped.
constexpr std::int16_t LowestNumber = -32768;
constexpr std::int16_t HighestNumber = 32767;
constexpr std::string_view NumberRangeText = "-32768 to 32767";

enum class NumberVerdict { Taken, NotANumber, OutOfRange };

struct TypedNumber {
    NumberVerdict Verdict = NumberVerdict::NotANumber;
    std::int16_t Value = 0;
};

// A typed number value, as the number entry window and --set take it: the
// number conversion applied to the text as it stands (a trailing blank makes
// it no number), an empty text is Default (0), and a number outside the range
// is refused. The startup file's reader keeps its own low-16-bit rule.
TypedNumber CheckTypedNumber(std::string_view text);
// What follows the quoted text of a refusal: " is not a number", or
// " is outside -32768 to 32767".
std::string RefusalReason(NumberVerdict verdict);

// The entry a keyword names on the command line: the first switch or number
// option of that Name, compared whole after the upper-casing, the keyword
// being UTF-8 as typed. Null when there is none.
const OptionEntry* FindByKeyword(const OptionTable& table, const std::string& keyword);

// A name that a listed NAME=VALUE cannot give back: an empty one (a startup
// line of it would name no option), one with a NUL byte (no argument holds
// one), one with "=" (a reader of the list splits the line at its first "=").
bool NameOutOfReach(std::string_view name);

// Whether a keyword names this entry: a later option of an earlier one's Name
// is out of reach of every keyword, as of every line of the startup file.
bool KeywordReaches(const OptionTable& table, const OptionEntry& entry);

// KeywordReaches for every entry at once, in one pass over the table.
std::vector<bool> KeywordsReach(const OptionTable& table);

// A switch flips between on and off; other entries stay as they are.
void ToggleSwitch(OptionEntry& entry);

// A switch is set on or off; other entries stay as they are.
void SetSwitch(OptionEntry& entry, bool on);

// What a page shows for the value: "Yes" or "No" for a switch, whatever its
// default; "Default" for a number at 0, else the number; nothing for an entry
// with no value.
std::string ValueText(const OptionEntry& entry);

// The value as the command line shows and takes it: "Yes" or "No" for a
// switch, the number for a number (0 at its default), nothing for an entry
// with no value.
std::string PlainValueText(const OptionEntry& entry);

}  // namespace options
