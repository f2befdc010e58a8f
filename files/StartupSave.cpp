/*
 * Replaces the startup file in an order that keeps the old settings reachable under some name
 * throughout. ReplaceStartupFileBytes resolves the name again, collects facts about both files and
 * directories and lets PlanBackup decide from them. It then writes the new file under a temporary
 * name, has MakeBackup put the old one under the backup's name, commits the new file and flushes
 * the directories. Failures leave through CheckFileStep as exceptions, so temporary names are held
 * by objects whose destructors clean up. SaveProgress is updated just ahead of the steps that may
 * halt, because nothing can be returned then.
 */
#include "files/StartupSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "files/NewFile.h"
#include "files/Places.h"
#include "files/SystemCalls.h"
#include "text/PrintableName.h"
#include "text/Text.h"

namespace files {
namespace {

const char* const TakenDuringTheSave = "somebody else's file took its name during the save";
const char* const BackupTakenDuringTheSave = "somebody else's file took the backup's name during the save";

// The device numbers alone miss a bind mount, which shares its device but not its mount id. An id
// of 0 counts as unknown: on one device, ids 30 and 31 differ, while 0 and 31 are taken as the
// same mount.
bool OnOtherMount(const EntryStatus& a, const EntryStatus& b) {
    return a.Device != b.Device || (a.MountId != 0 && b.MountId != 0 && a.MountId != b.MountId);
}

// A name of the save's own in a directory, removed again unless it was put in place.
class TemporaryName {
public:
    // The descriptor is borrowed, not owned: the directory's handle must stay open until this
    // object is gone.
    TemporaryName(int directory, std::string name) : directory_(directory), name_(std::move(name)) {}
    // A copy would remove the same name a second time, perhaps after something else had taken it.
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        // An empty name means there is nothing left to remove. The result of the removal is
        // ignored, since a destructor running during a halt has no way to report it.
        if (!name_.empty()) {
            ::unlinkat(directory_, name_.c_str(), 0);
        }
    }
    const std::string& Name() const { return name_; }
    // Name() is empty from here on, so a caller that still needs the name must have copied it
    // before.
    void PutInPlace() { name_.clear(); }

private:
    int directory_;
    std::string name_;
};

// The whole old file, read through its handle.
FileResult ReadWhole(const Resolution& old, const std::string& shownName, std::string& bytes) {
    Handle file;
    if (FileResult opened =
            OpenRegularFile(old.File, old.Status, old.Directory, old.Entry, O_RDONLY | O_NONBLOCK, shownName, file);
        opened.Failed()) {
        return opened;
    }
    char buffer[64 * 1024];
    for (;;) {
        // A read may give fewer bytes than asked for; only a count of 0 ends the loop. A file of
        // 100 KiB therefore takes at least two reads and a last one that gives 0.
        const ssize_t count = Retry([&] { return ::read(file.Get(), buffer, sizeof buffer); });
        if (count == 0) {
            return {};
        }
        if (count < 0) {
            return SystemFailure(errno, FileStep::Read, "copy", shownName);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Holds references only, so it must not outlive the save's local variables. It is built for a
// single call of MakeBackup.
struct BackupSteps {
    const StartupLocation& Location;
    const EntryStatus& Old;
    const std::string& Replaced;    // as the run names it: the messages escape it
    const std::string& BackupName;  // as found
    const EntryStatus& OldBackup;
    const BackupPlan& Plan;
};

// The new backup under a name of its own in the current directory: a second
// name of the old file, or where the file system makes no hard links a copy.
std::string MakeNewBackup(const BackupSteps& steps, std::optional<TemporaryName>& made) {
    const Resolution& startup = steps.Location.Startup;
    const int here = steps.Location.Here.Get();
    const std::string renaming = steps.Replaced + " to " + BackupRenameName;
    // Starting with EEXIST lets the loop begin. A name already taken leads to another try, up to
    // 16 in all; any other error ends the loop at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        std::string name = LeftoverName();
        // With flags 0 a symbolic link is not followed: the second name belongs to the very entry
        // that stands in the directory.
        if (Retry([&] { return ::linkat(startup.Directory.Get(), startup.Entry.c_str(), here, name.c_str(), 0); }) ==
            0) {
            // Held before the checks below, so that a halt in them removes the second name again.
            made.emplace(here, std::move(name));
            // The file looked at before, not one put in its place since.
            const EntryStatus second = StatusAt(here, made->Name());
            if (second.Error != 0) {
                CheckFileStep(SystemFailure(second.Error, FileStep::Rename, "rename", renaming), places::BackupRename);
            }
            // The link was made by name, and that name could have been given to another file since
            // its status was taken.
            if (!second.SameEntry(steps.Old)) {
                CheckFileStep(Denied("rename", renaming, TakenDuringTheSave), places::BackupRename);
            }
            return made->Name();
        }
        error = errno;
    }
    // Only a file system without hard links leads on to the copy. Other errors halt here, as does
    // EEXIST left over from the last try.
    if (!LinksUnsupportedError(error)) {
        CheckFileStep(SystemFailure(error, FileStep::Rename, "rename", renaming), places::BackupRename);
    }
    std::string bytes;
    CheckFileStep(ReadWhole(startup, steps.Replaced, bytes), places::BackupRename);
    NewFile copy;
    WriteNewFile(copy, steps.Location.Here, BackupRenameName, bytes, &steps.Old, places::BackupRename);
    // The name gets its new holder before the copy is told to keep the file, so it is not left
    // without one in between.
    made.emplace(here, copy.Name());
    copy.Keep();
    return made->Name();
}

// The older backup is kept until the new one is complete: the new one then
// takes its place in one exchange, under the name it was found under.
void MakeBackup(const BackupSteps& steps, SaveProgress& progress) {
    const int here = steps.Location.Here.Get();
    const std::string renaming = steps.Replaced + " to " + BackupRenameName;
    std::optional<TemporaryName> made;
    // A copy of the name, because PutInPlace clears the one inside made.
    const std::string temporary = MakeNewBackup(steps, made);
    // Set only now: a halt while the temporary backup was being made has touched no name but the
    // save's own.
    progress.FirstChange = true;
    const char* const name = steps.Plan.ReplaceBackup ? steps.BackupName.c_str() : BackupRenameName;
    if (!steps.Plan.ReplaceBackup) {
        // The plan saw no backup to replace. One that has appeared since gives EEXIST and is left
        // alone rather than overwritten.
        if (const int error = RenameWithoutReplacing(here, temporary, here, BackupRenameName); error != 0) {
            CheckFileStep(error == EEXIST ? Denied("rename", renaming, BackupTakenDuringTheSave)
                                          : SystemFailure(error, FileStep::Rename, "rename", renaming),
                          places::BackupRename);
        }
        made->PutInPlace();
        return;
    }
    // Swaps the two names in one step, so the backup's name is never absent. Calling it a second
    // time undoes the first.
    const auto exchange = [&] {
        return Retry([&] { return ::renameat2(here, temporary.c_str(), here, name, RENAME_EXCHANGE); });
    };
    if (exchange() == 0) {
        // What came out must be the backup looked at before.
        if (const EntryStatus out = StatusAt(here, temporary); !out.SameEntry(steps.OldBackup)) {
            // After swapping back, the temporary name again stands for the new backup, which made
            // removes when the halt unwinds.
            exchange();
            CheckFileStep(out.Error != 0 ? SystemFailure(out.Error, FileStep::Rename, "rename", renaming)
                                         : Denied("rename", renaming, BackupTakenDuringTheSave),
                          places::BackupRename);
        }
        // Since the exchange the temporary name stands for the older backup, so this deletes that
        // one and not the new.
        if (Retry([&] { return ::unlinkat(here, temporary.c_str(), 0); }) != 0) {
            // Saved first, because the exchange below may overwrite errno.
            const int error = errno;
            exchange();  // the older backup back where it was
            CheckFileStep(SystemFailure(error, FileStep::Delete, "delete", text::PrintableName(steps.BackupName)),
                          places::BackupDelete);
        }
        made->PutInPlace();
        return;
    }
    const int error = errno;
    if (!RenameFlagUnsupportedError(error)) {
        CheckFileStep(SystemFailure(error, FileStep::Rename, "rename", renaming), places::BackupRename);
    }
    // No exchange on this file system: a plain rename over the backup looked at before.
    if (const EntryStatus now = StatusAt(here, steps.BackupName); !now.SameEntry(steps.OldBackup)) {
        CheckFileStep(now.Error != 0 ? SystemFailure(now.Error, FileStep::Rename, "rename", renaming)
                                     : Denied("rename", renaming, BackupTakenDuringTheSave),
                      places::BackupRename);
    }
    // The rename drops the older backup and puts the new one in its place in one step, so no
    // separate delete follows.
    if (Retry([&] { return ::renameat(here, temporary.c_str(), here, name); }) != 0) {
        CheckFileStep(SystemFailure(errno, FileStep::Rename, "rename", renaming), places::BackupRename);
    }
    made->PutInPlace();
}

// The directory's entries to disk; skipped where the directory may not be read.
void FlushDirectory(const Handle& directory, const std::string& shownName) {
    // An O_PATH handle cannot be passed to fsync, so the directory is opened again for reading.
    const Handle descriptor = OpenDirectoryForReading(directory);
    if (!descriptor.Valid()) {
        return;
    }
    // Some file systems cannot sync a directory; there is nothing more to do there.
    if (Retry([&] { return ::fsync(descriptor.Get()); }) != 0 && errno != EINVAL) {
        FileResult failed = SystemFailure(errno, FileStep::Flush, "flush directory", shownName);
        // The new file is already in place by now, so the message must not suggest that the save
        // was lost.
        failed.Detail += "; the new settings are in place but not known to be on disk";
        CheckFileStep(failed, places::DirectoryFlush);
    }
}

}  // namespace

std::string FindBackupName(const Handle& here, bool listable) {
    // The exact name wins over any other spelling: with "startup.bak" and "STARTUP.BAK" both
    // there, the first is taken.
    const EntryStatus exact = StatusAt(here.Get(), BackupExistenceName);
    if (exact.Error != 0) {
        CheckFileStep(SystemFailure(exact.Error, FileStep::Rename, "look at", BackupExistenceName),
                      places::StartupCreate);
    }
    if (exact.Present) {
        return BackupExistenceName;
    }
    if (listable) {
        // The name returned does not prove that such a file exists; the caller still has to take
        // its status.
        return FindIgnoringCase(here, BackupExistenceName).value_or(BackupRenameName);
    }
    return BackupRenameName;
}

std::optional<std::string> ReplaceStartupFileBytes(const StartupLocation& location, std::string_view bytes,
                                                   std::string* notChecked, SaveProgress* progressOut) {
    // Stands in when the caller passes no progress, so the steps below can write to it without
    // testing for null.
    SaveProgress unasked;
    SaveProgress& progress = progressOut != nullptr ? *progressOut : unasked;
    // Clears what an earlier attempt left in the caller's object.
    progress = {};
    const Resolution& startup = location.Startup;
    const std::string replaced = location.Replaced();
    // Right before the first change: the name must still lead where it led.
    const Resolution again = Resolve(location.Name, "edit");
    // Tested before SameAs, because after a failed status call the rest of the resolution is not
    // known and cannot be compared.
    if (again.StatusError != 0) {
        CheckFileStep(again.Unreachable(), places::StartupCreate);
    }
    if (!again.SameAs(startup)) {
        progress.WayChanged = true;
        CheckFileStep(Denied("save", location.Name,
                             "the way to it changed since it was read (a directory or link on it was moved or "
                             "replaced); nothing was written"),
                      places::StartupCreate);
    }
    // SameAs also accepts a directory that was missing both times, so this case needs a test of
    // its own before the handle is used.
    if (!startup.Directory.Valid()) {
        progress.WayChanged = true;
        CheckFileStep({halt::PathNotFound, "Cannot create " + text::PrintableName(replaced) + ": No such file or directory"},
                      places::StartupCreate);
    }
    const Handle& directory = startup.Directory;
    const Handle& here = location.Here;
    const EntryStatus old = StatusAt(directory.Get(), startup.Entry);
    if (old.Error != 0) {
        CheckFileStep(SystemFailure(old.Error, FileStep::Rename, "look at the files of", replaced), places::StartupCreate);
    }
    // Looked up afresh through the held handle. A file that appeared, vanished or was swapped for
    // another since the start halts the save.
    if (old.Present != startup.Found() || (old.Present && !old.SameEntry(startup.Status))) {
        progress.WayChanged = true;
        CheckFileStep(Denied("save", replaced, TakenDuringTheSave), places::StartupCreate);
    }
    const EntryStatus hereStatus = StatusOf(here);
    const EntryStatus directoryStatus = StatusOf(directory);
    const bool listable = CanList(here);

    BackupFacts facts;
    facts.Replaced = text::PrintableName(replaced);
    facts.BackupName = FindBackupName(here, listable);
    const EntryStatus backup = StatusAt(here.Get(), facts.BackupName);
    // What could not be looked at is not taken for absent.
    for (const EntryStatus* status : {&old, &hereStatus, &directoryStatus, &backup}) {
        if (status->Error != 0) {
            CheckFileStep(SystemFailure(status->Error, FileStep::Rename, "look at the files of", replaced),
                          places::StartupCreate);
        }
    }
    // Without an old file there is nothing to back up, and the facts in the block below keep their
    // defaults.
    facts.OldPresent = old.Present;
    if (old.Present) {
        // Editing the backup itself: moving it to the backup's name would leave no separate old
        // copy.
        facts.OldIsItsOwnBackup =
            directoryStatus.SameEntry(hereStatus) && text::EqualIgnoringAsciiCase(startup.Entry, BackupExistenceName);
        facts.OldIsDirectory = old.Directory;
        facts.OldRegular = old.Regular;
        facts.OldReadOnly = old.ReadOnly();
        facts.OldUnchangeable = old.Unchangeable;
        facts.BackupPresent = backup.Present;
        // True when the backup is a second hard link to the old file, not merely a file with equal
        // contents.
        facts.BackupIsOld = backup.Regular && backup.SameEntry(old);
        facts.BackupWritable = backup.Regular && MayWrite(here, facts.BackupName, backup);
        // The name already found is excluded, so a hit means a second spelling: "startup.bak"
        // beside "Startup.Bak", for instance.
        facts.BackupTwice = listable && backup.Present &&
                            FindIgnoringCase(here, facts.BackupName, facts.BackupName).has_value();
        facts.BackupUnchangeable = backup.Unchangeable;
        facts.BackupOnOtherMount = backup.Present && OnOtherMount(backup, hereStatus);
        facts.HereUnchangeable = hereStatus.Unchangeable;
        facts.ReadOnlyFileSystem = OnReadOnlyFileSystem(directory) || OnReadOnlyFileSystem(here);
        facts.OldOnOtherMount = OnOtherMount(old, directoryStatus);
        facts.DirectoryOnOtherFileSystem = OnOtherMount(directoryStatus, hereStatus);
        facts.DirectoryUnchangeable = directoryStatus.Unchangeable;
    }
    const BackupPlan plan = PlanBackup(facts);
    // The last check before anything is written or removed; a plan without a refusal passes
    // through.
    CheckFileStep(plan.Refused, plan.RefusedAt);

    const bool elsewhere = !directoryStatus.SameEntry(hereStatus);
    const unsigned owner = plan.KeepOld ? old.Owner : ::geteuid();
    // Has to come before WriteNewFile, while the directory holds no temporary file of this save.
    RemoveLeftovers(directory, owner);
    if (plan.KeepOld && elsewhere) {
        RemoveLeftovers(here, owner);
    }
    NewFile file;
    // Written before the backup is touched, so a full disk halts the save while both files still
    // have their names.
    WriteNewFile(file, directory, replaced, bytes, plan.KeepOld ? &old : nullptr);
    if (plan.KeepOld && !plan.AlreadyMade) {
        MakeBackup({location, old, replaced, facts.BackupName, backup, plan}, progress);
    }
    // Set here as well, since MakeBackup is skipped when there is no old file or its backup is
    // already made.
    progress.FirstChange = true;
    CheckFileStep(file.Commit(startup.Entry, plan.KeepOld ? &old : nullptr), places::StartupInPlace);
    // The save has succeeded at this point, so the reason is handed over as text and nothing
    // halts.
    if (file.UncheckedError() != 0 && notChecked != nullptr) {
        *notChecked = std::error_code(file.UncheckedError(), std::generic_category()).message();
    }

    // The new file's entry, and the backup's in the current directory.
    FlushDirectory(directory, location.ReplacedDirectory());
    // When both are one directory, the flush above has already covered the backup's entry.
    if (plan.KeepOld && elsewhere) {
        FlushDirectory(here, ".");
    }
    if (!plan.KeepOld) {
        return std::nullopt;
    }
    // A backup that was already there keeps the letters it was found in; a newly placed one has
    // the program's own spelling.
    return plan.AlreadyMade || plan.ReplaceBackup ? facts.BackupName : std::string(BackupRenameName);
}

}  // namespace files
