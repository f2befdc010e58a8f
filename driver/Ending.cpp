#include "driver/Ending.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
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

// Memory ran out: the reason line of every such halt.
constexpr std::string_view OutOfMemoryReason = "Out of memory";

// The halt line, then its reason on a line of its own. Where there is no
// memory for them the ending keeps the halt for Finish to write.
void AddHalt(Ending& ending, const halt::IoHalt& halt, HaltLineTo haltLineTo) {
    ending.ExitCode = halt.ErrorNumber;
    const std::size_t outSize = ending.Out.size();
    const std::size_t errSize = ending.Err.size();
    try {
        if (haltLineTo == HaltLineTo::StandardOutput) {
            ending.Out += halt::HaltLine(halt) + "\r\n";
        } else {
            ending.Err += halt::HaltLine(halt) + "\n";
        }
        ending.Err += Prefix + halt.Detail + "\n";
    } catch (const std::bad_alloc&) {
        ending.Out.resize(outSize);
        ending.Err.resize(errSize);
        ending.UnmadeHalt = {halt.ErrorNumber, halt.Place, haltLineTo};
    }
}

// Memory that ran out where no step has its own halt for it: by now all the
// body held is given back.
void AddOutOfMemory(Ending& ending, HaltLineTo haltLineTo) {
    AddHalt(ending, {halt::OutOfMemory, places::OutOfMemory, std::string(OutOfMemoryReason)}, haltLineTo);
}

// Lines made without asking for memory, written at once.
class FixedLines {
public:
    FixedLines& Add(std::string_view text) {
        const std::size_t taken = std::min(text.size(), sizeof text_ - size_);
        std::memcpy(text_ + size_, text.data(), taken);
        size_ += taken;
        return *this;
    }
    bool WriteTo(text::Sink& sink) const { return size_ == 0 || sink.Write({text_, size_}); }

private:
    char text_[160];
    std::size_t size_ = 0;
};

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

// Where the latest run's halt line goes, for a process that ends without its
// stack unwound.
volatile HaltLineTo LatestHaltLineTo = HaltLineTo::StandardError;
volatile std::sig_atomic_t MemoryRanOut = 0;
void (*GiveTerminalBack)() = nullptr;
std::terminate_handler RuntimesTerminate = nullptr;

void OnNoMemory() {
    MemoryRanOut = 1;
    throw std::bad_alloc();
}

[[noreturn]] void OnTerminate() {
    bool outOfMemory = MemoryRanOut != 0;  // not even the exception could be made
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
            outOfMemory = false;
        }
    }
    if (!outOfMemory) RuntimesTerminate();
    if (GiveTerminalBack != nullptr) GiveTerminalBack();
    const bool toOut = LatestHaltLineTo == HaltLineTo::StandardOutput;
    const halt::HaltLineText line = halt::MakeHaltLine(halt::OutOfMemory, places::OutOfMemory);
    text::DescriptorSink out(STDOUT_FILENO);
    text::DescriptorSink err(STDERR_FILENO);
    if (toOut) FixedLines().Add(line.View()).Add("\r\n").WriteTo(out);
    FixedLines lines;
    if (!toOut) lines.Add(line.View()).Add("\n");
    lines.Add(Prefix).Add(OutOfMemoryReason).Add("\n").WriteTo(err);
    _exit(halt::OutOfMemory);
}

// The body, and every way it stops early.
void RunCaught(HaltLineTo haltLineTo, Ending& ending, RunBody body) {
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
    } catch (const std::bad_alloc&) {
        AddOutOfMemory(ending, haltLineTo);
    }
}

}  // namespace

Ending RunToEnd(HaltLineTo haltLineTo, const text::Sink& out, const text::Sink& err, RunBody body) {
    LatestHaltLineTo = haltLineTo;
    Ending ending;
    ending.OutForm = out.Form();
    ending.ErrForm = err.Form();
    try {
        RunCaught(haltLineTo, ending, body);
    } catch (const std::bad_alloc&) {
        // The lines of how it ended found no memory.
        AddOutOfMemory(ending, haltLineTo);
    }
    return ending;
}

void EndAsOutOfMemoryWhenTerminated(void (*giveTerminalBack)()) {
    GiveTerminalBack = giveTerminalBack;
    std::set_new_handler(OnNoMemory);
    RuntimesTerminate = std::set_terminate(OnTerminate);
}

int Finish(const Ending& ending, ClosedPipe closedPipe, text::Sink& out, text::Sink& err) {
    // Nothing here asks for memory: the ending may be that there was none.
    const auto& unmade = ending.UnmadeHalt;
    const halt::HaltLineText unmadeLine = halt::MakeHaltLine(unmade.ErrorNumber, unmade.Place);
    const bool unmadeToOut = unmade.ErrorNumber != 0 && unmade.To == HaltLineTo::StandardOutput;
    bool written = true;
    if (!ending.Out.empty() || unmadeToOut) {
        const PipeEndsRun pipeEndsRun(closedPipe);
        if (!ending.Out.empty()) written = out.Write(ending.Out);
        if (unmadeToOut) FixedLines().Add(unmadeLine.View()).Add("\r\n").WriteTo(out);
    }
    if (!ending.Err.empty()) err.Write(ending.Err);
    if (unmade.ErrorNumber != 0) {
        FixedLines lines;
        if (!unmadeToOut) lines.Add(unmadeLine.View()).Add("\n");
        // The reason is known only where memory was what ran out.
        if (unmade.ErrorNumber == halt::OutOfMemory) lines.Add(Prefix).Add(OutOfMemoryReason).Add("\n");
        lines.WriteTo(err);
    }
    int exitCode = ending.ExitCode;
    if (!written && (exitCode == 0 || ending.ExitCodeSaysOut)) {
        exitCode = halt::DiskFull;
        FixedLines()
            .Add(halt::MakeHaltLine(exitCode, places::ClosingLineWrite).View())
            .Add("\n")
            .Add(Prefix)
            .Add("standard output could not be written\n")
            .WriteTo(err);
    }
    if (ending.Signal != 0) {
        std::signal(ending.Signal, SIG_DFL);
        std::raise(ending.Signal);
    }
    return exitCode;
}

}  // namespace driver
