#include <string>
#include <utility>

#include "files/StartupSave.h"
#include "options/OptionCatalogue.h"
#include "options/OptionKind.h"
#include "options/StartupFile.h"

namespace options {

std::optional<std::string> WriteStartupFile(const OptionTable& table, const files::StartupLocation& location) {
    // Every refusal of the location goes before the lines are even made.
    files::CheckFileStep(location.Refused, location.RefusedAt);
    std::string bytes;
    std::string line;
    for (int i = 0; i <= table.LastOption(); ++i) {
        if (StartupLine(table[i], line)) {
            bytes += line;
            bytes += "\r\n";
        }
    }
    return files::ReplaceStartupFileBytes(location, bytes);
}

files::StartupLocation LocateStartupFile(const std::string& startupFileName) {
    return files::LocateStartupFile(startupFileName, CatalogueFileName);
}

files::StartupLocation LocateStartupFile(files::Resolution startup) {
    return files::LocateStartupFile(std::move(startup), CatalogueFileName);
}

}  // namespace options
