/*
 * Exercises a file layer that is called with path names: reading text lines, saving through a new
 * file that is committed at the end, resolving names in any letter case, and deleting and renaming
 * under DOS-like rules. The tests build a scene in a temporary directory, make the call, and then
 * check both the error number and what is left on disk, since a refused step must change nothing.
 * A save notes the old file's status first and then creates, writes, takes over, flushes, closes
 * and commits, in that order.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "options/DosFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using options::FileStep;

// Entry counts of "." in the tests hold only because the directory starts out empty.
class DosFiles : public support::TempDirectory {
protected:
    // The loop ends on a failure as well as at the end of the text, so Failure has to be checked
    // before the lines can be believed complete.
    static std::vector<std::string> ReadLines(const std::string& name) {
        options::TextReader reader;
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

    // Runs bytes from memory through the same line loop, so that a difference between the two
    // sources shows up.
    static std::vector<std::string> ReadLinesOfBytes(std::string_view bytes) {
        options::TextReader reader;
        reader.OpenBytes(bytes);
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) {
            lines.push_back(line);
        }
        EXPECT_FALSE(reader.Failure().Failed());
        return lines;
    }

    // With no write bit left even for the owner, the file counts as read-only by its mode, whoever
    // runs the test.
    static void MakeReadOnly(const std::string& name) { fs::permissions(name, fs::perms(0444)); }
};

// A line ends at CR LF, at CR or at LF; CR LF is one end, LF CR two. Text after a 0x1A byte is not
// read, and a 0x1A straight after a line end does not make an extra empty line.
TEST_F(DosFiles, ReadsLinesByTheTextFileRules) {
    struct Case {
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    // The longest line that is kept whole. A line of 255 x's comes through unchanged; one of 300
    // loses its last 45, and reading goes on at the next line end.
    const std::string cut(255, 'x');
    // The string breaks after \x1A keep the following letter, itself a hex digit, out of the
    // escape. The last row places CR as byte 65536 and LF as the next, where a reader that forgot
    // the CR would report an empty line in between.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes.substr(0, 40)));
        WriteFile("lines.txt", c.Bytes);
        EXPECT_EQ(ReadLines("lines.txt"), c.Lines);
        EXPECT_EQ(ReadLinesOfBytes(c.Bytes), c.Lines) << "from memory";
    }
}

TEST_F(DosFiles, WritesEveryLineWithCrLfAndNothingAfter) {
    WriteFile("out.txt", "old content that is longer\r\n");
    // Taken while the old file still has the name, so that Commit can later tell it from a
    // stranger's.
    const options::EntryStatus old = options::StatusOf("out.txt");
    options::NewFile file;
    ASSERT_FALSE(file.Create(".", "out.txt", 0600).Failed());
    for (int i = 0; i < 5000; ++i) {
        // WriteLine adds the CR LF itself, so the empty string below gives a bare line end.
        ASSERT_FALSE(file.WriteLine("LINE " + std::to_string(i)).Failed());
    }
    ASSERT_FALSE(file.WriteLine("").Failed());
    ASSERT_FALSE(file.TakeOver(&old).Failed());
    ASSERT_FALSE(file.Flush().Failed());
    ASSERT_FALSE(file.Close().Failed());
    EXPECT_EQ(ReadFile("out.txt"), "old content that is longer\r\n");  // until the commit
    ASSERT_FALSE(file.Commit("out.txt", &old).Failed());

    const std::string bytes = ReadFile("out.txt");
    EXPECT_EQ(bytes.substr(0, 14), "LINE 0\r\nLINE 1");
    EXPECT_EQ(bytes.substr(bytes.size() - 13), "LINE 4999\r\n\r\n");
    const std::vector<std::string> lines = ReadLines("out.txt");
    ASSERT_EQ(lines.size(), 5001u);
    EXPECT_EQ(lines[4321], "LINE 4321");
    // One entry means that no working file stays behind after the commit.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// Whatever took the name meanwhile (a link to another file, a file), it is
// neither written through nor replaced, and the new file goes again.
TEST_F(DosFiles, ANewFileNeverLandsOnANameSomebodyElseTook) {
    WriteFile("target", "keep\r\n");
    WriteFile("expected", "old\r\n");
    // The status belongs to the file that is moved away next, not to the one later written under
    // its name.
    const options::EntryStatus expected = options::StatusOf("expected");
    fs::create_symlink("target", "planted");
    fs::rename("expected", "moved");  // kept, so its inode cannot come back
    WriteFile("expected", "somebody else's\r\n");
    struct Case {
        const char* Name;
        const options::EntryStatus* Expected;
    };
    // The first two cases expect a free name and find a link and a file. The third expects the old
    // file and finds another, which a check of the name alone would miss.
    for (const Case& c : {Case{"planted", nullptr}, Case{"target", nullptr}, Case{"expected", &expected}}) {
        SCOPED_TRACE(c.Name);
        {
            // The NewFile is gone at the end of this block, so the count after it also covers what
            // its destructor leaves: target, planted, moved and expected make four.
            options::NewFile file;
            ASSERT_FALSE(file.Create(".", c.Name, 0600).Failed());
            ASSERT_FALSE(file.WriteLine("NEW").Failed());
            ASSERT_FALSE(file.Close().Failed());
            const options::FileResult result = file.Commit(c.Name, c.Expected);
            EXPECT_EQ(result.ErrorNumber, 5);
            EXPECT_NE(result.Detail.find("took its name"), std::string::npos) << result.Detail;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);
    }
    EXPECT_EQ(ReadFile("target"), "keep\r\n");
    EXPECT_EQ(ReadFile("expected"), "somebody else's\r\n");
    EXPECT_EQ(fs::read_symlink("planted"), "target");
}

// What a killed save left: only plain files of the pattern that are ours.
TEST_F(DosFiles, RemovesOnlyTheLeftoversOfASave) {
    const std::string prefix = options::LeftoverPrefix;
    // Twelve characters after the prefix make a leftover. Among the kept names two have the wrong
    // length, one has capitals and one has a letter in front; the last two fit the pattern but are
    // a directory and a link.
    const std::string leftover = prefix + "abcdefghij12";
    WriteFile(leftover, "");
    const std::vector<std::string> kept = {prefix + "abcdefghij1", prefix + "abcdefghij123", prefix + "ABCDEFGHIJ12",
                                           "x" + leftover, prefix + "dir456789012", prefix + "link56789012"};
    for (const std::string& name : kept) {
        if (name.find("dir") != std::string::npos) {
            fs::create_directory(name);
        } else if (name.find("link") != std::string::npos) {
            fs::create_symlink(leftover, name);
        } else {
            WriteFile(name, "");
        }
    }
    // The files made here belong to the effective user, so the owner check lets the real leftover
    // go, and the others have to be kept for their name or type.
    options::RemoveLeftovers(".", ::geteuid());
    EXPECT_FALSE(Exists(leftover));
    for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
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
    // Only the letters change: "./sub//STARTUP.bak" keeps its dot and double slash and becomes
    // "./Sub//Startup.bak". Where a part has no match, as in "sub/new.txt", it stays as given, so
    // that a new file can be made under it. "Abc" matches three names and takes "ABC", the
    // smallest by bytes.
    const Case cases[] = {
        {"STARTUP.BBS", "STARTUP.BBS"},
        {"Startup.BBs", "STARTUP.BBS"},
        {"startup.bbs", "STARTUP.BBS"},
        {"SUB/startup.BAK", "Sub/Startup.bak"},
        {"./sub//STARTUP.bak", "./Sub//Startup.bak"},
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
        EXPECT_EQ(options::ResolveFileName(c.Name), c.OnDisk);
    }
    WriteFile("Sub/Startup.bak", "found\r\n");
    // The reader takes the name in any letter case too, with no call to ResolveFileName by the
    // caller.
    EXPECT_EQ(ReadLines("sub/STARTUP.BAK"), std::vector<std::string>{"found"});
}

TEST_F(DosFiles, FileExistsNeedsAWritableFileEvenForRoot) {
    WriteFile("STARTUP.BBS", "x");
    WriteFile("readonly.bbs", "x");
    MakeReadOnly("readonly.bbs");
    WriteFile("ownerwrite.bbs", "x");
    fs::permissions("ownerwrite.bbs", fs::perms(0644));
    fs::create_directory("folder");
    struct Case {
        const char* Name;
        bool Exists;
    };
    // "Exists" here means a plain file that may be written: read-only files and directories give
    // false, just as missing names do. For root this cannot come from asking the system, which
    // would allow the write.
    const Case cases[] = {
        {"STARTUP.BBS", true},  {"startup.bbs", true},  {"ownerwrite.bbs", true}, {"readonly.bbs", false},
        {"READONLY.BBS", false}, {"missing.bbs", false}, {"", false},              {"folder", false},
        {"nodir/STARTUP.BBS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(options::FileExists(c.Name), c.Exists);
    }
}

TEST_F(DosFiles, OpeningForReadingFailsWithTheUsersErrorNumbers) {
    fs::create_directory("folder");
    WriteFile("plain", "x");
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    struct Case {
        std::string Name;
        int ErrorNumber;
    };
    // Whether ENOENT becomes 2 or 3 depends on the directory: "missing.dat" lacks only the file,
    // "nodir/missing.dat" the way to it. A file in the place of a directory, a loop of links and
    // an overlong name give 3 too, and reading a directory gives 5.
    const Case cases[] = {
        {"missing.dat", 2}, {"nodir/missing.dat", 3}, {"plain/inside", 3},
        {"folder", 5},      {"loop1", 3},              {std::string(300, 'n'), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.substr(0, 20));
        options::TextReader reader;
        const options::FileResult result = reader.Open(c.Name);
        EXPECT_EQ(result.ErrorNumber, c.ErrorNumber);
        EXPECT_NE(result.Detail.find(c.Name.substr(0, 20)), std::string::npos) << result.Detail;
    }
}

TEST_F(DosFiles, TooManyOpenFilesIsFour) {
    WriteFile("Vnconfig.dat", "x");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The duplicate shows the lowest free descriptor number, which is the one the next open would
    // get.
    const int next = ::dup(0);
    ASSERT_GE(next, 0);
    ::close(next);
    rlimit tight = saved;
    // A process may only use descriptors below this limit, so the open must fail with EMFILE. The
    // hard limit is left alone, which allows the old value to be set again.
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    options::TextReader reader;
    const options::FileResult result = reader.Open("Vnconfig.dat");
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result.ErrorNumber, 4);
}

TEST_F(DosFiles, ANewFileCannotBeMadeWhereThereIsNoDirectory) {
    WriteFile("file", "");
    struct Case {
        const char* Directory;
        int ErrorNumber;
    };
    for (const Case& c : {Case{"nodir", 3}, Case{"file", 3}}) {
        SCOPED_TRACE(c.Directory);
        options::NewFile file;
        // The directory and the name are given separately. The error text must mention the file
        // the user asked for, not just the directory or a working name.
        const options::FileResult result = file.Create(c.Directory, std::string(c.Directory) + "/new.bbs", 0600);
        EXPECT_EQ(result.ErrorNumber, c.ErrorNumber);
        EXPECT_NE(result.Detail.find("new.bbs"), std::string::npos) << result.Detail;
    }
    // Only "file" itself is there: the failed attempts made nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(DosFiles, DeleteFollowsTheReadOnlyRuleAndLetterCase) {
    WriteFile("STARTUP.BAK", "x");
    WriteFile("readonly.bak", "x");
    MakeReadOnly("readonly.bak");
    // Unix lets a file be deleted if its directory is writable, whatever the file's own mode, so
    // this refusal has to come from a check made before the removal.
    EXPECT_EQ(options::DeleteFile("readonly.bak").ErrorNumber, 5);
    EXPECT_TRUE(Exists("readonly.bak"));
    EXPECT_EQ(options::DeleteFile("missing.bak").ErrorNumber, 2);
    EXPECT_EQ(options::DeleteFile("nodir/missing.bak").ErrorNumber, 3);
    EXPECT_FALSE(options::DeleteFile("startup.bak").Failed());
    EXPECT_FALSE(Exists("STARTUP.BAK"));
}

TEST_F(DosFiles, RenameNeverReplacesAFileInAnyLetterCase) {
    WriteFile("Startup.bbs", "settings\r\n");
    WriteFile("STARTUP.BAK", "older\r\n");
    // To the system "STARTUP.BAK" and "Startup.bak" are two names, and a plain rename would
    // succeed and leave both. The new name must therefore be looked up in any letter case first,
    // and the message names the entry that was found.
    const options::FileResult taken = options::RenameFile("Startup.bbs", "Startup.bak");
    EXPECT_EQ(taken.ErrorNumber, 5);
    EXPECT_NE(taken.Detail.find("STARTUP.BAK"), std::string::npos) << taken.Detail;
    EXPECT_EQ(ReadFile("Startup.bbs"), "settings\r\n");
    EXPECT_EQ(ReadFile("STARTUP.BAK"), "older\r\n");
    EXPECT_FALSE(Exists("Startup.bak"));

    fs::remove("STARTUP.BAK");
    // The source is found in any letter case, while the new name is written just as given.
    EXPECT_FALSE(options::RenameFile("startup.BBS", "Startup.bak").Failed());
    EXPECT_FALSE(Exists("Startup.bbs"));
    EXPECT_EQ(ReadFile("Startup.bak"), "settings\r\n");
}

TEST_F(DosFiles, RenameFailsWithTheUsersErrorNumbers) {
    WriteFile("readonly.bbs", "x");
    MakeReadOnly("readonly.bbs");
    fs::create_directory("folder");
    struct Case {
        const char* From;
        int ErrorNumber;
    };
    // The system itself would rename a read-only file or a directory without complaint; the 5 for
    // these two comes from the rules of RenameFile.
    const Case cases[] = {{"missing.bbs", 2}, {"nodir/missing.bbs", 3}, {"readonly.bbs", 5}, {"folder", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(options::RenameFile(c.From, "Startup.bak").ErrorNumber, c.ErrorNumber);
    }
    EXPECT_TRUE(Exists("readonly.bbs"));
    EXPECT_TRUE(Exists("folder"));
    EXPECT_FALSE(Exists("Startup.bak"));
}

TEST_F(DosFiles, RenameAcrossFileSystemsIsSeventeen) {
    const fs::path other = "/dev/shm";
    struct stat here {};
    struct stat there {};
    // Different device numbers show that the two directories are on different file systems;
    // without that the rename would simply work and prove nothing.
    if (::stat(".", &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at " << other;
    }
    // The process number keeps test runs at the same time from using one another's file in this
    // shared place.
    const std::string source = (other / ("vnconfig-" + std::to_string(::getpid()) + ".bbs")).string();
    WriteFile(source, "x");
    const options::FileResult result = options::RenameFile(source, "Startup.bak");
    // The source lies outside the test's own directory, so it is removed by hand.
    fs::remove(source);
    EXPECT_EQ(result.ErrorNumber, 17);
    // The rename must fail outright and not fall back to copying the file across.
    EXPECT_FALSE(Exists("Startup.bak"));
}

TEST(DosErrorNumber, MapsSystemErrorsByStep) {
    struct Case {
        int SystemError;
        FileStep Step;
        int ErrorNumber;
    };
    // One error can map to two numbers by step: ENOSPC is 5 at Create but 101 at Write and Close,
    // and EDQUOT is 5 at Rename but 101 at Flush. ENOENT is not listed; the tests on open, delete
    // and rename cover it with 2 and 3.
    const Case cases[] = {
        {ENOTDIR, FileStep::Open, 3},     {ENAMETOOLONG, FileStep::Create, 3}, {ELOOP, FileStep::Open, 3},
        {EMFILE, FileStep::Open, 4},      {ENFILE, FileStep::Create, 4},       {EACCES, FileStep::Open, 5},
        {EPERM, FileStep::Delete, 5},     {EEXIST, FileStep::Rename, 5},       {EISDIR, FileStep::Open, 5},
        {EBUSY, FileStep::Delete, 5},     {ETXTBSY, FileStep::Create, 5},      {ENOSPC, FileStep::Create, 5},
        {EDQUOT, FileStep::Rename, 5},    {EXDEV, FileStep::Rename, 17},       {ENOSPC, FileStep::Write, 101},
        {EDQUOT, FileStep::Flush, 101},   {ENOSPC, FileStep::Close, 101},      {EFBIG, FileStep::Write, 101},
        {EROFS, FileStep::Create, 150},   {ENXIO, FileStep::Open, 152},        {ENODEV, FileStep::Open, 152},
        {ENOMEDIUM, FileStep::Read, 152}, {EIO, FileStep::Read, 162},          {EOVERFLOW, FileStep::Open, 162},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SystemError);
        EXPECT_EQ(options::DosErrorNumber(c.SystemError, c.Step, "x"), c.ErrorNumber);
    }
}

}  // namespace
