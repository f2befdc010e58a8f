#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "options/DosFiles.h"
#include "options/OptionKind.h"
#include "options/StartupFile.h"

namespace options {
namespace {

FileResult Refusal(int errorNumber, const std::string& what, std::string_view reason) {
    return {errorNumber, "Cannot " + what + ": " + std::string(reason)};
}

bool OnOtherMount(const EntryStatus& a, const EntryStatus& b) {
    return a.Device != b.Device || (a.MountId != 0 && b.MountId != 0 && a.MountId != b.MountId);
}

// What the save will do with the old file and the old backup, settled while
// nothing is changed yet: every reason the save would stop half-way stops it here.
struct BackupPlan {
    bool KeepOld = false;          // there is an old startup file to keep
    bool AlreadyMade = false;      // the backup is the old file under its second name
    std::string OldBackup;         // an old backup to delete first, if any
};

BackupPlan PlanBackup(const std::string& replaced, const EntryStatus& old) {
    BackupPlan plan;
    if (!old.Present) {
        return plan;
    }
    plan.KeepOld = true;
    const std::string renaming = "rename " + replaced + " to " + BackupRenameName;
    const EntryStatus here = StatusOf(".", true);
    const std::string directory = DirectoryOf(replaced);

    if (StatusOf(directory, true).SameEntry(here) && EqualIgnoringCase(LastPartOf(replaced), BackupExistenceName)) {
        CheckFileStep(
            Refusal(files::AccessDenied, "keep " + replaced, std::string("it is its own backup ") + BackupRenameName),
            files::HaltPlace::BackupRename);
    }
    CheckFileStep(RenameRefused(replaced), files::HaltPlace::BackupRename);
    if (old.Link || !old.Regular) {
        CheckFileStep(Refusal(files::AccessDenied, renaming, "it is not a plain file"), files::HaltPlace::BackupRename);
    }

    const std::string backupOnDisk = ResolveFileName(BackupExistenceName);
    const EntryStatus backup = StatusOf(backupOnDisk);
    // A save stopped between the backup's link and the rename left one file under both names.
    if (backup.SameEntry(old) && !backup.Link) {
        plan.AlreadyMade = true;
    } else if (FileExists(backupOnDisk)) {
        // A second backup in other letters would still take the name.
        if (NameTakenBesides(backupOnDisk)) {
            CheckFileStep(
                Refusal(files::AccessDenied, renaming, "more than one backup of that name in other letters is there"),
                files::HaltPlace::BackupRename);
        }
        const std::string deleting = "delete " + backupOnDisk;
        if (backup.Unchangeable || here.Unchangeable) {
            CheckFileStep(Refusal(files::AccessDenied, deleting, "Operation not permitted"), files::HaltPlace::BackupDelete);
        }
        if (OnOtherMount(backup, here)) {
            CheckFileStep(Refusal(files::AccessDenied, deleting, "Device or resource busy"), files::HaltPlace::BackupDelete);
        }
        plan.OldBackup = backupOnDisk;
    } else if (backup.Present) {
        CheckFileStep(Refusal(files::AccessDenied, renaming, backupOnDisk + " is there already"), files::HaltPlace::BackupRename);
    }

    // The backup is a second name of the old file in the current directory.
    const EntryStatus oldDirectory = StatusOf(directory, true);
    if (OnReadOnlyFileSystem(directory) || OnReadOnlyFileSystem(".")) {
        CheckFileStep(Refusal(files::WriteProtected, renaming, "Read-only file system"), files::HaltPlace::BackupRename);
    }
    if (OnOtherMount(old, oldDirectory)) {
        CheckFileStep(Refusal(files::AccessDenied, renaming, "Device or resource busy"), files::HaltPlace::BackupRename);
    }
    if (OnOtherMount(oldDirectory, here)) {
        CheckFileStep(Refusal(files::NotSameDevice, renaming, "Invalid cross-device link"), files::HaltPlace::BackupRename);
    }
    if (old.Unchangeable || oldDirectory.Unchangeable || (!plan.AlreadyMade && here.Unchangeable)) {
        CheckFileStep(Refusal(files::AccessDenied, renaming, "Operation not permitted"), files::HaltPlace::BackupRename);
    }
    return plan;
}

// Where the file system has no hard links: a copy, written and flushed under
// a name of its own first, then renamed into the backup's name.
FileResult CopyToBackup(const std::string& replaced, const EntryStatus& old) {
    const std::string renaming = replaced + " to " + BackupRenameName;
    const int descriptor = ::open(replaced.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return {DosErrorNumber(error, FileStep::Rename, replaced),
                "Cannot copy " + renaming + ": " + std::error_code(error, std::generic_category()).message()};
    }
    // The file looked at before, not one put in its place since.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_ino != old.Inode || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Refusal(files::AccessDenied, "copy " + renaming, "somebody else's file took its name during the save");
    }
    std::string bytes;
    char buffer[64 * 1024];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int error = errno;
            ::close(descriptor);
            return {DosErrorNumber(error, FileStep::Read, replaced), "Cannot copy " + renaming + ": read failed"};
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    NewFile copy;
    if (FileResult result = copy.Create(".", BackupRenameName, 0600); result.Failed()) return result;
    if (FileResult result = copy.Write(bytes); result.Failed()) return result;
    if (FileResult result = copy.TakeOver(&old); result.Failed()) return result;
    if (FileResult result = copy.Flush(); result.Failed()) return result;
    if (FileResult result = copy.Close(); result.Failed()) return result;
    return copy.Commit(BackupRenameName, nullptr);
}

// The old file gets its second name, so the startup name never stands empty.
FileResult MakeBackup(const std::string& replaced, const EntryStatus& old) {
    const std::string renaming = replaced + " to " + BackupRenameName;
    if (::link(replaced.c_str(), BackupRenameName) != 0) {
        const int error = errno;
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            return CopyToBackup(replaced, old);
        }
        if (error == EEXIST) {
            return Refusal(files::AccessDenied, "rename " + renaming,
                           "somebody else's file took the backup's name during the save");
        }
        return {DosErrorNumber(error, FileStep::Rename, replaced),
                "Cannot rename " + renaming + ": " + std::error_code(error, std::generic_category()).message()};
    }
    if (!StatusOf(BackupRenameName).SameEntry(old)) {
        // Another file stood at the startup name by then; its second name goes again.
        ::unlink(BackupRenameName);
        return Refusal(files::AccessDenied, "rename " + renaming, "somebody else's file took its name during the save");
    }
    return {};
}

}  // namespace

bool WriteStartupFile(const OptionTable& table, const StartupLocation& location) {
    CheckFileStep(location.Refused, location.RefusedAt);
    const std::string& replaced = location.Replaced;
    const std::string directory = DirectoryOf(replaced);
    const EntryStatus old = StatusOf(replaced);
    const BackupPlan plan = PlanBackup(replaced, old);

    const unsigned owner = plan.KeepOld ? old.Owner : ::geteuid();
    RemoveLeftovers(directory, owner);
    if (plan.KeepOld) RemoveLeftovers(".", owner);
    NewFile file;
    CheckFileStep(file.Create(directory, replaced, 0600), files::HaltPlace::StartupCreate);
    std::string line;
    for (int i = 0; i <= table.LastOption(); ++i) {
        if (StartupLine(table[i], line)) {
            CheckFileStep(file.WriteLine(line), files::HaltPlace::StartupWrite);
        }
    }
    CheckFileStep(file.TakeOver(plan.KeepOld ? &old : nullptr), files::HaltPlace::StartupCreate);
    CheckFileStep(file.Flush(), files::HaltPlace::StartupFlush);
    CheckFileStep(file.Close(), files::HaltPlace::StartupClose);

    if (plan.KeepOld && !plan.AlreadyMade) {
        if (!plan.OldBackup.empty()) {
            CheckFileStep(DeleteFile(plan.OldBackup), files::HaltPlace::BackupDelete);
        }
        CheckFileStep(MakeBackup(replaced, old), files::HaltPlace::BackupRename);
    }
    CheckFileStep(file.Commit(replaced, plan.KeepOld ? &old : nullptr), files::HaltPlace::StartupInPlace);

    // The new file's entry, and the backup's in the current directory.
    CheckFileStep(FlushDirectory(directory), files::HaltPlace::DirectoryFlush);
    if (plan.KeepOld && !InCurrentDirectory(replaced)) {
        CheckFileStep(FlushDirectory("."), files::HaltPlace::DirectoryFlush);
    }
    return plan.KeepOld;
}

bool WriteStartupFile(const OptionTable& table, const std::string& startupFileName) {
    return WriteStartupFile(table, LocateStartupFile(startupFileName));
}

}  // namespace options
