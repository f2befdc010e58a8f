// No memory for the option entries: an address-space limit on the real program.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace failures {
namespace {

// The most a catalogue can ask for: every slot taken, every field full.
std::string FullCatalogue() {
    std::string catalogue;
    for (int i = 0; i < 501; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "OPTION%034d,N,Description %068d,\r\n", i, i);
        catalogue += line;
    }
    return catalogue;
}

class MemoryFailureTest : public FailureTest {
protected:
    enum class Outcome { Loaded, OutOfMemory, Other };

    struct Run {
        bool Loaded = false;  // the first page came up, or the option ended 0
        support::ExitStatus Exit;
        std::string HaltLine;  // as it was written, line end included; empty without one
        std::string What() const {
            return Loaded ? "loaded" : Exit.Describe() + ", halt line \"" + HaltLine + "\"";
        }
    };

    // One run under that limit of the editor, or of the option in arguments_.
    // The editor writes its halt line to standard output, an option to
    // standard error.
    Run RunOnce(unsigned long long limit) {
        support::PtyTerminal& term = Start(Options({"as", std::to_string(limit)}, arguments_));
        Run run;
        if (arguments_.empty() && term.TryWaitFor(StandingScreenShown)) {
            term.SendKey(support::Key::Escape);
            run.Exit = term.WaitForExit();
            run.Loaded = true;
            return run;
        }
        run.Exit = term.WaitForExit();
        run.Loaded = !arguments_.empty() && run.Exit.IsExitCode(0);
        if (arguments_.empty()) {
            run.HaltLine = Stdout();
        } else if (const std::string all = term.AllOutput(); all.find("Runtime error ") != std::string::npos) {
            const std::size_t at = all.find("Runtime error ");
            run.HaltLine = all.substr(at, all.find('\n', at) + 1 - at);
        }
        return run;
    }

    // One run under that limit; what came of it goes to what. The halt
    // looked for is the one at that place.
    Outcome RunUnder(unsigned long long limit, std::string& what, const std::string& place = "0001:0040") {
        const Run run = RunOnce(limit);
        what = run.What();
        if (run.Loaded) return Outcome::Loaded;
        return run.Exit.IsExitCode(203) && run.HaltLine == HaltLine(203, place) ? Outcome::OutOfMemory : Outcome::Other;
    }

    // The least limit under which the first page comes up, found by halving.
    unsigned long long LeastLoading() {
        std::string what;
        unsigned long long failing = 1ULL << 20;
        unsigned long long loading = 1ULL << 32;
        EXPECT_EQ(Outcome::Loaded, RunUnder(loading, what)) << "under " << loading << " bytes: " << what;
        EXPECT_NE(Outcome::Loaded, RunUnder(failing, what)) << "under " << failing << " bytes: " << what;
        while (loading - failing > Page) {
            const unsigned long long middle = (failing + loading) / 2 / Page * Page;
            (RunUnder(middle, what) == Outcome::Loaded ? loading : failing) = middle;
        }
        return loading;
    }

    // The full catalogue and a startup file; what the directory then holds.
    FileTree PutFullCatalogue() {
        WriteFile(Work() / "Vnconfig.dat", FullCatalogue());
        WriteFile(Work() / "Startup.bbs", "COMPORT 2\r\n");
        return Files();
    }

    static constexpr unsigned long long Page = 4096;
    std::vector<std::string> arguments_;
};

// Each of the program's out-of-memory halts by its place, with its reason.
const std::map<std::string, std::string> OutOfMemoryReasons = {
    {"0001:0040", "vnconfig: Out of memory for the options of Vnconfig.dat\r\n"},
    {"0005:0050", "vnconfig: Out of memory for the settings of Startup.bbs\r\n"},
    {"0007:0010", "vnconfig: Out of memory\r\n"},
};

// Every limit from just under the least that shows the first page down to
// where the C library itself can no longer be loaded (127, before the program
// runs): wherever the memory runs out, in the terminal's set-up, the screen,
// either file's reading or before anything, the run ends in one of the
// program's out-of-memory halts with the terminal given back, never by a
// signal. Memory that runs out where no step has a halt of its own for it
// halts at 0007:0010, which the least limits reach.
TEST_F(MemoryFailureTest, EveryShortageEndsInAnOutOfMemoryHalt) {
#ifdef VNCONFIG_SANITIZED
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    const FileTree before = PutFullCatalogue();
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--list"}}) {
        SCOPED_TRACE(arguments.empty() ? "the editor" : arguments.front());
        arguments_ = arguments;
        const unsigned long long loading = LeastLoading();
        ASSERT_FALSE(HasFailure());

        std::set<std::string> placesSeen;
        unsigned long long limit = loading - Page;
        for (; limit > Page; limit -= 2 * Page) {
            const Run run = RunOnce(limit);
            if (run.Loaded) continue;  // no fault: the limits need not be in order
            if (run.Exit.IsExitCode(127) && run.HaltLine.empty()) break;  // the C library's loader
            const auto halt = std::find_if(OutOfMemoryReasons.begin(), OutOfMemoryReasons.end(),
                                           [&run](const auto& reason) { return run.HaltLine == HaltLine(203, reason.first); });
            if (!run.Exit.IsExitCode(203) || halt == OutOfMemoryReasons.end()) {
                ADD_FAILURE() << "under " << limit << " bytes: " << run.What() << "\n" << Terminal().Dump();
                continue;
            }
            placesSeen.insert(halt->first);
            EXPECT_NE(Terminal().AllOutput().find(halt->second), std::string::npos)
                << "under " << limit << " bytes\n" << Terminal().Dump();
            EXPECT_TRUE(TerminalGivenBack(Terminal())) << "under " << limit << " bytes";
        }
        EXPECT_GT(limit, Page) << "the program still started under " << limit << " bytes";
        EXPECT_EQ(placesSeen.count("0007:0010"), 1u) << "the least limits never came to the program";
    }
    EXPECT_TRUE(SameTree(before, Files()));
}

// Where the memory runs out depends on the build and its libraries, so the
// limit is found by trying: the least limit under which the first page comes
// up, then a little less, where the catalogue is the first to go short.
TEST_F(MemoryFailureTest, HaltsWith203WhenNoEntryFitsAnyMore) {
#ifdef VNCONFIG_SANITIZED
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    const FileTree before = PutFullCatalogue();
    const unsigned long long loading = LeastLoading();
    ASSERT_FALSE(HasFailure());
    const unsigned long long failing = loading - Page;

    std::string what;
    std::string seen;
    bool halted = false;
    for (unsigned long long limit = failing; !halted && limit + (256 << 10) > failing; limit -= 16 << 10) {
        halted = RunUnder(limit, what) == Outcome::OutOfMemory;
        seen += "  under " + std::to_string(limit) + " bytes: " + what + "\n";
    }
    ASSERT_TRUE(halted) << "the first page comes up under " << loading << " bytes; below that:\n" << seen;
    EXPECT_NE(Terminal().AllOutput().find("vnconfig: Out of memory for the options of Vnconfig.dat\r\n"),
              std::string::npos)
        << Terminal().Dump();
    EXPECT_TRUE(SameTree(before, Files()));
    EXPECT_TRUE(TerminalGivenBack(Terminal()));
}

// The names share no more than their first letters, so the index the reader
// builds of them is larger than the whole catalogue: just under the least
// limit that shows the first page, the reading is the first to go short.
TEST_F(MemoryFailureTest, HaltsWith203WhenTheStartupFileCannotBeRead) {
#ifdef VNCONFIG_SANITIZED
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    std::string catalogue;
    for (int i = 0; i < 501; ++i) {
        std::string name = {static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)};
        for (int k = 2; k < 40; ++k) name += static_cast<char>('A' + (i * 7 + k) % 26);
        catalogue += name + ",N,x,\r\n";
    }
    WriteFile(Work() / "Vnconfig.dat", catalogue);
    WriteFile(Work() / "Startup.bbs", "COMPORT 2\r\n");
    const FileTree before = Files();
    const unsigned long long loading = LeastLoading();

    std::string what;
    std::string seen;
    bool halted = false;
    for (unsigned long long limit = loading - Page; !halted && limit + (2 << 20) > loading; limit -= 16 << 10) {
        halted = RunUnder(limit, what, "0005:0050") == Outcome::OutOfMemory;
        seen += "  under " + std::to_string(limit) + " bytes: " + what + "\n";
    }
    ASSERT_TRUE(halted) << "the first page comes up under " << loading << " bytes; below that:\n" << seen;
    EXPECT_NE(Terminal().AllOutput().find("vnconfig: Out of memory for the settings of "), std::string::npos)
        << Terminal().Dump();
    EXPECT_TRUE(SameTree(before, Files()));
    EXPECT_TRUE(TerminalGivenBack(Terminal()));
}

}  // namespace
}  // namespace failures
