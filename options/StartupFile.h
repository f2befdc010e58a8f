// Reading and writing the startup file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/BackupPlan.h"
#include "files/EditLock.h"
#include "files/StartupLocation.h"
#include "options/OptionTable.h"

namespace options {

// A line of the startup file that the reading could not take as written.
struct UnkeptLine {
    enum class Reason { NamesNoOption, NotANumber, DoesNotFit };
    int LineNumber = 0;  // from 1, every line counted
    std::string Text;    // without the blanks around it, as written
    int Entry = -1;      // the option it names, -1 for none
    Reason Why = Reason::NamesNoOption;
};

// What a reading found beside the values: each line not kept as written,
// and how many lines the file had.
struct LinesRead {
    std::vector<UnkeptLine> Unkept;
    int Lines = 0;  // every line counted
    int Blank = 0;  // holding nothing but blanks and control characters

    // Something is in the file, and no line of it names an option of the
    // catalogue: it is no startup file of this catalogue.
    bool NoLineNamesAnOption() const;
};

// Applies the startup file's lines to the table and gives how many lines
// were not kept as written: lines that name no option, and numbers that do
// not convert or do not fit in 16 bits; with read, each of them too and the
// count of lines. A file that is not there changes nothing; one that is
// there but cannot be opened or read throws halt::IoHalt.
int ReadStartupFile(OptionTable& table, const files::StartupLocation& location, LinesRead* read = nullptr);
// The same for a name, located first: a link the rule does not follow halts.
int ReadStartupFile(OptionTable& table, const std::string& startupFileName, LinesRead* read = nullptr);

// Where a startup file of that name is, with the catalogue's name to refuse.
files::StartupLocation LocateStartupFile(const std::string& startupFileName);
// The same for a name resolved already, which is not looked up again.
files::StartupLocation LocateStartupFile(files::Resolution startup);

// The same from the bytes of a startup file in memory, which cannot fail to be
// read: for the startup file's fuzz target and the tests, not the program.
int ReadStartupBytes(OptionTable& table, std::string_view bytes);

// The option names as a trie, so a startup line finds its option in one walk
// over its characters: the longest name that matches wins, and of equal names
// the first in the catalogue. The nodes lie in one array, children as a list
// of siblings, so building it takes a few allocations, not one a node; the
// first letters, where most siblings are, have a table of their own.
class StartupNameIndex {
public:
    explicit StartupNameIndex(const OptionTable& table);

    // The entry for a normalised line, or -1.
    int Match(std::string_view line) const;

private:
    struct Node {
        char Label = 0;
        int FirstChild = -1;
        int NextSibling = -1;
        int WholeLine = -1;  // first switch or number option of exactly this name
        int Number = -1;     // first number option of exactly this name
    };

    int Child(int node, char c) const;
    std::size_t Insert(std::string_view name);

    std::vector<Node> nodes_;
    int firstLetters_[256] = {};  // the root's child of each letter plus 1, 0 for none
};

// ReadStartupBytes with the index of a table of the same names and kinds,
// built once for reading many files against one catalogue.
int ReadStartupBytes(OptionTable& table, const StartupNameIndex& index, std::string_view bytes);

// Keeps the old startup file as the backup and writes the non-default
// settings. The new file is written whole and flushed beside the one it
// replaces before anything is deleted or renamed; every refusal is found
// before that. Throws halt::IoHalt on any failure. Returns the backup's name
// when an old startup file was kept as the backup, nothing when there was
// none to keep.
std::optional<std::string> WriteStartupFile(const OptionTable& table, const files::StartupLocation& location);

// The line for standard error after a save that dropped lines of the old
// file, naming the backup that holds them.
std::string LinesNotKeptNotice(int linesNotKept, const std::string& startupFileName, const std::string& backupName);

// One edit of a startup file, from before it is read to the end of its save,
// with the lock that keeps a second editor away the whole time.
class StartupFileEdit {
public:
    // Settles the file from its name resolved once (files::Resolve with
    // "edit"), takes the lock (throws EditorBusy) and refuses a file that
    // must not be edited (throws halt::IoHalt).
    explicit StartupFileEdit(files::Resolution startup);

    // ReadStartupFile for this file; remembers the lines not kept.
    void Read(OptionTable& table);
    const LinesRead& Lines() const { return read_; }
    // WriteStartupFile for this file; may be called again after a halt.
    std::optional<std::string> Save(const OptionTable& table);
    // Empty when every line of the old file was kept.
    std::string NotKeptNotice() const;

    const files::StartupLocation& Location() const { return location_; }
    // A line for standard error when a directory of the edit may not be
    // read, so that it is neither locked nor flushed; empty otherwise.
    std::string UnlockedNotice() const;

private:
    files::StartupLocation location_;
    files::EditLock lock_;
    int linesNotKept_ = 0;
    LinesRead read_;
    std::string backupName_ = files::BackupRenameName;  // as the save kept it
};

}  // namespace options
