#include "halt/Halt.h"

#include <cstdio>

namespace halt {

std::string HaltLine(const IoHalt& halt) {
    const auto place = static_cast<std::uint32_t>(halt.Place);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", halt.ErrorNumber,
                  static_cast<unsigned>(place >> 16), static_cast<unsigned>(place & 0xFFFFu));
    return line;
}

}  // namespace halt
