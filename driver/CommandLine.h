// The command line's options: a first word that begins with "--".
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace driver {

// sysexits' EX_USAGE: the command line asked for something that does not exist.
constexpr int ExitUsage = 64;

// The option word and the words after it, as the shell gave them; none when
// the first word is no option, so the command line names the startup file.
struct OptionWords {
    std::string Option;
    std::vector<std::string> Rest;
};
std::optional<OptionWords> CommandLineOption(int argc, const char* const* argv);

// Runs an option without a terminal and returns the exit code.
int RunOption(const OptionWords& words, std::ostream& out, std::ostream& err);

}  // namespace driver
