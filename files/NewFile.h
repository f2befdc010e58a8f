// A new file of the program's own in a directory, that no link can redirect
// and no other file can stand in for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/DosFiles.h"

namespace files {

// "Startup.bbs" and the like, saved in between: a dot, the program's name and
// twelve characters nobody can guess.
constexpr const char* LeftoverPrefix = ".vnconfig-save-";
constexpr std::size_t LeftoverRandomLength = 12;

// A fresh name of the pattern.
std::string LeftoverName();

// Unnamed where the file system allows it, otherwise under a name of the
// pattern. Destroyed before Commit, it leaves nothing behind.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // In the directory of that handle, which must outlive the file. Where
    // named is true, never unnamed.
    FileResult Create(const Handle& directory, const std::string& shownName, bool named = false);
    FileResult Write(std::string_view bytes);
    // The old file's owner and group (only root can give a file away) and
    // permission bits; without an old file, 0666 less the umask.
    FileResult TakeOver(const EntryStatus* old);
    FileResult Flush();  // to disk
    // Gives the file a name of the pattern (an unnamed one), and closes it.
    FileResult Close();
    // True when Close failed because the file system makes no hard links:
    // the file can then be made again with a name from the start.
    bool LinksUnsupported() const { return linksUnsupported_; }
    // The closed file's name in its directory.
    const std::string& Name() const { return name_; }
    // Moves the closed file to entry in one rename: over the entry expected
    // there, once it is checked to be still that one, or, with no entry
    // expected, only where the name is free. A name that somebody else took
    // is access denied (5); nothing is written through it or replaced.
    // A status that cannot be had before the rename is that error; after
    // it the file is in place, and UncheckedError() gives the error.
    FileResult Commit(const std::string& entry, const EntryStatus* expected);
    // The errno of the check after the rename that could not be made; 0 when it was.
    int UncheckedError() const { return uncheckedError_; }
    // The closed file stays, under its name; the caller takes it over.
    void Keep() { name_.clear(); }

private:
    void Discard();
    FileResult Identify();

    Handle descriptor_;
    int directory_ = -1;  // borrowed
    EntryStatus identity_;  // device and inode, to know the file again by its name
    std::string shownName_;
    std::string name_;  // empty while unnamed
    bool unnamed_ = false;
    bool linksUnsupported_ = false;
    int uncheckedError_ = 0;
};

// Writes bytes as a new file in the directory, whole and flushed, with the
// old file's owner and mode (see TakeOver), and closes it under a name of
// the pattern; unnamed first, where the file system allows it. Halts at the
// places of the new startup file's steps, or at everyStepAt for all of them.
void WriteNewFile(NewFile& file, const Handle& directory, const std::string& shownName, std::string_view bytes,
                  const EntryStatus* old, std::optional<halt::HaltPlace> everyStepAt = std::nullopt);

// Removes plain files of the pattern that this user owns, or owner (a save
// gives its new file the old one's owner): what a save killed half-way left
// in that directory. Nothing where the directory cannot be listed.
void RemoveLeftovers(const Handle& directory, unsigned owner);

// A rename that never replaces: RENAME_NOREPLACE, or where the file system
// has none a hard link and the old name's removal, or where it has neither
// a rename after the target is found free. EEXIST when the target is taken.
int RenameWithoutReplacing(int directory, const std::string& from, int targetDirectory, const std::string& to);

// True for the errors of a file system that makes no hard links.
bool LinksUnsupportedError(int error);
// True for the errors of a file system whose rename takes no flags
// (RENAME_NOREPLACE, RENAME_EXCHANGE).
bool RenameFlagUnsupportedError(int error);

}  // namespace files
