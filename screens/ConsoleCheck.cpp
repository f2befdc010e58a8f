#include "screens/ConsoleCheck.h"

namespace screens {

void CheckedWrite(textui::TextUi& ui, std::string_view text, options::HaltPlace place) {
    if (!textui::WriteText(ui, text)) {
        throw options::IoHalt{ShortWriteError, place, "console write failed"};
    }
}

std::string CheckedReadLine(textui::TextUi& ui, options::HaltPlace place) {
    auto line = textui::ReadLine(ui);
    if (!line) {
        throw options::IoHalt{ShortReadError, place, "console read failed"};
    }
    return std::move(*line);
}

}  // namespace screens
