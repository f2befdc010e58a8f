/*
 * Holds one edit together: the location settled at construction and the lock taken for it serve
 * every later read and save. Each read or save leaves behind what the notices are built from.
 */
#include <utility>

#include "edit/StartupFile.h"
#include "text/PrintableName.h"

namespace edit {

StartupFileEdit::StartupFileEdit(files::Resolution startup) : location_(LocateStartupFile(std::move(startup))) {
    // Once constructed, the lock is a complete member, so its destructor runs if one of the two
    // checks below throws.
    lock_.Take(files::DirectoriesToLock(location_));
    files::CheckStartupLinks(location_.Startup);
    files::CheckFileStep(location_.Refused, location_.RefusedAt);
}

void StartupFileEdit::Read(options::OptionTable& table) { linesNotKept_ = ReadStartupFile(table, location_, &read_); }

std::vector<std::string> StartupFileEdit::UnlockedNotices() const { return lock_.Notices(); }

std::optional<std::string> StartupFileEdit::Save(const options::OptionTable& table) {
    // Cleared first, or a retry could repeat the doubt about an earlier save.
    notChecked_.clear();
    std::optional<std::string> backup = WriteStartupFile(table, location_, &notChecked_, &lastSave_);
    if (backup) {
        backupName_ = *backup;
    }
    return backup;
}

std::string StartupFileEdit::NotCheckedNotice() const {
    if (notChecked_.empty()) {
        return {};
    }
    return text::PrintableName(location_.Name) + " could not be checked after the save: " + notChecked_;
}

std::string StartupFileEdit::NotKeptNotice() const {
    return options::LinesNotKeptNotice(linesNotKept_, location_.Name, backupName_);
}

}  // namespace edit
