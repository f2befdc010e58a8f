// Where the screens halt ("SSSS:OOOO" in the halt line).
#pragma once

#include "halt/Halt.h"

namespace screens::places {

using halt::HaltPlace;

constexpr HaltPlace InstructionsWrite{0x0003'0010};
constexpr HaltPlace NumberPromptWrite{0x0003'0020};
constexpr HaltPlace NumberLineRead{0x0003'0030};
constexpr HaltPlace SaveQuestionWrite{0x0003'0040};
constexpr HaltPlace FindPromptWrite{0x0003'0050};
constexpr HaltPlace FindLineRead{0x0003'0060};

}  // namespace screens::places
