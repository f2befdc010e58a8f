// What a save does with the old startup file and the old backup, decided
// from what was found on disk before anything changes; no disk in here.
#pragma once

#include <string>

#include "files/DosFiles.h"

namespace files {

constexpr const char* BackupExistenceName = "startup.bak";
constexpr const char* BackupRenameName = "Startup.bak";

// What stands where the save works, as looked at before it changes anything.
struct BackupFacts {
    std::string Replaced;    // the old startup file, for messages
    std::string BackupName;  // the backup's name as it was found, or BackupRenameName
    bool OldPresent = false;
    bool OldIsItsOwnBackup = false;  // named as the backup, in the current directory
    bool OldIsDirectory = false;
    bool OldRegular = false;
    bool OldReadOnly = false;
    bool OldUnchangeable = false;
    bool BackupPresent = false;
    bool BackupIsOld = false;        // one file under both names: a save stopped half-way
    bool BackupWritable = false;     // a plain file this user may write, so it may go
    bool BackupTwice = false;        // another backup in other letters is there too
    bool BackupUnchangeable = false;
    bool BackupOnOtherMount = false;  // than the current directory (a mount point)
    bool HereUnchangeable = false;    // the current directory
    bool ReadOnlyFileSystem = false;  // of either directory
    bool OldOnOtherMount = false;     // than its directory (a mount point)
    bool DirectoryOnOtherFileSystem = false;  // the old file's directory than the current one
    bool DirectoryUnchangeable = false;       // the old file's directory
};

struct BackupPlan {
    bool KeepOld = false;        // there is an old startup file to keep
    bool AlreadyMade = false;    // the backup is the old file under its second name
    bool ReplaceBackup = false;  // an older backup gives way once the new one is in place
    // Why the save must not start at all, and where it halts; nothing when it may.
    FileResult Refused;
    halt::HaltPlace RefusedAt{};
};

// The first refusal wins, in this order: the old file named as its own
// backup, a directory, a read-only file or anything but a plain file in its
// place, a backup that would stay in the way (twice in other letters,
// unchangeable or a mount point), one that may not go (anything but a
// writable plain file), a read-only file system, the old file on a mount of
// its own, another file system than the current directory, and anything
// unchangeable.
BackupPlan PlanBackup(const BackupFacts& facts);

}  // namespace files
