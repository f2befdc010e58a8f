// The file services the program needs, with the error numbers the user knows:
// names that ignore letter case, CR/LF/Ctrl-Z text lines, the read-only rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/IoHalt.h"

namespace options {

// True when a file of that name can be opened for reading and writing; a
// file without a write permission bit counts as read-only, even for root.
bool FileExists(const std::string& name);

// The outcome of one file step: 0 or the error number, and a line for a person.
struct FileResult {
    int ErrorNumber = 0;
    std::string Detail;

    bool Failed() const { return ErrorNumber != 0; }
};

// Throws files::IoHalt at that place when the step failed.
void CheckFileStep(const FileResult& result, files::HaltPlace place);

enum class FileStep { Open, Create, Read, Write, Flush, Close, Delete, Rename };

// The error number for a failed system call (errno) in that step. ENOENT is 2
// when the parent directory of path is there, 3 when it is not.
int DosErrorNumber(int systemError, FileStep step, const std::string& path);

// The name as it stands on disk. An exact match wins; otherwise each path
// component that does not exist as written is matched against its directory
// ignoring the case of ASCII letters, and where several entries match, the
// byte-wise smallest name is taken. From the first component with no match
// on, the rest of the name stays as written.
std::string ResolveFileName(const std::string& name);

// True when a directory entry of that name exists, whatever its permissions.
bool NameTaken(const std::string& name);

// True when the directory holds another entry of that name in other letters.
bool NameTakenBesides(const std::string& name);

// True when both names lead to the same file.
bool SameFile(const std::string& first, const std::string& second);

FileResult DeleteFile(const std::string& name);

// Why the file could not be renamed at all (missing, a directory, read-only),
// found before anything is changed; nothing when it can be.
FileResult RenameRefused(const std::string& from);

// Never replaces a file: a target name that is taken in any letter case is
// access denied (5). The target may lie in another directory.
FileResult RenameFile(const std::string& from, const std::string& to);

// Flushes a directory's entries to disk.
FileResult FlushDirectory(const std::string& directory);

// The directory part of a path ("." when there is none) and the last part.
std::string DirectoryOf(const std::string& path);
std::string LastPartOf(const std::string& path);

// True when the path's directory is the current one, told apart by device
// and inode, not by spelling.
bool InCurrentDirectory(const std::string& path);

// True when the texts are equal but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A directory entry as it stands, links not followed.
struct EntryStatus {
    bool Present = false;
    bool Regular = false;
    bool Directory = false;
    bool Link = false;
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    unsigned long long MountId = 0;  // 0 where the system does not tell
    unsigned Owner = 0;
    unsigned Group = 0;
    unsigned Permissions = 0;  // the low twelve mode bits
    bool Unchangeable = false;  // immutable or append-only: no rename, no delete, no link

    bool SameEntry(const EntryStatus& other) const {
        return Present && other.Present && Device == other.Device && Inode == other.Inode;
    }
};
EntryStatus StatusOf(const std::string& path, bool followLink = false);

// True when the file system that holds path is mounted read-only.
bool OnReadOnlyFileSystem(const std::string& path);

// A new file of the program's own in a directory, that no link can redirect
// and no other file can stand in for: unnamed where the file system allows
// it, otherwise under a name of LeftoverPattern with a part nobody can guess.
// Destroyed before Commit, it leaves nothing behind.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // mode applies as for a created file (the umask takes its bits away).
    FileResult Create(const std::string& directory, const std::string& shownName, unsigned mode);
    FileResult Write(std::string_view bytes);
    FileResult WriteLine(std::string_view text);
    // The old file's owner and group (only root can give a file away) and
    // permission bits; without an old file, 0666 less the umask.
    FileResult TakeOver(const EntryStatus* old);
    FileResult Flush();  // to disk
    // Gives the file a name of the pattern (an unnamed one), and closes it.
    FileResult Close();
    // Moves the closed file to name in one rename: over the entry expected
    // there, once it is checked to be still that one, or, with no entry
    // expected, only where the name is free. A name that somebody else took
    // is access denied (5); nothing is written through it or replaced.
    FileResult Commit(const std::string& name, const EntryStatus* expected);

private:
    void Discard();
    FileResult Identify();

    int descriptor_ = -1;
    EntryStatus identity_;  // device and inode, to know the file again by its name
    std::string directory_;
    std::string shownName_;
    std::string name_;  // empty while unnamed
    bool unnamed_ = false;
};

// "Startup.bbs" and the like, saved in between: a dot, the program's name and
// twelve characters nobody can guess.
constexpr const char* LeftoverPrefix = ".vnconfig-save-";
constexpr std::size_t LeftoverRandomLength = 12;

// Removes plain files of the pattern that this user owns, or owner (a save
// gives its new file the old one's owner): what a save killed half-way left
// in that directory.
void RemoveLeftovers(const std::string& directory, unsigned owner);

// A text file read line by line: a line ends at CR, CR LF or LF; Ctrl-Z ends
// the text; only the first text::MaxTextLength characters of a line are kept. The
// same lines can come from bytes in memory, as if they were the file's.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    FileResult Open(const std::string& name);
    // Reads these bytes as the whole file; they must outlive the reading.
    void OpenBytes(std::string_view bytes);
    // False at the end of the text or on a read error (then Failure() tells).
    bool ReadLine(std::string& line);
    // The same line as a view: into the bytes in memory, which stay where
    // they are, or else into line, which holds it.
    bool ReadLine(std::string_view& text, std::string& line);
    const FileResult& Failure() const { return failure_; }
    FileResult Close();

private:
    bool Fill();  // false at the physical end of the file or on a failure
    bool AtLineEnd(std::string& line);
    const char* NextStop();
    void ForgetStops() { nextStops_[0] = nextStops_[1] = nextStops_[2] = nullptr; }

    int descriptor_ = -1;
    std::string name_;
    std::vector<char> buffer_;
    const char* data_ = nullptr;  // buffer_, or the bytes in memory
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    const char* nextStops_[3] = {};  // the next CR, LF and Ctrl-Z found in the chunk, or its end
    FileResult failure_;
};

}  // namespace options
