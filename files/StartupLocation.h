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
    // The current directory, where the backup lives, as a handle, and its
    // status as looked at when it was taken (none where it was not looked at).
    Handle Here;
    EntryStatus HereStatus;
    // Why the run must not edit this file though the way to it is followed
    // (it is the catalogue itself), and the place of that halt.
    FileResult Refused;
    halt::HaltPlace RefusedAt{};

    // The file a save replaces, for messages: Name, or where the links on the way led.
    const std::string& Replaced() const { return Startup.Path.empty() ? Name : Startup.Path; }
    // The directory of that file, for messages: "." or "/" where the name says no more.
    std::string ReplacedDirectory() const;
};

// Halts with 5 at 0005:0010 where a link on the way to the startup file is
// not followed. Every mode calls it right after it resolves the startup
// file: the editor and --set once they hold the lock, --list and --get
// before anything is read, a named file before it is looked at further.
void CheckStartupLinks(const Resolution& startup);

// Resolves the name once (see Resolve) and refuses it, where the way to it is
// followed, when it is the catalogue of that name.
StartupLocation LocateStartupFile(const std::string& startupFileName, const std::string& catalogueFileName);
// The same for a name resolved already (with the verb "edit"), which is not looked up again.
StartupLocation LocateStartupFile(Resolution startup, const std::string& catalogueFileName);

// The directories a run locks against a second editor: the current one,
// where the backup lives, and the one of the file a save replaces (not
// where a link the rule refuses leads).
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
