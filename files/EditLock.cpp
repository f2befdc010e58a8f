/*
 * Keeps two runs from saving in the same directory by holding an exclusive lock on a small file
 * there. Take goes through the directories in order, drops repeats, notes those it cannot read or
 * write, has OpenLockFile find or make the lock file and then asks for the lock without waiting. A
 * lock lasts as long as its descriptor in descriptors_, which Release closes; lockFiles_ grows in
 * step with it and tells which files are held already. When a directory is busy or its lock file
 * cannot be used, the locks taken so far are released before the exception leaves. Notices has its
 * lines once Take has run.
 */
#include "files/EditLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "files/LinkTrust.h"
#include "files/Places.h"
#include "files/Resolution.h"
#include "files/SystemCalls.h"
#include "text/PrintableName.h"

namespace files {
namespace {

// The directory as a person would find it again: "." is where the run was
// started. Made once, and only for a directory that is locked or named in a
// message: a second handle on the same directory asks nothing.
class ShownDirectory {
public:
    explicit ShownDirectory(const std::string& directory) : directory_(directory) {}
    const std::string& Get() {
        if (!shown_) {
            char here[PATH_MAX];
            // If the current directory cannot be told, for instance because it was removed, "."
            // itself is shown.
            shown_ = directory_ != "."                          ? text::PrintableName(directory_)
                     : ::getcwd(here, sizeof here) != nullptr ? text::PrintableName(here)
                                                              : directory_;
        }
        return *shown_;
    }

private:
    // Only a reference, so the string must outlive this object; in Take it belongs to the list
    // being walked.
    const std::string& directory_;
    std::optional<std::string> shown_;
};

void AddTo(std::string& list, const std::string& shown) { list += (list.empty() ? "" : ", ") + shown; }

[[noreturn]] void Halt(const FileResult& result) {
    throw halt::IoHalt{result.ErrorNumber, places::LockTake, result.Detail};
}

FileResult Refusal(const std::string& shown, const std::string& reason) {
    return {halt::AccessDenied, "Cannot lock " + shown + ": " + reason};
}

Handle LookAtLockFile(const Handle& directory) {
    // O_PATH needs no right to read the file and does not wait on a FIFO, and with O_NOFOLLOW a
    // link is held as the link it is, for MayUseLockFile to refuse.
    return Handle(Retry([&] { return ::openat(directory.Get(), LockFileName, O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
}

// The lock file of the directory, made where there is none, and what it is;
// the directory's shown name for the messages.
Handle OpenLockFile(const Handle& directory, const EntryStatus& directoryStatus, ShownDirectory& shown,
                    EntryStatus& identity) {
    const auto where = [&shown] { return shown.Get() + "/" + LockFileName; };
    // Looked at through a handle that opens nothing, then opened through that handle.
    Handle entry = LookAtLockFile(directory);
    if (!entry.Valid()) {
        Handle made(Retry([&] {
            // O_EXCL lets just one of several runs make the file; the others get EEXIST and look
            // again. Mode 0600 keeps other users out until owner and permissions are set below.
            return ::openat(directory.Get(), LockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            0600);
        }));
        if (made.Valid()) {
            // On the new descriptor only: an existing file is never chowned or chmodded.
            if (::geteuid() == 0) {
                // Left with root as its owner and mode 0600, the file would shut the directory's
                // owner out of later saves.
                if (Retry([&] { return ::fchown(made.Get(), directoryStatus.Owner, directoryStatus.Group); }) != 0) {
                    Halt(SystemFailure(errno, FileStep::Create, "give the directory's owner to", where()));
                }
            } else if ((directoryStatus.Permissions & 020u) != 0) {
                // The group's read and write are for the directory's group, whose
                // members may save there too; a user outside it cannot give it.
                (void)Retry([&] { return ::fchown(made.Get(), static_cast<uid_t>(-1), directoryStatus.Group); });
            }
            // The mode given to openat passes through the umask, that of fchmod does not. It comes
            // after the change of group, so that where the group could be given the new bits serve
            // the directory's group from the start.
            if (Retry([&] { return ::fchmod(made.Get(), LockFileMode(directoryStatus.Permissions)); }) != 0) {
                Halt(SystemFailure(errno, FileStep::Create, "set the permissions of", where()));
            }
            // A failure to look is left in identity.Error, which Take checks.
            identity = StatusOf(made);
            return made;
        }
        if (errno != EEXIST) {
            Halt(SystemFailure(errno, FileStep::Create, "create", where()));
        }
        // Made by another run meanwhile.
        entry = LookAtLockFile(directory);
    }
    // For an empty handle StatusOf makes no system call, so errno below still tells why the second
    // look failed.
    const EntryStatus status = StatusOf(entry);
    if (!entry.Valid() || status.Error != 0) {
        Halt(SystemFailure(entry.Valid() ? status.Error : errno, FileStep::Open, "look at", where()));
    }
    if (!MayUseLockFile(status, directoryStatus, ::geteuid())) {
        Halt(Refusal(shown.Get(), text::PrintableName(LockFileName) +
                                      " there is not a plain lock file of this user, of root or of one who may "
                                      "change the directory; it is left as it is"));
    }
    Handle opened;
    // A write lock needs a descriptor open for writing. Opening through entry gives the very file
    // judged above, even if the name has changed hands since.
    if (FileResult result =
            OpenRegularFile(entry, status, directory, LockFileName, O_RDWR | O_NONBLOCK, where(), opened);
        result.Failed()) {
        Halt(result);
    }
    identity = status;
    return opened;
}

}  // namespace

unsigned LockFileMode(unsigned directoryPermissions) {
    // A directory of 0755 gives 0600, 0775 gives 0660 and 1777 gives 0666.
    return 0600u | ((directoryPermissions & 020u) != 0 ? 060u : 0u) | ((directoryPermissions & 002u) != 0 ? 006u : 0u);
}

bool MayUseLockFile(const EntryStatus& lockFile, const EntryStatus& directory, unsigned runningUser) {
    // A second hard link would mean that the file also stands under another name, perhaps as
    // somebody's data.
    if (!lockFile.Regular || lockFile.Links != 1) {
        return false;
    }
    // The group and account lookups run only when the owner is neither root nor the running user.
    // In a directory of user 1000 with mode 0755, a file of user 1000 passes and one of user 1001
    // does not, unless 1001 is running.
    return lockFile.Owner == 0 || lockFile.Owner == runningUser ||
           MayChangeDirectory(GatherDirectoryFacts(directory.Owner, directory.Group, directory.Permissions),
                              lockFile.Owner);
}

void EditLock::Release() {
    // Closing the descriptors gives up the locks; the lock files stay on disk. The lists behind
    // Notices are kept.
    descriptors_.clear();
    lockFiles_.clear();
}

std::vector<std::string> EditLock::Notices() const {
    std::vector<std::string> notices;
    if (!unwritable_.empty()) {
        notices.push_back("the directory " + unwritable_ +
                          " may not be written: it is not locked against a second editor");
    }
    if (!unreadable_.empty()) {
        notices.push_back("the directory " + unreadable_ + " may be written but not read: it is not flushed to disk");
    }
    return notices;
}

void EditLock::Take(const std::vector<LockedDirectory>& directories) {
    std::vector<EntryStatus> seen;
    for (const LockedDirectory& directory : directories) {
        if (directory.Directory == nullptr || !directory.Directory->Valid()) {
            continue;
        }
        ShownDirectory shown(directory.Shown);
        // A status handed in is used only if it found the entry; otherwise the handle is asked
        // again.
        const EntryStatus status = directory.Status != nullptr && directory.Status->Present
                                       ? *directory.Status
                                       : StatusOf(*directory.Directory);
        if (status.Error != 0) {
            Release();
            Halt(SystemFailure(status.Error, FileStep::Open, "look at", shown.Get()));
        }
        bool already = false;
        // Device and inode are compared, not names, so "." and the full path of the same directory
        // are locked once.
        for (const EntryStatus& other : seen) {
            already = already || other.SameEntry(status);
        }
        if (already) {
            continue;
        }
        seen.push_back(status);
        // This only adds a notice: a directory that can be written but not read is still locked.
        if (!CanList(*directory.Directory)) {
            AddTo(unreadable_, shown.Get());
        }
        // A save there fails as it would; without the right to write, no lock either.
        if (::faccessat(directory.Directory->Get(), ".", W_OK, AT_EACCESS) != 0) {
            AddTo(unwritable_, shown.Get());
            continue;
        }
        Handle lockFile;
        EntryStatus identity;
        // Without this, a halt on the second directory would leave the first one locked for as
        // long as this object lives.
        try {
            lockFile = OpenLockFile(*directory.Directory, status, shown, identity);
        } catch (...) {
            Release();
            throw;
        }
        if (identity.Error != 0) {
            Release();
            Halt(SystemFailure(identity.Error, FileStep::Open, "look at", shown.Get() + "/" + LockFileName));
        }
        bool held = false;
        // These locks belong to the opened file, not to the process: a second lock on the same
        // file through a new descriptor would clash with the run's own and look like another
        // editor. Closing the spare descriptor leaves the held lock alone.
        for (const EntryStatus& other : lockFiles_) {
            held = held || other.SameEntry(identity);
        }
        if (held) {
            continue;
        }
        // Start and length 0 cover the file from its beginning to any later end, so an empty lock
        // file will do. The zeroed l_pid is required for F_OFD_SETLK.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        int result = 0;
        do {
            result = ::fcntl(lockFile.Get(), F_OFD_SETLK, &whole);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // Either value means that somebody else holds a conflicting lock, as F_OFD_SETLK does
            // not wait.
            if (errno == EAGAIN || errno == EACCES) {
                Release();
                throw EditorBusy{shown.Get()};
            }
            continue;  // no such locks on this file system
        }
        // The descriptor must move into the member: closed at the end of this round, it would take
        // the lock with it.
        descriptors_.push_back(std::move(lockFile));
        lockFiles_.push_back(identity);
    }
}

}  // namespace files
