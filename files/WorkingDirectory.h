// The directory a run works in when the command line names one.
#pragma once

#include <string>

#include "files/DosFiles.h"

namespace files {

// Where the name led, when it is no directory to work in.
struct EnteredDirectory {
    FileResult Refused;  // a link on the way that the rule does not follow
    int Error = 0;       // errno: missing, no directory, not searchable

    bool Entered() const { return !Refused.Failed() && Error == 0; }
};

// Enters a directory by the handle its name resolved to, so that every later
// step (the catalogue, the startup file, the backup, the lock) works from
// what the name led to when the command line was read, never from the name
// again. The directory the run was in is entered again when this goes.
class WorkingDirectory {
public:
    WorkingDirectory() = default;
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory();

    // Resolves the name as every name is (links judged by the rule, verb
    // "edit" for the refusal) and enters it.
    EnteredDirectory Enter(const std::string& name);

private:
    Handle previous_;
};

// The current directory's path for a person, or "." where the system cannot tell.
std::string CurrentDirectoryName();

}  // namespace files
