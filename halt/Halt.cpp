/*
 * Formats halt lines in a fixed buffer; the string form copies that result.
 */
#include "halt/Halt.h"

#include <algorithm>
#include <cstdio>

namespace halt {

std::string HaltLine(const IoHalt& halt) { return std::string(MakeHaltLine(halt.ErrorNumber, halt.Place).View()); }

HaltLineText MakeHaltLine(int errorNumber, HaltPlace place) {
    const auto at = static_cast<std::uint32_t>(place);
    HaltLineText line;
    // Place 0x00010010 prints as 0001:0010; even the widest int fits, at 39 characters plus the
    // NUL.
    const int size = std::snprintf(line.Text, sizeof line.Text, "Runtime error %03d at %04X:%04X.", errorNumber,
                                   static_cast<unsigned>(at >> 16), static_cast<unsigned>(at & 0xFFFFu));
    // snprintf returns the untruncated length, or a negative number on failure.
    line.Size = size < 0 ? 0 : std::min(static_cast<std::size_t>(size), sizeof line.Text - 1);
    return line;
}

}  // namespace halt
