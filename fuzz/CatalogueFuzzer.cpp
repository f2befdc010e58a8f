// The catalogue loader on arbitrary file bytes, read from memory by the files' line reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "options/IoHalt.h"
#include "options/OptionCatalogue.h"
#include "options/OptionTable.h"
#include "options/TextHelpers.h"

namespace {

[[noreturn]] void Broken(int index, const char* what, const options::OptionEntry& entry) {
    std::fprintf(stderr, "entry %d: %s (Name %zu bytes, Description %zu bytes, Kind 0x%02X, Value %d)\n", index, what,
                 entry.Name.size(), entry.Description.size(), static_cast<unsigned char>(entry.Kind), entry.Value);
    std::abort();
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// What every loaded entry must be, whatever the file held.
void CheckEntry(int index, const options::OptionEntry& entry) {
    const std::string& name = entry.Name;
    if (name.size() > options::NameLength) Broken(index, "Name longer than 40", entry);
    if (entry.Description.size() > options::DescriptionLength) Broken(index, "Description longer than 80", entry);
    // Trimmed before the cut to 40, so only a full-length Name may end in a blank.
    if (!name.empty() && IsBlankOrControl(name.front())) Broken(index, "Name not trimmed at the front", entry);
    if (!name.empty() && name.size() < options::NameLength && IsBlankOrControl(name.back())) {
        Broken(index, "Name not trimmed at the back", entry);
    }
    for (const char c : name) {
        if (options::UpperCaseChar(c) != c) Broken(index, "Name not upper-cased", entry);
    }
    if (options::UpperCaseChar(entry.Kind) != entry.Kind) Broken(index, "Kind not upper-cased", entry);
    // A CR always ends a line and a Ctrl-Z ends the text: neither can reach a field.
    for (const std::string* field : {&entry.Name, &entry.Description}) {
        if (field->find('\r') != std::string::npos) Broken(index, "a CR inside a field", entry);
        if (field->find('\x1A') != std::string::npos) Broken(index, "a Ctrl-Z inside a field", entry);
    }
    if (entry.Kind == '#' && entry.Value != 0) Broken(index, "a number option not at 0", entry);
    if (entry.Kind == 'Y' && entry.Value != 1) Broken(index, "a Y switch not on", entry);
    if (entry.Kind == 'N' && entry.Value != 0) Broken(index, "an N switch not off", entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    options::OptionTable table;
    try {
        options::LoadOptionCatalogueBytes(table, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const options::CatalogueTooLarge&) {
        // An expected outcome for a long file; the table must still be within its slots.
    } catch (const options::IoHalt& halt) {
        std::fprintf(stderr, "unexpected halt: %s (%s)\n", options::HaltLine(halt).c_str(),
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
