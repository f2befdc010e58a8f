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

// Where the entries' texts are kept: appended to blocks that are never moved,
// nor freed before the program ends, so that a text, and every copy of it in
// whatever table, stays valid for the whole run. A catalogue's texts take
// only the bytes they have (and one for the size of each), not a room of the
// longest each may be.
class KeptTexts {
public:
    // At least size bytes to fill in place after the last text kept.
    static char* Room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - at_) < size + 1) NewBlock(size + 1);
        return at_ + 1;
    }
    // Keeps the first size bytes of room, which the last Room gave, as a
    // text that is then never written again.
    static const char* Keep(char* room, std::size_t size) {
        room[-1] = static_cast<char>(size);
        at_ = room + size;
        return room;
    }
    // Gives up every text kept so far: done as the program ends, and
    // otherwise only for a harness that loads a table again and again, with
    // no entry left from before: any would dangle.
    static void ForgetAll();

private:
    static void NewBlock(std::size_t size);

    // The last block's free bytes; each block begins with the one before it.
    static inline char* at_ = nullptr;
    static inline char* end_ = nullptr;
};

// The size byte of an empty text.
inline constexpr char NoText[2] = {};

// A text of at most Capacity bytes, held as a pointer to kept bytes: copies
// share them, and the catalogue's load allocates nothing for each. A longer
// text is cut to Capacity, as the catalogue's rules cut a Name and a
// Description.
template <std::size_t Capacity>
class KeptText {
public:
    KeptText() = default;
    KeptText(std::string_view text) { Assign(text); }
    KeptText(const char* text) : KeptText(std::string_view(text)) {}
    KeptText(const std::string& text) : KeptText(std::string_view(text)) {}

    // Inline, as the catalogue's load assigns each line's Description.
    [[gnu::always_inline]] void Assign(std::string_view text) {
        const std::size_t size = std::min(text.size(), Capacity);
        if (size == 0) {
            clear();
            return;
        }
        char* const room = KeptTexts::Room(size);
        CopyBytes(room, text.data(), size);
        text_ = KeptTexts::Keep(room, size);
    }
    // For who fills the bytes in place: Room() gives RoomSize bytes, whole
    // blocks of sixteen, and Keep then takes the first size of them as this
    // text, with nothing else kept in between.
    static constexpr std::size_t RoomSize = (Capacity + 15) / 16 * 16;
    static char* Room() { return KeptTexts::Room(RoomSize); }
    void Keep(char* room, std::size_t size) { text_ = KeptTexts::Keep(room, std::min(size, Capacity)); }
    void clear() { text_ = NoText + 1; }

    operator std::string_view() const { return {text_, size()}; }
    const char* data() const { return text_; }
    std::size_t size() const { return static_cast<unsigned char>(text_[-1]); }
    bool empty() const { return size() == 0; }
    const char* begin() const { return text_; }
    const char* end() const { return text_ + size(); }

    friend bool operator==(const KeptText& a, std::string_view b) { return std::string_view(a) == b; }
    // A template, so that no other text is converted to take it.
    template <std::size_t OtherCapacity>
    friend bool operator==(const KeptText& a, const KeptText<OtherCapacity>& b) {
        return a.data() == b.data() || std::string_view(a) == std::string_view(b);
    }
    friend std::string operator+(const KeptText& a, std::string_view b) {
        std::string joined(a);
        joined += b;
        return joined;
    }
    friend std::string operator+(std::string_view a, const KeptText& b) {
        std::string joined(a);
        joined += std::string_view(b);
        return joined;
    }

private:
    static_assert(Capacity <= 255, "the size is held in one byte");

    // Copies of a fixed size, overlapping where they must, in place of a
    // call for a few bytes.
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
        } else {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }

    const char* text_ = NoText + 1;
};

using NameText = KeptText<NameLength>;
using DescriptionText = KeptText<DescriptionLength>;

struct OptionEntry {
    OptionEntry() = default;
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
