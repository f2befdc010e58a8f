// Loading "Vnconfig.dat" into the option table, from the disk or from memory.
#pragma once

#include <string_view>
#include <vector>

#include "options/OptionTable.h"

namespace edit {

// Reads the catalogue in the current directory, its name resolved by the
// link rule. Throws halt::IoHalt on a file failure (203 when memory runs
// out) and options::CatalogueTooLarge past 501 options; a table that could
// not be loaded keeps what it held. With lineNumbers, gives the catalogue
// line (from 1) of each entry too.
void LoadOptionCatalogue(options::OptionTable& table, std::vector<int>* lineNumbers = nullptr);

// The same from the bytes of a catalogue file in memory, which cannot fail to
// be read. The table's entries are filled again in place, so loading one
// catalogue after another into the same table allocates little; a table that
// could not be loaded is left empty. For the catalogue's fuzz target and the
// tests; the program reads the file.
void LoadOptionCatalogueBytes(options::OptionTable& table, std::string_view bytes);

}  // namespace edit
