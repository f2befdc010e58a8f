// The run's one sequence, from the standing screen to the closing lines.
#pragma once

#include <functional>
#include <memory>

#include "driver/Ending.h"
#include "textui/Backend.h"

namespace driver {

// Makes the terminal; null when there is none (with the reason on standard error).
using TerminalFactory = std::function<std::unique_ptr<textui::Backend>()>;

// Runs the program and returns its exit code. The terminal lives inside, so it
// is given back before the closing lines, "^C" or the halt line go to out.
int Main(const TerminalFactory& makeTerminal, int argc, const char* const* argv, text::Sink& out, text::Sink& err);

}  // namespace driver
