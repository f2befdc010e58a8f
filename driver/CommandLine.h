// The command line: its first word, which names the startup file or an
// option, and the options, which need no terminal.
#pragma once

#include <functional>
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
// The search starts at argument from.
FirstWord FindFirstWord(int argc, const char* const* argv, int from = 1);

// A word that names an option rather than a file.
bool IsOptionWord(std::string_view word);

// The option word and the words after it, as the shell gave them; none when
// the first word is no option, so the command line names the startup file.
struct OptionWords {
    std::string Option;
    std::vector<std::string> Rest;
};

// What the command line asks for, read once before anything is looked at:
// [-C DIR] [-q] and then an option or the editor's startup file.
struct CommandLine {
    std::optional<std::string> Directory;  // -C DIR or --directory=DIR, as typed
    std::optional<OptionWords> Option;     // none: the editor runs
    std::string StartupFile;               // the editor's first word; empty without one
};
// Throws UsageError for a command line of no form it knows.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// Runs the body in the directory the command line names, if any, entered
// first; a catalogue missing there halts naming the directory looked in.
void InBoardDirectory(const CommandLine& line, const std::function<void()>& body);

// Runs an option without a terminal and returns the exit code.
int RunOption(const CommandLine& line, text::Sink& out, text::Sink& err);

}  // namespace driver
