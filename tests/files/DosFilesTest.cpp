#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "files/DosFiles.h"
#include "files/LinkTrust.h"
#include "files/NewFile.h"
#include "files/Resolution.h"
#include "files/StartupLocation.h"
#include "files/TextReader.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using files::FileStep;
using files::Handle;

class DosFiles : public support::TempDirectory {
protected:
    // ReadLine gives false both at the end and on an error, so Failure is asked after the loop;
    // without that a broken read would pass as a short file.
    static std::vector<std::string> ReadLines(const std::string& name) {
        files::TextReader reader;
        EXPECT_FALSE(reader.Open(name).Failed());
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) {
            lines.push_back(line);
        }
        EXPECT_FALSE(reader.Failure().Failed());
        EXPECT_FALSE(reader.Close().Failed());
        return lines;
    }

    // The same loop over bytes in memory, with no file to open or close, so that both sources can
    // be held to one table.
    static std::vector<std::string> ReadLinesOfBytes(std::string_view bytes) {
        files::TextReader reader;
        reader.OpenBytes(bytes);
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) {
            lines.push_back(line);
        }
        EXPECT_FALSE(reader.Failure().Failed());
        return lines;
    }

    // The same lines as views, from the file read in chunks or from memory.
    enum class Way { Chunks, Bytes };
    static std::vector<std::string> ReadViews(const std::string& name, std::string_view bytes, Way way) {
        files::TextReader reader;
        if (way == Way::Bytes) {
            reader.OpenBytes(bytes);
        } else {
            EXPECT_FALSE(reader.Open(name).Failed());
        }
        std::vector<std::string> lines;
        std::string held;
        std::string_view line;
        while (reader.ReadLine(line, held)) {
            lines.emplace_back(line);
        }
        EXPECT_FALSE(reader.Failure().Failed());
        return lines;
    }

    // Mode 0444 takes the write bit from the owner too. Root could still write such a file, so
    // code that must refuse it has to look at the mode and not just try.
    static void MakeReadOnly(const std::string& name) { fs::permissions(name, fs::perms(0444)); }
};

TEST_F(DosFiles, ReadsLinesByTheTextFileRules) {
    struct Case {
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const std::string cut(255, 'x');
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},  // the last line needs no line end
        {"a\rb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},  // files edited with Unix tools
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\x1A", {"a"}},
        {"a\r\n\x1A" "b\r\n", {"a"}},
        {"\x1A" "a", {}},
        {"a\x1A" "b", {"a"}},
        {"tab\there\x01\r\n", {"tab\there\x01"}},
        {std::string(300, 'x') + "\r\nnext", {cut, "next"}},
        {cut + "\r\n", {cut}},
        {std::string(300, 'x') + "\x1A" "after", {cut}},
        // CR as the last byte of a read chunk, its LF in the next one.
        {std::string(65535, 'x') + "\r\ny", {cut, "y"}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Each line end at each place of the sixteen bytes the reader looks at
    // together, four such looks and two and one; half the lines hold a tab,
    // a low byte that is no line end, in the same look.
    for (const std::string_view end : {"\r", "\n", "\r\n", "\x1A"}) {
        for (std::size_t length = 0; length < 140; ++length) {
            std::string before(length, 'x');
            if (length % 2 == 1) before[length / 2] = '\t';
            all.push_back({before + std::string(end) + "yz",
                           end != "\x1A" ? std::vector<std::string>{before, "yz"}
                           : length == 0  ? std::vector<std::string>{}  // the text ends before any line
                                          : std::vector<std::string>{before}});
        }
    }
    for (const Case& c : all) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes.substr(0, 40)));
        WriteFile("lines.txt", c.Bytes);
        EXPECT_EQ(ReadLines("lines.txt"), c.Lines);
        EXPECT_EQ(ReadLinesOfBytes(c.Bytes), c.Lines) << "from memory";
        EXPECT_EQ(ReadViews("lines.txt", c.Bytes, Way::Chunks), c.Lines) << "as views";
        EXPECT_EQ(ReadViews("lines.txt", c.Bytes, Way::Bytes), c.Lines) << "as views from memory";
    }
}

TEST_F(DosFiles, WritesEveryLineWithCrLfAndNothingAfter) {
    WriteFile("out.txt", "old content that is longer\r\n");
    const Handle here = files::CurrentDirectory();
    // The status is taken before anything is written. Commit gets it later to tell whether the
    // name still belongs to the file that is to be replaced.
    const files::EntryStatus old = files::StatusAt(here.Get(), "out.txt");
    files::NewFile file;
    ASSERT_FALSE(file.Create(here, "out.txt").Failed());
    for (int i = 0; i < 5000; ++i) {
        ASSERT_FALSE(file.Write("LINE " + std::to_string(i) + "\r\n").Failed());
    }
    // An empty line is just its line end here, since Write adds nothing of its own.
    ASSERT_FALSE(file.Write("\r\n").Failed());
    ASSERT_FALSE(file.TakeOver(&old).Failed());
    ASSERT_FALSE(file.Flush().Failed());
    ASSERT_FALSE(file.Close().Failed());
    EXPECT_EQ(ReadFile("out.txt"), "old content that is longer\r\n");  // until the commit
    ASSERT_FALSE(file.Commit("out.txt", &old).Failed());

    const std::string bytes = ReadFile("out.txt");
    EXPECT_EQ(bytes.substr(0, 14), "LINE 0\r\nLINE 1");
    EXPECT_EQ(bytes.substr(bytes.size() - 13), "LINE 4999\r\n\r\n");
    const std::vector<std::string> lines = ReadLines("out.txt");
    // 5000 numbered lines and the empty one.
    ASSERT_EQ(lines.size(), 5001u);
    EXPECT_EQ(lines[4321], "LINE 4321");
    // Only out.txt may be left: the file written under way must have become it, not stayed beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// Whatever took the name meanwhile (a link to another file, a file), it is
// neither written through nor replaced, and the new file goes again.
TEST_F(DosFiles, ANewFileNeverLandsOnANameSomebodyElseTook) {
    WriteFile("target", "keep\r\n");
    WriteFile("expected", "old\r\n");
    const Handle here = files::CurrentDirectory();
    // This remembers the first "expected"; the file written under that name below is another one,
    // so its status no longer fits.
    const files::EntryStatus expected = files::StatusAt(here.Get(), "expected");
    fs::create_symlink("target", "planted");
    fs::rename("expected", "moved");  // kept, so its inode cannot come back
    WriteFile("expected", "somebody else's\r\n");
    struct Case {
        const char* Name;
        const files::EntryStatus* Expected;
    };
    // A null status says that the name should be free, which fails for the link and for the plain
    // file. The third case expects a file, but finds a different one there.
    for (const Case& c : {Case{"planted", nullptr}, Case{"target", nullptr}, Case{"expected", &expected}}) {
        SCOPED_TRACE(c.Name);
        {
            // The inner block ends the NewFile's life before the entries are counted. Four remain,
            // target, planted, moved and expected, so an unfinished file left behind would show as
            // a fifth.
            files::NewFile file;
            ASSERT_FALSE(file.Create(here, c.Name).Failed());
            ASSERT_FALSE(file.Write("NEW\r\n").Failed());
            ASSERT_FALSE(file.Close().Failed());
            const files::FileResult result = file.Commit(c.Name, c.Expected);
            EXPECT_EQ(result.ErrorNumber, 5);
            EXPECT_NE(result.Detail.find("took its name"), std::string::npos) << result.Detail;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);
    }
    // Had the commit written through "planted", this file would hold NEW.
    EXPECT_EQ(ReadFile("target"), "keep\r\n");
    EXPECT_EQ(ReadFile("expected"), "somebody else's\r\n");
    EXPECT_EQ(fs::read_symlink("planted"), "target");
}

// What a killed save left: only plain files of the pattern that are ours.
TEST_F(DosFiles, RemovesOnlyTheLeftoversOfASave) {
    const std::string prefix = files::LeftoverPrefix;
    // The pattern is the prefix and twelve more characters. The kept names miss it by one thing
    // each: eleven or thirteen characters, capitals, or something before the prefix. The directory
    // and the link do have twelve, and must be spared for their type alone.
    const std::string leftover = prefix + "abcdefghij12";
    WriteFile(leftover, "");
    const std::vector<std::string> kept = {prefix + "abcdefghij1", prefix + "abcdefghij123", prefix + "ABCDEFGHIJ12",
                                           "x" + leftover, prefix + "dir456789012", prefix + "link56789012"};
    for (const std::string& name : kept) {
        if (name.find("dir") != std::string::npos) {
            fs::create_directory(name);
        } else if (name.find("link") != std::string::npos) {
            // The link points to a real leftover, so a check that followed links would take it for
            // a plain file and remove it.
            fs::create_symlink(leftover, name);
        } else {
            WriteFile(name, "");
        }
    }
    files::RemoveLeftovers(files::CurrentDirectory(), ::geteuid());
    EXPECT_FALSE(Exists(leftover));
    // The link's target is gone by now, so Exists has to see the link itself for that row to pass.
    for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
}

// Names of every length, more than one read of the system can hold.
TEST_F(DosFiles, ListsEveryEntryOfADirectoryOnce) {
    std::multiset<std::string> made = {".", ".."};
    for (int i = 0; i < 700; ++i) {
        const std::string name = std::to_string(i) + std::string(static_cast<std::size_t>(i % 60), 'x');
        WriteFile(name, "");
        made.insert(name);
    }
    files::DirectoryListing listing(files::CurrentDirectory());
    ASSERT_TRUE(listing.Valid());
    std::multiset<std::string> listed;
    std::string_view name;
    while (listing.Next(name)) listed.emplace(name);
    EXPECT_EQ(listed, made);
    EXPECT_FALSE(listing.Next(name));
}

TEST_F(DosFiles, ResolvesNamesIgnoringLetterCase) {
    fs::create_directory("Sub");
    WriteFile("STARTUP.BBS", "");
    WriteFile("Sub/Startup.bak", "");
    WriteFile("abc", "");
    WriteFile("ABC", "");
    WriteFile("aBc", "");
    struct Case {
        std::string Name;
        std::string OnDisk;
    };
    // Each part of a path is matched by itself, and "." and doubled slashes drop out. A part with
    // no match keeps the spelling it was given, so "sub/new.txt" becomes "Sub/new.txt". For "Abc"
    // no exact name exists, and "ABC" comes first because 'A' (0x41) sorts before 'a' (0x61).
    const Case cases[] = {
        {"STARTUP.BBS", "STARTUP.BBS"},
        {"Startup.BBs", "STARTUP.BBS"},
        {"startup.bbs", "STARTUP.BBS"},
        {"SUB/startup.BAK", "Sub/Startup.bak"},
        {"./sub//STARTUP.bak", "Sub/Startup.bak"},
        {"sub/new.txt", "Sub/new.txt"},
        {"nodir/x", "nodir/x"},
        {"nodir/startup.bbs", "nodir/startup.bbs"},
        // An exact name wins; otherwise the byte-wise smallest match.
        {"abc", "abc"},
        {"aBc", "aBc"},
        {"Abc", "ABC"},
        {(Path() / "startup.bbs").string(), (Path() / "STARTUP.BBS").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(files::Resolve(c.Name, "open").Path, c.OnDisk);
    }
    WriteFile("Sub/Startup.bak", "found\r\n");
    // Opening by name goes through the same matching, so the reader finds the file in either
    // spelling.
    EXPECT_EQ(ReadLines("sub/STARTUP.BAK"), std::vector<std::string>{"found"});
}

TEST_F(DosFiles, ANamedFileIsUsableOnlyWhenItIsAWritablePlainFileEvenForRoot) {
    WriteFile("STARTUP.BBS", "x");
    WriteFile("readonly.bbs", "x");
    MakeReadOnly("readonly.bbs");
    WriteFile("ownerwrite.bbs", "x");
    fs::permissions("ownerwrite.bbs", fs::perms(0644));
    fs::create_directory("folder");
    // A plain open of a FIFO can wait for the other end, so the state has to be found without
    // hanging on this one.
    ASSERT_EQ(::mkfifo("fifo", 0666), 0);
    using State = files::NamedFileState;
    struct Case {
        const char* Name;
        State Expected;
    };
    // An empty name and a name in a missing directory both count as Missing, not as errors. The
    // read-only rows hold for root too, whom the system would let write.
    const Case cases[] = {
        {"STARTUP.BBS", State::Usable},       {"startup.bbs", State::Usable},  {"ownerwrite.bbs", State::Usable},
        {"readonly.bbs", State::ReadOnly},    {"READONLY.BBS", State::ReadOnly}, {"missing.bbs", State::Missing},
        {"", State::Missing},                 {"folder", State::NotAFile},     {"fifo", State::NotAFile},
        {"nodir/STARTUP.BBS", State::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(files::StateOfNamedFile(files::Resolve(c.Name, "edit")), c.Expected);
    }
}

TEST_F(DosFiles, OpeningForReadingFailsWithTheUsersErrorNumbers) {
    fs::create_directory("folder");
    WriteFile("plain", "x");
    // A link may be made before its target exists, which is how the two come to point at each
    // other.
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    struct Case {
        std::string Name;
        int ErrorNumber;
    };
    // A missing file is 2, but a missing directory on the way is 3, though the system reports
    // ENOENT for both. A plain file used as a directory, a link loop and a name of 300 bytes, over
    // the usual limit of 255, are path errors as well; a directory opened as a file is 5.
    const Case cases[] = {
        {"missing.dat", 2}, {"nodir/missing.dat", 3}, {"plain/inside", 3},
        {"folder", 5},      {"loop1", 3},              {std::string(300, 'n'), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.substr(0, 20));
        files::TextReader reader;
        const files::FileResult result = reader.Open(c.Name);
        EXPECT_EQ(result.ErrorNumber, c.ErrorNumber);
        EXPECT_NE(result.Detail.find(c.Name.substr(0, 20)), std::string::npos) << result.Detail;
    }
}

// The size a file is let in with holds while it is read: one that grows
// beyond it since stops the reading with 5, as if it had been that large.
TEST_F(DosFiles, AFileThatGrowsPastItsLimitWhileReadStopsTheReading) {
    WriteFile("Startup.bbs", "COMPORT 1\r\n");
    files::TextReader reader;
    ASSERT_FALSE(reader.Open(files::Resolve("Startup.bbs", "open"), "Startup.bbs", {64}).Failed());
    WriteFile("Startup.bbs", "COMPORT 1\r\n" + std::string(100, 'x') + "\r\n");
    std::string line;
    while (reader.ReadLine(line)) {
    }
    EXPECT_EQ(reader.Failure().ErrorNumber, 5);
    EXPECT_NE(reader.Failure().Detail.find("larger than"), std::string::npos) << reader.Failure().Detail;
}

TEST_F(DosFiles, TooManyOpenFilesIsFour) {
    WriteFile("Vnconfig.dat", "x");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup takes the lowest free descriptor, so every number below it is in use. It is closed again
    // at once, having served only to learn that number.
    const int next = ::dup(0);
    ASSERT_GE(next, 0);
    ::close(next);
    rlimit tight = saved;
    // Descriptors must stay below the soft limit. With the limit at the lowest free number the
    // next open fails with EMFILE, however many files the test program already holds.
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    files::TextReader reader;
    const files::FileResult result = reader.Open("Vnconfig.dat");
    // The limit goes back before anything is checked, so that later tests and the test library can
    // open files again.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result.ErrorNumber, 4);
}

// Where the file system has no no-replace rename, a hard link; where it has
// neither, a rename once the name is found free. Never over a taken name.
TEST_F(DosFiles, ARenameWithoutReplacingNeverReplaces) {
    const Handle here = files::CurrentDirectory();
    WriteFile("Startup.bbs", "settings\r\n");
    WriteFile("Startup.bak", "older\r\n");
    // The answer is the system's own error, with 0 for success, not one of the users' numbers.
    EXPECT_EQ(files::RenameWithoutReplacing(here.Get(), "Startup.bbs", here.Get(), "Startup.bak"), EEXIST);
    EXPECT_EQ(ReadFile("Startup.bak"), "older\r\n");
    fs::remove("Startup.bak");
    EXPECT_EQ(files::RenameWithoutReplacing(here.Get(), "Startup.bbs", here.Get(), "Startup.bak"), 0);
    EXPECT_FALSE(Exists("Startup.bbs"));
    EXPECT_EQ(ReadFile("Startup.bak"), "settings\r\n");
}

TEST(DosErrorNumber, MapsSystemErrorsByStep) {
    struct Case {
        int SystemError;
        FileStep Step;
        int ErrorNumber;
    };
    // The step matters where the same error means different things: a full disk (ENOSPC) is 5
    // while creating but 101 while writing or closing, and EDQUOT is 5 for a rename but 101 for a
    // flush.
    const Case cases[] = {
        {ENOTDIR, FileStep::Open, 3},     {ENAMETOOLONG, FileStep::Create, 3}, {ELOOP, FileStep::Open, 3},
        {EMFILE, FileStep::Open, 4},      {ENFILE, FileStep::Create, 4},       {EACCES, FileStep::Open, 5},
        {EPERM, FileStep::Delete, 5},     {EEXIST, FileStep::Rename, 5},       {EISDIR, FileStep::Open, 5},
        {EBUSY, FileStep::Delete, 5},     {ETXTBSY, FileStep::Create, 5},      {ENOSPC, FileStep::Create, 5},
        {EDQUOT, FileStep::Rename, 5},    {EXDEV, FileStep::Rename, 17},       {ENOSPC, FileStep::Write, 101},
        {EDQUOT, FileStep::Flush, 101},   {ENOSPC, FileStep::Close, 101},      {EFBIG, FileStep::Write, 101},
        {EROFS, FileStep::Create, 150},   {ENXIO, FileStep::Open, 152},        {ENODEV, FileStep::Open, 152},
        {ENOMEDIUM, FileStep::Read, 152}, {EIO, FileStep::Read, 162},          {EOVERFLOW, FileStep::Open, 162},
        {ENOENT, FileStep::Open, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SystemError);
        EXPECT_EQ(files::DosErrorNumber(c.SystemError, c.Step), c.ErrorNumber);
    }
}

}  // namespace

namespace {

// Every link on the way is judged by who may change the directory it stands
// in, whoever owns the link: refused where another account may (and it leads
// to a file of somebody else's, or nowhere). The refusal calls the link "it"
// where it is the named entry itself, however the name was spelt.
TEST_F(DosFiles, ResolvesEveryLinkOnTheWayByTheLinkRule) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
    constexpr uid_t nobody = 65534;
    const auto own = [](const char* path, uid_t user) { ASSERT_EQ(::lchown(path, user, user), 0); };
    fs::create_directory("theirs");
    fs::create_directory("roots");
    WriteFile("theirs/NODE.BBS", "");
    WriteFile("roots/NODE.BBS", "");
    own("theirs", nobody);
    own("theirs/NODE.BBS", nobody);
    fs::create_symlink("theirs/NODE.BBS", "toTheirs");
    own("toTheirs", nobody);
    fs::create_symlink("roots/NODE.BBS", "toRoots");
    own("toRoots", nobody);
    fs::create_symlink("nowhere", "dangling");
    own("dangling", nobody);
    fs::create_symlink("nowhere", "ownDangling");
    fs::create_symlink("roots", "dirLink");
    own("dirLink", nobody);
    fs::create_symlink("toTheirs", "chain");
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    // The same links where the other user may change the directory: who owns
    // a link says nothing, who could have put it there does.
    fs::create_directory("board");
    fs::create_symlink("../roots/NODE.BBS", "board/toRoots");
    fs::create_symlink("nowhere", "board/dangling");
    fs::create_symlink("../roots", "board/dirLink");
    fs::create_symlink("../theirs/NODE.BBS", "board/toTheirs");
    own("board", nobody);
    struct Case {
        const char* Name;
        int Refused;  // 0: followed
        bool Found;
        const char* Path;  // where followed; where refused, the link as the refusal names it
    };
    const Case cases[] = {
        {"toTheirs", 0, true, "theirs/NODE.BBS"},
        {"chain", 0, true, "theirs/NODE.BBS"},
        {"toRoots", 0, true, "roots/NODE.BBS"},
        {"dangling", 0, false, "nowhere"},
        {"ownDangling", 0, false, "nowhere"},
        {"dirLink/NODE.BBS", 0, true, "roots/NODE.BBS"},
        {"DIRLINK/node.bbs", 0, true, "roots/NODE.BBS"},
        {"board/toRoots", 5, false, "it"},
        {"./board//TOROOTS", 5, false, "it"},
        {"board/dangling", 5, false, "it"},
        {"board/dirLink/NODE.BBS", 5, false, "board/dirLink"},
        {"BOARD/DIRLINK/node.bbs", 5, false, "board/dirLink"},
        {"board/toTheirs", 0, true, "board/../theirs/NODE.BBS"},
        {"loop1", 3, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const files::Resolution found = files::Resolve(c.Name, "edit");
        EXPECT_EQ(found.Refused.ErrorNumber, c.Refused) << found.Refused.Detail;
        EXPECT_EQ(found.Found(), c.Found);
        if (c.Refused == 0) {
            EXPECT_EQ(found.Path, c.Path);
        }
        if (c.Refused == 5) {
            EXPECT_EQ(found.Refused.Detail, "Cannot edit " + std::string(c.Name) + ": " + c.Path +
                                                " is a symbolic link in board, which user 65534 may change; the link "
                                                "is not followed");
        }
    }
}

// An access ACL that lets another user write: the mode shows only its mask,
// so a link there is not followed even where the owner and the group are
// root alone.
TEST_F(DosFiles, ALinkInADirectoryAnAclOpensToOthersIsNotFollowed) {
    struct Entry {
        std::uint16_t Tag, Permissions;
        std::uint32_t Id;
    };
    // The version, then: the owner, the board's account by name, the group, the mask, others.
    const std::uint32_t version = 2;
    const Entry entries[] = {{0x01, 7, ~0u}, {0x02, 7, 65534}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}};
    std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& e : entries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    fs::create_directory("shared");
    WriteFile("NODE.BBS", "");
    fs::create_symlink("../NODE.BBS", "shared/Startup.bbs");
    if (::setxattr("shared", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no access ACLs here: " << std::strerror(errno);
    }
    ASSERT_EQ(fs::status("shared").permissions() & fs::perms::group_write, fs::perms::group_write);
    const Handle shared(::open("shared", O_PATH | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(files::HasExtendedAcl(shared.Get()));
    const files::Resolution found = files::Resolve("shared/Startup.bbs", "edit");
    EXPECT_EQ(found.Refused.ErrorNumber, 5);
    EXPECT_NE(found.Refused.Detail.find("which the members of group "), std::string::npos) << found.Refused.Detail;

    // Without the named user the same mode is the group's alone, and the link is followed.
    ASSERT_EQ(::removexattr("shared", "system.posix_acl_access"), 0);
    EXPECT_FALSE(files::HasExtendedAcl(shared.Get()));
    fs::permissions("shared", fs::perms(0755));
    EXPECT_FALSE(files::Resolve("shared/Startup.bbs", "edit").Refused.Failed());
}

}  // namespace
