// The file services the program needs, with the error numbers the user knows:
// names that ignore letter case, CR/LF/Ctrl-Z text lines, the read-only rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "options/IoHalt.h"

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

// Throws IoHalt at that place when the step failed.
void CheckFileStep(const FileResult& result, HaltPlace place);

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

// A text file read line by line: a line ends at CR, CR LF or LF; Ctrl-Z ends
// the text; only the first MaxTextLength characters of a line are kept.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    FileResult Open(const std::string& name);
    // False at the end of the text or on a read error (then Failure() tells).
    bool ReadLine(std::string& line);
    const FileResult& Failure() const { return failure_; }
    FileResult Close();

private:
    bool Fill();  // false at the physical end of the file or on a failure
    bool AtLineEnd(std::string& line);

    int descriptor_ = -1;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    FileResult failure_;
};

// A text file created anew; every line ends with CR LF.
class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    // Empties an existing file of exactly that name (unless it is read-only)
    // or makes one; the caller has looked the name up.
    FileResult Create(const std::string& name);
    FileResult WriteLine(std::string_view text);
    FileResult Flush();  // to disk
    FileResult Close();
    const std::string& Name() const { return name_; }

private:
    int descriptor_ = -1;
    std::string name_;
};

}  // namespace options
