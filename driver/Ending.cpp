#include "driver/Ending.h"

#include <signal.h>

#include <csignal>
#include <string_view>

#include "driver/Places.h"
#include "driver/Save.h"
#include "files/EditLock.h"
#include "halt/Halt.h"
#include "options/OptionCatalogue.h"
#include "text/Cp437.h"
#include "text/PrintableName.h"
#include "textui/Errors.h"

namespace driver {

namespace {

constexpr const char* Prefix = "vnconfig: ";

// A usage line echoes words as typed and names in their UTF-8 form: every
// control code, C1 ones among them, is escaped as a name is, while the
// letters of well-formed UTF-8 stay as they are.
std::string ShownAsTyped(std::string_view line) {
    std::string shown;
    while (!line.empty()) {
        // From U+00A0 on: below it lie the C1 controls.
        const text::Utf8Letter letter = text::DecodeUtf8(line);
        std::size_t length = letter.Length;
        if (letter.Status == text::Utf8Status::Ok && letter.CodePoint >= 0xA0) {
            shown += line.substr(0, length);
        } else {
            length = 1;
            shown += text::PrintableName(line.substr(0, 1));
        }
        line.remove_prefix(length);
    }
    return shown;
}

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

Ending RunToEnd(HaltLineTo haltLineTo, const std::function<void(Ending&)>& body) {
    Ending ending;
    try {
        body(ending);
    } catch (const UsageError& usage) {
        ending.ExitCode = ExitUsage;
        // The line holds words of the command line as they were typed.
        ending.Err += Prefix + ShownAsTyped(usage.Line) + "\n";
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
    if (!written && finished.ExitCode == 0) {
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
