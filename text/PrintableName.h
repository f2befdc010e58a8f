// Names from outside (an argument, a link target, a directory entry) as they
// may be shown on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The name with every control byte (0x00-0x1F, 0x7F, 0x80-0x9F) written as
// a backslash and three octal digits, and a backslash doubled, so no name can
// move the cursor, retitle or recolour the terminal it is printed on. Other
// names come back as they are.
std::string PrintableName(std::string_view name);

}  // namespace text
