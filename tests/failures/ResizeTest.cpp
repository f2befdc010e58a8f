// A terminal made too small in the middle of an edit and then large again.
#include <string>

#include "tests/failures/FailureFixture.h"

namespace failures {
namespace {

// Option A takes a number and option B is a switch that starts at Yes, so the tests can try both
// kinds of edit.
constexpr const char* Catalogue =
    "COMPORT,#,Serial port number,\r\n"
    "FIFO,Y,Use the FIFO buffer,\r\n";
// The least size, and the way out, each cut to what 40 columns hold.
constexpr const char* Notice = "vnconfig needs 80x24, not 40x10";
constexpr const char* WayOut = "Ctrl+C leaves";
// Typed digits follow this text directly, so Prompt + "4" on the screen means that the 4 was
// taken.
constexpr const char* Prompt = "Input Value (Press ENTER for default)-";

class ResizeTest : public FailureTest {
protected:
    // Rewrites both files before each start, so a test may call it again; the terminal from the
    // call before is then gone.
    support::PtyTerminal& StartOnFirstPage() {
        WriteFile(Work() / "Vnconfig.dat", Catalogue);
        WriteFile(Work() / "Startup.bbs", "COMPORT 2\r\n");
        support::PtyTerminal& term = Start(Options({}));
        term.WaitFor(StandingScreenShown, "the first page");
        return term;
    }

    // Down to 40x10 until the notice alone shows, and back.
    void ShrinkAndRestore(support::PtyTerminal& term) {
        term.Resize(40, 10);
        term.WaitForText(Notice);
        EXPECT_TRUE(term.RowContains(2, WayOut)) << term.Dump();
        EXPECT_FALSE(term.ScreenContains("Options To Set")) << term.Dump();
        // At least the 80x24 that the notice asks for, and no key is sent: the page has to come
        // back from the resize alone.
        term.Resize(80, 25);
        term.WaitFor(StandingScreenShown, "the page again");
    }

    // Needs a pending change, or the question waited for does not come. The files and the output
    // are read only after the exit, when the save is over.
    void SaveAndExpect(support::PtyTerminal& term, const std::string& startup) {
        term.SendKey(support::Key::Escape);
        term.WaitForText("There were changes made. Save them? (Y/n) - ");
        term.Send("y");
        EXPECT_TRUE(term.WaitForExit().IsExitCode(0)) << term.Dump();
        EXPECT_EQ("Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n", Stdout());
        EXPECT_EQ(startup, ReadFile(Work() / "Startup.bbs"));
        EXPECT_EQ("COMPORT 2\r\n", ReadFile(Work() / "Startup.bak"));
        EXPECT_TRUE(TerminalGivenBack(term));
    }
};

TEST_F(ResizeTest, KeepsAnEditOfThePage) {
    support::PtyTerminal& term = StartOnFirstPage();
    term.Send("b");
    term.WaitFor([](const support::PtyTerminal& t) { return ValueOnPage(t, 'B') == "No"; }, "B switched to No");

    ShrinkAndRestore(term);
    EXPECT_EQ("No", ValueOnPage(term, 'B'));
    EXPECT_EQ("2", ValueOnPage(term, 'A'));
    // B at No is saved as a bare FIFO line, which the file did not have before.
    SaveAndExpect(term, "COMPORT 2\r\nFIFO\r\n");
}

TEST_F(ResizeTest, KeepsANumberHalfTyped) {
    support::PtyTerminal& term = StartOnFirstPage();
    term.Send("a");
    term.WaitForText(std::string(Prompt));
    term.Send("4");
    term.WaitForText(std::string(Prompt) + "4");

    // Not ShrinkAndRestore, which waits for the page: here the number dialog has to come back.
    term.Resize(40, 10);
    term.WaitForText(Notice);
    EXPECT_FALSE(term.ScreenContains("Number Entry")) << term.Dump();
    term.Resize(80, 25);
    term.WaitForText("Number Entry for COMPORT");
    EXPECT_TRUE(term.ScreenContains(std::string(Prompt) + "4")) << term.Dump();
    // Only the 1 is typed now, so 41 proves that the 4 from before the resize was kept; a lost
    // digit would give 1.
    term.Send("1\r");
    term.WaitFor([](const support::PtyTerminal& t) { return ValueOnPage(t, 'A') == "41"; }, "A set to 41");
    // B was left alone, so no FIFO line is written.
    SaveAndExpect(term, "COMPORT 41\r\n");
}

// Nothing else is shown while the notice is, so Ctrl+C ends the run at once,
// in the key loop and in the number dialog alike, saving nothing.
TEST_F(ResizeTest, CtrlCOnTheNoticeEndsAtOnce) {
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "in the number dialog" : "on the page");
        support::PtyTerminal& term = StartOnFirstPage();
        // Makes a change that Escape would ask about, so an exit without that question shows it
        // was dropped.
        term.Send("b");
        term.WaitFor([](const support::PtyTerminal& t) { return ValueOnPage(t, 'B') == "No"; }, "B switched to No");
        if (inDialog) {
            term.Send("a");
            term.WaitForText(std::string(Prompt));
        }
        // One column short with rows to spare, so the width alone must bring up the notice. 79
        // columns also hold its full wording, unlike the 40 above.
        term.Resize(79, 30);
        term.WaitForText("vnconfig needs a terminal of at least 80x24; this one is 79x30");
        EXPECT_TRUE(term.RowContains(2, "Make it larger, or press Ctrl+C to leave")) << term.Dump();
        term.SendCtrl('c');
        // An exit code and not a death by signal: the program ends itself and still hands the
        // terminal back.
        EXPECT_TRUE(term.WaitForExit().IsExitCode(255)) << term.Dump();
        EXPECT_EQ("^C\r\n", Stdout());
        EXPECT_EQ("COMPORT 2\r\n", ReadFile(Work() / "Startup.bbs"));
        // No backup means that the save was never begun.
        EXPECT_FALSE(std::filesystem::exists(Work() / "Startup.bak"));
        EXPECT_TRUE(TerminalGivenBack(term));
    }
}

}  // namespace
}  // namespace failures
