// The real program run in a pty inside a scratch directory, optionally under
// failure_sandbox, with the directory's files read back afterwards.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PtyTerminal.h"

namespace failures {

// The user a test hands files or a program to when it is root.
constexpr uid_t Nobody = 65534;

// Two options and the files of one save of them: option A shows 2 with either
// startup file (and "Default" with neither), and B tells the old file from
// the new one.
inline const std::string SaveCatalogue = "COMPORT,#,Serial port number,\r\nFIFO,Y,Use the FIFO buffer,\r\n";
inline const std::string OldStartup = "COMPORT 2\r\n";
inline const std::string NewStartup = "COMPORT 2\r\nFIFO\r\n";
// The closing lines of a save that kept the old file.
inline const std::string Updated = "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n";

// Every entry under a directory by its relative path: a file's bytes, a
// directory as "name/" with no bytes, a symbolic link as "-> target", and a
// file that we may not read as "(cannot be read)".
using FileTree = std::map<std::string, std::string>;

FileTree ReadTree(const std::filesystem::path& root);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Gives path (a link itself, not what it leads to) to that user and its group.
void Own(const std::filesystem::path& path, uid_t user);

// Names and bytes, with the first differing byte of each file that differs.
::testing::AssertionResult SameTree(const FileTree& expected, const FileTree& actual);

// The halt line the program writes to standard output, line end included.
std::string HaltLine(int errorNumber, const std::string& place);

// What this machine lets the tests do; asked in a forked child.
struct Abilities {
    bool PrivateMounts = false;  // a mount namespace of its own, with a tmpfs in it
    bool ImmutableFiles = false;  // FS_IOC_SETFLAGS on that tmpfs
    std::string Why;              // what failed, for the skip message
};
Abilities ProbeAbilities();

// What a halt has to leave: the screen handed back as it was found.
::testing::AssertionResult TerminalGivenBack(const support::PtyTerminal& term);

// The page of options with its frame, the instructions and the page indicator.
bool StandingScreenShown(const support::PtyTerminal& term);

// The value shown for the option of that letter on the page now shown.
std::string ValueOnPage(const support::PtyTerminal& term, char letter);

class FailureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scratch directory: Work() is the program's working directory,
    // Root() holds it and anything else a case needs; the program's standard
    // output goes to a file beside them and is not part of Files().
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Work() const { return root_ / "work"; }
    FileTree Files() const;
    std::string Stdout() const;

    // vnconfig with those arguments, under failure_sandbox when there are steps.
    support::StartOptions Options(const std::vector<std::string>& sandboxSteps,
                                  const std::vector<std::string>& arguments = {}) const;
    support::PtyTerminal& Start(const support::StartOptions& options);
    support::PtyTerminal& Terminal() { return *terminal_; }

    // From the first page: flip option B, end the editing and answer Y.
    void FlipSecondSwitchAndAnswerY();
    // Where the save stopped before it changed a file, any key at its window
    // and N at the question again: the run ends with the halt as it stood.
    // True when the window came.
    bool EndAStoppedSave();
    // The two.
    void FlipSecondSwitchAndSave();

private:
    std::filesystem::path root_;
    std::unique_ptr<support::PtyTerminal> terminal_;
};

}  // namespace failures
