// Which file a save of the startup file replaces, and whether it may be edited.
#pragma once

#include <string>
#include <vector>

#include "options/DosFiles.h"
#include "files/IoHalt.h"

namespace options {

struct StartupLocation {
    std::string Name;      // as the run names it
    std::string OnDisk;    // that name as it is spelt on disk
    // The file a save replaces: OnDisk, or the file a trusted symbolic link
    // points to, which is then replaced in its own directory.
    std::string Replaced;
    bool ThroughLink = false;
    // Why the run must not edit this file at all (a link that cannot be
    // trusted, the catalogue itself), and the place of that halt.
    FileResult Refused;
    files::HaltPlace RefusedAt{};
};

// Follows a symbolic link at the name once, and only when it can be trusted:
// it belongs to the user running the editor or to the owner of the file it
// points to, so whoever made it could have written that file anyway.
StartupLocation LocateStartupFile(const std::string& startupFileName);

// The directories a run locks against a second editor: the current one,
// where the backup lives, and the one of the file a save replaces.
std::vector<std::string> DirectoriesToLock(const StartupLocation& location);

}  // namespace options
