/*
 * Checks a save of an option table to the startup file by its effect on real files in a temporary
 * current directory. A test lays out old files, changes values in a small sample table and saves
 * through SaveAs, then reads back the startup file, its backup and, where the save must stop, the
 * error number and place of the halt caught by HaltOf. A save over an old file renames that file
 * to the backup and returns true; without one it returns false. The names differ only in letter
 * case in many tests, so they need a case-sensitive file system.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "edit/StartupFile.h"
#include "files/Places.h"
#include "options/StartupFile.h"
#include "tests/support/HaltOf.h"
#include "tests/support/TempDirectory.h"

namespace {

// A save of the file of that name, located as an edit locates it.
std::optional<std::string> SaveAs(const options::OptionTable& table, const std::string& name) {
    // The name is resolved against the disk first, so a test may pass a spelling that differs from
    // the file's own.
    return edit::WriteStartupFile(table, edit::LocateStartupFile(name));
}

namespace fs = std::filesystem;
using halt::HaltPlace;
using options::OptionTable;

// Differs from everything the tests expect to be written, so a backup equal to it can only be the
// old file. OBSOLETE names no entry of the sample table and the second NODES repeats the first,
// yet the backup must keep both.
const std::string OldStartup = "NODES 4\r\nALIASES\r\nOBSOLETE\r\nNODES 6\r\n";

// With these values a save writes nothing: ASKPHONE at 1 and ALIASES and NODES at 0 count as
// defaults. INFO holds 5 but has no value to write, so it appears in no expected text. Tests index
// the entries by position, so their order matters.
OptionTable SampleTable() {
    OptionTable table;
    table.Entries = {
        {"ASKPHONE", "Ask for a phone number", 'Y', 1},
        {"ALIASES", "Allow aliases", 'N', 0},
        {"NODES", "Number of nodes", '#', 0},
        {"INFO", "No value", ' ', 5},
    };
    return table;
}

class StartupWriter : public support::TempDirectory {
protected:
    // Clears the write bits for everyone. The file can still be removed afterwards, because
    // removal depends on the directory's permissions.
    static void MakeReadOnly(const std::string& name) { fs::permissions(name, fs::perms(0444)); }
};

TEST_F(StartupWriter, WritesTheNonDefaultSettingsInCatalogueOrder) {
    struct Case {
        std::int16_t AskPhone, Aliases, Nodes;
        std::string Written;
    };
    // For 0, 1, 4 all three settings differ from their defaults: an option that is on or off gives
    // its bare name, a number gives name and value. -32768 is the lowest 16-bit value and must
    // keep its sign and all its digits.
    const Case cases[] = {
        {1, 0, 0, ""},
        {0, 1, 4, "ASKPHONE\r\nALIASES\r\nNODES 4\r\n"},
        {1, 0, -5, "NODES -5\r\n"},
        {1, 0, 12345, "NODES 12345\r\n"},
        {1, 0, -32768, "NODES -32768\r\n"},
        {1, 1, 0, "ALIASES\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written);
        WriteFile("Startup.bbs", OldStartup);
        // Each case starts without a backup, so the one compared below comes from this save.
        fs::remove("Startup.bak");
        OptionTable table = SampleTable();
        table[0].Value = c.AskPhone;
        table[1].Value = c.Aliases;
        table[2].Value = c.Nodes;

        EXPECT_TRUE(SaveAs(table, "Startup.bbs"));

        EXPECT_EQ(ReadFile("Startup.bbs"), c.Written);
        EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
    }
}

TEST_F(StartupWriter, AnEmptyCatalogueWritesAnEmptyFile) {
    WriteFile("Startup.bbs", OldStartup);
    EXPECT_TRUE(SaveAs(OptionTable{}, "Startup.bbs"));
    EXPECT_EQ(ReadFile("Startup.bbs"), "");
    EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
}

// The new backup takes the older one's place under the name it had.
TEST_F(StartupWriter, ReplacesAnOldBackupInAnyLetterCase) {
    // If the old backup in other letters were left, the save would make a second file beside it.
    // The sum of the three Exists calls catches that, and reading under the old name shows which
    // spelling survived.
    for (const char* oldBackup : {"Startup.bak", "startup.bak", "STARTUP.BAK"}) {
        SCOPED_TRACE(oldBackup);
        WriteFile("Startup.bbs", OldStartup);
        WriteFile(oldBackup, "an older backup\r\n");

        EXPECT_TRUE(SaveAs(SampleTable(), "Startup.bbs"));

        EXPECT_EQ(ReadFile(oldBackup), OldStartup);
        EXPECT_EQ(Exists("Startup.bak") + Exists("startup.bak") + Exists("STARTUP.BAK"), 1);
        fs::remove(oldBackup);
    }
}

TEST_F(StartupWriter, KeepsTheSpellingOfTheFilesOnDisk) {
    fs::create_directory("NODE2");
    struct Case {
        std::string OnDisk;
        std::string Name;
    };
    // In the last case the directory differs in letter case too: node2/Startup.BBS must reach
    // NODE2/startup.bbs.
    for (const Case& c : {Case{"STARTUP.BBS", "Startup.bbs"}, Case{"STARTUP.BBS", "Startup.BBs"},
                          Case{"NODE2/startup.bbs", "node2/Startup.BBS"}}) {
        SCOPED_TRACE(c.Name);
        WriteFile(c.OnDisk, OldStartup);
        OptionTable table = SampleTable();
        table[1].Value = 1;

        EXPECT_TRUE(SaveAs(table, c.Name));

        // The backup lands in the current directory.
        EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
        EXPECT_EQ(ReadFile(c.OnDisk), "ALIASES\r\n");
        // The settings went to the spelling on disk, and no second file appeared under the name
        // asked for.
        EXPECT_FALSE(Exists(c.Name));
        fs::remove("Startup.bak");
        fs::remove(c.OnDisk);
    }
}

// Once the old file is renamed away, the new one must not land on another
// file whose name differs only in letter case.
TEST_F(StartupWriter, LeavesAFileThatDiffersOnlyInLetterCase) {
    WriteFile("Startup.bbs", OldStartup);
    WriteFile("STARTUP.BBS", "another file\r\n");
    OptionTable table = SampleTable();
    table[1].Value = 1;

    EXPECT_TRUE(SaveAs(table, "Startup.bbs"));

    EXPECT_EQ(ReadFile("Startup.bak"), OldStartup);
    // An exact match goes before one that differs in letter case, both when the file is located
    // and when it is created anew.
    EXPECT_EQ(ReadFile("Startup.bbs"), "ALIASES\r\n");
    EXPECT_EQ(ReadFile("STARTUP.BBS"), "another file\r\n");
}

// The rename could not succeed with either of them left, so neither is deleted.
TEST_F(StartupWriter, TwoBackupsInOtherLettersStopTheSaveBeforeADelete) {
    WriteFile("Startup.bbs", OldStartup);
    WriteFile("startup.bak", "one backup\r\n");
    WriteFile("STARTUP.BAK", "another backup\r\n");

    const auto halt = HaltOf([] { SaveAs(SampleTable(), "Startup.bbs"); });

    ASSERT_TRUE(halt);
    EXPECT_EQ(halt->ErrorNumber, 5);
    EXPECT_EQ(halt->Place, files::places::BackupRename);
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    EXPECT_EQ(ReadFile("startup.bak"), "one backup\r\n");
    EXPECT_EQ(ReadFile("STARTUP.BAK"), "another backup\r\n");
}

TEST_F(StartupWriter, WithoutAnOldFileCreatesItAndLeavesTheBackup) {
    WriteFile("startup.bak", "an older backup\r\n");
    OptionTable table = SampleTable();
    table[0].Value = 0;

    // False tells the caller that there was no old file. With nothing to rename, the older backup
    // must stay as it is.
    EXPECT_FALSE(SaveAs(table, "Startup.bbs"));

    EXPECT_EQ(ReadFile("Startup.bbs"), "ASKPHONE\r\n");
    EXPECT_EQ(ReadFile("startup.bak"), "an older backup\r\n");
    EXPECT_FALSE(Exists("Startup.bak"));
}

// POSIX lets a rename replace a read-only file, since only the directory's permissions count. The
// halt therefore depends on the save looking at the backup's own permissions.
TEST_F(StartupWriter, AReadOnlyBackupStopsTheSaveAtTheRename) {
    for (const char* oldBackup : {"startup.bak", "STARTUP.BAK"}) {
        SCOPED_TRACE(oldBackup);
        WriteFile("Startup.bbs", OldStartup);
        WriteFile(oldBackup, "an older backup\r\n");
        MakeReadOnly(oldBackup);

        const auto halt = HaltOf([] { SaveAs(SampleTable(), "Startup.bbs"); });

        ASSERT_TRUE(halt);
        EXPECT_EQ(halt->ErrorNumber, 5);
        EXPECT_EQ(halt->Place, files::places::BackupRename);
        // The detail names the backup as it is spelled on disk, not as Startup.bak.
        EXPECT_NE(halt->Detail.find(oldBackup), std::string::npos) << halt->Detail;
        EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
        EXPECT_EQ(ReadFile(oldBackup), "an older backup\r\n");
        EXPECT_EQ(Exists("Startup.bak") + Exists("startup.bak") + Exists("STARTUP.BAK"), 1);
        fs::remove(oldBackup);
    }
}

// The same holds for the source of the rename: the save has to find it read-only before it touches
// the old backup.
TEST_F(StartupWriter, AReadOnlyStartupFileIsNotRenamed) {
    WriteFile("Startup.bbs", OldStartup);
    MakeReadOnly("Startup.bbs");
    WriteFile("startup.bak", "an older backup\r\n");

    const auto halt = HaltOf([] { SaveAs(SampleTable(), "Startup.bbs"); });

    ASSERT_TRUE(halt);
    EXPECT_EQ(halt->ErrorNumber, 5);
    EXPECT_EQ(halt->Place, files::places::BackupRename);
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    EXPECT_EQ(ReadFile("startup.bak"), "an older backup\r\n");  // not deleted for a rename bound to fail
}

// Here startup.bak resolves to STARTUP.BAK, which is also what a search for an old backup finds.
// Clearing that backup away first would delete the very settings to be saved.
TEST_F(StartupWriter, AStartupFileNamedLikeTheBackupIsNotDeleted) {
    WriteFile("STARTUP.BAK", OldStartup);

    const auto halt = HaltOf([] { SaveAs(SampleTable(), "startup.bak"); });

    ASSERT_TRUE(halt);
    EXPECT_EQ(halt->ErrorNumber, 5);
    EXPECT_EQ(halt->Place, files::places::BackupRename);
    EXPECT_EQ(ReadFile("STARTUP.BAK"), OldStartup);
}

// No old file is found, so there is no rename to fail and the halt comes from the create. The
// directory must still be empty afterwards.
TEST_F(StartupWriter, AMissingDirectoryStopsTheSaveAtTheCreate) {
    const auto halt = HaltOf([] { SaveAs(SampleTable(), "nodir/Startup.bbs"); });

    ASSERT_TRUE(halt);
    EXPECT_EQ(halt->ErrorNumber, 3);
    EXPECT_EQ(halt->Place, files::places::StartupCreate);
    EXPECT_NE(halt->Detail.find("nodir/Startup.bbs"), std::string::npos) << halt->Detail;
    EXPECT_TRUE(fs::is_empty("."));
}

// A file-size limit stands in for a full disk; SIGXFSZ is ignored as the program ignores it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Must come before the limit: the default action of SIGXFSZ ends the process, while with
        // the signal ignored the write fails with an error the save can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undoes the constructor in reverse order, so the signal stays ignored for as long as the
        // low limit is in force.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(StartupWriter, AFullDiskStopsTheSaveAtTheWrite) {
    WriteFile("Startup.bbs", OldStartup);
    OptionTable table = SampleTable();
    table[0].Value = 0;     // "ASKPHONE\r\n": 10 bytes
    table[1].Value = 1;     // "ALIASES\r\n" passes the limit
    table[2].Value = 4;

    std::optional<halt::IoHalt> halt;
    {
        // The limit holds for the whole process, so it covers the save alone. The old file of 37
        // bytes is written before it, and the checks run after it is lifted. The new text passes
        // 12 bytes in its second line, at 10 + 9 = 19.
        const FileSizeLimit limit(12);
        halt = HaltOf([&] { SaveAs(table, "Startup.bbs"); });
    }

    ASSERT_TRUE(halt);
    EXPECT_EQ(halt->ErrorNumber, 101);
    EXPECT_EQ(halt->Place, files::places::StartupWrite);
    EXPECT_NE(halt->Detail.find("Startup.bbs"), std::string::npos) << halt->Detail;
    // Nothing was changed yet, and the half-written file is gone again.
    EXPECT_EQ(ReadFile("Startup.bbs"), OldStartup);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    // One name in the directory means that neither a backup nor a partly written file was left
    // behind.
    EXPECT_EQ(names, std::vector<std::string>{"Startup.bbs"});
}

}  // namespace
