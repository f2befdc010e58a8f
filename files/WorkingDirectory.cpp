#include "files/WorkingDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files/Resolution.h"
#include "files/SystemCalls.h"

namespace files {

WorkingDirectory::~WorkingDirectory() {
    if (previous_.Valid()) {
        // Where the run began; nothing is left to report if it has gone.
        static_cast<void>(::fchdir(previous_.Get()));
    }
}

EnteredDirectory WorkingDirectory::Enter(const std::string& name) {
    EnteredDirectory entered;
    if (name.empty()) {
        entered.Error = ENOENT;
        return entered;
    }
    Resolution found = Resolve(name, "edit");
    if (found.Refused.Failed()) {
        entered.Refused = found.Refused;
        return entered;
    }
    Handle directory;
    if (found.Found()) {
        if (!found.Status.Directory) {
            entered.Error = ENOTDIR;
            return entered;
        }
        directory = std::move(found.File);
    } else if (found.UnreachableError == EISDIR) {
        // ".", "/" or a link to one of them: the walk judged every link on
        // the way, and what it reached is the directory that holds no entry.
        directory = Handle(Retry([&] { return ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
        if (!directory.Valid()) {
            entered.Error = errno;
            return entered;
        }
    } else {
        entered.Error = found.UnreachableError != 0 ? found.UnreachableError : ENOENT;
        return entered;
    }
    Handle previous = CurrentDirectory();
    if (Retry([&] { return ::fchdir(directory.Get()); }) != 0) {
        entered.Error = errno;
        return entered;
    }
    if (!previous_.Valid()) {
        previous_ = std::move(previous);
    }
    return entered;
}

std::string CurrentDirectoryName() {
    std::string path(PATH_MAX, '\0');
    if (::getcwd(path.data(), path.size()) == nullptr) {
        return ".";
    }
    path.resize(path.find('\0'));
    return path;
}

}  // namespace files
