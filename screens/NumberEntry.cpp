// The dialog that reads a number option's new value.
#include <string>

#include "options/OptionKind.h"
#include "text/Text.h"
#include "screens/ConsoleCheck.h"
#include "screens/Places.h"
#include "screens/Screens.h"

namespace screens {

namespace {

// What a refused line was, for the fourth row of the window that reopens.
// The typed text in quotes, cut to leave the reason whole.
std::string RefusalLine(const std::string& line, options::NumberVerdict verdict) {
    const std::string why = options::RefusalReason(verdict);
    return text::Quoted(line, DialogNoteWidth - why.size()) + why;
}

}  // namespace

std::string NumberNowLine(const options::OptionEntry& entry) {
    return "Now " + options::ValueText(entry) + "; 0 is Default; " + std::string(options::NumberRangeText);
}

void WriteDialogNote(textui::TextUi& ui, std::string_view note) {
    textui::WriteInWindow(ui, note.substr(0, DialogNoteWidth), DialogNoteRow, DialogNoteColumn, BodyAttr);
}

textui::LineOrLeave AskInDialog(textui::TextUi& ui, std::string_view header, std::string_view note,
                                std::string_view prompt, halt::HaltPlace promptPlace, halt::HaltPlace readPlace) {
    OpenDialogWindow(ui, header);
    // Before the prompt, so a long typed line covers it as the echo runs on.
    WriteDialogNote(ui, note);
    textui::MoveCursor(ui, 3, 2);
    CheckedWrite(ui, prompt, promptPlace);
    textui::LineOrLeave line = CheckedReadLine(ui, readPlace);
    CloseTopWindow(ui);
    return line;
}

std::optional<std::int16_t> NumberEntry(textui::TextUi& ui, std::string_view prompt,
                                        const options::OptionEntry& entry) {
    const std::string header = "Number Entry for " + entry.Name;
    std::string note = NumberNowLine(entry);
    for (;;) {
        const textui::LineOrLeave line = AskInDialog(ui, header, note, prompt, places::NumberPromptWrite,
                                                     places::NumberLineRead);
        if (line.Left) return std::nullopt;
        // Checked as typed: a trailing blank makes the line invalid.
        const options::TypedNumber number = options::CheckTypedNumber(line.Text);
        if (number.Verdict == options::NumberVerdict::Taken) return number.Value;
        note = RefusalLine(line.Text, number.Verdict);
    }
}

}  // namespace screens
