#include "driver/Driver.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <ostream>

#include "driver/CommandLine.h"
#include "driver/Session.h"
#include "options/DosFiles.h"
#include "options/EditLock.h"
#include "files/IoHalt.h"
#include "options/OptionCatalogue.h"
#include "options/StartupFile.h"
#include "text/Text.h"
#include "screens/ConsoleCheck.h"
#include "screens/Screens.h"
#include "textui/Errors.h"

namespace driver {

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

// A closing line goes to the screen under the I/O check, and is kept for
// standard output once the full-screen display has ended.
void WriteClosingLine(Session& session, const std::string& line) {
    const std::string text = line + "\r\n";
    session.ClosingLines += text;
    screens::CheckedWrite(session.Ui, text, files::HaltPlace::ClosingLineWrite);
}

// A save is never cut off half-way by the operator's or the system's end
// signals: they wait until it is complete, and take effect after it.
class SaveSignalsHeld {
public:
    SaveSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SaveSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SaveSignalsHeld(const SaveSignalsHeld&) = delete;
    SaveSignalsHeld& operator=(const SaveSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

struct Outcome {
    int ExitCode = 0;
    std::string Out;     // for standard output, after the screen is given back
    std::string Err;     // one line for a person, on standard error
    int Signal = 0;      // re-raised after the screen is given back
};

}  // namespace

std::string FirstArgumentWord(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    std::size_t begin = 0;
    while (begin < line.size() && IsSeparator(line[begin])) ++begin;
    std::size_t end = begin;
    while (end < line.size() && !IsSeparator(line[end])) ++end;
    return line.substr(begin, std::min(end - begin, text::MaxTextLength));
}

SettledName SettleStartupFileName(int argc, const char* const* argv) {
    const std::string argument = FirstArgumentWord(argc, argv);
    if (argument.empty()) return {DefaultStartupFileName, {}, screens::NamedFile::Used};
    if (options::FileExists(argument)) return {argument, argument, screens::NamedFile::Used};
    // A name that is there but cannot be opened for writing is read-only.
    const screens::NamedFile how =
        options::NameTaken(argument) ? screens::NamedFile::ReadOnly : screens::NamedFile::NotFound;
    return {FallbackStartupFileName, argument, how};
}

std::vector<std::string> SaveStartupFile(const options::OptionTable& table, options::StartupFileEdit& startupFile) {
    bool oldFileKept = false;
    {
        const SaveSignalsHeld held;
        oldFileKept = startupFile.Save(table);
    }
    std::vector<std::string> lines;
    if (oldFileKept) lines.push_back("Old " + startupFile.Location().Name + " renamed to startup.bak");
    lines.push_back("Startup file UPDATED!");
    return lines;
}

std::string EditorBusyLine(const options::EditorBusy& busy) {
    return "vnconfig: another vnconfig is editing in " + busy.Directory + "; try again later";
}

void RunSequence(Session& session, int argc, const char* const* argv) {
    textui::TextUi& ui = session.Ui;
    // Every window of the run is mapped to monochrome on a display without colours.
    ui.MonoColourMapping = true;
    textui::SetTextColour(ui, 15);
    textui::SetTextBackground(ui, 0);
    const SettledName settled = SettleStartupFileName(argc, argv);
    session.StartupFileName = settled.Name;
    // Held from before the file is read to the end of the save; a second
    // editor stops here, before anything is read or shown.
    options::StartupFileEdit startupFile(session.StartupFileName);
    screens::BuildMainScreen(session.Screens, ui);
    screens::ShowFileInView(ui, screens::FileInViewLine(settled.Name, settled.Named, settled.How));
    options::LoadOptionCatalogue(session.Options);
    startupFile.Read(session.Options);
    screens::EditOptions(session.Screens, ui, session.Options);
    for (int i = 0; i < 3; ++i) textui::FreeTextWindow(textui::RemoveTopWindow(ui));
    if (session.Screens.ChangesMade) {
        if (screens::ConfirmSave(ui, SaveQuestion)) {
            const std::vector<std::string> lines = SaveStartupFile(session.Options, startupFile);
            if (const std::string notice = startupFile.NotKeptNotice(); !notice.empty()) {
                session.Notice = "vnconfig: " + notice;
            }
            textui::ClearActiveWindow(ui);
            for (const std::string& line : lines) WriteClosingLine(session, line);
        } else {
            textui::ClearActiveWindow(ui);
            WriteClosingLine(session, "Startup file NOT updated!");
        }
    }
    textui::CloseOutput(ui);
    // An end signal that came during the save ends the run now that it is complete.
    if (ui.Io != nullptr) {
        if (const int signal = ui.Io->PendingEndSignal(); signal != 0) throw textui::Terminated{signal};
    }
}

int Main(const TerminalFactory& makeTerminal, int argc, const char* const* argv, std::ostream& out,
         std::ostream& err) {
    // Options need no terminal and are settled before one is looked for.
    if (const auto option = CommandLineOption(argc, argv)) return RunOption(*option, out, err);

    Outcome outcome;
    {
        std::unique_ptr<textui::Backend> terminal = makeTerminal();
        if (!terminal) return ExitNoTerminal;
        Session session;
        session.Ui.Io = terminal.get();
        session.Ui.MonoScreen = terminal->Monochrome();
        try {
            RunSequence(session, argc, argv);
            outcome.Out = session.ClosingLines;
            outcome.Err = session.Notice;
        } catch (const options::EditorBusy& busy) {
            outcome.ExitCode = ExitEditorBusy;
            outcome.Err = EditorBusyLine(busy);
        } catch (const files::IoHalt& halt) {
            outcome.ExitCode = halt.ErrorNumber;
            outcome.Out = session.ClosingLines + files::HaltLine(halt) + "\r\n";
            outcome.Err = "vnconfig: " + halt.Detail;
        } catch (const options::CatalogueTooLarge& tooLarge) {
            outcome.ExitCode = ExitCatalogueTooLarge;
            outcome.Err = "vnconfig: " + tooLarge.FileName + " lists more than " + std::to_string(tooLarge.Limit) +
                          " options; nothing was changed";
        } catch (const textui::CtrlBreak&) {
            outcome.ExitCode = ExitCtrlBreak;
            outcome.Out = session.ClosingLines + "^C\r\n";
        } catch (const textui::Terminated& terminated) {
            // After a completed save its closing lines still go out.
            outcome.Out = session.ClosingLines;
            outcome.Err = session.Notice;
            outcome.Signal = terminated.Signal;
            outcome.ExitCode = 128 + terminated.Signal;
        }
    }  // the terminal is given back here, before anything is printed

    if (!outcome.Out.empty()) {
        out << outcome.Out;
        out.flush();
        if (!out && outcome.ExitCode == 0) {
            const files::IoHalt halt{files::DiskFull, files::HaltPlace::ClosingLineWrite, "standard output could not be written"};
            outcome.ExitCode = halt.ErrorNumber;
            outcome.Err = files::HaltLine(halt) + " vnconfig: " + halt.Detail;
        }
    }
    if (!outcome.Err.empty()) err << outcome.Err << '\n' << std::flush;
    if (outcome.Signal != 0) {
        std::signal(outcome.Signal, SIG_DFL);
        std::raise(outcome.Signal);
    }
    return outcome.ExitCode;
}

}  // namespace driver
