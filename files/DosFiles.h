// The file steps the program needs, with the error numbers the user knows,
// on open handles: a name is looked up once, every later step is relative to
// the handle it gave.
#pragma once

#include <string>
#include <string_view>

#include "halt/Halt.h"

namespace files {

// The outcome of one file step: 0 or the error number, and a line for a person.
struct FileResult {
    int ErrorNumber = 0;
    std::string Detail;

    bool Failed() const { return ErrorNumber != 0; }
};

// Throws halt::IoHalt at that place when the step failed.
void CheckFileStep(const FileResult& result, halt::HaltPlace place);

enum class FileStep { Open, Create, Read, Write, Flush, Close, Delete, Rename };

// The error number for a failed system call (errno) in that step. ENOENT is
// 2 when the directory of the name is there, 3 when it is not.
int DosErrorNumber(int systemError, FileStep step, bool directoryThere = true);

// "Cannot <verb> <object>: <the system's reason>", with the step's error number.
FileResult SystemFailure(int systemError, FileStep step, std::string_view verb, std::string_view object);
// The same refused by the program itself: access denied (5).
FileResult Denied(std::string_view verb, std::string_view object, std::string_view reason);


// An open descriptor, closed with its owner.
class Handle {
public:
    Handle() = default;
    explicit Handle(int descriptor) : descriptor_(descriptor) {}
    Handle(Handle&& other) noexcept : descriptor_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }

    int Get() const { return descriptor_; }
    bool Valid() const { return descriptor_ >= 0; }
    int Release();
    void Reset(int descriptor = -1);

private:
    int descriptor_ = -1;
};

// A directory entry as it stands, links not followed.
struct EntryStatus {
    bool Present = false;
    bool Regular = false;
    bool Directory = false;
    bool Link = false;
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    unsigned long long MountId = 0;  // 0 where the system does not tell
    unsigned long long Size = 0;
    unsigned long long Links = 0;  // hard links to it
    unsigned Owner = 0;
    unsigned Group = 0;
    unsigned Permissions = 0;  // the low twelve mode bits
    bool Unchangeable = false;  // immutable or append-only: no rename, no delete, no link
    int Error = 0;  // errno where the entry could not be looked at, other than for its absence

    bool SameEntry(const EntryStatus& other) const {
        return Present && other.Present && Device == other.Device && Inode == other.Inode;
    }
    // The read-only attribute of the system the files come from: no write
    // bit for anyone, whoever asks.
    bool ReadOnly() const { return Present && !Link && (Permissions & 0222u) == 0; }
};

// The entry name in the directory of that handle (AT_FDCWD for the current
// one), or, with an empty name, what the handle itself stands for.
EntryStatus StatusAt(int directory, const std::string& name);
EntryStatus StatusOf(const Handle& handle);

// True when the file system that holds the handle's object is mounted read-only.
bool OnReadOnlyFileSystem(const Handle& handle);

// True when this user may open that regular file for writing: permission,
// no read-only file system, no immutable flag, and a write bit set.
bool MayWrite(const Handle& directory, const std::string& name);
// The same for the entry's status looked at already.
bool MayWrite(const Handle& directory, const std::string& name, const EntryStatus& status);

// An O_RDONLY descriptor of the directory a handle stands for: what listing,
// flushing and locking need, which an O_PATH handle serves for none of them.
// Invalid where the directory may not be read.
Handle OpenDirectoryForReading(const Handle& directory);

// The names of a directory's entries, "." and ".." among them, read from the
// system a block at a time: no stream to set up, no buffer on the heap.
class DirectoryListing {
public:
    explicit DirectoryListing(const Handle& directory) : listing_(OpenDirectoryForReading(directory)) {}
    // False where the directory may not be read.
    bool Valid() const { return listing_.Valid(); }
    // The next name; false at the end, or where the rest cannot be read.
    bool Next(std::string_view& name);

private:
    Handle listing_;
    alignas(8) char block_[8192];
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

// Opens the regular file a handle (O_PATH, links not followed) stands for,
// through that same handle, with flags (O_RDONLY and the like); anything
// else is refused before it is opened. entry and directory serve where
// /proc is missing: the name is opened without following a link and must
// be the handle's file.
FileResult OpenRegularFile(const Handle& file, const Handle& directory, const std::string& entry, int flags,
                           const std::string& shownName, Handle& opened);
// The same for a handle whose status was looked at already (a handle's
// entry stays what it is: only its name can be taken by another).
FileResult OpenRegularFile(const Handle& file, const EntryStatus& status, const Handle& directory,
                           const std::string& entry, int flags, const std::string& shownName, Handle& opened);

}  // namespace files
