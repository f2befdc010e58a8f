#include "driver/Ending.h"

#include <signal.h>

#include <csignal>
#include <ostream>
#include <string_view>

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

// The length of a well-formed UTF-8 letter at the start of text, from U+00A0
// on (below it lie the C1 controls); 0 when there is none.
std::size_t Utf8LetterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                               : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const bool tooSmall = (lead == 0xC2 && second < 0xA0) || (lead == 0xE0 && second < 0xA0) ||
                          (lead == 0xF0 && second < 0x90);
    // Surrogates, and code points past U+10FFFF.
    const bool beyond = (lead == 0xED && second >= 0xA0) || (lead == 0xF4 && second >= 0x90);
    return tooSmall || beyond ? 0 : length;
}

// A usage line echoes words as typed and names in their UTF-8 form: every
// control code, C1 ones among them, is escaped as a name is, while the
// letters of well-formed UTF-8 stay as they are.
std::string ShownAsTyped(std::string_view line) {
    std::string shown;
    while (!line.empty()) {
        std::size_t length = Utf8LetterLength(line);
        if (length != 0) {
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

int Finish(const Ending& ending, ClosedPipe closedPipe, std::ostream& out, std::ostream& err) {
    Ending finished = ending;
    if (!finished.Out.empty()) {
        const PipeEndsRun pipeEndsRun(closedPipe);
        out << finished.Out << std::flush;
    }
    if (!out && finished.ExitCode == 0) {
        AddHalt(finished,
                {halt::DiskFull, places::ClosingLineWrite, "standard output could not be written"},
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
