#include "driver/NamedFile.h"

#include <utility>

#include "files/Places.h"

namespace driver {

bool NamedStartup::Edited() const {
    return State == files::NamedFileState::Usable || State == files::NamedFileState::Refused;
}

NamedStartup LookUpNamedStartup(const std::string& name) {
    files::Resolution found = files::Resolve(name, "edit");
    // A name that could not be looked at (an I/O error on the way) is not a
    // missing one: no other file is edited in its place.
    if (found.StatusError != 0) files::CheckFileStep(found.Unreachable(), files::places::StartupOpen);
    const files::NamedFileState state = files::StateOfNamedFile(found);
    return {std::move(found), state};
}

}  // namespace driver
