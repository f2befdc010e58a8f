#include "options/OptionCatalogue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "options/OptionKind.h"
#include "options/OutOfMemory.h"
#include "options/Places.h"
#include "text/Text.h"

namespace options {
namespace {

// The first comma in [from, end), or end when there is none.
const char* CommaIn(const char* from, const char* end) {
    if (from == end) {
        return end;  // an empty line's text may have no address
    }
    const void* found = std::memchr(from, ',', static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// Fills entries from the front, taking over what they hold: the strings of
// entries read before keep their storage, and what is left over goes.
void ReadEntries(LineSource& reader, std::vector<OptionEntry>& entries, std::vector<int>* lineNumbers) {
    // Room for the most there may be, so that no entry is moved as the table grows.
    entries.reserve(static_cast<std::size_t>(OptionSlots));
    std::size_t count = 0;
    int lineNumber = 0;
    std::string held;  // a file's line; bytes in memory are read where they are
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
        if (count == static_cast<std::size_t>(OptionSlots)) {
            throw CatalogueTooLarge{CatalogueFileName, OptionSlots};
        }
        if (count == entries.size()) {
            entries.emplace_back();
        }
        OptionEntry& entry = entries[count++];
        entry.Value = 0;  // as a new entry's, for the kinds without a value
        ParseOptionLine(line, entry);
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end());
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

// The fields are found with pointers and memchr: in the fuzz build every
// comparison of two numbers is traced, which made each line cost thousands
// of instructions.
void ParseOptionLine(std::string_view line, OptionEntry& entry) {
    const char* rest = line.data();
    const char* const end = rest + std::min(line.size(), text::MaxTextLength);

    // Without a comma there is no Name, and the kind is the line's first character.
    const char* comma = CommaIn(rest, end);
    if (comma == end) {
        entry.Name.clear();
    } else {
        // Cut, then upper-cased in place: the letters map one to one.
        const std::string_view name = text::TrimmedView(std::string_view(rest, static_cast<std::size_t>(comma - rest)));
        // Made anew rather than assigned: the general assignment costs more
        // than the copy of a few bytes.
        entry.Name = std::string(name.data(), std::min(name.size(), NameLength));
        text::UpperCaseInPlace(entry.Name);
        rest = comma + 1;
    }

    // Nothing after the first comma gives a blank, which is no kind of value.
    entry.Kind = rest == end ? ' ' : text::UpperCaseChar(*rest);
    if (comma = CommaIn(rest, end); comma != end) {
        rest = comma + 1;
    }

    SetDefaultValue(entry);

    // The Description runs to the next comma; without one there is none.
    comma = CommaIn(rest, end);
    entry.Description.Assign(std::string_view(rest, comma == end ? 0 : static_cast<std::size_t>(comma - rest)));
}

}  // namespace options
