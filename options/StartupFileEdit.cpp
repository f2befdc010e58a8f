/*
 * Carries one edit of the startup file from locating and locking it, through reading and saving,
 * to the notices for the operator. Read leaves the count of unkept lines and Save the backup's
 * name, and NotKeptNotice joins the two, so it is to be asked after both.
 */
#include "options/StartupFile.h"

#include <utility>

#include "files/BackupPlan.h"
#include "text/PrintableName.h"

namespace options {

StartupFileEdit::StartupFileEdit(files::Resolution startup) : location_(LocateStartupFile(std::move(startup))) {
    // The directories come from location_, which the initialiser list has already filled.
    lock_.Take(files::DirectoriesToLock(location_));
    files::CheckFileStep(location_.Refused, location_.RefusedAt);
}

void StartupFileEdit::Read(OptionTable& table) { linesNotKept_ = ReadStartupFile(table, location_, &read_); }

std::string StartupFileEdit::UnlockedNotice() const {
    if (lock_.Unreadable().empty()) {
        return {};
    }
    return "the directory " + lock_.Unreadable() +
           " may be written but not read: it is neither locked against a second editor nor flushed to disk";
}

std::optional<std::string> StartupFileEdit::Save(const OptionTable& table) {
    std::optional<std::string> backup = WriteStartupFile(table, location_);
    // Without a backup the name from an earlier save stays.
    if (backup) {
        backupName_ = *backup;
    }
    return backup;
}

std::string StartupFileEdit::NotKeptNotice() const {
    return LinesNotKeptNotice(linesNotKept_, location_.Name, backupName_);
}

std::string LinesNotKeptNotice(int linesNotKept, const std::string& startupFileName, const std::string& backupName) {
    // Nothing dropped gives an empty notice.
    if (linesNotKept <= 0) {
        return {};
    }
    return std::to_string(linesNotKept) + (linesNotKept == 1 ? " line was" : " lines were") +
           " not kept as written; the old " + text::PrintableName(startupFileName) + " is " + text::PrintableName(backupName);
}

}  // namespace options
