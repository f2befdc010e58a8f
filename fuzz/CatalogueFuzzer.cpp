// The catalogue loader on arbitrary file bytes, read from memory by the files' line reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "edit/CatalogueFile.h"
#include "halt/Halt.h"
#include "options/OptionCatalogue.h"
#include "options/OptionTable.h"
#include "text/Text.h"

namespace {

// The checks carry no coverage instrumentation: they tell the fuzzer nothing
// about the loader, and traced they took a fifth of the time.
#define UNTRACED [[clang::no_sanitize("coverage")]]

[[noreturn]] void Broken(int index, const char* what, const options::OptionEntry& entry) {
    std::fprintf(stderr, "entry %d: %s (Name %zu bytes, Description %zu bytes, Kind 0x%02X, Value %d)\n", index, what,
                 entry.Name.size(), entry.Description.size(), static_cast<unsigned char>(entry.Kind), entry.Value);
    std::abort();
}

UNTRACED bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// What a loaded field may not hold, as flags a byte: a CR always ends a line
// and a Ctrl-Z ends the text; a Name or Kind holds nothing upper-casing changes.
enum : unsigned char { LineEnd = 1, TextEnd = 2, Lower = 4 };

struct ByteRules {
    unsigned char Flags[256] = {};

    ByteRules() {
        for (int c = 0; c < 256; ++c) {
            const char letter = static_cast<char>(c);
            if (text::UpperCaseChar(letter) != letter) Flags[c] = Lower;
        }
        Flags[0x0D] = LineEnd;
        Flags[0x1A] = TextEnd;
    }

    UNTRACED unsigned char Of(char c) const { return Flags[static_cast<unsigned char>(c)]; }
};

const ByteRules Rules;

// The flags of all the field's bytes together.
UNTRACED unsigned char FlagsIn(std::string_view field) {
    unsigned char flags = 0;
    for (const char c : field) flags |= Rules.Of(c);
    return flags;
}

// What every loaded entry must be, whatever the file held.
UNTRACED void CheckEntry(int index, const options::OptionEntry& entry) {
    const std::string_view name = entry.Name;
    if (name.size() > options::NameLength) Broken(index, "Name longer than 40", entry);
    if (entry.Description.size() > options::DescriptionLength) Broken(index, "Description longer than 80", entry);
    // Trimmed before the cut to 40, so only a full-length Name may end in a blank.
    if (!name.empty() && IsBlankOrControl(name.front())) Broken(index, "Name not trimmed at the front", entry);
    if (!name.empty() && name.size() < options::NameLength && IsBlankOrControl(name.back())) {
        Broken(index, "Name not trimmed at the back", entry);
    }
    const unsigned char inName = FlagsIn(name);
    const unsigned char inDescription = FlagsIn(entry.Description);
    if (inName & Lower) Broken(index, "Name not upper-cased", entry);
    if (Rules.Of(entry.Kind) & Lower) Broken(index, "Kind not upper-cased", entry);
    if ((inName | inDescription) & LineEnd) Broken(index, "a CR inside a field", entry);
    if ((inName | inDescription) & TextEnd) Broken(index, "a Ctrl-Z inside a field", entry);
    if (entry.Kind == '#' && entry.Value != 0) Broken(index, "a number option not at 0", entry);
    if (entry.Kind == 'Y' && entry.Value != 1) Broken(index, "a Y switch not on", entry);
    if (entry.Kind == 'N' && entry.Value != 0) Broken(index, "an N switch not off", entry);
    // As a new entry's: the table is loaded into again and again.
    if (entry.Kind != '#' && entry.Kind != 'Y' && entry.Kind != 'N' && entry.Value != 0) {
        Broken(index, "an option without a value holds one", entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept from input to input, so that the table is loaded into again and
    // again; every entry is checked after each load. The texts of the inputs
    // before are given up first, so that the fuzzer's memory does not grow.
    static options::OptionTable table;
    table.Entries.clear();
    options::KeptTexts::ForgetAll();
    try {
        edit::LoadOptionCatalogueBytes(table, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const options::CatalogueTooLarge&) {
        // An expected outcome for a long file; the table must still be within its slots.
    } catch (const halt::IoHalt& halt) {
        std::fprintf(stderr, "unexpected halt: %s (%s)\n", halt::HaltLine(halt).c_str(),
                     halt.Detail.c_str());
        std::abort();
    }

    if (table.Entries.size() > static_cast<std::size_t>(options::OptionSlots)) {
        std::fprintf(stderr, "%zu entries in a table of %d slots\n", table.Entries.size(), options::OptionSlots);
        std::abort();
    }
    for (int i = 0; i <= table.LastOption(); ++i) CheckEntry(i, table[i]);
    return 0;
}
