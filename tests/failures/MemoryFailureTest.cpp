// No memory for the option entries: an address-space limit on the real program.
#include <cstdio>
#include <string>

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

    // One run under that limit; what came of it goes to what. The halt
    // looked for is the one at that place.
    Outcome RunUnder(unsigned long long limit, std::string& what, const std::string& place = "0001:0040") {
        support::PtyTerminal& term = Start(Options({"as", std::to_string(limit)}));
        if (term.TryWaitFor(StandingScreenShown)) {
            term.SendKey(support::Key::Escape);
            term.WaitForExit();
            what = "loaded";
            return Outcome::Loaded;
        }
        const support::ExitStatus exit = term.WaitForExit();
        const std::string out = Stdout();
        what = exit.Describe() + ", standard output \"" + out + "\"";
        return exit.IsExitCode(203) && out == HaltLine(203, place) ? Outcome::OutOfMemory : Outcome::Other;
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

    static constexpr unsigned long long Page = 4096;
};

// Where the memory runs out depends on the build and its libraries, so the
// limit is found by trying: the least limit under which the first page comes
// up, then a little less, where the catalogue is the first to go short.
TEST_F(MemoryFailureTest, HaltsWith203WhenNoEntryFitsAnyMore) {
#ifdef VNCONFIG_SANITIZED
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    WriteFile(Work() / "Vnconfig.dat", FullCatalogue());
    WriteFile(Work() / "Startup.bbs", "COMPORT 2\r\n");
    const FileTree before = Files();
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
