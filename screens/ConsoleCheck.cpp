/*
 * Turns the failed result of a console step into a thrown halt::IoHalt, carrying an error number
 * and a place, so that callers go on only after success.
 */
#include "screens/ConsoleCheck.h"

#include "screens/Places.h"

namespace screens {

void CheckedWrite(textui::TextUi& ui, std::string_view text, halt::HaltPlace place) {
    if (!textui::WriteText(ui, text)) {
        throw halt::IoHalt{ShortWriteError, place, "console write failed"};
    }
}

void CheckedFirstFrame(textui::TextUi& ui) {
    if (!textui::ShowPendingFrame(ui)) {
        throw halt::IoHalt{ShortWriteError, places::InstructionsWrite, "console write failed"};
    }
}

textui::LineOrLeave CheckedReadLine(textui::TextUi& ui, halt::HaltPlace place) {
    auto line = textui::ReadLineOrLeave(ui);
    if (!line) {
        throw halt::IoHalt{ShortReadError, place, "console read failed"};
    }
    // An empty result has already thrown, so the dereference is valid here.
    return std::move(*line);
}

}  // namespace screens
