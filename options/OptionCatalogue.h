// Loading "Vnconfig.dat" into the option table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/OptionTable.h"

namespace options {

constexpr const char* CatalogueFileName = "Vnconfig.dat";

// Thrown when the catalogue lists more options than the table has slots.
struct CatalogueTooLarge {
    std::string FileName;
    int Limit = OptionSlots;
};

// Reads the catalogue in the current directory. Throws halt::IoHalt on a file
// failure (203 when memory runs out) and CatalogueTooLarge past 501 options.
// With lineNumbers, gives the catalogue line (from 1) of each entry too.
void LoadOptionCatalogue(OptionTable& table, std::vector<int>* lineNumbers = nullptr);

// The same from the bytes of a catalogue file in memory, which cannot fail to
// be read. The table's entries are filled again in place, so loading one
// catalogue after another into the same table allocates little; a table that
// could not be loaded is left empty. For the catalogue's fuzz target and the
// tests; the program reads the file.
void LoadOptionCatalogueBytes(OptionTable& table, std::string_view bytes);

// Fills an entry from one catalogue line that is not a comment.
void ParseOptionLine(std::string_view line, OptionEntry& entry);

}  // namespace options
