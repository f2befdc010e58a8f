// Which file a save of the startup file replaces, and whether it may be edited.
#pragma once

#include <string>
#include <vector>

#include "files/DosFiles.h"
#include "files/EditLock.h"
#include "files/Resolution.h"

namespace files {

struct StartupLocation {
    std::string Name;  // as the run names it
    // Where it leads, resolved once: the handles every later step works on.
    Resolution Startup;
    // The current directory, where the backup lives, as a handle.
    Handle Here;
    // Why the run must not edit this file at all (a link the rule does not
    // follow, the catalogue itself), and the place of that halt.
    FileResult Refused;
    halt::HaltPlace RefusedAt{};

    // The file a save replaces, for messages: Name, or where the links on the way led.
    const std::string& Replaced() const { return Startup.Path.empty() ? Name : Startup.Path; }
    // The directory of that file, for messages: "." or "/" where the name says no more.
    std::string ReplacedDirectory() const;
};

// Resolves the name once (see Resolve) and refuses it when a link on the
// way is not followed or when it is the catalogue of that name.
StartupLocation LocateStartupFile(const std::string& startupFileName, const std::string& catalogueFileName);
// The same for a name resolved already (with the verb "edit"), which is not looked up again.
StartupLocation LocateStartupFile(Resolution startup, const std::string& catalogueFileName);

// The directories a run locks against a second editor: the current one,
// where the backup lives, and the one of the file a save replaces.
std::vector<LockedDirectory> DirectoriesToLock(const StartupLocation& location);

// What stands at a startup file's name given on the command line.
enum class NamedFileState {
    Usable,    // a plain file this user may write
    Missing,   // nothing there, or a directory on the way is missing
    ReadOnly,  // a plain file without any write bit, or that this user may not write
    NotAFile,  // a directory, a FIFO, a device, a socket: never opened
    Refused,   // a link the rule does not follow: the run halts on it
};
NamedFileState StateOfNamedFile(const Resolution& found);

}  // namespace files
