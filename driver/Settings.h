// Settings from the command line, without a screen: --list, --get, --set, --diff.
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
// --diff [[OLD] NEW]: one line for each option whose value differs, then the
// lines of either file that name no option; ends with 1 when it printed any.
void DiffSettings(const std::vector<std::string>& words, Ending& ending);

}  // namespace driver
