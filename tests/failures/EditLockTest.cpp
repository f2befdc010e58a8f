// The lock that keeps a second editor out: a write lock on .vnconfig-lock,
// which only those who may save there can hold. Its file's mode and owner,
// what may stand at its name, readers' locks, and a directory that may not
// be written.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/failures/FailureFixture.h"

namespace fs = std::filesystem;

namespace failures {
namespace {

const char* const LockFile = ".vnconfig-lock";

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("lstat " + path.string());
    return status;
}

class EditLockTest : public FailureTest {
protected:
    void SetUp() override {
        FailureTest::SetUp();
        if (IsSkipped()) return;
        WriteFile(Work() / "Vnconfig.dat", SaveCatalogue);
        WriteFile(Work() / "Startup.bbs", OldStartup);
    }
    void TearDown() override {
        Stop(holder_);
        FailureTest::TearDown();
    }

    static void Stop(pid_t& child) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        child = -1;
    }

    // --set FIFO=No, as the user the sandbox steps say.
    support::ExitStatus Set(const std::vector<std::string>& steps = {}) {
        return Start(Options(steps, {"--set", "FIFO=No"})).WaitForExit();
    }
    // The same run under that umask.
    support::ExitStatus SetUnderUmask(const char* umask) {
        support::StartOptions options = Options({}, {"--set", "FIFO=No"});
        options.Argv.insert(options.Argv.begin(),
                            {"/bin/sh", "-c", std::string("umask ") + umask + " && exec \"$0\" \"$@\""});
        return Start(options).WaitForExit();
    }

    pid_t holder_ = -1;
};

// Made whatever the umask: read and write for its owner, and for the group
// and others just where the directory lets them write; a run as root gives
// it the directory's owner and group.
TEST_F(EditLockTest, ANewLockFileTakesTheDirectorysWritePermissions) {
    struct Case {
        unsigned Directory;
        unsigned LockFile;
    };
    const Case cases[] = {{0755, 0600}, {0775, 0660}, {0757, 0606}, {0777, 0666}, {01733, 0666}};
    const uid_t owner = ::geteuid() == 0 ? Nobody : ::geteuid();
    if (::geteuid() == 0) Own(Work(), Nobody);
    for (const char* umask : {"077", "000"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("umask ") + umask + ", directory " + std::to_string(c.Directory));
            fs::remove(Work() / LockFile);
            ASSERT_EQ(::chmod(Work().c_str(), c.Directory), 0);
            const support::ExitStatus exit = SetUnderUmask(umask);
            ASSERT_EQ(::chmod(Work().c_str(), 0755), 0);
            EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
            const struct stat lock = StatusOf(Work() / LockFile);
            EXPECT_TRUE(S_ISREG(lock.st_mode));
            EXPECT_EQ(lock.st_mode & 07777, c.LockFile);
            EXPECT_EQ(lock.st_uid, owner);
            EXPECT_EQ(lock.st_gid, ::geteuid() == 0 ? Nobody : ::getegid());
            EXPECT_EQ(lock.st_size, 0);
        }
    }
}

// What stands at the lock file's name and is no plain file of one link, of
// root, this user or one who may change the directory, stops the run at the
// lock (5) before anything is read, and is left as it was: not followed,
// not opened, not chowned or chmodded.
TEST_F(EditLockTest, AnythingButATrustedPlainLockFileStopsTheRun) {
    const fs::path victim = Root() / "victim";
    struct Case {
        const char* Name;
        bool NeedsRoot;
        std::function<void(const fs::path& lock)> Plant;
        std::vector<std::string> Steps;
    };
    const Case cases[] = {
        {"SymbolicLink", false, [&](const fs::path& lock) { fs::create_symlink(victim, lock); }, {}},
        {"HardLink", false, [&](const fs::path& lock) { fs::create_hard_link(victim, lock); }, {}},
        {"Fifo", false, [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }, {}},
        {"Directory", false, [](const fs::path& lock) { fs::create_directory(lock); }, {}},
        // Root's directory, which that user may not change.
        {"AnotherUsersFile", true,
         [](const fs::path& lock) {
             WriteFile(lock, "");
             ASSERT_EQ(::chown(lock.c_str(), 12345, 12345), 0);
         },
         {}},
        // Root's, so trusted, but the board's account may not write it.
        {"NotOpenable", true,
         [this](const fs::path& lock) {
             WriteFile(lock, "");
             ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
             Own(Work(), Nobody);
             Own(Work() / "Startup.bbs", Nobody);
         },
         {"uid", std::to_string(Nobody)}},
    };
    for (const Case& c : cases) {
        if (c.NeedsRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.Name);
        WriteFile(victim, "victim\r\n");
        ASSERT_EQ(::chmod(victim.c_str(), 0640), 0);
        const fs::path lock = Work() / LockFile;
        c.Plant(lock);
        if (fs::is_fifo(fs::symlink_status(lock))) {
            // Gets on only when somebody opens the FIFO.
            holder_ = ::fork();
            if (holder_ == 0) ::_exit(::open(lock.c_str(), O_WRONLY) >= 0 ? 0 : 1);
        }
        const struct stat before = StatusOf(lock);
        const FileTree files = Files();

        const support::ExitStatus exit = Set(c.Steps);
        EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << Terminal().Dump();
        EXPECT_NE(Terminal().AllOutput().find("Runtime error 005 at 0006:0010."), std::string::npos)
            << Terminal().Dump();
        EXPECT_EQ(Stdout(), "");
        const struct stat after = StatusOf(lock);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(ReadFile(victim), "victim\r\n");
        EXPECT_EQ(StatusOf(victim).st_mode & 07777, 0640u);
        EXPECT_TRUE(SameTree(files, Files()));
        if (holder_ > 0) {
            EXPECT_EQ(::waitpid(holder_, nullptr, WNOHANG), 0) << "the FIFO was opened";
        }

        Stop(holder_);
        fs::remove_all(lock);
        if (::geteuid() == 0) Own(Work(), 0);
    }
}

// A user who may only read the directory takes every lock it can, flock and
// fcntl, on the directory and each file there it can open: the save goes on.
TEST_F(EditLockTest, AReadersLocksStopNoSave) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a user who may only read";
    ASSERT_TRUE(Set().IsExitCode(0)) << Terminal().Dump();  // the lock file is there now
    WriteFile(Work() / "Startup.bbs", OldStartup);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    holder_ = ::fork();
    if (holder_ == 0) {
        ::close(ready[0]);
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(2);
        std::vector<fs::path> paths = {Work()};
        for (const fs::directory_entry& entry : fs::directory_iterator(Work())) paths.push_back(entry.path());
        for (const fs::path& path : paths) {
            for (const int mode : {O_RDONLY, O_RDWR}) {
                const int fd = ::open(path.c_str(), mode | O_NONBLOCK);
                if (fd < 0) continue;
                ::flock(fd, LOCK_EX | LOCK_NB);
                struct flock whole {};
                whole.l_type = mode == O_RDWR ? F_WRLCK : F_RDLCK;
                whole.l_whence = SEEK_SET;
                ::fcntl(fd, F_SETLK, &whole);
                const int second = ::open(path.c_str(), mode | O_NONBLOCK);
                if (second >= 0) ::fcntl(second, F_OFD_SETLK, &whole);
            }
        }
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    const support::ExitStatus exit = Set();
    EXPECT_TRUE(exit.IsExitCode(0)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), NewStartup);
}

// The board's account and root exclude each other, whichever made the lock
// file: root's file has the directory's owner.
TEST_F(EditLockTest, TheBoardsEditorAndRootsSetExcludeEachOther) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as the board's account";
    Own(Work(), Nobody);
    Own(Work() / "Startup.bbs", Nobody);
    struct Case {
        const char* Name;
        std::vector<std::string> Editor;  // sandbox steps
        std::vector<std::string> Setter;
    };
    const Case cases[] = {
        {"the account edits, root sets", {"uid", std::to_string(Nobody)}, {}},
        {"root edits, the account sets", {}, {"uid", std::to_string(Nobody)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Work() / LockFile);
        support::PtyTerminal& editor = Start(Options(c.Editor));
        editor.WaitFor(StandingScreenShown, "the editor's page");
        support::StartOptions options = Options(c.Setter, {"--set", "FIFO=No"});
        options.StdoutFile = Root() / "setter-stdout";
        support::PtyTerminal setter(options);
        const support::ExitStatus exit = setter.WaitForExit();
        EXPECT_TRUE(exit.IsExitCode(75)) << exit.Describe() << "\n" << setter.Dump();
        EXPECT_NE(setter.AllOutput().find("another vnconfig is editing in " + Work().string()), std::string::npos)
            << setter.Dump();
        fs::remove(Root() / "setter-stdout");
        editor.SendKey(support::Key::Escape);
        EXPECT_TRUE(editor.WaitForExit().IsExitCode(0));
        EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), OldStartup);
        EXPECT_EQ(StatusOf(Work() / LockFile).st_uid, Nobody);
    }
}

// In a directory its group may write, the lock file a member made is the
// group's, so the next member may take the lock too, whatever group the
// first one ran with.
TEST_F(EditLockTest, ALockFileMadeByOneMemberOfTheGroupServesTheNext) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two members of the directory's group";
    // The board's account has the directory's group as its own in the
    // account database, so a lock file of it is trusted there.
    ASSERT_EQ(::chown(Work().c_str(), 0, Nobody), 0);
    ASSERT_EQ(::chmod(Work().c_str(), 0775), 0);
    for (const char* name : {"Vnconfig.dat", "Startup.bbs"}) {
        ASSERT_EQ(::chown((Work() / name).c_str(), 0, Nobody), 0);
        ASSERT_EQ(::chmod((Work() / name).c_str(), 0664), 0);
    }
    const std::string group = std::to_string(Nobody);
    const support::ExitStatus first = Set({"uid", group, "gid", "12345", "group", group});
    ASSERT_TRUE(first.IsExitCode(0)) << first.Describe() << "\n" << Terminal().Dump();
    const struct stat lock = StatusOf(Work() / LockFile);
    EXPECT_EQ(lock.st_gid, Nobody);
    EXPECT_EQ(lock.st_mode & 07777, 0660u);

    WriteFile(Work() / "Startup.bbs", OldStartup);
    const support::ExitStatus next = Set({"uid", "12346", "group", group});
    EXPECT_TRUE(next.IsExitCode(0)) << next.Describe() << "\n" << Terminal().Dump();
    EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), NewStartup);
}

// Where this user may not write the directory there is nothing to lock
// against: the run says so and goes on, and its save fails as it would.
TEST_F(EditLockTest, ADirectoryThatMayNotBeWrittenIsNotLocked) {
    std::vector<std::string> steps;
    if (::geteuid() == 0) {
        steps = {"uid", std::to_string(Nobody)};
    } else {
        ASSERT_EQ(::chmod(Work().c_str(), 0555), 0);
    }
    const support::ExitStatus exit = Set(steps);
    ASSERT_EQ(::chmod(Work().c_str(), 0755), 0);
    EXPECT_TRUE(exit.IsExitCode(5)) << exit.Describe() << "\n" << Terminal().Dump();
    EXPECT_NE(Terminal().AllOutput().find("vnconfig: the directory " + Work().string() +
                                          " may not be written: it is not locked against a second editor\r\n"),
              std::string::npos)
        << Terminal().Dump();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Work() / LockFile)));
    EXPECT_EQ(ReadFile(Work() / "Startup.bbs"), OldStartup);
}

}  // namespace
}  // namespace failures
