// Console steps under the I/O check: a failure ends the run through the halt.
#pragma once

#include <string>
#include <string_view>

#include "options/IoHalt.h"
#include "textui/TextUi.h"

namespace screens {

// A console write that stores fewer bytes than asked, and its counterpart for a read.
constexpr int ShortWriteError = 101;
constexpr int ShortReadError = 100;

// Writes through standard output; throws options::IoHalt when the write fails.
void CheckedWrite(textui::TextUi& ui, std::string_view text, options::HaltPlace place);

// Reads a line from standard input; throws options::IoHalt when the read fails.
std::string CheckedReadLine(textui::TextUi& ui, options::HaltPlace place);

}  // namespace screens
