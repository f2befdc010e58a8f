// The command line: its first word, which names the startup file or an
// option, and the options, which need no terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Sink.h"

namespace driver {

constexpr const char* DefaultStartupFileName = "Startup.bbs";
constexpr const char* FallbackStartupFileName = "Startup.BBs";

// The first word as the editor has always found its argument: the words the
// shell gave are one line, split at every run of codes 0 to 32.
struct FirstWord {
    std::string_view Word;  // empty when the line holds none
    std::string_view Rest;  // what follows it in the same argument, without the codes around it
    int Next = 0;           // the argument after the one that holds it
};
FirstWord FindFirstWord(int argc, const char* const* argv);

// A word that names an option rather than a file.
bool IsOptionWord(std::string_view word);

// The option word and the words after it, as the shell gave them; none when
// the first word is no option, so the command line names the startup file.
struct OptionWords {
    std::string Option;
    std::vector<std::string> Rest;
};
std::optional<OptionWords> CommandLineOption(int argc, const char* const* argv);

// Runs an option without a terminal and returns the exit code.
int RunOption(const OptionWords& words, text::Sink& out, text::Sink& err);

}  // namespace driver
