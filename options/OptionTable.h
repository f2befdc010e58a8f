// One option of the catalogue and the table that holds them all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace options {

constexpr int OptionSlots = 501;
constexpr std::size_t NameLength = 40;
constexpr std::size_t DescriptionLength = 80;

// A Description, held in its entry rather than on the heap: the catalogue's
// load then allocates nothing for it, and the table's end frees nothing. A
// longer text is cut to DescriptionLength, as the catalogue's rule cuts it.
class DescriptionText {
public:
    DescriptionText() = default;
    DescriptionText(std::string_view text) { Assign(text); }
    DescriptionText(const char* text) : DescriptionText(std::string_view(text)) {}
    DescriptionText(const std::string& text) : DescriptionText(std::string_view(text)) {}

    void Assign(std::string_view text) {
        size_ = static_cast<unsigned char>(std::min(text.size(), DescriptionLength));
        if (size_ != 0) std::memcpy(text_, text.data(), size_);  // an empty view's data may be null
    }
    operator std::string_view() const { return {text_, size_}; }
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    friend bool operator==(const DescriptionText& a, std::string_view b) { return std::string_view(a) == b; }

private:
    char text_[DescriptionLength];
    unsigned char size_ = 0;
};

struct OptionEntry {
    std::string Name;             // trimmed, upper-cased, at most 40 characters
    DescriptionText Description;  // as written, at most 80 characters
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
