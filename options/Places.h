// Where the option model halts ("SSSS:OOOO" in the halt line).
#pragma once

#include "halt/Halt.h"

namespace options::places {

using halt::HaltPlace;

constexpr HaltPlace CatalogueMemory{0x0001'0040};
constexpr HaltPlace StartupMemory{0x0005'0050};

}  // namespace options::places
