/*
 * Turns a failed console write or read into a thrown files::IoHalt that carries the caller's
 * place.
 */
#include "screens/ConsoleCheck.h"

namespace screens {

void CheckedWrite(textui::TextUi& ui, std::string_view text, files::HaltPlace place) {
    if (!textui::WriteText(ui, text)) {
        throw files::IoHalt{ShortWriteError, place, "console write failed"};
    }
}

textui::LineOrLeave CheckedReadLine(textui::TextUi& ui, files::HaltPlace place) {
    auto line = textui::ReadLineOrLeave(ui);
    if (!line) {
        throw files::IoHalt{ShortReadError, place, "console read failed"};
    }
    // Moved out, since the local holder ends here.
    return std::move(*line);
}

}  // namespace screens
