/*
 * Runs the program in a pseudo-terminal from a scratch directory that holds copies of the sample
 * files. SetUp has to find the binary before a test goes on, because Options dereferences the path
 * without testing it. Options builds the launch settings, Start keeps the terminal alive in the
 * fixture, and StartShown also waits until the first page is drawn.
 */
#include "tests/terminal/VnconfigFixture.h"

namespace support {

std::optional<std::filesystem::path> VnconfigBinary()
{
#ifdef VNCONFIG_BINARY
    std::filesystem::path binary = VNCONFIG_BINARY;
    // The path is fixed at compile time, but the binary may not be there yet, so its existence is
    // tested at run time.
    if (std::filesystem::exists(binary)) return binary;
#endif
    return std::nullopt;
}

std::filesystem::path ExamplesDirectory() { return VNCONFIG_EXAMPLES_DIR; }

bool StandingScreenShown(const PtyTerminal& term)
{
    return term.RowContains(1, TitleText) && term.RowContains(4, "Options To Set") &&
           term.RowContains(21, "Instructions") &&
           term.RowContains(22, "Press corresponding letter to change option") &&
           term.RowContains(23, "Press F9 for previous page   F10 for next page") &&
           term.RowContains(24, "Press ESC to Quit/Save/Abort") && term.RowContains(19, "Page 1/");
}

::testing::AssertionResult TerminalRestored(const PtyTerminal& term)
{
    const std::string faults = support::RestoreFaults(term);
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the terminal is not as the program found it:\n"
                                         << faults << term.Dump();
}

void VnconfigTest::SetUp()
{
    // The skip also returns from SetUp, so nothing is copied when there is no program.
    if (!VnconfigBinary()) GTEST_SKIP() << "vnconfig is not built";
    for (const char* name : {"Vnconfig.dat", "Startup.bbs"})
        std::filesystem::copy_file(ExamplesDirectory() / name, Dir() / name);
}

StartOptions VnconfigTest::Options(const std::string& terminalType, const std::vector<std::string>& arguments) const
{
    StartOptions options;
    options.Argv = {VnconfigBinary()->string()};
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.WorkingDirectory = Dir();
    options.Term = terminalType;
    return options;
}

PtyTerminal& VnconfigTest::Start(const StartOptions& options)
{
    // The new terminal is built before the old one is destroyed, and a reference from an earlier
    // Start dangles afterwards.
    terminal_ = std::make_unique<PtyTerminal>(options);
    return *terminal_;
}

PtyTerminal& VnconfigTest::StartShown(const std::string& terminalType)
{
    PtyTerminal& term = Start(Options(terminalType));
    term.WaitFor(StandingScreenShown, "the standing screen");
    return term;
}

}  // namespace support
