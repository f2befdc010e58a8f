#include "options/OptionCatalogue.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "options/OptionKind.h"
#include "options/OutOfMemory.h"
#include "options/Places.h"
#include "text/Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace options {
namespace {

// What trimming takes off, as text::TrimmedView does.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

#if defined(__SSE2__)
// Bit i set where at[i] is a comma, for sixteen bytes.
std::uint64_t CommaBits(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
}

// The first comma in [from, end), or null, where at least sixteen bytes of
// the line end at end: the last few by a look that ends there.
[[gnu::always_inline]] inline const char* CommaFrom(const char* from, const char* end) {
    for (; end - from >= 16; from += 16) {
        if (const std::uint64_t mask = CommaBits(from); mask != 0) return from + std::countr_zero(mask);
    }
    if (from != end) {
        if (const std::uint64_t mask = CommaBits(end - 16) >> (16 - (end - from)); mask != 0) {
            return from + std::countr_zero(mask);
        }
    }
    return nullptr;
}

// Upper-cases a to z of sixteen ASCII bytes.
__m128i UpperCaseAscii(__m128i bytes) {
    // a to z moved to the lowest 26 of the signed bytes, so that one compare finds them.
    const __m128i small = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                                         _mm_set1_epi8(static_cast<char>(0x80 + 26)));
    return _mm_sub_epi8(bytes, _mm_and_si128(small, _mm_set1_epi8(0x20)));
}

// FirstCommas where the first sixteen bytes hold fewer than two commas.
[[gnu::noinline]] int FirstCommasOfLongerFields(const char* begin, const char* end, const char* (&commas)[3]) {
    int found = 0;
    const char* from = begin;
    while (from != end) {
        const char* const window = from;
        const char* const stop = end - from > 64 ? from + 64 : end;
        std::uint64_t mask = 0;
        int shift = 0;
        for (; stop - from >= 16; from += 16, shift += 16) mask |= CommaBits(from) << shift;
        if (from != stop) {
            // Fewer than sixteen before the end.
            mask |= (CommaBits(end - 16) >> (16 - (end - from))) << shift;
            from = end;
        }
        for (; mask != 0; mask &= mask - 1) {
            commas[found++] = window + std::countr_zero(mask);
            if (found == 3) return found;
        }
    }
    return found;
}
#endif

// The first three commas of [begin, end), in order; gives how many there
// are. Sixty-four bytes are looked at together, sixteen by sixteen, where
// the machine compares them so, and no byte outside the line is read: the
// last few by a look that ends at the end.
int FirstCommas(const char* begin, const char* end, const char* (&commas)[3]) {
    int found = 0;
    const char* from = begin;
#if defined(__SSE2__)
    if (end - begin >= 16) {
        // Most lines have their Name and Kind in the first sixteen bytes.
        if (std::uint64_t mask = CommaBits(begin); (mask & (mask - 1)) != 0) {
            commas[0] = begin + std::countr_zero(mask);
            mask &= mask - 1;
            commas[1] = begin + std::countr_zero(mask);
            mask &= mask - 1;
            if (mask != 0) {
                commas[2] = begin + std::countr_zero(mask);
                return 3;
            }
            if ((commas[2] = CommaFrom(begin + 16, end)) == nullptr) return 2;
            return 3;
        }
        return FirstCommasOfLongerFields(begin, end, commas);
    }
#endif
    for (; from != end && found != 3; ++from) {
        if (*from == ',') commas[found++] = from;
    }
    return found;
}

// Upper-cases count bytes (at most NameLength) from the line into to, a
// NameText's room. Sixteen at a time where they lie inside the line and are
// all ASCII, where only a to z change (the room takes what a last block
// writes beyond count); the table's way otherwise.
void UpperCaseName(const char* from, std::size_t count, const char* lineEnd, char* to) {
    static_assert(NameText::RoomSize % 16 == 0 && NameText::RoomSize >= NameLength);
    std::size_t done = 0;
#if defined(__SSE2__)
    const auto room = static_cast<std::size_t>(lineEnd - from);  // at least count
    for (; done < count && room - done >= 16; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        if (_mm_movemask_epi8(bytes) != 0) break;  // a byte of 128 or more
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), UpperCaseAscii(bytes));
    }
#endif
    for (; done < count; ++done) to[done] = text::UpperCaseChar(from[done]);
}

// As text::UpperCaseChar, where ASCII takes no call: only a to z change there.
char UpperCaseKind(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return static_cast<unsigned char>(c) < 0x80 ? c : text::UpperCaseChar(c);
}

// The fields after the Name: the Kind from its character (' ' where the
// line has none), the default Value for it, and the Description between
// its two commas, none without the closing one.
[[gnu::always_inline]] inline void SetKindAndDescription(OptionEntry& entry, char kind, const char* descriptionBegin,
                                                         const char* descriptionEnd) {
    entry.Kind = kind;
    SetDefaultValue(entry);
    if (descriptionEnd != nullptr) {
        entry.Description.Assign(
            std::string_view(descriptionBegin, static_cast<std::size_t>(descriptionEnd - descriptionBegin)));
    } else {
        entry.Description.clear();
    }
}

// The line most catalogues are made of, taken in one go: at least sixteen
// bytes, the first sixteen plain ASCII and holding the first two commas, a
// Name with nothing to trim. False, with the entry untouched, for any other.
[[gnu::always_inline]] inline bool ParseCommonLine(const char* begin, const char* end, OptionEntry& entry) {
#if defined(__SSE2__)
    if (end - begin < 16) return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    std::uint64_t mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
    if ((mask & (mask - 1)) == 0 || _mm_movemask_epi8(bytes) != 0) return false;
    const int nameEnd = std::countr_zero(mask);
    if (nameEnd == 0 || IsTrimmed(begin[0]) || IsTrimmed(begin[nameEnd - 1])) return false;
    // At most fourteen letters: the room takes all sixteen bytes.
    static_assert(NameText::RoomSize >= 16 && NameLength >= 14);
    char* const name = NameText::Room();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(name), UpperCaseAscii(bytes));
    entry.Name.Keep(name, static_cast<std::size_t>(nameEnd));
    mask &= mask - 1;
    const char* const kindEnd = begin + std::countr_zero(mask);
    mask &= mask - 1;
    const char* const descriptionEnd = mask != 0 ? begin + std::countr_zero(mask) : CommaFrom(begin + 16, end);
    SetKindAndDescription(entry, UpperCaseKind(begin[nameEnd + 1]), kindEnd + 1, descriptionEnd);
    return true;
#else
    static_cast<void>(begin);
    static_cast<void>(end);
    static_cast<void>(entry);
    return false;
#endif
}

// Any line: the first three commas found, wherever they are.
[[gnu::noinline]] void ParseAnyLine(const char* const begin, const char* const end, OptionEntry& entry) {
    // The Name ends at the first comma, the Kind is the character after it
    // and its field ends at the second, and the Description runs from there
    // to the third.
    const char* commas[3];
    const int found = FirstCommas(begin, end, commas);

    // Without a comma there is no Name, and the kind is the line's first character.
    const char* kind = begin;
    entry.Name.clear();
    if (found != 0) {
        // Cut, then upper-cased: the letters map one to one.
        std::string_view name(begin, static_cast<std::size_t>(commas[0] - begin));
        // Most Names have nothing to trim.
        if (!name.empty() && (IsTrimmed(name.front()) || IsTrimmed(name.back()))) name = text::TrimmedView(name);
        const std::size_t length = std::min(name.size(), NameLength);
        char* const room = NameText::Room();
        UpperCaseName(name.data(), length, end, room);
        entry.Name.Keep(room, length);
        kind = commas[0] + 1;
    }
    // Nothing after the first comma gives a blank, which is no kind of value;
    // without a third comma there is no Description.
    SetKindAndDescription(entry, kind == end ? ' ' : UpperCaseKind(*kind), found == 3 ? commas[1] + 1 : nullptr,
                          found == 3 ? commas[2] : nullptr);
}

// The fields are found with pointers: in the fuzz build every comparison of
// two numbers is traced, which made each line cost thousands of instructions.
// Inline, as the catalogue's load parses each line.
[[gnu::always_inline]] inline void ParseLine(std::string_view line, OptionEntry& entry) {
    const char* const begin = line.data();
    const char* const end = begin + std::min(line.size(), text::MaxTextLength);
    if (!ParseCommonLine(begin, end, entry)) ParseAnyLine(begin, end, entry);
}

// Fills entries anew, in the room a table read before keeps.
void ReadEntries(LineSource& reader, std::vector<OptionEntry>& entries, std::vector<int>* lineNumbers) {
    entries.clear();
    // Room for the most there may be, so that no entry is moved as the table grows.
    entries.reserve(static_cast<std::size_t>(OptionSlots));
    int lineNumber = 0;
    std::string held;  // a line that ran on from one chunk of the file into the next
    std::string_view line;
    while (reader.ReadLine(line, held)) {
        ++lineNumber;
        // Comments start in the first column; an empty line is no option either.
        if (line.empty() || line.front() == '*') {
            continue;
        }
        if (lineNumbers != nullptr) {
            lineNumbers->push_back(lineNumber);
        }
        if (entries.size() == static_cast<std::size_t>(OptionSlots)) {
            throw CatalogueTooLarge{CatalogueFileName, OptionSlots};
        }
        // A new entry's Value is 0, as the kinds without a value keep it.
        ParseLine(line, entries.emplace_back());
    }
}

// Runs the reading; memory running out halts with 203.
template <typename Read>
void Load(Read read) {
    try {
        read();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryHalt(places::CatalogueMemory, "options", CatalogueFileName);
    }
}

}  // namespace

void ReadOptionCatalogue(OptionTable& table, LineSource& lines, std::vector<int>* lineNumbers) {
    try {
        Load([&table, &lines, lineNumbers] { ReadEntries(lines, table.Entries, lineNumbers); });
    } catch (...) {
        table.Entries.clear();
        throw;
    }
}

void ParseOptionLine(std::string_view line, OptionEntry& entry) { ParseLine(line, entry); }

}  // namespace options
