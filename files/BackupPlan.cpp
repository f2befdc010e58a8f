/*
 * Decides from facts gathered beforehand whether the old startup file can be kept as the backup,
 * touching no file itself. The checks run from the old file, through whatever already holds the
 * backup's name, to the file systems and directories involved, and the first one that fails
 * settles the halt code, message and place. Without an old file there is nothing to decide and the
 * plan goes back as constructed.
 */
#include "files/BackupPlan.h"
#include "files/Places.h"

namespace files {

BackupPlan PlanBackup(const BackupFacts& facts) {
    BackupPlan plan;
    if (!facts.OldPresent) {
        return plan;
    }
    plan.KeepOld = true;
    const std::string renaming = facts.Replaced + " to " + BackupRenameName;
    // Returns a copy of the plan as filled so far, so KeepOld, and perhaps ReplaceBackup, is still
    // set in a refused plan; Refused has to be looked at first.
    const auto refuse = [&plan](FileResult refusal, halt::HaltPlace place) {
        plan.Refused = std::move(refusal);
        plan.RefusedAt = place;
        return plan;
    };
    const auto denied = [](const std::string& what, const std::string& why) {
        return FileResult{halt::AccessDenied, "Cannot " + what + ": " + why};
    };

    if (facts.OldIsItsOwnBackup) {
        return refuse(denied("keep " + facts.Replaced, std::string("it is its own backup ") + BackupRenameName),
                      places::BackupRename);
    }
    if (facts.OldIsDirectory) {
        return refuse(denied("rename " + facts.Replaced, "it is a directory"), places::BackupRename);
    }
    if (facts.OldReadOnly) {
        return refuse(denied("rename " + facts.Replaced, "the file is read-only"), places::BackupRename);
    }
    if (!facts.OldRegular) {
        return refuse(denied("rename " + renaming, "it is not a plain file"), places::BackupRename);
    }

    // The backup's name already leads to the old file, so there is nothing to delete. With
    // HereUnchangeable as the only obstacle such a plan passes, while one that still has to make
    // the name is refused at the last check.
    if (facts.BackupPresent && facts.BackupIsOld) {
        plan.AlreadyMade = true;
    } else if (facts.BackupPresent && facts.BackupWritable) {
        // A second backup in other letters would still take the name.
        if (facts.BackupTwice) {
            return refuse(denied("rename " + renaming, "more than one backup of that name in other letters is there"),
                          places::BackupRename);
        }
        const std::string deleting = "delete " + facts.BackupName;
        if (facts.BackupUnchangeable || facts.HereUnchangeable) {
            return refuse(denied(deleting, "Operation not permitted"), places::BackupDelete);
        }
        if (facts.BackupOnOtherMount) {
            return refuse(denied(deleting, "Device or resource busy"), places::BackupDelete);
        }
        plan.ReplaceBackup = true;
    } else if (facts.BackupPresent) {
        // A link, a FIFO, a device, a directory, a read-only file: never followed, opened or removed.
        return refuse(denied("rename " + renaming, facts.BackupName + " is there already"), places::BackupRename);
    }

    // The backup is a second name of the old file in the current directory.
    if (facts.ReadOnlyFileSystem) {
        return refuse({halt::WriteProtected, "Cannot rename " + renaming + ": Read-only file system"},
                      places::BackupRename);
    }
    if (facts.OldOnOtherMount) {
        return refuse(denied("rename " + renaming, "Device or resource busy"), places::BackupRename);
    }
    // A second name for the same file cannot lie on another file system, hence the halt code for a
    // different device.
    if (facts.DirectoryOnOtherFileSystem) {
        return refuse({halt::NotSameDevice, "Cannot rename " + renaming + ": Invalid cross-device link"},
                      places::BackupRename);
    }
    if (facts.OldUnchangeable || facts.DirectoryUnchangeable || (!plan.AlreadyMade && facts.HereUnchangeable)) {
        return refuse(denied("rename " + renaming, "Operation not permitted"), places::BackupRename);
    }
    return plan;
}

}  // namespace files
