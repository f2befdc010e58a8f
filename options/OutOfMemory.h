// The halt of a file's reading that ran out of memory: what was read half
// applied must not be saved.
#pragma once

#include <string_view>

#include "halt/Halt.h"

namespace options {

// "Out of memory for the WHAT of NAME", the name printable; without its
// detail when even that line cannot be made.
halt::IoHalt OutOfMemoryHalt(halt::HaltPlace place, std::string_view what, std::string_view fileName);

}  // namespace options
