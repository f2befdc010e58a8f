// The save the editor makes on Y and --set makes, and the line for a run that
// finds another one editing; no screen is needed for either.
#pragma once

#include <string>
#include <vector>

#include "edit/StartupFile.h"
#include "files/EditLock.h"
#include "options/OptionTable.h"
#include "options/StartupFile.h"

namespace driver {

struct SavedFile {
    std::vector<std::string> ClosingLines;
    // For standard error: a file that could not be checked once in place, and
    // the lines not kept as written; whole lines but the last line end, empty when none.
    std::string Notice;
    int EndSignal = 0;   // an end signal that came during the save and that no handler took
};

// The backup and the new startup file, never cut off by an end signal or
// Ctrl+C: they wait until the save is complete. One that a handler takes
// (the editor's) is left to it; one that would end the process at once
// (--set's) is taken and given back in EndSignal, so that the run can print
// its closing lines first and then end by it. Throws halt::IoHalt where a
// step fails.
SavedFile SaveEditedStartupFile(const options::OptionTable& table, edit::StartupFileEdit& startupFile);

std::string EditorBusyLine(const files::EditorBusy& busy);

}  // namespace driver
