// Loading "Vnconfig.dat" into the option table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/LineSource.h"
#include "options/OptionTable.h"

namespace options {

constexpr const char* CatalogueFileName = "Vnconfig.dat";

// Thrown when the catalogue lists more options than the table has slots.
struct CatalogueTooLarge {
    std::string FileName;
    int Limit = OptionSlots;
};

// Fills the table from the catalogue's lines. The table's entries are filled
// again in place, so reading one catalogue after another into the same table
// allocates little; a table that could not be read is left empty. Throws
// halt::IoHalt with 203 when memory runs out and CatalogueTooLarge past 501
// options. With lineNumbers, gives the catalogue line (from 1) of each entry
// too. Whether the source failed is its owner's to tell.
void ReadOptionCatalogue(OptionTable& table, LineSource& lines, std::vector<int>* lineNumbers = nullptr);


// Fills an entry from one catalogue line that is not a comment.
void ParseOptionLine(std::string_view line, OptionEntry& entry);

}  // namespace options
