// Which rows of a screen differ from the one the terminal shows.
#pragma once

#include <cstdint>

#include "textui/Screen.h"

namespace textui {

// The rows among `candidates` (RowBit) up to row `rows` in which any cell of
// `now` differs from `shown`; a row outside the candidates is taken as the same.
std::uint32_t DifferingRows(const Screen& now, const Screen& shown, std::uint32_t candidates, int rows);

}  // namespace textui
