// The option catalogue failing for real: missing, in the way, unreadable,
// failing to read, too long, and no memory for its entries.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;

namespace failures {
namespace {

constexpr const char* Startup = "COMPORT 2\r\n";

std::string Catalogue(int count) {
    std::string catalogue = "* Options enough for every page\r\n";
    for (int i = 0; i < count; ++i)
        catalogue += "OPTION" + std::to_string(i) + ",N,Option " + std::to_string(i) + ",\r\n";
    return catalogue;
}

constexpr const char* TooLarge =
    "vnconfig: Cannot read Vnconfig.dat: it is larger than 1 MiB, which no catalogue comes near";

struct CatalogueCase {
    const char* Name;
    // Puts the catalogue (or what stands in its place) into the directory;
    // gives the sandbox's steps.
    std::vector<std::string> (*Prepare)(const fs::path& work);
    int ExitCode;
    std::string Stdout;
    const char* Message;  // on standard error; {work} is the directory it ran in
};

const CatalogueCase CatalogueCases[] = {
    {"Missing", [](const fs::path&) { return std::vector<std::string>{}; }, 2, HaltLine(2, "0001:0010"),
     "vnconfig: Cannot open Vnconfig.dat in {work}: No such file or directory; run vnconfig in the board's "
     "directory, or name it with -C DIR"},
    {"IsADirectory",
     [](const fs::path& work) {
         fs::create_directory(work / "Vnconfig.dat");
         return std::vector<std::string>{};
     },
     5, HaltLine(5, "0001:0010"), "vnconfig: Cannot open Vnconfig.dat: Is a directory"},
    // Root reads whatever the permissions say, so then the program runs as nobody.
    {"Unreadable",
     [](const fs::path& work) {
         WriteFile(work / "Vnconfig.dat", Catalogue(3));
         fs::permissions(work / "Vnconfig.dat", fs::perms::none);
         return ::geteuid() == 0 ? std::vector<std::string>{"uid", "65534"} : std::vector<std::string>{};
     },
     5, HaltLine(5, "0001:0010"), "vnconfig: Cannot open Vnconfig.dat: Permission denied"},
    // Opens as a file, and the first read fails: nothing is mapped at address 0.
    {"ReadFails",
     [](const fs::path& work) {
         fs::create_symlink("/proc/self/mem", work / "Vnconfig.dat");
         return std::vector<std::string>{};
     },
     162, HaltLine(162, "0001:0020"), "vnconfig: Cannot read Vnconfig.dat: Input/output error"},
    // No catalogue comes near 1 MiB (a full one is 130 KB).
    {"LargerThan1MiB",
     [](const fs::path& work) {
         WriteFile(work / "Vnconfig.dat", Catalogue(3));
         fs::resize_file(work / "Vnconfig.dat", (1u << 20) + 1);
         return std::vector<std::string>{};
     },
     5, HaltLine(5, "0001:0010"), TooLarge},
    // A file that shows no size and never ends, as one kept growing would:
    // its zeros (no page of ours is mapped at 0) hold no line end.
    {"GrowsPast1MiBWhileRead",
     [](const fs::path& work) {
         fs::create_symlink("/proc/self/pagemap", work / "Vnconfig.dat");
         return std::vector<std::string>{};
     },
     5, HaltLine(5, "0001:0020"), TooLarge},
    {"MoreThan501Options",
     [](const fs::path& work) {
         WriteFile(work / "Vnconfig.dat", Catalogue(502));
         return std::vector<std::string>{};
     },
     254, "", "vnconfig: Vnconfig.dat lists more than 501 options; nothing was changed"},
};

// Named in test listings by the case, not by its bytes.
void PrintTo(const CatalogueCase& c, std::ostream* out) { *out << c.Name; }

class CatalogueFailureTest : public FailureTest, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueFailureTest, HaltsBeforeAnyEditingAndTouchesNoFile) {
    const CatalogueCase& c = GetParam();
    WriteFile(Work() / "Startup.bbs", Startup);
    const std::vector<std::string> steps = c.Prepare(Work());
    const FileTree before = Files();

    support::PtyTerminal& term = Start(Options(steps));
    const support::ExitStatus exit = term.WaitForExit();

    EXPECT_TRUE(exit.IsExitCode(c.ExitCode)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(c.Stdout, Stdout());
    std::string message = c.Message;
    if (const std::size_t at = message.find("{work}"); at != std::string::npos) message.replace(at, 6, Work().string());
    EXPECT_NE(term.AllOutput().find(message + "\r\n"), std::string::npos) << term.Dump();
    EXPECT_TRUE(SameTree(before, Files()));
    EXPECT_TRUE(TerminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(EachWay, CatalogueFailureTest, ::testing::ValuesIn(CatalogueCases),
                         [](const ::testing::TestParamInfo<CatalogueCase>& info) { return info.param.Name; });

// --list (which the completion runs) and the editor end at once with a
// sparse 20 GB catalogue (half a minute to read) and with one that never ends.
TEST_F(FailureTest, ListAndTheEditorStopAtACatalogueBeyond1MiB) {
    struct Case {
        const char* Place;
        void (*Prepare)(const fs::path& catalogue);
    };
    const Case cases[] = {
        {"0001:0010", [](const fs::path& catalogue) { fs::resize_file(catalogue, 20ull << 30); }},
        {"0001:0020",
         [](const fs::path& catalogue) {
             fs::remove(catalogue);
             fs::create_symlink("/proc/self/pagemap", catalogue);
         }},
    };
    for (const Case& c : cases) {
        for (const bool list : {true, false}) {
            SCOPED_TRACE(std::string(c.Place) + (list ? ", --list" : ", the editor"));
            WriteFile(Work() / "Vnconfig.dat", Catalogue(3));
            c.Prepare(Work() / "Vnconfig.dat");
            support::PtyTerminal& term = Start(Options({}, list ? std::vector<std::string>{"--list"}
                                                                : std::vector<std::string>{}));
            EXPECT_TRUE(term.WaitForExit().IsExitCode(5)) << term.Dump();
            // The editor's halt line is on standard output, --list's on standard error.
            EXPECT_NE((Stdout() + term.AllOutput()).find(HaltLine(5, c.Place)), std::string::npos) << term.Dump();
            EXPECT_NE(term.AllOutput().find(std::string(TooLarge) + "\r\n"), std::string::npos) << term.Dump();
            fs::remove(Work() / "Vnconfig.dat");
        }
    }
}

// The limits' other side: 501 options are a full table, not too many, and
// a catalogue of exactly 1 MiB is not too large.
TEST_F(FailureTest, Loads501OptionsIn1MiB) {
    std::string catalogue = Catalogue(501) + "*";
    catalogue += std::string((1u << 20) - catalogue.size() - 2, 'x') + "\r\n";
    WriteFile(Work() / "Vnconfig.dat", catalogue);
    support::PtyTerminal& term = Start(Options({}));
    term.WaitFor(StandingScreenShown, "the first page");
    EXPECT_TRUE(term.RowContains(19, "Page 1/36"));
    term.SendKey(support::Key::Escape);
    EXPECT_TRUE(term.WaitForExit().IsExitCode(0));
    EXPECT_EQ("", Stdout());
}

}  // namespace
}  // namespace failures
