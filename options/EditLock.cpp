/*
 * Holds an exclusive flock on each directory through a descriptor kept open in descriptors_, so
 * closing the descriptors is what unlocks. Take remembers identities only within one call, so
 * Release must come before taking the same directory again, or the run blocks itself.
 */
#include "options/EditLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace options {
namespace {

// The directory as a person would find it again: "." is where the run was started.
std::string Shown(const std::string& directory) {
    if (directory != ".") {
        return directory;
    }
    char here[PATH_MAX];
    // If getcwd fails, "." is shown as it is.
    return ::getcwd(here, sizeof here) != nullptr ? here : directory;
}

}  // namespace

EditLock::~EditLock() { Release(); }

void EditLock::Release() {
    for (const int descriptor : descriptors_) {
        ::close(descriptor);
    }
    descriptors_.clear();
}

void EditLock::Take(const std::vector<std::string>& directories) {
    std::vector<std::pair<dev_t, ino_t>> locked;
    for (const std::string& directory : directories) {
        const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat status {};
        // A failed fstat counts as seen: without device and inode, duplicates can't be told.
        bool seen = ::fstat(descriptor, &status) != 0;
        for (const auto& [device, inode] : locked) {
            seen = seen || (device == status.st_dev && inode == status.st_ino);
        }
        // A second open of one directory, say "." and its full path, would conflict with this
        // run's own lock and look like another editor.
        if (seen) {
            ::close(descriptor);
            continue;
        }
        int result = 0;
        do {
            result = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // Saved first, since close may change errno.
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK) {
                Release();
                throw EditorBusy{Shown(directory)};
            }
            continue;
        }
        locked.emplace_back(status.st_dev, status.st_ino);
        descriptors_.push_back(descriptor);
    }
}

}  // namespace options
