// The standing screen, the option page, the key loop and the two dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halt/Halt.h"
#include "options/OptionTable.h"
#include "options/SaveDifferences.h"
#include "options/StartupFile.h"
#include "textui/TextUi.h"

namespace screens {

constexpr int OptionsPerPage = 14;
// Enough pages for every slot of the table, so no loaded option is out of reach.
constexpr int MaxPages = (options::OptionSlots + OptionsPerPage - 1) / OptionsPerPage;

constexpr std::uint8_t BodyAttr = 0x0F;
constexpr std::uint8_t FrameAttr = 0x2E;
constexpr std::uint8_t HeaderAttr = 0x4E;
constexpr std::uint8_t IndicatorAttr = 0x0B;

constexpr std::string_view TitleLine = "VANTO Configuation Program 1.3";
constexpr std::string_view NumberPrompt = "Input Value (Press ENTER for default)-";
constexpr std::string_view FindPrompt = "Find (Press ENTER for the next one)-";

// What Find looked for last, and where it found it (-1: nowhere yet).
struct FindState {
    std::string Text;
    int LastHit = -1;
};

// One change of a value, as U takes it back.
struct ValueChange {
    int Index = 0;
    std::int16_t Before = 0;
};

struct ScreenState {
    bool ChangesMade = false;
    std::int16_t CurrentPage = 0;  // kept while the save question is asked, for ESC back
    FindState Find;
    // Each entry's value as the startup file gave it, by index: the page
    // marks the values that differ. Empty marks nothing.
    std::vector<std::int16_t> ValuesRead;
    std::vector<ValueChange> Changes;  // of this session, the last one last
};

// Every window of the program opens here: frame 2Eh, header 4Eh, body 0Fh,
// mapped as the run's MonoColourMapping says. Gives the window now on top,
// or null when it could not be made.
textui::TextWindow* OpenFramedWindow(textui::TextUi& ui, int x1, int y1, int x2, int y2, std::string_view header);
// The window of the line dialogs and the save question, columns 10-70, rows 10-15.
textui::TextWindow* OpenDialogWindow(textui::TextUi& ui, std::string_view header);
// Removes the window on top, giving back what it covered.
void CloseTopWindow(textui::TextUi& ui);
std::string CenterText(std::string_view text, int width);
// Throws halt::IoHalt when an instruction line cannot be written.
void BuildMainScreen(ScreenState& state, textui::TextUi& ui);
// The title, instructions and options windows, as BuildMainScreen opens them;
// again after ESC at the save question. Throws halt::IoHalt as it does.
void OpenStandingWindows(textui::TextUi& ui);
// Removes the windows OpenStandingWindows opened, once whatever opened over them is gone.
void CloseStandingWindows(textui::TextUi& ui);

// How a startup file named on the command line was taken: used, or passed
// over for the fallback name because it was not found or is read-only.
enum class NamedFile { Used, NotFound, ReadOnly };

// The Title window's row: "Editing NAME", or "NAMED not found: editing NAME"
// and "NAMED is read-only: editing NAME". Names show as the file layer prints
// them; one too long for the row shows its end.
std::string FileInViewLine(std::string_view edited, std::string_view named, NamedFile how);
// A name as the file layer prints it, whole when it fits in room, else its
// end after "...".
std::string NameEnd(std::string_view name, std::size_t room);
// Text from a file as names are printed, whole when it fits in room, else its
// start before "..."; neither cut splits an escaped byte.
std::string TextStart(std::string_view text, std::size_t room);
// Centred in the Title window's interior, screen row 2.
void ShowFileInView(textui::TextUi& ui, std::string_view line);

// An option whose value differs from valuesRead (by index) shows "*" two
// columns left of its letter.
void DrawOptionPage(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page,
                    const std::vector<std::int16_t>& valuesRead = {});

// The key loop's own reading: the next key straight from the keyboard, with
// no present; the loop presents before it asks. Throws textui::CtrlBreak.
textui::KeyCode ReadBiosKey(textui::TextUi& ui);
void EditOptions(ScreenState& state, textui::TextUi& ui, options::OptionTable& table);

// The index of the next option after `after` (from the first when after is
// -1), wrapping at the end, whose keyword or description holds text, letter
// case aside; nothing when none does.
std::optional<int> FindNext(const options::OptionTable& table, std::string_view text, int after);
// The Find window: a line looked for from the option after the last hit,
// Enter alone for the last text again, ESC on an empty line to leave. The
// index found, or nothing when the window was left.
std::optional<int> FindOption(FindState& find, textui::TextUi& ui, const options::OptionTable& table);

// The Help window's lines: the keys, then each line of the page with its
// letter, keyword and what --set takes.
std::vector<std::string> HelpLines(const options::OptionTable& table, std::int16_t page);
// Shows them over the options until any key.
void ShowHelp(textui::TextUi& ui, const options::OptionTable& table, std::int16_t page);

// The dialogs' fourth row, where a note stands under the prompt (window row
// and column; the room up to the right edge).
constexpr int DialogNoteRow = 4;
constexpr int DialogNoteColumn = 3;
constexpr std::size_t DialogNoteWidth = 57;
void WriteDialogNote(textui::TextUi& ui, std::string_view note);

// One attempt of a line dialog at columns 10-70, rows 10-15: the note in its
// fourth row, the prompt, the line read; the window is gone again on return.
// Throws halt::IoHalt at those places when the prompt or the line fails.
textui::LineOrLeave AskInDialog(textui::TextUi& ui, std::string_view header, std::string_view note,
                                std::string_view prompt, halt::HaltPlace promptPlace, halt::HaltPlace readPlace);

// "Now 4; 0 is Default; -32768 to 32767": the value as the page shows it, and the range.
std::string NumberNowLine(const options::OptionEntry& entry);

// The new value of a number option; nothing when ESC on an empty line left
// the window, so the value stays. A refused line opens the window again
// with the reason in its fourth row.
std::optional<std::int16_t> NumberEntry(textui::TextUi& ui, std::string_view prompt,
                                        const options::OptionEntry& entry);

// The rows of the list under the save question, one for each way the save
// departs from the file as it was read (options::DifferencesFromFile), as
// "J  p1  MAXUSERS  2000 -> 3000", "... 70000 -> 4464 as read" or "line 7
// not kept: FOOBAR 12"; first, for a file of which no line names an option,
// the row that says the save replaces it all. The one row that says nothing
// differs where there is none.
std::vector<std::string> ChangesList(const options::OptionTable& table,
                                     const std::vector<options::SaveDifference>& differences,
                                     std::string_view fileName, const options::LinesRead& read);
// The pages of those rows: all of them where seven fit, else six a page,
// each page but the last ending "and N more".
int ChangesPageCount(const std::vector<std::string>& rows);
std::vector<std::string> ChangesPage(const std::vector<std::string>& rows, int page);
// The window of those rows in the rows the save question leaves blank, its
// header naming the file the save replaces, on its first page.
void OpenChangesWindow(textui::TextUi& ui, std::string_view fileName, const std::vector<std::string>& rows);
// Another page of the rows in that window, which may lie under the question.
void ShowChangesPage(textui::TextUi& ui, const std::vector<std::string>& rows, int page);

// Y saves, N does not; ESC goes back to the pages, to be asked again later.
// The window of a save that stopped before it changed a file, over the
// question's place: the halt line, its reason wrapped at 68 columns (at most
// four rows, the last ending "..." when more is left), and "Press any key".
// Gone again after any key. Throws textui::CtrlBreak.
void ShowNotSaved(textui::TextUi& ui, std::string_view haltLine, std::string_view reason);
// The reason's rows as that window shows them.
std::vector<std::string> NotSavedReasonRows(std::string_view reason);

// PgDn and PgUp, which arrive as 0 and a scan code, call turnPage with +1
// and -1 while the question waits.
enum class SaveAnswer { Yes, No, Back };
SaveAnswer ConfirmSave(textui::TextUi& ui, std::string_view question,
                       const std::function<void(int)>& turnPage = nullptr);

}  // namespace screens
