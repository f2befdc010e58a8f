#include <utility>

#include "edit/StartupFile.h"

namespace edit {

StartupFileEdit::StartupFileEdit(files::Resolution startup) : location_(LocateStartupFile(std::move(startup))) {
    lock_.Take(files::DirectoriesToLock(location_));
    files::CheckStartupLinks(location_.Startup);
    files::CheckFileStep(location_.Refused, location_.RefusedAt);
}

void StartupFileEdit::Read(options::OptionTable& table) { linesNotKept_ = ReadStartupFile(table, location_, &read_); }

std::vector<std::string> StartupFileEdit::UnlockedNotices() const { return lock_.Notices(); }

std::optional<std::string> StartupFileEdit::Save(const options::OptionTable& table) {
    std::optional<std::string> backup = WriteStartupFile(table, location_);
    if (backup) {
        backupName_ = *backup;
    }
    return backup;
}

std::string StartupFileEdit::NotKeptNotice() const {
    return options::LinesNotKeptNotice(linesNotKept_, location_.Name, backupName_);
}

}  // namespace edit
