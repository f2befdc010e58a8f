/*
 * Makes the new startup file's text from the table, in table order, and words the notice on lines
 * not kept.
 */
#include <string>

#include "options/OptionKind.h"
#include "options/StartupFile.h"
#include "text/PrintableName.h"

namespace options {

std::string StartupFileBytes(const OptionTable& table) {
    std::string bytes;
    std::string line;
    for (int i = 0; i <= table.LastOption(); ++i) {
        // StartupLine decides whether an entry gets a line; on false, whatever line holds is left
        // out. The one string serves all entries.
        if (StartupLine(table[i], line)) {
            bytes += line;
            bytes += "\r\n";
        }
    }
    return bytes;
}

std::string LinesNotKeptNotice(int linesNotKept, const std::string& startupFileName, const std::string& backupName) {
    if (linesNotKept <= 0) {
        return {};
    }
    return std::to_string(linesNotKept) + (linesNotKept == 1 ? " line was" : " lines were") +
           " not kept as written; the old " + text::PrintableName(startupFileName) + " is " +
           text::PrintableName(backupName);
}

}  // namespace options
