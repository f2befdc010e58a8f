// A startup file named on the command line: looked up once, and whether the
// run edits it, for the editor and --set alike.
#pragma once

#include <string>

#include "files/Resolution.h"
#include "files/StartupLocation.h"

namespace driver {

struct NamedStartup {
    files::Resolution Found;  // the resolution the edit holds on to
    files::NamedFileState State = files::NamedFileState::Missing;

    // A plain file this user may write is edited; so is a link the rule
    // refuses, for the run to halt on it. Anything else is passed over.
    bool Edited() const;
};

NamedStartup LookUpNamedStartup(const std::string& name);

}  // namespace driver
