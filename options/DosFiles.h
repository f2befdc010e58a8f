// The file services the program needs, with the error numbers the user knows:
// names that ignore letter case, CR/LF/Ctrl-Z text lines, the read-only rule.
#pragma once

#include <string>

namespace options {

// True when a file of that name can be opened for reading and writing; a
// file without a write permission bit counts as read-only, even for root.
bool FileExists(const std::string& name);

}  // namespace options
