// The names a run is given against what may stand at them: links of other
// users on the way, FIFOs, names moved during an edit, a directory that may
// be written but not read, a startup file no real one comes near in size.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;

namespace failures {
namespace {

class NameResolutionTest : public FailureTest {
protected:
    void SetUp() override {
        FailureTest::SetUp();
        if (IsSkipped()) return;
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
    }
    void TearDown() override {
        StopWriter();
        FailureTest::TearDown();
    }
    void StopWriter() {
        if (writer_ > 0) {
            ::kill(writer_, SIGKILL);
            ::waitpid(writer_, nullptr, 0);
        }
        writer_ = -1;
    }

    // A process that waits to write into the FIFO: it gets on only when
    // somebody opens the FIFO for reading.
    void WaitingWriter(const fs::path& fifo) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        writer_ = ::fork();
        if (writer_ == 0) {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            ::_exit(fd >= 0 ? 0 : 1);
        }
    }
    bool WriterStillWaits() const { return writer_ > 0 && ::waitpid(writer_, nullptr, WNOHANG) == 0; }

    // A run that shows nothing: --list, --get, --set or one that halts first.
    support::ExitStatus RunToTheEnd(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& steps = {}) {
        support::PtyTerminal& term = Start(Options(steps, arguments));
        return term.WaitForExit();
    }

private:
    pid_t writer_ = -1;
};

// The refusal of --get is the editor's: the same line, 5, and nothing of the
// file shown.
// A board's directory this account may not search is no directory to work
// in: the run ends before it reads anything, for the editor and the options.
TEST_F(NameResolutionTest, ADirectoryThatMayNotBeSearchedIsRefusedAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const fs::path board = Work() / "board";
    fs::create_directory(board);
    WriteFile(board / "Vnconfig.dat", SaveCatalogue);
    fs::permissions(board, fs::perms::owner_read | fs::perms::owner_write);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-C", "board"}, std::vector<std::string>{"-C", "board", "--list"}}) {
        SCOPED_TRACE(arguments.size());
        const support::ExitStatus exit = RunToTheEnd(arguments, {"uid", std::to_string(Nobody)});
        EXPECT_TRUE(exit.IsExitCode(64)) << exit.Describe() << "\n" << Terminal().Dump();
        EXPECT_NE(Terminal().AllOutput().find("vnconfig: -C board: Permission denied\r\n"), std::string::npos)
            << Terminal().Dump();
    }
    fs::permissions(board, fs::perms::owner_all);
}

TEST_F(NameResolutionTest, ListAndGetRefuseALinkTheEditorRefuses) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    WriteFile(Root() / "secret", "COMPORT 3\r\n");
    fs::permissions(Root() / "secret", fs::perms(0600));
    fs::create_symlink("../secret", Work() / "Startup.bbs");
    Own(Work() / "Startup.bbs", Nobody);
    Own(Work(), Nobody);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--get", "COMPORT"}, {"--list"}, {"--get", "COMPORT", "Startup.bbs"}}) {
        SCOPED_TRACE(arguments.size());
        const support::ExitStatus exit = RunToTheEnd(arguments);
        EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << Terminal().Dump();
        EXPECT_EQ(Stdout(), "");
        EXPECT_NE(Terminal().AllOutput().find("Runtime error 005 at 0005:0010."), std::string::npos)
            << Terminal().Dump();
        EXPECT_NE(Terminal().AllOutput().find("the link is not followed"), std::string::npos) << Terminal().Dump();
    }
}

// A link at the catalogue's name in the board account's directory shows
// root nothing of what it leads to; one of root to the account's own files
// there is followed for that account.
TEST_F(NameResolutionTest, TheCatalogueIsOpenedByTheLinkRule) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    WriteFile(Root() / "secret", "SECRETLINE,#,Nobody may read this,\r\n");
    fs::permissions(Root() / "secret", fs::perms(0600));
    fs::remove(Work() / "Vnconfig.dat");
    fs::create_symlink("../secret", Work() / "Vnconfig.dat");
    Own(Work() / "Vnconfig.dat", Nobody);
    Own(Work(), Nobody);
    support::ExitStatus exit = RunToTheEnd({});
    EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(Stdout(), HaltLine(5, "0001:0010"));
    EXPECT_NE(Terminal().AllOutput().find("Cannot read Vnconfig.dat: it is a symbolic link in ., which user 65534 "
                                          "may change; the link is not followed"),
              std::string::npos)
        << Terminal().Dump();
    EXPECT_EQ(Terminal().AllOutput().find("Nobody may read"), std::string::npos) << Terminal().Dump();

    // The board's directory, the account's; the links in the run's directory
    // (the account's too) root's.
    const fs::path board = Root() / "board";
    fs::create_directory(board);
    WriteFile(board / "Vnconfig.dat", SaveCatalogue);
    WriteFile(board / "Startup.bbs", OldStartup);
    for (const fs::path& path : {board, board / "Vnconfig.dat", board / "Startup.bbs"}) Own(path, Nobody);
    fs::remove(Work() / "Vnconfig.dat");
    fs::create_symlink("../board/Vnconfig.dat", Work() / "Vnconfig.dat");
    fs::create_symlink("../board/Startup.bbs", Work() / "Startup.bbs");
    exit = RunToTheEnd({"--set", "FIFO=No"}, {"uid", std::to_string(Nobody)});
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(ReadFile(board / "Startup.bbs"), NewStartup);
    EXPECT_EQ(ReadFile(Work() / "Startup.bak"), OldStartup);
}

// As the board's account, in a directory of its own: a run of shell steps.
void AsTheBoardsAccount(const fs::path& directory, const std::function<void()>& steps) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(1);
        fs::current_path(directory);
        steps();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the board's steps failed");
}

// Root shares one catalogue among the nodes through links into each node's
// directory, which the board's account owns. The account needs no race to
// make root's next run replace the shared file: renaming root's link to the
// startup file's name keeps its owner, and a hard link of root's link is as
// good, and so is a link to a file not yet there. None is followed, and
// nothing outside the node's directory changes, not even by a lock file.
// Root's link in a directory of root's, and the account's own link in its own
// directory to its own file, are followed and saved through.
TEST_F(NameResolutionTest, ALinkPutWhereTheBoardsAccountMayChangeIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const fs::path common = Root() / "common";
    fs::create_directory(common);
    WriteFile(common / "Vnconfig.dat", SaveCatalogue);
    WriteFile(common / "NODE.BBS", OldStartup);
    fs::create_directory(common / "links");
    fs::create_symlink(common / "Vnconfig.dat", common / "links" / "Vnconfig.dat");
    const auto commonBytes = [&] {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(common)) {
            const bool plain = entry.is_regular_file() && !entry.is_symlink();
            files.push_back(entry.path().string() + (plain ? "=" + ReadFile(entry.path()) : ""));
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> before = commonBytes();
    const std::string refusal =
        "vnconfig: Cannot edit Startup.bbs: it is a symbolic link in ., which user 65534 may change; the link is "
        "not followed";

    const auto node = [&](const std::function<void()>& plant) {
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) fs::remove_all(entry.path());
        WriteFile(Work() / "Startup.bbs", OldStartup);
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
        Own(Work() / "Startup.bbs", Nobody);
        Own(Work(), Nobody);
        plant();
    };
    // Case 1: the account moves root's link in place of the startup file, and
    // a copy of the catalogue in place of the link.
    const auto renamed = [&] {
        fs::remove(Work() / "Vnconfig.dat");
        fs::create_symlink("../common/Vnconfig.dat", Work() / "Vnconfig.dat");
        AsTheBoardsAccount(Work(), [] {
            fs::remove("Startup.bbs");
            fs::rename("Vnconfig.dat", "Startup.bbs");
            fs::copy_file("../common/Vnconfig.dat", "Vnconfig.dat");
        });
    };
    // Case 2: a hard link of root's link, made by root where the kernel refuses it to the account.
    const auto hardLinked = [&] {
        fs::remove(Work() / "Startup.bbs");
        ASSERT_EQ(::linkat(AT_FDCWD, (common / "links" / "Vnconfig.dat").c_str(), AT_FDCWD,
                           (Work() / "Startup.bbs").c_str(), 0),
                  0);
        ASSERT_TRUE(fs::is_symlink(Work() / "Startup.bbs"));
    };
    // A link the account made to a new file there: the save would create it.
    const auto dangling = [&] {
        AsTheBoardsAccount(Work(), [] {
            fs::remove("Startup.bbs");
            fs::create_symlink("../common/New.bbs", "Startup.bbs");
        });
    };
    struct Case {
        const char* Name;
        std::function<void()> Plant;
        std::vector<std::string> Arguments;
    };
    const Case cases[] = {
        {"renamed, --set", renamed, {"--set", "COMPORT=1"}},
        {"renamed, editor", renamed, {}},
        {"renamed, --get", renamed, {"--get", "COMPORT"}},
        {"renamed, named", renamed, {"--set", "COMPORT=1", "Startup.bbs"}},
        {"hard link, --set", hardLinked, {"--set", "COMPORT=1"}},
        {"hard link, editor", hardLinked, {}},
        {"dangling, --set", dangling, {"--set", "COMPORT=1"}},
        {"dangling, editor", dangling, {}},
        {"dangling, named", dangling, {"--set", "COMPORT=1", "Startup.bbs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        node(c.Plant);
        support::PtyTerminal& term = Start(Options({}, c.Arguments));
        const support::ExitStatus exit = term.WaitForExit();
        EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << term.Dump();
        // On standard output where the run has a screen, else on standard error.
        EXPECT_NE((Stdout() + term.AllOutput()).find("Runtime error 005 at 0005:0010."), std::string::npos)
            << term.Dump();
        EXPECT_NE(term.AllOutput().find(refusal), std::string::npos) << term.Dump();
        EXPECT_EQ(commonBytes(), before);
        EXPECT_FALSE(fs::exists(Work() / "Startup.bak"));
    }

    // The account's own link to its own file, in its own directory.
    node([&] {
        AsTheBoardsAccount(Work(), [] {
            fs::rename("Startup.bbs", "NODE.BBS");
            fs::create_symlink("NODE.BBS", "Startup.bbs");
        });
    });
    support::ExitStatus exit = RunToTheEnd({"--set", "FIFO=No"});
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(ReadFile(Work() / "NODE.BBS"), NewStartup);
    EXPECT_TRUE(fs::is_symlink(Work() / "Startup.bbs"));

    // Root's link in a directory of root's, to root's file.
    const fs::path rootsNode = Root() / "rootsnode";
    fs::create_directory(rootsNode);
    fs::create_symlink("../common/Vnconfig.dat", rootsNode / "Vnconfig.dat");
    fs::create_symlink("../common/NODE.BBS", rootsNode / "Startup.bbs");
    support::StartOptions options = Options({}, {"--set", "FIFO=No"});
    options.WorkingDirectory = rootsNode;
    exit = Start(options).WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(ReadFile(common / "NODE.BBS"), NewStartup);
    EXPECT_EQ(ReadFile(rootsNode / "Startup.bak"), OldStartup);
}

// A directory name that would retitle the terminal is shown escaped.
TEST_F(NameResolutionTest, ARefusedNameReachesStandardErrorWithoutControlBytes) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string hostile = "\x1b]0;owned\x07\x1b[31m";
    fs::create_directory(Work() / hostile);
    fs::create_symlink("nowhere", Work() / hostile / "Startup.bbs");
    Own(Work() / hostile, Nobody);
    const support::ExitStatus exit = RunToTheEnd({"--get", "COMPORT", hostile + "/Startup.bbs"});
    EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe();
    const std::string err = Terminal().AllOutput();
    EXPECT_NE(err.find("\\033]0;owned\\007\\033[31m"), std::string::npos) << support::Escaped(err);
    for (const char c : err) {
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n')
            << "byte " << static_cast<int>(c) << " in \"" << support::Escaped(err) << "\"";
    }
}

// No FIFO is ever opened: its waiting writer stays blocked. At the backup's
// name it stops the save before anything changes; as a named startup file
// it is what a directory there is: a usage error, or the editor's default.
// The files are looked at by name only, since reading the tree would open it.
TEST_F(NameResolutionTest, AFifoIsNeverOpened) {
    struct Case {
        const char* Name;
        const char* Fifo;  // in the work directory
        bool ThroughLink;  // the name is a link of ours to it
        std::vector<std::string> Arguments;
        bool Edits;
        int ExitCode;
    };
    const Case cases[] = {
        {"backup, --set", "Startup.bak", false, {"--set", "FIFO=No"}, false, 5},
        {"backup through a link, --set", "Startup.bak", true, {"--set", "FIFO=No"}, false, 5},
        {"backup, editor", "Startup.bak", false, {}, true, 5},
        {"named, --get", "NODE.BBS", false, {"--get", "COMPORT", "NODE.BBS"}, false, 64},
        {"named through a link, --set", "NODE.BBS", true, {"--set", "FIFO=No", "NODE.BBS"}, false, 64},
        {"named, editor", "NODE.BBS", false, {"NODE.BBS"}, true, 0},
        {"default name through a link, --get", "Startup.bbs", true, {"--get", "COMPORT"}, false, 5},
    };
    const auto names = [this] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) {
            if (entry.path().filename() != ".vnconfig-lock") found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) fs::remove(entry.path());
        fs::remove(Root() / "fifo");
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
        const bool startupIsFifo = std::string(c.Fifo) == "Startup.bbs";
        if (!startupIsFifo) WriteFile(Work() / "Startup.bbs", OldStartup);
        const fs::path fifo = c.ThroughLink ? Root() / "fifo" : Work() / c.Fifo;
        WaitingWriter(fifo);
        if (c.ThroughLink) fs::create_symlink(fifo, Work() / c.Fifo);
        const std::vector<std::string> before = names();

        support::PtyTerminal& term = Start(Options({}, c.Arguments));
        if (c.Edits) FlipSecondSwitchAndSave();
        const support::ExitStatus exit = term.WaitForExit();
        EXPECT_TRUE(exit.IsExitCode(c.ExitCode)) << exit.Describe() << "\n" << term.Dump();
        EXPECT_TRUE(WriterStillWaits());
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
        if (c.Edits && c.ExitCode == 5) {
            EXPECT_EQ(Stdout(), HaltLine(5, "0002:0020"));
        }
        if (c.ExitCode != 0) {
            EXPECT_EQ(names(), before);
            if (!startupIsFifo) {
                EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), OldStartup);
            }
        }
        StopWriter();
    }
}

// A name on the way that leads elsewhere by the save (a "current" link moved
// to a new release during the edit) is reported, not saved into.
TEST_F(NameResolutionTest, ANameMovedDuringTheEditStopsTheSave) {
    for (const char* release : {"releases/1", "releases/2"}) {
        fs::create_directories(Work() / release);
        WriteFile(Work() / release / "NODE.BBS", OldStartup);
    }
    fs::create_symlink("releases/1", Work() / "current");
    support::PtyTerminal& term = Start(Options({}, {"current/NODE.BBS"}));
    term.WaitFor(StandingScreenShown, "the first page");
    fs::remove(Work() / "current");
    fs::create_symlink("releases/2", Work() / "current");
    const FileTree before = Files();
    FlipSecondSwitchAndSave();
    const support::ExitStatus exit = term.WaitForExit();
    EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << term.Dump();
    EXPECT_EQ(Stdout(), HaltLine(5, "0002:0030"));
    EXPECT_NE(term.AllOutput().find("the way to it changed"), std::string::npos) << term.Dump();
    EXPECT_TRUE(SameTree(before, Files()));
}

// Written but not read (1733): the names are taken as the program writes
// them, the lock and the directory flush are passed over with one line, and
// every save keeps the file before as the backup.
TEST_F(NameResolutionTest, ADirectoryThatMayBeWrittenButNotReadSavesEveryTime) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    WriteFile(Work() / "Startup.bbs", "COMPORT 1\r\n");
    Own(Work() / "Startup.bbs", Nobody);
    fs::permissions(Work(), fs::perms(01733));
    std::string previous = "COMPORT 1\r\n";
    for (int value = 2; value <= 4; ++value) {
        SCOPED_TRACE(value);
        const support::ExitStatus exit =
            RunToTheEnd({"--set", "COMPORT=" + std::to_string(value)}, {"uid", std::to_string(Nobody)});
        EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
        EXPECT_EQ(Stdout(), Updated);
        EXPECT_NE(Terminal().AllOutput().find("vnconfig: the directory " + Work().string() +
                                              " may be written but not read: it is not flushed to disk\r\n"),
                  std::string::npos)
            << Terminal().Dump();
        // Locked like any other: the lock file is the account's.
        struct stat lock {};
        ASSERT_EQ(::lstat((Work() / ".vnconfig-lock").c_str(), &lock), 0);
        EXPECT_EQ(lock.st_uid, Nobody);
        const std::string now = "COMPORT " + std::to_string(value) + "\r\n";
        EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), now);
        EXPECT_EQ(ReadFile(Work() / "Startup.bak"), previous);
        previous = now;
    }
    fs::permissions(Work(), fs::perms(0755));
    EXPECT_EQ(Files().size(), 4u) << "no backup besides Startup.bak, no leftover (the lock file aside)";
}

// No real startup file comes near 64 MiB; one beyond is refused at its open,
// before a byte of it is read.
TEST_F(NameResolutionTest, AStartupFileBeyond64MiBHaltsBeforeItIsRead) {
    const fs::path startup = Work() / "Startup.bbs";
    WriteFile(startup, "");
    fs::resize_file(startup, 65ull * 1024 * 1024);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--get", "COMPORT"}}) {
        SCOPED_TRACE(arguments.size());
        const support::ExitStatus exit = RunToTheEnd(arguments);
        EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << Terminal().Dump();
        EXPECT_NE(Terminal().AllOutput().find("larger than 64 MiB"), std::string::npos) << Terminal().Dump();
    }
    EXPECT_EQ(Stdout(), "");  // --get's halt line is on standard error
    EXPECT_EQ(fs::file_size(startup), 65ull * 1024 * 1024);
}

}  // namespace
}  // namespace failures
