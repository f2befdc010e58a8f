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

struct CatalogueCase {
    const char* Name;
    // Puts the catalogue (or what stands in its place) into the directory;
    // gives the sandbox's steps.
    std::vector<std::string> (*Prepare)(const fs::path& work);
    int ExitCode;
    std::string Stdout;
    const char* Message;  // on standard error
};

const CatalogueCase CatalogueCases[] = {
    {"Missing", [](const fs::path&) { return std::vector<std::string>{}; }, 2, HaltLine(2, "0001:0010"),
     "vnconfig: Cannot open Vnconfig.dat: No such file or directory"},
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
    EXPECT_NE(term.AllOutput().find(std::string(c.Message) + "\r\n"), std::string::npos) << term.Dump();
    EXPECT_TRUE(SameTree(before, Files()));
    EXPECT_TRUE(TerminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(EachWay, CatalogueFailureTest, ::testing::ValuesIn(CatalogueCases),
                         [](const ::testing::TestParamInfo<CatalogueCase>& info) { return info.param.Name; });

// The limit's other side: 501 options are a full table, not too many.
TEST_F(FailureTest, Loads501Options) {
    WriteFile(Work() / "Vnconfig.dat", Catalogue(501));
    support::PtyTerminal& term = Start(Options({}));
    term.WaitFor(StandingScreenShown, "the first page");
    EXPECT_TRUE(term.RowContains(19, "Page 1/36"));
    term.SendKey(support::Key::Escape);
    EXPECT_TRUE(term.WaitForExit().IsExitCode(0));
    EXPECT_EQ("", Stdout());
}

}  // namespace
}  // namespace failures
