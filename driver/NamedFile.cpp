#include "driver/NamedFile.h"

#include <utility>

namespace driver {

bool NamedStartup::Edited() const {
    return State == files::NamedFileState::Usable || State == files::NamedFileState::Refused;
}

NamedStartup LookUpNamedStartup(const std::string& name) {
    files::Resolution found = files::Resolve(name, "edit");
    const files::NamedFileState state = files::StateOfNamedFile(found);
    return {std::move(found), state};
}

}  // namespace driver
