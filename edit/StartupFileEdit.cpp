#include <utility>

#include "edit/StartupFile.h"

namespace edit {

StartupFileEdit::StartupFileEdit(files::Resolution startup) : location_(LocateStartupFile(std::move(startup))) {
    lock_.Take(files::DirectoriesToLock(location_));
    files::CheckStartupLinks(location_.Startup);
    files::CheckFileStep(location_.Refused, location_.RefusedAt);
}

void StartupFileEdit::Read(options::OptionTable& table) { linesNotKept_ = ReadStartupFile(table, location_, &read_); }

std::string StartupFileEdit::UnlockedNotice() const {
    if (lock_.Unreadable().empty()) {
        return {};
    }
    return "the directory " + lock_.Unreadable() +
           " may be written but not read: it is neither locked against a second editor nor flushed to disk";
}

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
