// One editor at a time: a write lock on a lock file in each directory a run
// saves in, which only those who may save there can hold.
#pragma once

#include <string>
#include <vector>

#include "files/DosFiles.h"

namespace files {

// The lock file each locked directory holds; made by the first run that
// locks there and left in place.
inline constexpr const char* LockFileName = ".vnconfig-lock";

// Thrown when another run holds the lock on a directory.
struct EditorBusy {
    std::string Directory;  // printable
};

// A directory to lock, by its handle, and its name for a person.
struct LockedDirectory {
    const Handle* Directory = nullptr;
    std::string Shown;  // "." for the current one
    const EntryStatus* Status = nullptr;  // as looked at already, where it was
};

// A new lock file's permissions, whatever the umask: read and write for its
// owner, and for the group and for others where the directory lets them
// write (those who may only read could otherwise stop every save).
unsigned LockFileMode(unsigned directoryPermissions);

// An existing lock file is used only when it is a plain file of one link
// whose owner is root, the running user, or somebody who may change the
// directory: anything else could be a link, a FIFO or another's file.
bool MayUseLockFile(const EntryStatus& lockFile, const EntryStatus& directory, unsigned runningUser);

class EditLock {
public:
    EditLock() = default;
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    // Locks each distinct directory once, in the order given; throws
    // EditorBusy, keeping none, when another run holds one, and halt::IoHalt
    // (at 0006:0010) when a directory or its lock file cannot be looked at or
    // may not be used. A directory this user may not write is passed over,
    // and so is one on a file system without such locks.
    void Take(const std::vector<LockedDirectory>& directories);
    void Release();
    // Lines for standard error (without "vnconfig: "): the directories that
    // may not be written, so are not locked, and those that may not be read,
    // so are not flushed to disk.
    std::vector<std::string> Notices() const;

private:
    std::vector<Handle> descriptors_;
    std::vector<EntryStatus> lockFiles_;
    std::string unwritable_;
    std::string unreadable_;
};

}  // namespace files
