// How a run ends: the one place that maps each way, for the editor and every
// command-line option alike, to its exit code and the lines it prints.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "halt/Halt.h"
#include "text/Sink.h"

namespace driver {

// Exit codes beside 0 and the error numbers.
constexpr int ExitNoTerminal = 1;
constexpr int ExitDifferent = 1;    // --diff: the two files differ, as for diff and cmp
constexpr int ExitUsage = 64;       // sysexits' EX_USAGE: the command line asked for what does not exist
constexpr int ExitEditorBusy = 75;  // another run edits there: try again later
constexpr int ExitCatalogueTooLarge = 254;
constexpr int ExitCtrlBreak = 255;

// A usage error: its one line goes to standard error, and the run ends with
// 64 before anything is written.
struct UsageError {
    UsageError(std::string line) : Line(std::move(line)) {}
    UsageError(std::string line, std::string typed, std::string rest)
        : Line(std::move(line)), Typed(std::move(typed)), Rest(std::move(rest)) {}

    std::string Line;
    // Text as typed, shown in double quotes after Line, and the line's rest.
    std::optional<std::string> Typed;
    std::string Rest;
};

// There is no terminal to run on; the terminal's factory has said why.
struct NoTerminal {};

// Where the halt line goes: the editor's shares standard output with its
// closing lines; an option's standard output is the script's data.
enum class HaltLineTo { StandardOutput, StandardError };

// What a run leaves to print once its screen, if it had one, is given back.
struct Ending {
    int ExitCode = 0;
    std::string Out;  // for standard output
    std::string Err;  // for standard error, whole lines
    int Signal = 0;   // the run ends by it once the lines are out
    // The exit code is what Out says (--diff's 1: the files differ), so it
    // stands, as 0 does, only once Out is written.
    bool ExitCodeSaysOut = false;
    // How code page 437 text is written into Out and Err (closing lines aside).
    text::TextForm OutForm = text::TextForm::Utf8;
    text::TextForm ErrForm = text::TextForm::Utf8;
    // A halt whose lines found no memory to be added in: Finish writes them
    // from here, the reason only where memory was what ran out.
    struct {
        int ErrorNumber = 0;  // none
        halt::HaltPlace Place{};
        HaltLineTo To = HaltLineTo::StandardOutput;
    } UnmadeHalt;
};

// The body of a run, called where it stands: taking it asks for no memory.
class RunBody {
public:
    template <typename Body>
    RunBody(Body&& body)  // NOLINT(google-explicit-constructor): a lambda is passed as it is
        : body_(&body), call_([](void* called, Ending& ending) { (*static_cast<std::remove_reference_t<Body>*>(called))(ending); }) {}
    void operator()(Ending& ending) const { call_(body_, ending); }

private:
    void* body_;
    void (*call_)(void*, Ending&);
};

// Runs the body, which adds to the ending what the run says as it goes, and
// catches every way it stops early (a halt, a busy editor, a catalogue too
// large, Ctrl-Break, an end signal, a usage error, no terminal, memory that
// ran out where no step names its own halt for it) to add its exit code and
// lines. What the body holds, the terminal among it, is gone
// before this returns. The ending's text is written in the forms that out
// and err, where it will be printed, take.
Ending RunToEnd(HaltLineTo haltLineTo, const text::Sink& out, const text::Sink& err, RunBody body);

// Makes a process that memory runs out of so far that the C++ runtime ends
// it (no room even to throw, or the shortage left a function that may not
// throw) end as the out-of-memory halt does: giveTerminalBack (which must be
// async-signal-safe) gives the terminal back, the halt line goes where the
// latest run's halts go, and the exit code is 203. Any other end of that kind
// stays the runtime's.
void EndAsOutOfMemoryWhenTerminated(void (*giveTerminalBack)());

// What a closed pipe on standard output means: the end of a filter's reader,
// or a fault, as for a run that saved and must say so.
enum class ClosedPipe { EndsQuietly, IsAFault };

// Prints the ending, standard output first; an output that cannot be written
// turns an exit code of 0, or one that says what the output holds, into the
// halt of an unwritable closing line. Then
// ends the process by the ending's signal, if it has one, and otherwise
// returns the exit code.
int Finish(const Ending& ending, ClosedPipe closedPipe, text::Sink& out, text::Sink& err);

}  // namespace driver
