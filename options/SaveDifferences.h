// How what a save writes differs from the startup file as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options/OptionTable.h"
#include "options/StartupFile.h"

namespace options {

struct SaveDifference {
    enum class Kind {
        Changed,     // the operator set another value
        Wrapped,     // the file's number did not fit in 16 bits; its low 16 bits are written
        NotANumber,  // the file's number did not convert; the value it left is written
        LineNotKept  // a line that names no option: the save drops it
    };
    Kind What = Kind::Changed;
    int Entry = -1;       // the option; -1 for a line not kept
    int LineNumber = 0;   // the file's line it comes from, from 1; 0 for none
    std::string Before;   // as the file had it: the value as a page shows it, the text after the name, or the line
    std::string After;    // the value written, as a page shows it; empty for a line not kept
};

// Every value the save writes otherwise than the file had it, in catalogue
// order, then every line it drops, by line. Values are compared, not line
// texts, so a line rewritten only in letter case or spacing is no
// difference. valuesRead holds each entry's value as the file gave it, by
// index; an option read wrongly and then changed is one Changed row whose
// Before is the file's text. With valuesRead the table's own values, this
// is what a save of the file as read would change.
std::vector<SaveDifference> DifferencesFromFile(const OptionTable& table, const std::vector<std::int16_t>& valuesRead,
                                                const LinesRead& read);

}  // namespace options
