// Where the driver halts ("SSSS:OOOO" in the halt line).
#pragma once

#include "halt/Halt.h"

namespace driver::places {

using halt::HaltPlace;

constexpr HaltPlace ClosingLineWrite{0x0004'0010};

}  // namespace driver::places
