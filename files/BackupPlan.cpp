/*
 * Turns what was found on disk into a plan for the old startup file and its backup, touching
 * nothing itself. The facts pass through one chain of checks, and the first refusal returns at
 * once, so the order decides which message and halt place come out. Checks on the old file come
 * first, then those on an existing backup, then those on mounts, file systems and unchangeable
 * entries. A plan that reaches the end carries an empty refusal.
 */
#include "files/BackupPlan.h"

namespace files {

BackupPlan PlanBackup(const BackupFacts& facts) {
    BackupPlan plan;
    if (!facts.OldPresent) {
        return plan;
    }
    plan.KeepOld = true;
    const std::string renaming = facts.Replaced + " to " + BackupRenameName;
    // Fills the captured plan and returns a copy, so flags set before the refusal, such as
    // KeepOld, stay set in it.
    const auto refuse = [&plan](FileResult refusal, HaltPlace place) {
        plan.Refused = std::move(refusal);
        plan.RefusedAt = place;
        return plan;
    };
    const auto denied = [](const std::string& what, const std::string& why) {
        return FileResult{AccessDenied, "Cannot " + what + ": " + why};
    };

    if (facts.OldIsItsOwnBackup) {
        return refuse(denied("keep " + facts.Replaced, std::string("it is its own backup ") + BackupRenameName),
                      HaltPlace::BackupRename);
    }
    // Ahead of the plain-file check, which a directory would fail too, with a vaguer message.
    if (facts.OldIsDirectory) {
        return refuse(denied("rename " + facts.Replaced, "it is a directory"), HaltPlace::BackupRename);
    }
    if (facts.OldReadOnly) {
        return refuse(denied("rename " + facts.Replaced, "the file is read-only"), HaltPlace::BackupRename);
    }
    if (!facts.OldRegular) {
        return refuse(denied("rename " + renaming, "it is not a plain file"), HaltPlace::BackupRename);
    }

    // Tested before the writable case, since a backup that is the old file itself is not an older
    // one to replace.
    if (facts.BackupPresent && facts.BackupIsOld) {
        plan.AlreadyMade = true;
    } else if (facts.BackupPresent && facts.BackupWritable) {
        // A second backup in other letters would still take the name.
        if (facts.BackupTwice) {
            return refuse(denied("rename " + renaming, "more than one backup of that name in other letters is there"),
                          HaltPlace::BackupRename);
        }
        const std::string deleting = "delete " + facts.BackupName;
        if (facts.BackupUnchangeable || facts.HereUnchangeable) {
            return refuse(denied(deleting, "Operation not permitted"), HaltPlace::BackupDelete);
        }
        if (facts.BackupOnOtherMount) {
            return refuse(denied(deleting, "Device or resource busy"), HaltPlace::BackupDelete);
        }
        plan.ReplaceBackup = true;
    } else if (facts.BackupPresent) {
        // A link, a FIFO, a device, a directory, a read-only file: never followed, opened or removed.
        return refuse(denied("rename " + renaming, facts.BackupName + " is there already"), HaltPlace::BackupRename);
    }

    // The backup is a second name of the old file in the current directory.
    if (facts.ReadOnlyFileSystem) {
        return refuse({WriteProtected, "Cannot rename " + renaming + ": Read-only file system"},
                      HaltPlace::BackupRename);
    }
    if (facts.OldOnOtherMount) {
        return refuse(denied("rename " + renaming, "Device or resource busy"), HaltPlace::BackupRename);
    }
    if (facts.DirectoryOnOtherFileSystem) {
        return refuse({NotSameDevice, "Cannot rename " + renaming + ": Invalid cross-device link"},
                      HaltPlace::BackupRename);
    }
    // With the backup already made, the current directory needs no new entry, so its flag alone
    // does not refuse; the old file's flag and its directory's still do.
    if (facts.OldUnchangeable || facts.DirectoryUnchangeable || (!plan.AlreadyMade && facts.HereUnchangeable)) {
        return refuse(denied("rename " + renaming, "Operation not permitted"), HaltPlace::BackupRename);
    }
    return plan;
}

}  // namespace files
