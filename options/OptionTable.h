// One option of the catalogue and the table that holds them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace options {

constexpr int OptionSlots = 501;
constexpr std::size_t NameLength = 40;
constexpr std::size_t DescriptionLength = 80;

struct OptionEntry {
    std::string Name;         // trimmed, upper-cased, at most 40 characters
    std::string Description;  // as written, at most 80 characters
    char Kind = ' ';          // '#' number, 'Y' on by default, 'N' off by default, else no value
    std::int16_t Value = 0;   // '#': the number, 0 is default; 'Y'/'N': 1 on, 0 off
};

// Entries in catalogue order; slots 0 to LastOption() are filled, never more than OptionSlots.
struct OptionTable {
    std::vector<OptionEntry> Entries;

    std::int16_t LastOption() const { return static_cast<std::int16_t>(static_cast<int>(Entries.size()) - 1); }
    OptionEntry& operator[](int index) { return Entries[static_cast<std::size_t>(index)]; }
    const OptionEntry& operator[](int index) const { return Entries[static_cast<std::size_t>(index)]; }
};

}  // namespace options
