#include "options/StartupFile.h"

namespace options {

StartupFileEdit::StartupFileEdit(const std::string& startupFileName)
    : location_(LocateStartupFile(startupFileName)) {
    lock_.Take(DirectoriesToLock(location_));
    CheckFileStep(location_.Refused, location_.RefusedAt);
}

void StartupFileEdit::Read(OptionTable& table) { linesNotKept_ = ReadStartupFile(table, location_.Name); }

bool StartupFileEdit::Save(const OptionTable& table) { return WriteStartupFile(table, location_); }

std::string StartupFileEdit::NotKeptNotice() const { return LinesNotKeptNotice(linesNotKept_, location_.Name); }

std::string LinesNotKeptNotice(int linesNotKept, const std::string& startupFileName) {
    if (linesNotKept <= 0) {
        return {};
    }
    return std::to_string(linesNotKept) + (linesNotKept == 1 ? " line was" : " lines were") +
           " not kept as written; the old " + startupFileName + " is " + BackupRenameName;
}

}  // namespace options
