// One editor at a time: an advisory lock on the directories a run works in.
#pragma once

#include <string>
#include <vector>

namespace options {

// Thrown when another run holds the lock on a directory.
struct EditorBusy {
    std::string Directory;
};

class EditLock {
public:
    EditLock() = default;
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;
    ~EditLock();

    // Locks each distinct directory once, in the order given; throws
    // EditorBusy, keeping none, when another run holds one. A directory that
    // cannot be opened or locked at all (a file system without locks) is
    // passed over.
    void Take(const std::vector<std::string>& directories);
    void Release();

private:
    std::vector<int> descriptors_;
};

}  // namespace options
