/*
 * Runs the editor through driver::Main in a scratch directory, with scripted keys in place of a
 * terminal, and checks the exit code, the text on both output sinks, the files left behind and the
 * final screen. Files and keys have to be in place before the run, because driver::Main consumes
 * them within that one call. A backend wrapper forwards to a fixture member that outlives the run,
 * so screens and unread keys can still be examined afterwards. Runs meant to find no terminal hand
 * driver::Main a factory that yields null instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/Driver.h"
#include "driver/Session.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempDirectory.h"
#include "textui/HeadlessBackend.h"

namespace {

namespace fs = std::filesystem;
using textui::KeyCode;

constexpr KeyCode Esc{27, 0x01};
constexpr KeyCode F10{0, 0x44};

// Options get their page letters in catalogue order and the starred line takes none, so a is
// ASKPHONE, b is ALIASES and c is NODES. The second field is the default. Reordering these lines
// changes what the typed keys do in the tests below.
const std::string Catalogue =
    "* two switches and a number\r\n"
    "ASKPHONE,Y,Ask a new caller for a telephone number,\r\n"
    "ALIASES,N,Allow callers to log on under an alias,\r\n"
    "NODES,#,Number of nodes,\r\n";
// Deliberately out of catalogue order and with a name the catalogue lacks. A save therefore shows
// that lines are rewritten in catalogue order and that OBSOLETE is dropped.
const std::string OldStartup = "NODES 4\r\nALIASES\r\nOBSOLETE\r\n";

// The screen shown when the first key was read, and how many presents it took.
struct FirstKey {
    textui::Screen Shown;
    int Presents = 0;
};

// Lends the test's headless backend to the run, so the test can read the
// last screen, and the one shown when the first key was read, after
// driver::Main has given its terminal back.
class LentBackend : public textui::Backend {
public:
    // Holds references, not copies: the backend and the optional must outlive this object, which
    // driver::Main owns and destroys. Fixture members meet that.
    LentBackend(textui::HeadlessBackend& backend, bool monochrome, std::optional<FirstKey>& atFirstKey)
        : backend_(backend), monochrome_(monochrome), atFirstKey_(atFirstKey) {}
    bool Present(const textui::Screen& screen) override { return backend_.Present(screen); }
    std::optional<KeyCode> ReadKey(bool stopOnBreak) override {
        // Taken before the key is read, so it holds what the user would be looking at when first
        // asked for input. The optional is filled once and Run does not reset it, so after a
        // second run in the same test it still describes the first.
        if (!atFirstKey_) atFirstKey_ = FirstKey{backend_.Presented(), backend_.PresentCount()};
        return backend_.ReadKey(stopOnBreak);
    }
    bool BreakPending() override { return backend_.BreakPending(); }
    bool Monochrome() const override { return monochrome_; }

private:
    textui::HeadlessBackend& backend_;
    bool monochrome_;
    std::optional<FirstKey>& atFirstKey_;
};

struct RunResult {
    int ExitCode = 0;
    std::string Out;
    std::string Err;
};

class DriverRun : public support::TempDirectory {
protected:
    // Keys a run leaves unread stay queued for the next run in the same test. Assigning a fresh
    // HeadlessBackend drops them, along with the present count and any forced output failure.
    textui::HeadlessBackend Keys;
    bool Monochrome = false;
    std::optional<FirstKey> AtFirstKey;

    RunResult Run(std::vector<const char*> args) {
        // The program name goes in front, so argument positions match a real command line:
        // Run({"-C", "board", "NODE2.BBS"}) passes a count of 4.
        args.insert(args.begin(), "vnconfig");
        text::StringSink out;
        text::StringSink err;
        RunResult result;
        // The factory gives away a new wrapper, not Keys itself, so destroying the wrapper leaves
        // the presented screen readable by PresentedRow.
        result.ExitCode = driver::Main([this] { return std::make_unique<LentBackend>(Keys, Monochrome, AtFirstKey); },
                                       static_cast<int>(args.size()), args.data(), out, err);
        result.Out = out.Text;
        result.Err = err.Text;
        return result;
    }

    std::string PresentedRow(int row) const { return support::RowText(Keys.Presented(), row); }
};

TEST_F(DriverRun, SaveWithoutArgumentKeepsBackupAndWritesNonDefaults) {
    WriteFile("Vnconfig.dat", Catalogue);
    WriteFile("Startup.bbs", OldStartup);
    // ASKPHONE defaults to Y, so turning it off makes it differ from its default, and the saved
    // file gains a line for it.
    Keys.QueueText("a");  // ASKPHONE off
    Keys.QueueKey(Esc);
    Keys.QueueText("y");

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
    // A bare name means the switch is opposite to its default: ASKPHONE off, ALIASES on. NODES
    // keeps the 4 it was loaded with.
    EXPECT_EQ(ReadFile("Startup.bbs"), "ASKPHONE\r\nALIASES\r\nNODES 4\r\n");
    // The message has 38 characters; the 39th must be blank, which proves nothing of the editor's
    // screen is left behind it.
    EXPECT_EQ(PresentedRow(1).substr(0, 39), "Old Startup.bbs renamed to startup.bak ");
    EXPECT_EQ(PresentedRow(2).substr(0, 22), "Startup file UPDATED! ");
    // Two message lines fill rows 1 and 2, so the cursor waits at the start of row 3.
    EXPECT_EQ(Keys.Presented().CursorRow, 3);
    EXPECT_EQ(Keys.Presented().CursorColumn, 1);
}

TEST_F(DriverRun, ArgumentNamesTheStartupFile) {
    WriteFile("Vnconfig.dat", Catalogue);
    fs::create_directory("NODE2");
    WriteFile("NODE2/STARTUP.BBS", OldStartup);
    // A decoy under the default name: it must survive, showing that the argument replaces the
    // default and is not edited alongside it.
    WriteFile("Startup.bbs", "untouched\r\n");
    struct Case {
        const char* Argument;
        const char* Second;
        const char* Shown;
    };
    // Typed in lower case with a path; a second word does not count.
    for (const Case& c : {Case{"node2/startup.bbs", nullptr, "node2/startup.bbs"},
                          Case{"  node2/startup.bbs  more", nullptr, "node2/startup.bbs"},
                          Case{"node2/startup.bbs", "other.bbs", "node2/startup.bbs"}}) {
        SCOPED_TRACE(c.Argument);
        // The previous pass saved over this file and left a backup, so both are reset to give each
        // case the same start.
        WriteFile("NODE2/STARTUP.BBS", OldStartup);
        fs::remove("Startup.bak");
        // ALIASES was on in the old file; flipping it returns it to its default N, so its line
        // disappears and only NODES 4 is written.
        Keys.QueueText("b");
        Keys.QueueKey(Esc);
        Keys.QueueText("Y");
        std::vector<const char*> args{c.Argument};
        if (c.Second != nullptr) args.push_back(c.Second);

        const RunResult result = Run(args);

        EXPECT_EQ(result.ExitCode, 0);
        // The message repeats the argument as typed, stripped of blanks and the second word, not
        // the upper-case name on disk.
        EXPECT_EQ(result.Out, std::string("Old ") + c.Shown + " renamed to startup.bak\r\nStartup file UPDATED!\r\n");
        EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);  // moved into the current directory
        EXPECT_EQ(ReadFile("NODE2/STARTUP.BBS"), "NODES 4\r\n");
        EXPECT_EQ(ReadFile("Startup.bbs"), "untouched\r\n");
    }
}

TEST_F(DriverRun, UnusableArgumentFallsBackSilently) {
    WriteFile("Vnconfig.dat", Catalogue);
    WriteFile("readonly.bbs", "ALIASES\r\n");
    // This file exists but may not be written, and is expected to be passed over just like the
    // missing one.
    chmod("readonly.bbs", 0444);
    for (const char* argument : {"nosuch.bbs", "readonly.bbs"}) {
        SCOPED_TRACE(argument);
        WriteFile("STARTUP.BBS", OldStartup);
        fs::remove("Startup.bak");
        Keys.QueueText("a");
        Keys.QueueKey(Esc);
        Keys.QueueText("y");

        const RunResult result = Run({argument});

        EXPECT_EQ(result.ExitCode, 0);
        // The fallback message has its own spelling, Startup.BBs, although the file on disk is
        // STARTUP.BBS.
        EXPECT_EQ(result.Out, "Old Startup.BBs renamed to startup.bak\r\nStartup file UPDATED!\r\n");
        EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
        EXPECT_EQ(ReadFile("STARTUP.BBS"), "ASKPHONE\r\nALIASES\r\nNODES 4\r\n");
        EXPECT_EQ(ReadFile("readonly.bbs"), "ALIASES\r\n");
    }
}

TEST_F(DriverRun, EscWithoutChangeAsksNothing) {
    WriteFile("Vnconfig.dat", Catalogue);
    WriteFile("Startup.bbs", OldStartup);
    // F10 must not count as a change. No answer is queued after Esc, so a save question would find
    // the script empty.
    Keys.QueueKey(F10);
    Keys.QueueKey(Esc);

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    EXPECT_FALSE(fs::exists("Startup.bak"));
    for (int row = 1; row <= textui::ScreenRows; ++row) EXPECT_EQ(PresentedRow(row), std::string(80, ' '));
    EXPECT_EQ(Keys.Presented().CursorRow, 1);
    EXPECT_EQ(Keys.Presented().CursorColumn, 1);
}

TEST_F(DriverRun, MonochromeDisplayShowsEveryWindowInMonochrome) {
    WriteFile("Vnconfig.dat", Catalogue);
    Keys.QueueKey(Esc);
    Monochrome = true;

    EXPECT_EQ(Run({}).ExitCode, 0);

    // The colours are checked on the first-key screen because the editor's windows are gone by the
    // time the run ends. At takes the column first, then the row.
    ASSERT_TRUE(AtFirstKey);
    EXPECT_EQ(AtFirstKey->Shown.At(1, 4).Attr, 0x70);   // frame, 2Eh in colour
    EXPECT_EQ(AtFirstKey->Shown.At(34, 4).Attr, 0x70);  // header, 4Eh in colour
    EXPECT_EQ(AtFirstKey->Shown.At(8, 5).Attr, 0x0F);   // option line
    EXPECT_EQ(AtFirstKey->Shown.At(1, 1).Attr, 0x70);   // the title window's frame
}

TEST_F(DriverRun, AnswerNLeavesTheFilesAlone) {
    WriteFile("Vnconfig.dat", Catalogue);
    WriteFile("Startup.bbs", OldStartup);
    Keys.QueueText("aa");  // flipped twice: back as it was, still a change
    Keys.QueueKey(Esc);
    Keys.QueueText("n");

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "Startup file NOT updated!\r\n");
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    EXPECT_FALSE(fs::exists("Startup.bak"));
    EXPECT_EQ(PresentedRow(1).substr(0, 26), "Startup file NOT updated! ");
    EXPECT_EQ(PresentedRow(2), std::string(80, ' '));
}

// The script holds no key, so a key read would fail the test.
TEST_F(DriverRun, MissingCatalogueHaltsBeforeAnyKey) {
    WriteFile("Startup.bbs", OldStartup);

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, 2);
    // The halt line goes to standard output and the reason, naming the file, to standard error.
    // The exit code equals the error number.
    EXPECT_EQ(result.Out, "Runtime error 002 at 0001:0010.\r\n");
    EXPECT_NE(result.Err.find("Vnconfig.dat"), std::string::npos);
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    // The standing screen went out, in one frame, before the halt.
    EXPECT_EQ(Keys.PresentCount(), 1);
    EXPECT_NE(PresentedRow(24).find("Press ESC to Quit/Save/Abort"), std::string::npos);
}

TEST_F(DriverRun, TheFirstFrameGoesOutOnceBeforeTheFirstKeyAndItsFailureIsTheInstructionsHalt) {
    WriteFile("Vnconfig.dat", Catalogue);
    Keys.QueueKey(Esc);
    ASSERT_EQ(Run({}).ExitCode, 0);
    ASSERT_TRUE(AtFirstKey);
    // One present means the windows, options and instructions reached the terminal as a single
    // frame, not piece by piece.
    EXPECT_EQ(AtFirstKey->Presents, 1);
    EXPECT_NE(support::RowText(AtFirstKey->Shown, 5).find("A - Ask a new caller"), std::string::npos);
    EXPECT_NE(support::RowText(AtFirstKey->Shown, 22).find("Press corresponding letter"), std::string::npos);

    // A failing terminal, with and without a catalogue: the instruction lines
    // are written before the catalogue is opened, so theirs is the halt.
    for (const bool withCatalogue : {true, false}) {
        SCOPED_TRACE(withCatalogue ? "catalogue" : "no catalogue");
        // The removal lasts, so the pass with a catalogue has to come first.
        if (!withCatalogue) fs::remove("Vnconfig.dat");
        Keys = textui::HeadlessBackend{};
        Keys.FailOutput(true);
        Keys.QueueKey(Esc);
        const RunResult failed = Run({});
        EXPECT_EQ(failed.ExitCode, 101);
        // The place tells the halts apart: a missing catalogue alone gives 002 at 0001:0010, yet
        // here the output failure wins even when the catalogue is missing too.
        EXPECT_EQ(failed.Out, "Runtime error 101 at 0003:0010.\r\n");
        EXPECT_FALSE(Keys.ScriptEmpty());  // no key was read
    }
}

TEST_F(DriverRun, SaveWithoutStartupFileCreatesIt) {
    WriteFile("Vnconfig.dat", Catalogue);
    // With no startup file there is nothing to rename, so this earlier backup must not be
    // replaced.
    WriteFile("startup.bak", "an older backup\r\n");
    Keys.QueueText("b");
    Keys.QueueKey(Esc);
    Keys.QueueText("y");

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "Startup file UPDATED!\r\n");
    EXPECT_EQ(ReadFile("Startup.bbs"), "ALIASES\r\n");
    EXPECT_EQ(ReadFile("startup.bak"), "an older backup\r\n");
}

TEST_F(DriverRun, CtrlBreakNowEndsAtOnceWhereverPressed) {
    WriteFile("Vnconfig.dat", Catalogue);
    struct Case {
        const char* Name;
        const char* Before;  // typed before the break
    };
    // On the page, after a change, in the number window and at the save question.
    for (const Case& c : {Case{"page", ""}, Case{"after a change", "a"}, Case{"number window", "c1"},
                          Case{"save question", "a\x1b"}}) {
        SCOPED_TRACE(c.Name);
        WriteFile("Startup.bbs", OldStartup);
        Keys = textui::HeadlessBackend{};
        Keys.QueueText(c.Before);
        Keys.QueueBreak();
        // In the case after a change, these keys would confirm a save if they were read, so the
        // unchanged startup file shows that the break came first.
        Keys.QueueKey(Esc);
        Keys.QueueText("y");

        const RunResult result = Run({});

        EXPECT_EQ(result.ExitCode, 255);
        EXPECT_EQ(result.Out, "^C\r\n");
        EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
        EXPECT_FALSE(fs::exists("Startup.bak"));
        EXPECT_FALSE(Keys.ScriptEmpty());  // nothing after the break is read
    }
}

TEST_F(DriverRun, CatalogueBeyondTheTableStopsWithAMessage) {
    std::string catalogue;
    // 502 entries are one more than the table's 501, the smallest count that must be refused.
    for (int i = 0; i < 502; ++i) catalogue += "OPT" + std::to_string(i) + ",N,Option,\r\n";
    WriteFile("Vnconfig.dat", catalogue);
    WriteFile("Startup.bbs", OldStartup);

    const RunResult result = Run({});

    EXPECT_EQ(result.ExitCode, driver::ExitCatalogueTooLarge);
    EXPECT_NE(result.Err.find("Vnconfig.dat"), std::string::npos);
    EXPECT_NE(result.Err.find("501"), std::string::npos);
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    EXPECT_FALSE(fs::exists("Startup.bak"));
}

TEST_F(DriverRun, NoTerminalTouchesNothing) {
    text::StringSink out;
    text::StringSink err;
    const char* argv[] = {"vnconfig"};
    // The directory has no catalogue either, so getting this code instead of the missing-catalogue
    // halt shows that the terminal is checked first.
    EXPECT_EQ(driver::Main([] { return std::unique_ptr<textui::Backend>(); }, 1, argv, out, err),
              driver::ExitNoTerminal);
    EXPECT_EQ(out.Text, "");
    // An empty directory also rules out a leftover lock file.
    EXPECT_TRUE(fs::is_empty("."));
}

// -C DIR: the editor edits, backs up and locks there, as if started there;
// a DIR it cannot work in ends the run before a terminal is looked for.
TEST_F(DriverRun, DirectoryNamesTheBoardTheEditorWorksIn) {
    fs::create_directory("board");
    WriteFile("board/Vnconfig.dat", Catalogue);
    WriteFile("board/NODE2.BBS", OldStartup);
    WriteFile("Startup.bbs", "untouched\r\n");
    Keys.QueueText("b");
    Keys.QueueKey(Esc);
    Keys.QueueText("Y");

    const RunResult result = Run({"-C", "board", "NODE2.BBS"});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // The name is shown as given, without board/ in front, because it is resolved inside that
    // directory.
    EXPECT_EQ(result.Out, "Old NODE2.BBS renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(ReadFile("board/Startup.bak"), OldStartup);
    EXPECT_EQ(ReadFile("board/NODE2.BBS"), "NODES 4\r\n");
    EXPECT_EQ(ReadFile("Startup.bbs"), "untouched\r\n");
    EXPECT_FALSE(Exists("Startup.bak"));
    // The caller's working directory must be the same after the run as before it.
    EXPECT_EQ(fs::current_path(), Path());

    // A run of vnconfig -C dir whose terminal, were one made, would be none.
    bool terminalMade = false;
    text::StringSink out;
    text::StringSink err;
    const auto runIn = [&](const char* dir) {
        terminalMade = false;
        out.Text.clear();
        err.Text.clear();
        const char* argv[] = {"vnconfig", "-C", dir};
        return driver::Main(
            [&terminalMade] {
                // Records that the factory was called at all. Its null result alone could not show
                // whether the directory was rejected before or after asking for a terminal.
                terminalMade = true;
                return std::unique_ptr<textui::Backend>();
            },
            3, argv, out, err);
    };
    // One name does not exist; the other exists but is a file, not a directory.
    for (const char* nowhere : {"missing", "Startup.bbs"}) {
        SCOPED_TRACE(nowhere);
        const int exitCode = runIn(nowhere);
        EXPECT_EQ(exitCode, 64);
        EXPECT_FALSE(terminalMade);
        EXPECT_EQ(out.Text, "");
        EXPECT_NE(err.Text.find(std::string("vnconfig: -C ") + nowhere + ": "), std::string::npos) << err.Text;
    }

    // A link on the way the rule refuses: the halt, before the terminal.
    if (::geteuid() == 0) {
        fs::create_directory("theirs");
        // The target is relative to the link's own directory, so ../board from theirs leads to the
        // real board.
        fs::create_directory_symlink("../board", "theirs/board");
        // lchown changes the owner of the link itself; chown would follow it and change board
        // instead.
        ASSERT_EQ(::lchown("theirs/board", 1000, 1000), 0);
        ASSERT_EQ(::lchown("theirs", 1000, 1000), 0);
        const int exitCode = runIn("theirs/board");
        // Unlike the 64 for an unusable directory, a refused link ends as a numbered halt, with
        // its line on standard output.
        EXPECT_EQ(exitCode, 5);
        EXPECT_FALSE(terminalMade);
        EXPECT_EQ(out.Text, "Runtime error 005 at 0005:0010.\r\n");
        EXPECT_NE(err.Text.find("the link is not followed"), std::string::npos) << err.Text;
    }
}

}  // namespace
