// A name looked up once, one component at a time, into handles that no later
// change of a name on the way can redirect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/DosFiles.h"

namespace files {

// Where a name led: the directory its last component lives in and, where
// there is such an entry, the entry itself, both as O_PATH handles.
struct Resolution {
    std::string Name;   // as given
    Handle Directory;   // invalid where a directory on the way is missing
    std::string Entry;  // the last component as it stands in Directory (as given where it is not there)
    Handle File;        // O_PATH of the entry, links followed by the rule; invalid where there is none
    EntryStatus Status;     // of File
    EntryStatus DirectoryStatus;
    std::string Path;       // where it leads, for messages: the links on the way replaced by their targets
    // Why nothing may be done with the name: a link that the rule does not
    // follow (5), too many links (3). Checked before anything else.
    FileResult Refused;
    // Why the entry could not be reached (2 or 3 when it is not there, 5 for
    // a directory that may not be searched, ...); 0 when it was. Its line is
    // made only when asked for: a missing file is mostly no fault.
    FileResult Unreachable() const;
    int UnreachableNumber = 0;  // that error number
    int UnreachableError = 0;   // its errno
    // The errno of a status call on the way that failed (an I/O error, say);
    // then Unreachable says so and nothing else is known.
    int StatusError = 0;

    bool Found() const { return File.Valid(); }
    bool Missing() const {
        return !Refused.Failed() &&
               (UnreachableNumber == halt::FileNotFound || UnreachableNumber == halt::PathNotFound);
    }
    // The same directory and the same entry (or none) as other: nothing on
    // the way was swapped or moved in between.
    bool SameAs(const Resolution& other) const;
};

// Looks name up from the current directory (or "/"): each component through
// the handle of the directory before it, exactly first and else ignoring
// the case of ASCII letters (the byte-wise smallest match) where the
// directory can be listed. A symbolic link on the way, the last component's
// too, is followed only when nobody but root, this user and the owner of
// what the chain of links finally reaches (nobody else for one that leads
// nowhere) may change the directory the link stands in (JudgeLink); else the
// name is refused. verb words the refusal: "Cannot <verb> <name>: ...".
Resolution Resolve(const std::string& name, std::string_view verb);

// The byte-wise smallest entry of the directory that equals name but for
// letter case; an entry named exactly as except does not count. Nothing
// where there is none or the directory cannot be listed.
std::optional<std::string> FindIgnoringCase(const Handle& directory, std::string_view name,
                                            std::string_view except = {});

// True when the directory can be listed.
bool CanList(const Handle& directory);

// The current directory, as a handle taken now.
Handle CurrentDirectory();

}  // namespace files
