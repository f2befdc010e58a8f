#include "options/OptionCatalogue.h"

#include <new>

#include "options/DosFiles.h"
#include "options/OptionKind.h"
#include "options/TextHelpers.h"

namespace options {
namespace {

// The 1-based position of the first comma, 0 when there is none.
std::size_t CommaPosition(std::string_view text) {
    const std::size_t found = text.find(',');
    return found == std::string_view::npos ? 0 : found + 1;
}

// The field before the comma at that position; empty without a comma.
std::string_view FieldBefore(std::string_view text, std::size_t comma) {
    return text.substr(0, comma == 0 ? 0 : comma - 1);
}

std::vector<OptionEntry> ReadEntries(TextReader& reader) {
    std::vector<OptionEntry> entries;
    std::string line;
    while (reader.ReadLine(line)) {
        // Comments start in the first column; an empty line is no option either.
        if (line.empty() || line.front() == '*') {
            continue;
        }
        if (entries.size() == static_cast<std::size_t>(OptionSlots)) {
            throw CatalogueTooLarge{CatalogueFileName, OptionSlots};
        }
        ParseOptionLine(line, entries.emplace_back());
    }
    return entries;
}

std::vector<OptionEntry> ReadCatalogueFile() {
    TextReader reader;
    CheckFileStep(reader.Open(CatalogueFileName), HaltPlace::CatalogueOpen);
    std::vector<OptionEntry> entries = ReadEntries(reader);
    CheckFileStep(reader.Failure(), HaltPlace::CatalogueRead);
    CheckFileStep(reader.Close(), HaltPlace::CatalogueClose);
    return entries;
}

template <typename Read>
void Load(OptionTable& table, Read read) {
    try {
        table.Entries = read();
    } catch (const std::bad_alloc&) {
        IoHalt halt{203, HaltPlace::CatalogueMemory, {}};
        try {
            halt.Detail = std::string("Out of memory for the options of ") + CatalogueFileName;
        } catch (const std::bad_alloc&) {
            // The halt goes out without its detail.
        }
        throw halt;
    }
}

}  // namespace

void LoadOptionCatalogue(OptionTable& table) { Load(table, ReadCatalogueFile); }

void LoadOptionCatalogueBytes(OptionTable& table, std::string_view bytes) {
    Load(table, [bytes] {
        TextReader reader;
        reader.OpenBytes(bytes);
        return ReadEntries(reader);
    });
}

void ParseOptionLine(std::string_view line, OptionEntry& entry) {
    std::string_view rest = line.substr(0, MaxTextLength);

    std::size_t comma = CommaPosition(rest);
    // Cut, then upper-cased in place: the letters map one to one.
    entry.Name.assign(TrimmedView(FieldBefore(rest, comma)).substr(0, NameLength));
    for (char& c : entry.Name) {
        c = UpperCaseChar(c);
    }
    rest.remove_prefix(comma);

    // Nothing after the first comma gives a blank, which is no kind of value.
    entry.Kind = rest.empty() ? ' ' : UpperCaseChar(rest.front());
    rest.remove_prefix(CommaPosition(rest));

    SetDefaultValue(entry);

    comma = CommaPosition(rest);
    entry.Description.assign(FieldBefore(rest, comma).substr(0, DescriptionLength));
}

}  // namespace options
