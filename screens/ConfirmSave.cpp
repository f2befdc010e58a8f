// The question whether to save the changes, answered by Y or N alone.
#include "text/Text.h"
#include "screens/ConsoleCheck.h"
#include "screens/Screens.h"

namespace screens {

bool ConfirmSave(textui::TextUi& ui, std::string_view question) {
    OpenFramedWindow(ui, 10, 10, 70, 15, "Changes Made");
    textui::MoveCursor(ui, 3, 2);
    CheckedWrite(ui, question, files::HaltPlace::SaveQuestionWrite);
    // A key without a character gives 0 and then its scan code; both count as
    // typed characters, so Shift+F6 (59h 'Y') answers yes.
    char c = 0;
    do {
        c = text::UpperCaseChar(static_cast<char>(textui::ReadKeyChar(ui)));
    } while (c != 'Y' && c != 'N');
    textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    return c == 'Y';
}

}  // namespace screens
