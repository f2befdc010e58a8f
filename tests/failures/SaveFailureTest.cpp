// Every step of the save failing for real, and what each failure leaves on disk.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;

namespace failures {
namespace {

// The catalogue, the startup file before the save and the one the save writes
// after option B (FIFO, on by default) is switched off.
struct Contents {
    std::string Catalogue;
    std::string OldStartup;
    std::string NewStartup;
};

Contents ShortContents() {
    return {"* The options of the failure tests\r\n"
            "COMPORT,#,Serial port number,\r\n"
            "FIFO,Y,Use the FIFO buffer,\r\n"
            "BULLETINS,N,Show new bulletins,\r\n",
            // A line that names no option: after a save it is only in the backup.
            "comport 2\r\nOLDLINE\r\n", "COMPORT 2\r\nFIFO\r\n"};
}

// Two hundred more switches that the old file turns on, so the new file
// runs past two pages of 4 KiB.
Contents LongContents() {
    Contents contents = ShortContents();
    for (int i = 0; i < 200; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "LONGSWITCH%030d", i);
        contents.Catalogue += std::string(name) + ",N,Long switch " + std::to_string(i) + ",\r\n";
        contents.OldStartup += std::string(name) + "\r\n";
        contents.NewStartup += std::string(name) + "\r\n";
    }
    return contents;
}

enum class Needs { Nothing, PrivateMounts, ImmutableFiles };

// What a case sets up: the files in the scratch directory, the sandbox's
// steps and the program's arguments.
struct Scene {
    fs::path Root, Work;
    const Contents& Files;
    std::vector<std::string> Steps;
    std::vector<std::string> Arguments;
    fs::path StartupFile;  // where the old settings were
};

struct SaveCase {
    const char* Name;
    bool Long;  // LongContents, else ShortContents
    Needs Requires;
    void (*Prepare)(Scene&);
    int ExitCode;
    std::string Stdout;
    // What the line on standard error gives as the cause; empty after a save.
    const char* Cause;
    // The files expected afterwards, from those before the run.
    FileTree (*After)(FileTree before, const Scene&);
};

void Put(const fs::path& path, const std::string& bytes) { WriteFile(path, bytes); }

FileTree Unchanged(FileTree before, const Scene&) { return before; }

// The old startup file is the backup now, under the name an older backup had
// ("Startup.bak" without one), and the new one is in its place.
FileTree Saved(FileTree before, const Scene& scene) {
    std::string backup = "work/Startup.bak";
    for (const auto& [name, bytes] : before) {
        if (name.size() == backup.size() && strcasecmp(name.c_str(), backup.c_str()) == 0) backup = name;
    }
    before[backup] = scene.Files.OldStartup;
    before["work/Startup.bbs"] = scene.Files.NewStartup;
    return before;
}

// The disk of the full-disk cases: 64 KiB, of which a filler takes all but what is given back.
void FullDisk(Scene& scene, const char* giveBack) {
    scene.Steps = {"tmpfs", scene.Work.string(), "size=64k", "fill", (scene.Work / "Filler").string(), giveBack};
}

// The filler is the sandbox's; only its presence is the program's business.
FileTree WithFiller(FileTree expected, const FileTree& after) {
    if (after.count("work/Filler")) expected["work/Filler"] = after.at("work/Filler");
    return expected;
}

const SaveCase SaveCases[] = {
    {"Saves", false, Needs::Nothing, [](Scene&) {}, 0, Updated, "", Saved},
    {"DeletesAnOldBackupOfAnyLetterCase", false, Needs::Nothing,
     [](Scene& s) { Put(s.Work / "STARTUP.BAK", "BACKUP\r\n"); }, 0, Updated, "", Saved},

    // Step 1: the old backup cannot be deleted.
    {"BackupIsAMountPoint", false, Needs::PrivateMounts,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         s.Steps = {"busy", (s.Work / "startup.bak").string()};
     },
     5, HaltLine(5, "0002:0010"), "Cannot delete startup.bak: Device or resource busy", Unchanged},
    // Found before anything changes: a save that cannot finish deletes no
    // backup. An immutable one cannot be opened for writing, so it counts as
    // not there, and then takes the name.
    {"ImmutableBackup", false, Needs::ImmutableFiles,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         s.Steps = {"tmpfs", s.Work.string(), "size=1m", "immutable", (s.Work / "startup.bak").string()};
     },
     5, HaltLine(5, "0002:0020"), "startup.bak is there already", Unchanged},
    {"ImmutableStartupFile", false, Needs::ImmutableFiles,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         s.Steps = {"tmpfs", s.Work.string(), "size=1m", "immutable", (s.Work / "Startup.bbs").string()};
     },
     5, HaltLine(5, "0002:0020"), "Operation not permitted", Unchanged},
    {"BackupInAnImmutableDirectory", false, Needs::ImmutableFiles,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         s.Steps = {"tmpfs", s.Work.string(), "size=1m", "immutable", s.Work.string()};
     },
     5, HaltLine(5, "0002:0010"), "Cannot delete startup.bak: Operation not permitted", Unchanged},

    // Step 2: the rename.
    {"BackupIsReadOnly", false, Needs::Nothing,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         fs::permissions(s.Work / "startup.bak", fs::perms(0444));
     },
     5, HaltLine(5, "0002:0020"), "startup.bak is there already", Unchanged},
    {"BackupIsADirectory", false, Needs::Nothing,
     [](Scene& s) {
         fs::create_directory(s.Work / "startup.bak");
         Put(s.Work / "startup.bak" / "KEEP", "KEEP\r\n");
     },
     5, HaltLine(5, "0002:0020"), "startup.bak is there already", Unchanged},
    // Either one left would still take the backup's name, so neither is deleted.
    {"TwoBackupsInDifferentLetterCase", false, Needs::Nothing,
     [](Scene& s) {
         Put(s.Work / "STARTUP.BAK", "FIRST\r\n");
         Put(s.Work / "startup.bak", "SECOND\r\n");
     },
     5, HaltLine(5, "0002:0020"), "more than one backup", Unchanged},
    {"StartupFileOnAnotherFileSystem", false, Needs::PrivateMounts,
     [](Scene& s) {
         fs::remove(s.Work / "Startup.bbs");
         fs::create_directory(s.Root / "other");
         s.StartupFile = s.Root / "other" / "NODE2.BBS";
         Put(s.StartupFile, s.Files.OldStartup);
         s.Steps = {"tmpfs", s.Work.string(), "size=1m", "tmpfs", (s.Root / "other").string(), "size=1m"};
         s.Arguments = {s.StartupFile.string()};
     },
     17, HaltLine(17, "0002:0020"), "Invalid cross-device link", Unchanged},
    {"ReadOnlyFileSystem", false, Needs::PrivateMounts,
     [](Scene& s) { s.Steps = {"read-only", s.Work.string()}; }, 150, HaltLine(150, "0002:0020"),
     "Read-only file system", Unchanged},
    // The backup cannot be opened for writing there, so it counts as not
    // existing and then takes the name.
    {"ReadOnlyFileSystemWithABackup", false, Needs::PrivateMounts,
     [](Scene& s) {
         Put(s.Work / "startup.bak", "BACKUP\r\n");
         s.Steps = {"read-only", s.Work.string()};
     },
     5, HaltLine(5, "0002:0020"), "startup.bak is there already", Unchanged},

    // The new file is written whole before anything else changes: a failure
    // while it is made or written leaves both files as they were, and no
    // temporary file behind.
    {"DirectoryFull", false, Needs::PrivateMounts,
     [](Scene& s) {
         // The root directory, the two files and the lock file.
         s.Steps = {"tmpfs", s.Work.string(), "size=1m,nr_inodes=4"};
     },
     5, HaltLine(5, "0002:0030"), "Cannot create Startup.bbs: No space left on device", Unchanged},
    {"DiskFull", false, Needs::PrivateMounts, [](Scene& s) { FullDisk(s, "0"); }, 101,
     HaltLine(101, "0002:0040"), "Cannot write Startup.bbs: No space left on device", Unchanged},
    {"DiskFullPartWay", true, Needs::PrivateMounts,
     [](Scene& s) { FullDisk(s, std::to_string(::sysconf(_SC_PAGESIZE)).c_str()); }, 101,
     HaltLine(101, "0002:0040"), "Cannot write Startup.bbs: No space left on device", Unchanged},
    {"FileSizeLimitZero", false, Needs::Nothing, [](Scene& s) { s.Steps = {"fsize", "0"}; }, 101,
     HaltLine(101, "0002:0040"), "Cannot write Startup.bbs: File too large", Unchanged},
    {"FileSizeLimitInsideALine", true, Needs::Nothing, [](Scene& s) { s.Steps = {"fsize", "80"}; }, 101,
     HaltLine(101, "0002:0040"), "Cannot write Startup.bbs: File too large", Unchanged},
    {"FileSizeLimitOneByteShort", true, Needs::Nothing,
     [](Scene& s) { s.Steps = {"fsize", std::to_string(s.Files.NewStartup.size() - 1)}; }, 101,
     HaltLine(101, "0002:0040"), "Cannot write Startup.bbs: File too large", Unchanged},
    {"FileSizeLimitJustEnough", true, Needs::Nothing,
     [](Scene& s) { s.Steps = {"fsize", std::to_string(s.Files.NewStartup.size())}; }, 0, Updated, "", Saved},
};

// Named in test listings by the case, not by its bytes.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.Name; }

class SaveFailureTest : public FailureTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFailureTest, HaltsWithTheStepsErrorAndKeepsTheOldSettings) {
    const SaveCase& c = GetParam();
    if (c.Requires != Needs::Nothing) {
        const Abilities abilities = ProbeAbilities();
        if (!abilities.PrivateMounts || (c.Requires == Needs::ImmutableFiles && !abilities.ImmutableFiles))
            GTEST_SKIP() << abilities.Why;
    }
    const Contents contents = c.Long ? LongContents() : ShortContents();
    Scene scene{Root(), Work(), contents, {}, {}, Work() / "Startup.bbs"};
    Put(Work() / "Vnconfig.dat", contents.Catalogue);
    Put(Work() / "Startup.bbs", contents.OldStartup);
    c.Prepare(scene);
    const FileTree before = Files();

    support::PtyTerminal& term = Start(Options(scene.Steps, scene.Arguments));
    FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();

    EXPECT_TRUE(exit.IsExitCode(c.ExitCode)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(c.Stdout, Stdout());
    if (*c.Cause) {
        EXPECT_NE(term.AllOutput().find(c.Cause), std::string::npos) << term.Dump();
    }
    const FileTree after = Files();
    EXPECT_TRUE(SameTree(WithFiller(c.After(before, scene), after), after));
    // Whatever failed, the old settings are still on disk in one of the two places.
    fs::path backup = Work() / "Startup.bak";
    for (const auto& entry : fs::directory_iterator(Work())) {
        if (strcasecmp(entry.path().filename().c_str(), "startup.bak") == 0) backup = entry.path();
    }
    const fs::path places[] = {scene.StartupFile, backup};
    EXPECT_TRUE((fs::exists(places[0]) && ReadFile(places[0]) == contents.OldStartup) ||
                (fs::exists(places[1]) && ReadFile(places[1]) == contents.OldStartup))
        << "the old settings are lost";
    EXPECT_TRUE(TerminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(EachStep, SaveFailureTest, ::testing::ValuesIn(SaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return info.param.Name; });

// The save itself goes through; only the closing lines find no room, so the
// halt line goes to standard error instead.
TEST_F(FailureTest, ClosingLinesOnAFullDevice) {
    const Contents contents = ShortContents();
    WriteFile(Work() / "Vnconfig.dat", contents.Catalogue);
    WriteFile(Work() / "Startup.bbs", contents.OldStartup);
    support::StartOptions options = Options({});
    options.StdoutFile = "/dev/full";
    support::PtyTerminal& term = Start(options);
    FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();

    EXPECT_TRUE(exit.IsExitCode(101)) << exit.Describe() << "\n" << term.Dump();
    // The halt line, then its reason on a line of its own, as every halt shows them.
    EXPECT_NE(term.AllOutput().find("Runtime error 101 at 0004:0010.\r\nvnconfig: standard output could not be written\r\n"),
              std::string::npos)
        << term.Dump();
    EXPECT_TRUE(SameTree({{"work/", ""},
                          {"work/Vnconfig.dat", contents.Catalogue},
                          {"work/Startup.bbs", contents.NewStartup},
                          {"work/Startup.bak", contents.OldStartup}},
                         Files()));
    EXPECT_TRUE(TerminalGivenBack(term));
}

}  // namespace
}  // namespace failures
