// One editor at a time: an advisory lock on the directories a run works in.
#pragma once

#include <string>
#include <vector>

#include "files/DosFiles.h"

namespace files {

// Thrown when another run holds the lock on a directory.
struct EditorBusy {
    std::string Directory;  // printable
};

// A directory to lock, by its handle, and its name for a person.
struct LockedDirectory {
    const Handle* Directory = nullptr;
    std::string Shown;  // "." for the current one
};

class EditLock {
public:
    EditLock() = default;
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    // Locks each distinct directory once, in the order given; throws
    // EditorBusy, keeping none, when another run holds one. A directory that
    // cannot be locked at all (a file system without locks) is passed over;
    // so is one that may not be read (mode 1733), which Unreadable() then names.
    void Take(const std::vector<LockedDirectory>& directories);
    void Release();
    // The directories that could not be opened to lock: printable, "" for none.
    const std::string& Unreadable() const { return unreadable_; }

private:
    std::vector<Handle> descriptors_;
    std::string unreadable_;
};

}  // namespace files
