#include "driver/Ending.h"

#include <signal.h>

#include <csignal>

#include "driver/Places.h"
#include "driver/Save.h"
#include "files/EditLock.h"
#include "halt/Halt.h"
#include "options/OptionCatalogue.h"
#include "text/PrintableName.h"
#include "textui/Errors.h"

namespace driver {

namespace {

constexpr const char* Prefix = "vnconfig: ";

// The halt line, then its reason on a line of its own.
void AddHalt(Ending& ending, const halt::IoHalt& halt, HaltLineTo haltLineTo) {
    ending.ExitCode = halt.ErrorNumber;
    if (haltLineTo == HaltLineTo::StandardOutput) {
        ending.Out += halt::HaltLine(halt) + "\r\n";
    } else {
        ending.Err += halt::HaltLine(halt) + "\n";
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

Ending RunToEnd(HaltLineTo haltLineTo, const text::Sink& out, const text::Sink& err,
                const std::function<void(Ending&)>& body) {
    Ending ending;
    ending.OutForm = out.Form();
    ending.ErrForm = err.Form();
    try {
        body(ending);
    } catch (const UsageError& usage) {
        ending.ExitCode = ExitUsage;
        // The line holds words of the command line as they were typed.
        std::string shown = text::ShownUtf8(usage.Line, ending.ErrForm);
        if (usage.Typed) shown += text::QuotedUtf8(*usage.Typed, ending.ErrForm) + text::ShownUtf8(usage.Rest, ending.ErrForm);
        ending.Err += Prefix + shown + "\n";
    } catch (const NoTerminal&) {
        ending.ExitCode = ExitNoTerminal;
    } catch (const files::EditorBusy& busy) {
        ending.ExitCode = ExitEditorBusy;
        ending.Err += EditorBusyLine(busy) + "\n";
    } catch (const halt::IoHalt& halt) {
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

int Finish(const Ending& ending, ClosedPipe closedPipe, text::Sink& out, text::Sink& err) {
    Ending finished = ending;
    bool written = true;
    if (!finished.Out.empty()) {
        const PipeEndsRun pipeEndsRun(closedPipe);
        written = out.Write(finished.Out);
    }
    if (!written && (finished.ExitCode == 0 || finished.ExitCodeSaysOut)) {
        AddHalt(finished,
                {halt::DiskFull, places::ClosingLineWrite, "standard output could not be written"},
                HaltLineTo::StandardError);
    }
    if (!finished.Err.empty()) err.Write(finished.Err);
    if (finished.Signal != 0) {
        std::signal(finished.Signal, SIG_DFL);
        std::raise(finished.Signal);
    }
    return finished.ExitCode;
}

}  // namespace driver
