// failure_sandbox: runs a program under the conditions that make its file
// steps fail for real, then reports its exit as its own.
//
//   failure_sandbox STEP... -- PROGRAM [ARGUMENT...]
//
// Steps, done in order before the program starts. The mount steps run in a
// private mount namespace of this process: the mounts die with it and are
// never seen outside.
//   tmpfs DIR OPTIONS   DIR moves onto a fresh tmpfs mounted with OPTIONS
//                       (e.g. size=64k): what it held is copied in, and
//                       after the run the tmpfs's contents are copied back,
//                       so the caller finds the outcome where it put the files
//   read-only DIR       DIR is bound onto itself and made read-only
//   busy PATH           PATH is bound onto itself, so it cannot be deleted
//   immutable PATH      PATH gets the immutable attribute (on a tmpfs of ours)
//   fill FILE FREE      FILE grows until its file system is full, then gives
//                       back FREE bytes (a multiple of the page size)
// Limits, set in the program's process only:
//   fsize BYTES         RLIMIT_FSIZE; standard output is then relayed through
//                       a pipe, so the limit cannot cut the halt line
//   as BYTES            RLIMIT_AS
//   uid UID             runs the program as UID (and gid UID), no groups,
//                       from a copy in a scratch directory that every user
//                       can reach: the checkout may lie in a private one
//   gid GID             with uid: GID in place of UID as its group
//   group GID           with uid: GID as a supplementary group (repeatable)
//
// Exit: the program's exit code, or its signal raised again; 125 when a step
// fails or the outcome cannot be copied back, with a line on standard error.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int SandboxFailed = 125;

// A directory moved onto a tmpfs, reachable underneath through Below.
struct MovedDirectory {
    fs::path Path;
    int BelowFd = -1;
    fs::path Below() const { return "/proc/self/fd/" + std::to_string(BelowFd); }
};

struct Sandbox {
    bool PrivateMounts = false;
    std::vector<MovedDirectory> Moved;
    std::optional<rlim_t> FileSizeLimit;
    std::optional<rlim_t> AddressSpaceLimit;
    std::optional<uid_t> User;
    std::optional<gid_t> Group;
    std::vector<gid_t> SupplementaryGroups;
    fs::path ProgramCopy;         // the scratch directory holding the copy, if any
    std::string ProgramCopyName;  // the copy itself, what the child runs
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "failure_sandbox: %s\n", what.c_str());
    std::exit(SandboxFailed);
}

[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

void EnsurePrivateMounts(Sandbox& sandbox) {
    if (sandbox.PrivateMounts) {
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        FailErrno("unshare(CLONE_NEWNS)");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        FailErrno("making the mounts private");
    }
    sandbox.PrivateMounts = true;
}

// Copies the contents of one directory into another, modes and symbolic links kept.
void CopyContents(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        fs::copy(entry.path(), to / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

void RemoveContents(const fs::path& directory) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        fs::remove_all(entry.path());
    }
}

void MountTmpfs(Sandbox& sandbox, const fs::path& directory, const std::string& options) {
    EnsurePrivateMounts(sandbox);
    MovedDirectory moved{directory, ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (moved.BelowFd < 0) {
        FailErrno("open " + directory.string());
    }
    if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        FailErrno("mount tmpfs -o " + options + " on " + directory.string());
    }
    CopyContents(moved.Below(), directory);
    sandbox.Moved.push_back(moved);
}

void BindOntoItself(Sandbox& sandbox, const fs::path& path, bool readOnly) {
    EnsurePrivateMounts(sandbox);
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        FailErrno("bind " + path.string());
    }
    if (readOnly && ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        FailErrno("remount " + path.string() + " read-only");
    }
}

void MakeImmutable(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        FailErrno("open " + path.string());
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        FailErrno("FS_IOC_GETFLAGS " + path.string());
    }
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        FailErrno("FS_IOC_SETFLAGS " + path.string());
    }
    ::close(fd);
}

void FillFileSystem(const fs::path& file, rlim_t giveBack) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        FailErrno("create " + file.string());
    }
    const std::vector<char> page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), '\0');
    off_t size = 0;
    for (;;) {
        const ssize_t written = ::write(fd, page.data(), page.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSPC) {
                break;
            }
            FailErrno("fill " + file.string());
        }
        size += written;
    }
    if (static_cast<rlim_t>(size) < giveBack || ::ftruncate(fd, size - static_cast<off_t>(giveBack)) != 0) {
        Fail("cannot give back " + std::to_string(giveBack) + " bytes of " + file.string());
    }
    ::close(fd);
}

rlim_t Number(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') {
        Fail(std::string("not a number: ") + text);
    }
    return static_cast<rlim_t>(value);
}

// The steps up to "--"; gives the index of the program's name.
int ApplySteps(Sandbox& sandbox, int argc, char** argv) {
    int i = 1;
    const auto operand = [&](const char* step) -> const char* {
        if (i + 1 >= argc) {
            Fail(std::string(step) + " wants another operand");
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "--") {
            return i + 1;
        }
        if (step == "tmpfs") {
            const fs::path directory = operand("tmpfs");
            MountTmpfs(sandbox, directory, operand("tmpfs"));
        } else if (step == "read-only") {
            BindOntoItself(sandbox, operand("read-only"), true);
        } else if (step == "busy") {
            BindOntoItself(sandbox, operand("busy"), false);
        } else if (step == "immutable") {
            MakeImmutable(operand("immutable"));
        } else if (step == "fill") {
            const fs::path file = operand("fill");
            FillFileSystem(file, Number(operand("fill")));
        } else if (step == "fsize") {
            sandbox.FileSizeLimit = Number(operand("fsize"));
        } else if (step == "as") {
            sandbox.AddressSpaceLimit = Number(operand("as"));
        } else if (step == "uid") {
            sandbox.User = static_cast<uid_t>(Number(operand("uid")));
        } else if (step == "gid") {
            sandbox.Group = static_cast<gid_t>(Number(operand("gid")));
        } else if (step == "group") {
            sandbox.SupplementaryGroups.push_back(static_cast<gid_t>(Number(operand("group"))));
        } else {
            Fail("unknown step " + step);
        }
    }
    Fail("no program after --");
}

// In the child: the limits, then the program. Only exec may follow a failure here.
[[noreturn]] void StartProgram(const Sandbox& sandbox, int relayWrite, char** programArgv) {
    if (relayWrite >= 0 && ::dup2(relayWrite, STDOUT_FILENO) < 0) {
        FailErrno("dup2");
    }
    if (sandbox.User) {
        const gid_t group = sandbox.Group.value_or(static_cast<gid_t>(*sandbox.User));
        const std::vector<gid_t>& groups = sandbox.SupplementaryGroups;
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
            ::setuid(*sandbox.User) != 0) {
            FailErrno("setuid " + std::to_string(*sandbox.User));
        }
    }
    const auto limit = [](int resource, std::optional<rlim_t> value, const char* name) {
        if (value) {
            const rlimit both{*value, *value};
            if (::setrlimit(resource, &both) != 0) {
                FailErrno(name);
            }
        }
    };
    limit(RLIMIT_FSIZE, sandbox.FileSizeLimit, "RLIMIT_FSIZE");
    limit(RLIMIT_AS, sandbox.AddressSpaceLimit, "RLIMIT_AS");
    ::execvp(programArgv[0], programArgv);
    FailErrno(std::string("exec ") + programArgv[0]);
}

// A copy of the program, readable and runnable by everyone, for a run as
// another user. A program found through PATH is left as it is.
void CopyProgramForOthers(Sandbox& sandbox, char*& program) {
    const fs::path original = program;
    if (original.filename() == original) {
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "failure-sandbox-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        FailErrno("mkdtemp " + pattern);
    }
    sandbox.ProgramCopy = pattern;
    const fs::path copy = sandbox.ProgramCopy / original.filename();
    try {
        fs::permissions(sandbox.ProgramCopy, fs::perms(0755));
        fs::copy_file(original, copy);
        fs::permissions(copy, fs::perms(0755));
    } catch (const fs::filesystem_error& error) {
        fs::remove_all(sandbox.ProgramCopy);
        Fail(std::string("copying the program for another user: ") + error.what());
    }
    sandbox.ProgramCopyName = copy.string();
    program = sandbox.ProgramCopyName.data();
}

void Relay(int from) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno != EINTR) {
                FailErrno("relaying standard output");
            }
            done += written < 0 ? 0 : written;
        }
    }
}

int WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            FailErrno("waitpid");
        }
    }
    return status;
}

void CopyBack(const MovedDirectory& moved) {
    try {
        RemoveContents(moved.Below());
        CopyContents(moved.Path, moved.Below());
    } catch (const fs::filesystem_error& error) {
        Fail(std::string("copying the outcome back: ") + error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Sandbox sandbox;
    int program = 0;
    try {
        program = ApplySteps(sandbox, argc, argv);
    } catch (const fs::filesystem_error& error) {
        Fail(error.what());
    }
    if (program >= argc) {
        Fail("no program after --");
    }
    // The working directory again by its name, so it is the one on top of the new mounts.
    std::error_code ignored;
    const fs::path here = fs::current_path(ignored);
    if (sandbox.PrivateMounts && ::chdir(here.c_str()) != 0) {
        FailErrno("chdir " + here.string());
    }

    if (sandbox.User) {
        CopyProgramForOthers(sandbox, argv[program]);
    }

    int relay[2] = {-1, -1};
    if (sandbox.FileSizeLimit && ::pipe2(relay, O_CLOEXEC) != 0) {
        FailErrno("pipe2");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        FailErrno("fork");
    }
    if (child == 0) {
        StartProgram(sandbox, relay[1], argv + program);
    }
    if (relay[0] >= 0) {
        ::close(relay[1]);
        Relay(relay[0]);
        ::close(relay[0]);
    }
    const int status = WaitFor(child);
    if (!sandbox.ProgramCopy.empty()) {
        fs::remove_all(sandbox.ProgramCopy, ignored);
    }
    for (const MovedDirectory& moved : sandbox.Moved) {
        CopyBack(moved);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : SandboxFailed;
}
