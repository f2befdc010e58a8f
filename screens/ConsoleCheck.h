// Console steps under the I/O check: a failure ends the run through the halt.
#pragma once

#include <string>
#include <string_view>

#include "halt/Halt.h"
#include "textui/TextUi.h"

namespace screens {

// A console write that stores fewer bytes than asked, and its counterpart for a read.
constexpr int ShortWriteError = halt::DiskFull;
constexpr int ShortReadError = halt::ReadFault;

// Writes through standard output; throws halt::IoHalt when the write fails.
void CheckedWrite(textui::TextUi& ui, std::string_view text, halt::HaltPlace place);

// Shows the first frame held back (textui::ShowPendingFrame): it holds the
// instruction lines, so its failure is theirs and halts at their place.
void CheckedFirstFrame(textui::TextUi& ui);

// Reads a line from standard input, which ESC on an empty line leaves;
// throws halt::IoHalt when the read fails.
textui::LineOrLeave CheckedReadLine(textui::TextUi& ui, halt::HaltPlace place);

}  // namespace screens
