// Runs the built program in a pty, in a scratch directory holding the sample
// catalogue and startup file. Tests skip while the program is not built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PtyTerminal.h"
#include "tests/terminal/TerminalFixture.h"

namespace support {

constexpr const char* TitleText = "VANTO Configuation Program 1.3";

// The program's path; nothing when this build has none.
std::optional<std::filesystem::path> VnconfigBinary();
std::filesystem::path ExamplesDirectory();

// The standing screen with the first page drawn into it, by text alone.
bool StandingScreenShown(const PtyTerminal& term);

// The terminal as the program found it: normal screen, cursor shown, cursor
// keys and keypad in normal mode, a plain pen and the pty modes as before.
::testing::AssertionResult TerminalRestored(const PtyTerminal& term);

class VnconfigTest : public ::testing::Test {
protected:
    // Skips the test when there is no program; copies the examples in.
    void SetUp() override;

    const std::filesystem::path& Dir() const { return dir_.Path(); }
    StartOptions Options(const std::string& terminalType = "xterm-256color",
                         const std::vector<std::string>& arguments = {}) const;
    PtyTerminal& Start(const StartOptions& options);
    // Starts the program and waits for its standing screen.
    PtyTerminal& StartShown(const std::string& terminalType = "xterm-256color");

    ScratchDirectory dir_;
    std::unique_ptr<PtyTerminal> terminal_;
};

}  // namespace support
