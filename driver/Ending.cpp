#include "driver/Ending.h"

#include <signal.h>

#include <csignal>
#include <ostream>

#include "driver/Save.h"
#include "files/IoHalt.h"
#include "files/EditLock.h"
#include "files/PrintableName.h"
#include "options/OptionCatalogue.h"
#include "textui/Errors.h"

namespace driver {

namespace {

constexpr const char* Prefix = "vnconfig: ";

// The halt line, then its reason on a line of its own.
void AddHalt(Ending& ending, const files::IoHalt& halt, HaltLineTo haltLineTo) {
    ending.ExitCode = halt.ErrorNumber;
    if (haltLineTo == HaltLineTo::StandardOutput) {
        ending.Out += files::HaltLine(halt) + "\r\n";
    } else {
        ending.Err += files::HaltLine(halt) + "\n";
    }
    ending.Err += Prefix + halt.Detail + "\n";
}

// While a filter's standard output is written, a reader that has gone ends
// the run by SIGPIPE, as it ends cat or ls; the editor and --set ignore it
// so that such a write fails and is reported.
class PipeEndsRun {
public:
    explicit PipeEndsRun(ClosedPipe closedPipe) : active_(closedPipe == ClosedPipe::EndsQuietly) {
        if (active_) previous_ = std::signal(SIGPIPE, SIG_DFL);
    }
    ~PipeEndsRun() {
        if (active_) std::signal(SIGPIPE, previous_);
    }
    PipeEndsRun(const PipeEndsRun&) = delete;
    PipeEndsRun& operator=(const PipeEndsRun&) = delete;

private:
    bool active_;
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace

Ending RunToEnd(HaltLineTo haltLineTo, const std::function<void(Ending&)>& body) {
    Ending ending;
    try {
        body(ending);
    } catch (const UsageError& usage) {
        ending.ExitCode = ExitUsage;
        // The line holds words of the command line as they were typed.
        ending.Err += Prefix + files::PrintableName(usage.Line) + "\n";
    } catch (const NoTerminal&) {
        ending.ExitCode = ExitNoTerminal;
    } catch (const files::EditorBusy& busy) {
        ending.ExitCode = ExitEditorBusy;
        ending.Err += EditorBusyLine(busy) + "\n";
    } catch (const files::IoHalt& halt) {
        AddHalt(ending, halt, haltLineTo);
    } catch (const options::CatalogueTooLarge& tooLarge) {
        ending.ExitCode = ExitCatalogueTooLarge;
        ending.Err += Prefix + tooLarge.FileName + " lists more than " + std::to_string(tooLarge.Limit) +
                      " options; nothing was changed\n";
    } catch (const textui::CtrlBreak&) {
        ending.ExitCode = ExitCtrlBreak;
        ending.Out += "^C\r\n";
    } catch (const textui::Terminated& terminated) {
        // What the run said before, a completed save's closing lines among it, still goes out.
        ending.Signal = terminated.Signal;
        ending.ExitCode = 128 + terminated.Signal;
    }
    return ending;
}

int Finish(const Ending& ending, ClosedPipe closedPipe, std::ostream& out, std::ostream& err) {
    Ending finished = ending;
    if (!finished.Out.empty()) {
        const PipeEndsRun pipeEndsRun(closedPipe);
        out << finished.Out << std::flush;
    }
    if (!out && finished.ExitCode == 0) {
        AddHalt(finished,
                {files::DiskFull, files::HaltPlace::ClosingLineWrite, "standard output could not be written"},
                HaltLineTo::StandardError);
    }
    if (!finished.Err.empty()) err << finished.Err << std::flush;
    if (finished.Signal != 0) {
        std::signal(finished.Signal, SIG_DFL);
        std::raise(finished.Signal);
    }
    return finished.ExitCode;
}

}  // namespace driver
