// Where the driver halts ("SSSS:OOOO" in the halt line).
#pragma once

#include "halt/Halt.h"

namespace driver::places {

using halt::HaltPlace;

constexpr HaltPlace ClosingLineWrite{0x0004'0010};
// --set on a file of which no line names an option: it is no startup file.
constexpr HaltPlace StartupHoldsNoOption{0x0005'0060};
// Memory ran out anywhere but in the reading of the two files, which halt
// at their own places.
constexpr HaltPlace OutOfMemory{0x0007'0010};

}  // namespace driver::places
