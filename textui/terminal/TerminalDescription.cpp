/*
 * Gives the terminfo name of a capability by using its enumerator's value as an index into a table
 * of names, one table for each enum.
 */
#include "textui/terminal/TerminalDescription.h"

#include <iterator>

namespace textui {

namespace {

// The order must be that of StringCap: F12 has the value 31 + 12 - 1 = 42, and kf12 stands at
// index 42.
constexpr std::string_view StringNames[] = {
    "cup",   "cuf",   "clear", "sgr0",  "bold",  "blink", "rev",   "setaf", "setab", "smacs",
    "rmacs", "acsc",  "enacs", "smcup", "rmcup", "smkx",  "rmkx",  "cnorm", "kcuu1", "kcud1",
    "kcub1", "kcuf1", "khome", "kend",  "kpp",   "knp",   "kich1", "kdch1", "kb2",   "kcbt",
    "kent",
    "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10", "kf11", "kf12",
    "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22", "kf23", "kf24",
    "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34", "kf35", "kf36",
    "kf37", "kf38", "kf39", "kf40", "kf41", "kf42", "kf43", "kf44", "kf45", "kf46", "kf47", "kf48",
    "kf49", "kf50", "kf51", "kf52", "kf53", "kf54", "kf55", "kf56", "kf57", "kf58", "kf59", "kf60",
};
// This catches a name added or dropped, but not two names swapped.
static_assert(std::size(StringNames) == StringCapCount);

// No assertion ties these two tables to their enums, so a new enumerator needs its name added here
// by hand.
constexpr std::string_view NumberNames[] = {"colors", "cols", "lines"};
constexpr std::string_view FlagNames[] = {"am", "xenl", "bce"};

}  // namespace

std::string_view CapName(StringCap cap) { return StringNames[static_cast<std::size_t>(cap)]; }
std::string_view CapName(NumberCap cap) { return NumberNames[static_cast<std::size_t>(cap)]; }
std::string_view CapName(FlagCap cap) { return FlagNames[static_cast<std::size_t>(cap)]; }

}  // namespace textui
