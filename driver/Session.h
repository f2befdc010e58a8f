// Everything one run of the editor holds, put together in one place.
#pragma once

#include <string>
#include <vector>

#include "options/OptionTable.h"
#include "options/StartupFile.h"
#include "screens/Screens.h"
#include "textui/TextUi.h"

namespace driver {

constexpr const char* DefaultStartupFileName = "Startup.bbs";
constexpr const char* FallbackStartupFileName = "Startup.BBs";
constexpr const char* SaveQuestion = "   There were changes made. Save them? (Y/n) - ";

struct Session {
    options::OptionTable Options;
    textui::TextUi Ui;
    screens::ScreenState Screens;
    std::string StartupFileName;
    std::string ClosingLines;  // what the run said through standard output, for after the screen is gone
    std::string Notice;        // a line for standard error after the closing lines
};

// The first word of the command line, split at every run of codes 0 to 32.
std::string FirstArgumentWord(int argc, const char* const* argv);

// The name the run edits, and what became of a name given on the command line.
struct SettledName {
    std::string Name;   // the default, the argument, or the fallback
    std::string Named;  // the argument as typed; empty without one
    screens::NamedFile How = screens::NamedFile::Used;
};

// Default name, the argument, or the fallback when the argument names no usable file.
SettledName SettleStartupFileName(int argc, const char* const* argv);

// The save made when Y is answered: the backup and the new startup file,
// never cut off by an end signal or Ctrl+C (they take effect afterwards).
// Returns the closing lines; throws files::IoHalt where a step fails.
std::vector<std::string> SaveStartupFile(const options::OptionTable& table, options::StartupFileEdit& startupFile);

// The line for standard error when another run holds the edit lock.
std::string EditorBusyLine(const options::EditorBusy& busy);

// The whole sequence from the standing screen to the closing lines.
void RunSequence(Session& session, int argc, const char* const* argv);

}  // namespace driver
