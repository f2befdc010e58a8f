// The startup file's lines: read into the option table, and made from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/LineSource.h"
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
// count of lines. Memory running out halts (203 at 0005:0050) naming the
// file: a settings file half applied must not be saved. Whether the source
// failed is its owner's to tell.
int ReadStartupLines(OptionTable& table, LineSource& lines, const std::string& startupFileName,
                     LinesRead* read = nullptr);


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

// ReadStartupLines with the index of a table of the same names and kinds,
// built once for reading many files against one catalogue.
int ReadStartupLines(OptionTable& table, const StartupNameIndex& index, LineSource& lines);

// The new startup file's bytes: a line for each setting that differs from
// its default, each ended by CR LF.
std::string StartupFileBytes(const OptionTable& table);

// The line for standard error after a save that dropped lines of the old
// file, naming the backup that holds them.
std::string LinesNotKeptNotice(int linesNotKept, const std::string& startupFileName, const std::string& backupName);

}  // namespace options
