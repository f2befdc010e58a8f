// Which file a run edits and saves: symbolic links it may follow and those
// it must not, the catalogue under another name, a startup file that cannot
// be read, a backup left as a second name of the startup file, and the lock
// that keeps a second editor out.
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;

namespace failures {
namespace {


struct Scene {
    fs::path Root, Work;
    std::vector<std::string> Steps;
    std::vector<std::string> Arguments;
};

enum class Needs { Nothing, Root, PrivateMounts };

struct StartupCase {
    const char* Name;
    Needs Requires;
    void (*Prepare)(Scene&);  // the catalogue is there already
    bool Edits;               // the first page comes, B is flipped and Y answered
    int ExitCode;
    std::string Stdout;
    const char* Cause;  // on standard error; empty for none looked for
    FileTree (*After)(FileTree before);
};

void Put(const fs::path& path, const std::string& bytes) { WriteFile(path, bytes); }

FileTree Unchanged(FileTree before) { return before; }

// The old file became the backup, a plain file in the current directory.
FileTree SavedTo(FileTree before, const std::string& replaced) {
    before[replaced] = NewStartup;
    before["work/Startup.bak"] = OldStartup;
    return before;
}

const StartupCase StartupCases[] = {
    // The save replaces the file the link points to; the link stays.
    {"TrustedLinkInTheSameDirectory", Needs::Nothing,
     [](Scene& s) {
         Put(s.Work / "NODE.BBS", OldStartup);
         fs::create_symlink("NODE.BBS", s.Work / "Startup.bbs");
     },
     true, 0, Updated, "", [](FileTree before) { return SavedTo(std::move(before), "work/NODE.BBS"); }},
    {"TrustedLinkToAnotherDirectory", Needs::Nothing,
     [](Scene& s) {
         fs::create_directory(s.Root / "other");
         Put(s.Root / "other" / "NODE.BBS", OldStartup);
         fs::create_symlink("../other/NODE.BBS", s.Work / "Startup.bbs");
     },
     true, 0, Updated, "", [](FileTree before) { return SavedTo(std::move(before), "other/NODE.BBS"); }},
    // The board's account may link to its own file.
    {"LinkOfTheTargetsOwner", Needs::Root,
     [](Scene& s) {
         Put(s.Work / "NODE.BBS", OldStartup);
         Own(s.Work / "NODE.BBS", Nobody);
         fs::create_symlink("NODE.BBS", s.Work / "Startup.bbs");
         Own(s.Work / "Startup.bbs", Nobody);
     },
     true, 0, Updated, "", [](FileTree before) { return SavedTo(std::move(before), "work/NODE.BBS"); }},
    // ...but a link to root's file in a directory of its own is not followed, and nothing is read.
    {"UntrustedLink", Needs::Root,
     [](Scene& s) {
         Put(s.Root / "secret", OldStartup);
         fs::create_symlink("../secret", s.Work / "Startup.bbs");
         Own(s.Work / "Startup.bbs", Nobody);
         Own(s.Work, Nobody);
     },
     false, 5, HaltLine(5, "0005:0010"), "the link is not followed", Unchanged},
    {"TrustedLinkToAnotherFileSystem", Needs::PrivateMounts,
     [](Scene& s) {
         fs::create_directory(s.Root / "other");
         Put(s.Root / "other" / "NODE.BBS", OldStartup);
         fs::create_symlink("../other/NODE.BBS", s.Work / "Startup.bbs");
         s.Steps = {"tmpfs", (s.Root / "other").string(), "size=1m"};
     },
     true, 17, HaltLine(17, "0002:0020"), "Invalid cross-device link", Unchanged},
    {"HardLinkToTheCatalogue", Needs::Nothing,
     [](Scene& s) { fs::create_hard_link(s.Work / "Vnconfig.dat", s.Work / "Startup.bbs"); }, false, 5,
     HaltLine(5, "0005:0020"), "it is the option catalogue", Unchanged},
    {"SymbolicLinkToTheCatalogue", Needs::Nothing,
     [](Scene& s) { fs::create_symlink("Vnconfig.dat", s.Work / "Startup.bbs"); }, false, 5,
     HaltLine(5, "0005:0020"), "it is the option catalogue", Unchanged},
    {"CatalogueNamedInOtherLetters", Needs::Nothing,
     [](Scene& s) {
         Put(s.Work / "Startup.bbs", OldStartup);
         s.Arguments = {"vnconfig.DAT"};
     },
     false, 5, HaltLine(5, "0005:0020"), "it is the option catalogue", Unchanged},
    // What a save killed between the backup's link and the rename leaves.
    {"StartupFileAndBackupAreOneFile", Needs::Nothing,
     [](Scene& s) {
         Put(s.Work / "Startup.bbs", OldStartup);
         fs::create_hard_link(s.Work / "Startup.bbs", s.Work / "Startup.bak");
     },
     true, 0, Updated, "", [](FileTree before) { return SavedTo(std::move(before), "work/Startup.bbs"); }},
    // There, but not to be read: editing from the defaults would lose its settings.
    {"ADirectoryInPlaceOfTheStartupFile", Needs::Nothing,
     [](Scene& s) { fs::create_directory(s.Work / "Startup.bbs"); }, false, 5, HaltLine(5, "0005:0030"),
     "Cannot open Startup.bbs: Is a directory", Unchanged},
    {"AStartupFileTheUserMayNotRead", Needs::Root,
     [](Scene& s) {
         Put(s.Work / "Startup.bbs", OldStartup);
         fs::permissions(s.Work / "Startup.bbs", fs::perms(0200));
         s.Steps = {"uid", std::to_string(Nobody)};
     },
     false, 5, HaltLine(5, "0005:0030"), "Cannot open Startup.bbs: Permission denied", Unchanged},
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.Name; }

class StartupFileTest : public FailureTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupFileTest, EditsOnlyAFileItMaySave) {
    const StartupCase& c = GetParam();
    if (c.Requires == Needs::Root && ::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (c.Requires == Needs::PrivateMounts) {
        const Abilities abilities = ProbeAbilities();
        if (!abilities.PrivateMounts) GTEST_SKIP() << abilities.Why;
    }
    Scene scene{Root(), Work(), {}, {}};
    WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
    c.Prepare(scene);
    const FileTree before = Files();

    support::PtyTerminal& term = Start(Options(scene.Steps, scene.Arguments));
    if (c.Edits) FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();

    EXPECT_TRUE(exit.IsExitCode(c.ExitCode)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(c.Stdout, Stdout());
    if (*c.Cause) {
        EXPECT_NE(term.AllOutput().find(c.Cause), std::string::npos) << term.Dump();
    }
    EXPECT_TRUE(SameTree(c.After(before), Files()));
    EXPECT_TRUE(TerminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(EachKind, StartupFileTest, ::testing::ValuesIn(StartupCases),
                         [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.Name; });

// While one run edits, a second one there stops at once with 75, naming the
// directory, and changes nothing; the first then saves as ever.
TEST_F(FailureTest, ASecondEditorIsTurnedAwayUntilTheFirstIsDone) {
    WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
    WriteFile(Work() / "Startup.bbs", OldStartup);
    support::PtyTerminal& first = Start(Options({}));
    first.WaitFor(StandingScreenShown, "the first run's page");
    const FileTree before = Files();

    support::StartOptions options = Options({});
    options.StdoutFile = Root() / "second-stdout";
    support::PtyTerminal second(options);
    const support::ExitStatus exit = second.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(75)) << exit.Describe() << "\n" << second.Dump();
    EXPECT_NE(second.AllOutput().find("vnconfig: another vnconfig is editing in " + Work().string() +
                                      "; try again later\r\n"),
              std::string::npos)
        << second.Dump();
    EXPECT_EQ(ReadFile(Root() / "second-stdout"), "");
    fs::remove(Root() / "second-stdout");
    EXPECT_TRUE(SameTree(before, Files()));
    EXPECT_TRUE(TerminalGivenBack(second));

    FlipSecondSwitchAndSave();
    EXPECT_TRUE(first.WaitForExit().IsExitCode(0));
    EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), NewStartup);
    EXPECT_EQ(ReadFile(Work() / "Startup.bak"), OldStartup);
}

// The directory of the file a save replaces is locked too, a trusted link's
// target's; the current directory named a second time is locked only once.
TEST_F(FailureTest, LocksEachDirectoryOfTheSaveOnce) {
    WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
    fs::create_directory(Root() / "other");
    WriteFile(Root() / "other" / "Vnconfig.dat", SaveCatalogue);
    WriteFile(Root() / "other" / "NODE.BBS", OldStartup);
    fs::create_symlink("../other/NODE.BBS", Work() / "Startup.bbs");
    support::PtyTerminal& first = Start(Options({}));
    first.WaitFor(StandingScreenShown, "the first run's page");

    support::StartOptions options = Options({}, {"NODE.BBS"});
    options.WorkingDirectory = Root() / "other";
    options.StdoutFile = Root() / "second-stdout";
    support::PtyTerminal second(options);
    EXPECT_TRUE(second.WaitForExit().IsExitCode(75)) << second.Dump();
    EXPECT_NE(second.AllOutput().find("editing in " + (Root() / "other").string() + ";"), std::string::npos)
        << second.Dump();
    first.SendKey(support::Key::Escape);
    EXPECT_TRUE(first.WaitForExit().IsExitCode(0));

    // The startup file named with the current directory's full path.
    WriteFile(Work() / "NODE2.BBS", OldStartup);
    support::PtyTerminal& term = Start(Options({}, {(Work() / "NODE2.BBS").string()}));
    FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(ReadFile(Work() / "NODE2.BBS"), NewStartup);
}

}  // namespace
}  // namespace failures
