#include "files/EditLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "text/PrintableName.h"

namespace files {
namespace {

// The directory as a person would find it again: "." is where the run was started.
std::string Shown(const std::string& directory) {
    if (directory != ".") {
        return text::PrintableName(directory);
    }
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) != nullptr ? text::PrintableName(here) : directory;
}

}  // namespace

void EditLock::Release() { descriptors_.clear(); }

void EditLock::Take(const std::vector<LockedDirectory>& directories) {
    std::vector<EntryStatus> locked;
    for (const LockedDirectory& directory : directories) {
        if (directory.Directory == nullptr || !directory.Directory->Valid()) {
            continue;
        }
        const EntryStatus status = StatusOf(*directory.Directory);
        bool seen = false;
        for (const EntryStatus& other : locked) {
            seen = seen || other.SameEntry(status);
        }
        if (seen) {
            continue;
        }
        locked.push_back(status);
        Handle descriptor = OpenDirectoryForReading(*directory.Directory);
        if (!descriptor.Valid()) {
            unreadable_ += (unreadable_.empty() ? "" : ", ") + Shown(directory.Shown);
            continue;
        }
        int result = 0;
        do {
            result = ::flock(descriptor.Get(), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            if (errno == EWOULDBLOCK) {
                Release();
                throw EditorBusy{Shown(directory.Shown)};
            }
            continue;
        }
        descriptors_.push_back(std::move(descriptor));
    }
}

}  // namespace files
