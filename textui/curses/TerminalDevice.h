// The controlling terminal as a file: opening it, its raw modes, and writing
// to it when it may take nothing for a while.
#pragma once

#include <termios.h>

#include <string_view>

#include "textui/curses/SignalFlags.h"

namespace textui {

// /dev/tty, open non-blocking, and its modes; -1 (errno set) when there is no terminal.
int OpenTerminal(termios& modes);

// The modes the editor runs in: no echo, no line editing, signals kept.
termios RawModes(const termios& modes);

enum class WriteOutcome {
    Written,
    Failed,
    // An end signal came while the terminal took nothing, or a Ctrl+C
    // while it took nothing for a while (a stalled link): data is not all out.
    Stopped,
};

// Writes all of data, across partial writes and interruptions, waiting as
// long as the terminal takes nothing unless a signal says to stop.
WriteOutcome WriteToTerminal(int fd, std::string_view data, const SignalGuard& signals);

// Ending on a signal: writes data if the terminal takes it soon, else drops
// what the terminal has not taken and tries once more. Where the terminal is
// known to take nothing (stalled), it drops that at once.
void WriteWhileEnding(int fd, std::string_view data, bool stalled = false);

}  // namespace textui
