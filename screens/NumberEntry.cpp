// The dialog that reads a number option's new value.
#include <string>

#include "text/Text.h"
#include "screens/ConsoleCheck.h"
#include "screens/Screens.h"

namespace screens {

std::int16_t NumberEntry(textui::TextUi& ui, std::string_view prompt, std::string_view name) {
    std::string header = "Number Entry for ";
    header += name;
    for (;;) {
        OpenFramedWindow(ui, 10, 10, 70, 15, header);
        textui::MoveCursor(ui, 3, 2);
        CheckedWrite(ui, prompt, files::HaltPlace::NumberPromptWrite);
        const std::string line = CheckedReadLine(ui, files::HaltPlace::NumberLineRead);
        // Converted as typed: a trailing blank makes the line invalid.
        const text::NumberConversion number = text::ConvertNumber(line);
        textui::FreeTextWindow(textui::RemoveTopWindow(ui));
        if (line.empty()) {
            return 0;
        }
        if (number.Ok) {
            return number.Value;
        }
    }
}

}  // namespace screens
