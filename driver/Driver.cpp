#include "driver/Driver.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "driver/CommandLine.h"
#include "driver/Places.h"
#include "driver/NamedFile.h"
#include "driver/Save.h"
#include "driver/Session.h"
#include "edit/CatalogueFile.h"
#include "edit/StartupFile.h"
#include "files/StartupLocation.h"
#include "halt/Halt.h"
#include "options/OptionCatalogue.h"
#include "options/SaveDifferences.h"
#include "options/StartupFile.h"
#include "screens/ConsoleCheck.h"
#include "screens/Screens.h"
#include "text/Text.h"
#include "textui/Errors.h"

namespace driver {

namespace {

constexpr const char* SaveQuestion = "   There were changes made. Save them? (Y/n) - ";

// A closing line goes to the screen under the I/O check, and is kept for
// standard output once the full-screen display has ended.
void WriteClosingLine(Session& session, Ending& ending, const std::string& line) {
    const std::string text = line + "\r\n";
    ending.Out += text;
    screens::CheckedWrite(session.Ui, text, places::ClosingLineWrite);
}

// The name the run edits, and what became of a name given on the command line.
struct SettledName {
    std::string Name;   // the default, the first word, or the fallback
    std::string Named;  // the first word as typed; empty without one
    screens::NamedFile How = screens::NamedFile::Used;
    files::Resolution Startup;  // of Name, resolved once for the whole edit
};

SettledName SettleStartupFileName(const CommandLine& line) {
    const std::string argument = line.StartupFile.substr(0, text::MaxTextLength);
    const auto settled = [&argument](const std::string& name, screens::NamedFile how) {
        return SettledName{name, argument, how, files::Resolve(name, "edit")};
    };
    if (argument.empty()) return settled(DefaultStartupFileName, screens::NamedFile::Used);
    NamedStartup named = LookUpNamedStartup(argument);
    if (named.Edited()) return {argument, argument, screens::NamedFile::Used, std::move(named.Found)};
    if (named.State == files::NamedFileState::Missing) {
        return settled(FallbackStartupFileName, screens::NamedFile::NotFound);
    }
    // There, but not a plain file that may be written.
    return settled(FallbackStartupFileName, screens::NamedFile::ReadOnly);
}

// The whole sequence from the standing screen to the closing lines.
void RunSequence(Session& session, Ending& ending, const CommandLine& line) {
    textui::TextUi& ui = session.Ui;
    // Every window of the run is mapped to monochrome on a display without colours.
    ui.MonoColourMapping = true;
    textui::SetTextColour(ui, 15);
    textui::SetTextBackground(ui, 0);
    SettledName settled = SettleStartupFileName(line);
    // Held from before the file is read to the end of the save; a second
    // editor stops here, before anything is read or shown.
    edit::StartupFileEdit startupFile(std::move(settled.Startup));
    for (const std::string& notice : startupFile.UnlockedNotices()) ending.Err += "vnconfig: " + notice + '\n';
    screens::BuildMainScreen(session.Screens, ui);
    const std::string fileInView = screens::FileInViewLine(settled.Name, settled.Named, settled.How);
    screens::ShowFileInView(ui, fileInView);
    edit::LoadOptionCatalogue(session.Options);
    startupFile.Read(session.Options);
    std::vector<std::int16_t>& valuesRead = session.Screens.ValuesRead;
    for (const options::OptionEntry& entry : session.Options.Entries) valuesRead.push_back(entry.Value);
    int endSignal = 0;
    // The last save that stopped before it changed a file: N ends with its halt.
    std::optional<halt::IoHalt> notSaved;
    bool asking = false;  // back at the question after such a save
    try {
        for (;;) {
            if (!asking) {
                screens::EditOptions(session.Screens, ui, session.Options);
                screens::CloseStandingWindows(ui);
                if (!session.Screens.ChangesMade) break;
            }
            asking = false;
            const std::vector<std::string> changes = screens::ChangesList(
                session.Options, options::DifferencesFromFile(session.Options, valuesRead, startupFile.Lines()),
                settled.Name, startupFile.Lines());
            screens::OpenChangesWindow(ui, settled.Name, changes);
            int changesPage = 0;
            const auto turnPage = [&](int step) {
                changesPage = std::clamp(changesPage + step, 0, screens::ChangesPageCount(changes) - 1);
                screens::ShowChangesPage(ui, changes, changesPage);
            };
            const screens::SaveAnswer answer = screens::ConfirmSave(ui, SaveQuestion, turnPage);
            screens::CloseTopWindow(ui);  // the changes window
            if (answer == screens::SaveAnswer::Back) {
                // The pages as they were: the page, the values, the title row.
                screens::OpenStandingWindows(ui);
                screens::ShowFileInView(ui, fileInView);
                continue;
            }
            if (answer == screens::SaveAnswer::No) {
                // A script around the editor still sees what failed.
                if (notSaved) throw *notSaved;
                textui::ClearActiveWindow(ui);
                WriteClosingLine(session, ending, "Startup file NOT updated!");
                break;
            }
            std::optional<SavedFile> saved;
            try {
                saved = SaveEditedStartupFile(session.Options, startupFile);
            } catch (const halt::IoHalt& stopped) {
                // After the first change the halt ends the run as it always did.
                if (startupFile.LastSave().FirstChange) throw;
                notSaved = stopped;
                screens::ShowNotSaved(ui, halt::HaltLine(stopped), stopped.Detail);
                // A new try would meet the same way elsewhere: the window ends the run.
                if (startupFile.LastSave().WayChanged) throw;
                asking = true;
                continue;
            }
            if (!saved->Notice.empty()) ending.Err += saved->Notice + '\n';
            endSignal = saved->EndSignal;
            textui::ClearActiveWindow(ui);
            for (const std::string& line : saved->ClosingLines) WriteClosingLine(session, ending, line);
            break;
        }
    } catch (const textui::Terminated&) {
        // An end signal after a save that stopped ends the run with that halt.
        if (notSaved) throw *notSaved;
        throw;
    }
    textui::CloseOutput(ui);
    // An end signal that came during the save ends the run now that it is complete.
    if (endSignal == 0 && ui.Io != nullptr) endSignal = ui.Io->PendingEndSignal();
    if (endSignal != 0) throw textui::Terminated{endSignal};
}

}  // namespace

int Main(const TerminalFactory& makeTerminal, int argc, const char* const* argv, text::Sink& out, text::Sink& err) {
    CommandLine line;
    const Ending read = RunToEnd(HaltLineTo::StandardError, out, err, [&](Ending&) { line = ReadCommandLine(argc, argv); });
    if (read.ExitCode != 0) return Finish(read, ClosedPipe::EndsQuietly, out, err);
    // Options need no terminal and are settled before one is looked for.
    if (line.Option) return RunOption(line, out, err);

    const Ending ending = RunToEnd(HaltLineTo::StandardOutput, out, err, [&](Ending& ending) {
        // The board's directory is entered before the terminal is looked at.
        InBoardDirectory(line, [&] {
            std::unique_ptr<textui::Backend> terminal = makeTerminal();
            if (!terminal) throw NoTerminal{};
            Session session;
            session.Ui.Io = terminal.get();
            session.Ui.MonoScreen = terminal->Monochrome();
            try {
                RunSequence(session, ending, line);
            } catch (const textui::CtrlBreak&) {
                // Noticed after the write, whatever became of it.
                textui::ShowPendingFrame(session.Ui);
                throw;
            } catch (...) {
                // The screen built so far shows under what ends the run; that
                // frame's instruction lines came before any later step.
                screens::CheckedFirstFrame(session.Ui);
                throw;
            }
        });
    });  // the terminal is given back here, before anything is printed
    return Finish(ending, ClosedPipe::IsAFault, out, err);
}

}  // namespace driver
