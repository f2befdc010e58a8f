/*
 * Ties the startup file on disk to the option table: a name is located once, and the resulting
 * location then serves the reading or the save without another lookup here. Reading streams the
 * lines into the table; saving turns the table back into bytes and hands them over to replace the
 * file. The links must be checked between locating and reading, which only the reading overload
 * that takes a name does itself.
 */
#include "edit/StartupFile.h"

#include <new>
#include <utility>

#include "files/Places.h"
#include "files/StartupSave.h"
#include "files/TextReader.h"
#include "options/OptionCatalogue.h"
#include "options/OutOfMemory.h"
#include "options/Places.h"

namespace edit {

files::StartupLocation LocateStartupFile(const std::string& startupFileName) {
    return files::LocateStartupFile(startupFileName, options::CatalogueFileName);
}

files::StartupLocation LocateStartupFile(files::Resolution startup) {
    return files::LocateStartupFile(std::move(startup), options::CatalogueFileName);
}

int ReadStartupFile(options::OptionTable& table, const files::StartupLocation& location, options::LinesRead* read) {
    const files::Resolution& found = location.Startup;
    try {
        files::TextReader reader;
        // Only a file that is not there means the defaults; saving over one
        // that could not be read would lose its settings.
        if (!found.Found()) {
            // Leaves both the table and read untouched, so what they held before the call stands.
            if (found.Missing()) {
                return 0;
            }
            files::CheckFileStep(found.Unreachable(), files::places::StartupOpen);
        }
        files::CheckFileStep(reader.Open(found, location.Name, files::MaxStartupFileSize),
                             files::places::StartupOpen);
        files::ReaderLines lines(reader);
        const int notKept = options::ReadStartupLines(table, lines, location.Name, read);
        // Asked once the lines have run out, so that a read error partway is not taken for the end
        // of a shorter file.
        files::CheckFileStep(reader.Failure(), files::places::StartupRead);
        return notKept;
    } catch (const std::bad_alloc&) {
        throw options::OutOfMemoryHalt(options::places::StartupMemory, "settings", location.Name);
    }
}

int ReadStartupFile(options::OptionTable& table, const std::string& startupFileName, options::LinesRead* read) {
    // Optional so that the location can be built inside the try and still be used after it.
    std::optional<files::StartupLocation> location;
    try {
        location.emplace(LocateStartupFile(startupFileName));
    } catch (const std::bad_alloc&) {
        throw options::OutOfMemoryHalt(options::places::StartupMemory, "settings", startupFileName);
    }
    files::CheckStartupLinks(location->Startup);
    return ReadStartupFile(table, *location, read);
}

int ReadStartupBytes(options::OptionTable& table, std::string_view bytes) {
    return ReadStartupBytes(table, options::StartupNameIndex(table), bytes);
}

int ReadStartupBytes(options::OptionTable& table, const options::StartupNameIndex& index, std::string_view bytes) {
    files::TextReader reader;
    reader.OpenBytes(bytes);
    files::ReaderLines lines(reader);
    return options::ReadStartupLines(table, index, lines);
}

std::optional<std::string> WriteStartupFile(const options::OptionTable& table, const files::StartupLocation& location,
                                            std::string* notChecked, files::SaveProgress* progress) {
    // The bytes are complete in memory before the replacement starts, so running out of memory
    // while building them leaves the old file as it was.
    return files::ReplaceStartupFileBytes(location, options::StartupFileBytes(table), notChecked, progress);
}

}  // namespace edit
