// Settings from the command line, without a screen: --list, --get, --set.
#pragma once

#include <string>
#include <vector>

#include "driver/Ending.h"

namespace driver {

// Each takes the words after its option and adds what it prints to the
// ending; a usage error and what the editor would end with on the same
// failure are thrown, for RunToEnd.
void ListSettings(const std::vector<std::string>& words, Ending& ending);
void GetSetting(const std::vector<std::string>& words, Ending& ending);
void SetSettings(const std::vector<std::string>& words, Ending& ending);

}  // namespace driver
