// Settings from the command line, without a screen: --list, --get, --set.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace driver {

// Each takes the words after its option and returns the exit code: 0, 64 for
// a usage error, or what the editor would end with on the same failure.
int ListSettings(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int GetSetting(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int SetSettings(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace driver
