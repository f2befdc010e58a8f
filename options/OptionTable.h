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

// A text of at most Capacity bytes held in its entry rather than on the
// heap: the catalogue's load then allocates nothing for it, and the table's
// end frees nothing. A longer text is cut to Capacity, as the catalogue's
// rules cut a Name and a Description.
template <std::size_t Capacity>
class FixedText {
public:
    FixedText() = default;
    FixedText(std::string_view text) { Assign(text); }
    FixedText(const char* text) : FixedText(std::string_view(text)) {}
    FixedText(const std::string& text) : FixedText(std::string_view(text)) {}

    void Assign(std::string_view text) {
        const std::size_t size = std::min(text.size(), Capacity);
        size_ = static_cast<unsigned char>(size);
        CopyBytes(text_, text.data(), size);
    }
    // For who fills the bytes in place: RoomSize bytes, whole blocks of
    // sixteen, then the size.
    static constexpr std::size_t RoomSize = (Capacity + 15) / 16 * 16;
    char* Room() { return text_; }
    void SetSize(std::size_t size) { size_ = static_cast<unsigned char>(std::min(size, Capacity)); }
    void clear() { size_ = 0; }

    operator std::string_view() const { return {text_, size_}; }
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* begin() const { return text_; }
    const char* end() const { return text_ + size_; }

    friend bool operator==(const FixedText& a, std::string_view b) { return std::string_view(a) == b; }
    // A template, so that no other text is converted to take it.
    template <std::size_t OtherCapacity>
    friend bool operator==(const FixedText& a, const FixedText<OtherCapacity>& b) {
        return std::string_view(a) == std::string_view(b);
    }
    friend std::string operator+(const FixedText& a, std::string_view b) {
        std::string joined(a);
        joined += b;
        return joined;
    }
    friend std::string operator+(std::string_view a, const FixedText& b) {
        std::string joined(a);
        joined += std::string_view(b);
        return joined;
    }

private:
    static_assert(Capacity <= 255, "the size is held in one byte");

    // Copies of a fixed size, overlapping where they must, in place of a
    // call for a few bytes; an empty view's data may be null.
    static void CopyBytes(char* to, const char* from, std::size_t size) {
        if (size >= 16) {
            // Whole blocks while more than one is left, then the last sixteen.
            std::memcpy(to, from, 16);
            if (size > 32) {
                std::memcpy(to + 16, from + 16, 16);
                if (size > 48) {
                    std::memcpy(to + 32, from + 32, 16);
                    for (std::size_t at = 48; at + 16 < size; at += 16) std::memcpy(to + at, from + at, 16);
                }
            }
            std::memcpy(to + size - 16, from + size - 16, 16);
        } else if (size >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size != 0) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }

    char text_[RoomSize];
    unsigned char size_ = 0;
};

using NameText = FixedText<NameLength>;
using DescriptionText = FixedText<DescriptionLength>;

struct OptionEntry {
    // Made by hand, so that a new entry's texts are not cleared byte by byte
    // first, as the implicit constructor's value-initialisation would.
    OptionEntry() {}  // NOLINT(modernize-use-equals-default)
    OptionEntry(std::string_view name, std::string_view description, char kind = ' ', std::int16_t value = 0)
        : Name(name), Description(description), Kind(kind), Value(value) {}

    NameText Name;                // trimmed, upper-cased, at most 40 characters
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
