// Reading the screen model in tests, rendered to UTF-8 so an expectation looks like the screen.
#pragma once

#include <cstdint>
#include <string>

#include "textui/Screen.h"
#include "textui/TextUi.h"

namespace support {

// All 80 cells of a 1-based row, trailing blanks included.
std::string RowText(const textui::Screen& screen, int row);
std::string RowText(const textui::TextUi& ui, int row);

// length cells from (column, row) on; the run stops at the end of the row.
std::string TextAt(const textui::Screen& screen, int column, int row, int length);
std::string TextAt(const textui::TextUi& ui, int column, int row, int length);

std::uint8_t AttrAt(const textui::TextUi& ui, int column, int row);

}  // namespace support
