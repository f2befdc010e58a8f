// The startup file on the disk: where it is, its reading into the option
// table, its save, and one edit of it from before it is read to the end of
// its save.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/BackupPlan.h"
#include "files/EditLock.h"
#include "files/StartupLocation.h"
#include "files/StartupSave.h"
#include "options/OptionTable.h"
#include "options/StartupFile.h"

namespace edit {

// Where a startup file of that name is, with the catalogue's name to refuse.
files::StartupLocation LocateStartupFile(const std::string& startupFileName);
// The same for a name resolved already, which is not looked up again.
files::StartupLocation LocateStartupFile(files::Resolution startup);

// Applies the startup file's lines to the table (options::ReadStartupLines)
// and gives how many lines were not kept as written; with read, each of them
// too and the count of lines. A file that is not there changes nothing; one that is there but cannot be opened or read
// throws halt::IoHalt. The location's links must have been checked
// (files::CheckStartupLinks).
int ReadStartupFile(options::OptionTable& table, const files::StartupLocation& location,
                    options::LinesRead* read = nullptr);
// The same for a name, located and its links checked first.
int ReadStartupFile(options::OptionTable& table, const std::string& startupFileName,
                    options::LinesRead* read = nullptr);

// The same from the bytes of a startup file in memory, which cannot fail to be
// read: for the startup file's fuzz target and the tests, not the program.
int ReadStartupBytes(options::OptionTable& table, std::string_view bytes);
// The same with the index of a table of the same names and kinds, built once
// for reading many files against one catalogue.
int ReadStartupBytes(options::OptionTable& table, const options::StartupNameIndex& index, std::string_view bytes);

// Keeps the old startup file as the backup and writes the non-default
// settings (files::ReplaceStartupFileBytes). Throws halt::IoHalt on any failure.
// Returns the backup's name when an old startup file was kept as the
// backup, nothing when there was none to keep.
// notChecked as files::ReplaceStartupFileBytes takes it; with progress, how
// far it came (files::SaveProgress).
std::optional<std::string> WriteStartupFile(const options::OptionTable& table, const files::StartupLocation& location,
                                            std::string* notChecked = nullptr, files::SaveProgress* progress = nullptr);

// One edit of a startup file, from before it is read to the end of its save,
// with the lock that keeps a second editor away the whole time.
class StartupFileEdit {
public:
    // Settles the file from its name resolved once (files::Resolve with
    // "edit"), takes the lock (throws EditorBusy) and refuses a file that
    // must not be edited (throws halt::IoHalt).
    explicit StartupFileEdit(files::Resolution startup);

    // ReadStartupFile for this file; remembers the lines not kept.
    void Read(options::OptionTable& table);
    const options::LinesRead& Lines() const { return read_; }
    // WriteStartupFile for this file; may be called again after a halt,
    // with the same resolution and lock.
    std::optional<std::string> Save(const options::OptionTable& table);
    // How far the last save came before it returned or halted.
    const files::SaveProgress& LastSave() const { return lastSave_; }
    // Empty when every line of the old file was kept.
    std::string NotKeptNotice() const;
    // After a save whose file could not be checked once in place, the line
    // for standard error that says so; empty otherwise.
    std::string NotCheckedNotice() const;

    const files::StartupLocation& Location() const { return location_; }
    // Lines for standard error on directories of the edit that may not be
    // written (so are not locked) or not read (so are not flushed).
    std::vector<std::string> UnlockedNotices() const;

private:
    files::StartupLocation location_;
    files::EditLock lock_;
    int linesNotKept_ = 0;
    std::string notChecked_;  // why the last save's file could not be checked
    options::LinesRead read_;
    files::SaveProgress lastSave_;
    std::string backupName_ = files::BackupRenameName;  // as the save kept it
};

}  // namespace edit
