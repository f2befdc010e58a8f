/*
 * Fills the option table from the catalogue, either from the file on disk or from bytes in memory;
 * both ways hand a line reader to the same parser. The disk path turns a failed file step or a
 * lack of memory into a halt.
 */
#include "edit/CatalogueFile.h"

#include <new>

#include "files/Places.h"
#include "files/TextReader.h"
#include "options/OptionCatalogue.h"
#include "options/OutOfMemory.h"
#include "options/Places.h"

namespace edit {

void LoadOptionCatalogue(options::OptionTable& table, std::vector<int>* lineNumbers) {
    try {
        files::TextReader reader;
        files::CheckFileStep(reader.Open(options::CatalogueFileName, files::MaxCatalogueSize),
                             files::places::CatalogueOpen);
        // Parsed into a local table, so a halt at any step, even the close, leaves the caller's
        // entries as they were.
        options::OptionTable read;
        files::ReaderLines lines(reader);
        options::ReadOptionCatalogue(read, lines, lineNumbers);
        files::CheckFileStep(reader.Failure(), files::places::CatalogueRead);
        files::CheckFileStep(reader.Close(), files::places::CatalogueClose);
        table.Entries = std::move(read.Entries);
    } catch (const std::bad_alloc&) {
        throw options::OutOfMemoryHalt(options::places::CatalogueMemory, "options", options::CatalogueFileName);
    }
}

void LoadOptionCatalogueBytes(options::OptionTable& table, std::string_view bytes) {
    files::TextReader reader;
    reader.OpenBytes(bytes);
    files::ReaderLines lines(reader);
    options::ReadOptionCatalogue(table, lines);
}

}  // namespace edit
