// The controlling terminal as the screen and the keyboard.
#pragma once

#include <memory>

#include "text/Sink.h"
#include "textui/Backend.h"

namespace textui {

// Opens /dev/tty, so standard input and output may be redirected, and takes
// over the terminal from the first present or key read until the backend is
// destroyed. Null, after one line on err saying why, when there is no
// terminal to run on. Present and ReadKey throw Terminated for SIGTERM,
// SIGHUP and SIGQUIT (Present while the terminal is not taken over yet, or
// when its output fails), and ReadKey for a terminal that hung up.
std::unique_ptr<Backend> MakeCursesTerminal(text::Sink& err);

}  // namespace textui
