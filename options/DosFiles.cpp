/*
 * Gives the options code file access by DOS rules on Linux: names are found whatever their letter
 * case, failures carry DOS error numbers, and text ends at Ctrl-Z. Most operations return a
 * FileResult, which SystemFailure builds from errno, and CheckFileStep turns a failed one into a
 * thrown IoHalt. NewFile collects a file's contents away from its final name: Create comes first,
 * then the writes, TakeOver and Flush while the descriptor is open, then Close, and Commit last.
 * What was not committed goes with Discard or the destructor. TextReader gives lines from a file
 * through a buffer or directly from the caller's bytes, both by way of Fill, NextStop and
 * AtLineEnd.
 */
#include "options/DosFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "text/Text.h"

namespace options {
namespace {

// DosErrorNumber takes the first row that matches. An error without a row becomes GeneralFailure.
struct ErrorMapping {
    int SystemError;
    int ErrorNumber;
};

// ENOENT (2 or 3) and ENOSPC/EDQUOT (5 or 101) depend on the step; see DosErrorNumber.
constexpr ErrorMapping ErrorTable[] = {
    {ENOTDIR, files::PathNotFound}, {ENAMETOOLONG, files::PathNotFound}, {ELOOP, files::PathNotFound},
    {EMFILE, files::TooManyOpenFiles}, {ENFILE, files::TooManyOpenFiles},
    {EACCES, files::AccessDenied}, {EPERM, files::AccessDenied}, {EEXIST, files::AccessDenied},
    {EISDIR, files::AccessDenied}, {EBUSY, files::AccessDenied}, {ETXTBSY, files::AccessDenied},
    {EXDEV, files::NotSameDevice},
    {ENOSPC, files::DiskFull}, {EDQUOT, files::DiskFull}, {EFBIG, files::DiskFull},
    {EROFS, files::WriteProtected},
    {ENXIO, files::DriveNotReady}, {ENODEV, files::DriveNotReady}, {ENOMEDIUM, files::DriveNotReady},
    {EIO, files::GeneralFailure},
};

// Cleared at every open, and the editor's files are a few kilobytes.
constexpr std::size_t ReadChunk = 16 * 1024;
// Ends the text wherever it stands; TextReader gives nothing that follows it.
constexpr char CtrlZ = 26;

// The bytes that end a line's text.
constexpr char LineStopBytes[] = {'\r', '\n', CtrlZ};

// Interrupted and would-block calls are tried again; they are not failures.
template <typename Call>
auto Retry(Call call) {
    // Needs a call that reports failure as -1 with errno set. Any other outcome is handed on with
    // errno untouched, so the caller can still read it.
    for (;;) {
        auto result = call();
        if (result != -1 || (errno != EINTR && errno != EAGAIN)) {
            return result;
        }
    }
}

// The DOS read-only attribute: no write bit for anyone.
bool IsReadOnly(const struct stat& status) {
    // Looks at the mode bits, not at what this user may do: 0444 is read-only even for root, 0464
    // is not. A link's own bits say nothing about its file, so links do not count.
    return !S_ISLNK(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Asks for "a" when given "a/b.dat", for "/" when given "/b.dat" and for "." when given "b.dat". A
// link to a directory counts as one.
bool ParentPresent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat status {};
    return ::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "Cannot open Vnconfig.dat: No such file or directory"; path decides between 2 and 3.
// The texts are built in here, after the caller has read errno.
FileResult SystemFailure(int systemError, FileStep step, const std::string& path, std::string_view verb,
                         std::string_view object) {
    // The number comes from the error, the step and path; verb and object go only into the text.
    // RenameFile can therefore name both files in the text while path stays a single name.
    return {DosErrorNumber(systemError, step, path),
            "Cannot " + std::string(verb) + " " + std::string(object) + ": " +
                std::error_code(systemError, std::generic_category()).message()};
}

// For refusals decided here, where no system call has failed and there is no errno to translate.
FileResult Denied(std::string_view verb, std::string_view object, std::string_view reason) {
    return {files::AccessDenied, "Cannot " + std::string(verb) + " " + std::string(object) + ": " + std::string(reason)};
}

// After EINTR the descriptor is gone on this system; a written file's data went with fsync.
FileResult CloseFile(int& descriptor, const std::string& name) {
    // Already closed counts as success, so closing twice does no harm.
    if (descriptor < 0) {
        return {};
    }
    const int result = ::close(descriptor);
    // Forgotten before the result is looked at: a second close of the same number could hit a file
    // opened since.
    descriptor = -1;
    if (result != 0 && errno != EINTR) {
        return SystemFailure(errno, FileStep::Close, name, "close", name);
    }
    return {};
}

bool SameLetters(std::string_view a, std::string_view b) { return EqualIgnoringCase(a, b); }

// The byte-wise smallest entry of directory that equals component but for letter case.
// An entry named exactly as except does not count.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view component,
                                            std::string_view except = {}) {
    // A directory that cannot be read gives the same answer as one without a match.
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view entryName = entry->d_name;
        // Taking the smallest makes the choice independent of the order readdir gives. With
        // ABC.DAT and Abc.dat both there, abc.dat finds ABC.DAT, because 'B' (66) comes before 'b'
        // (98).
        if (entryName != except && SameLetters(entryName, component) && (!best || entryName < *best)) {
            // Copied, because the next readdir may overwrite the entry.
            best = std::string(entryName);
        }
    }
    ::closedir(stream);
    return best;
}

// RandomPart draws from these characters and IsLeftoverName accepts no others, so both must use
// the same set or leftovers would no longer be recognised.
constexpr char LeftoverAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The flags a file system keeps beside the mode: immutable, append-only.
bool FlagsForbidChange(const std::string& path, bool directory) {
    // O_NONBLOCK and O_NOFOLLOW matter if the name has changed hands since the caller looked:
    // neither a FIFO nor a link is waited on or followed.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // False also when the file cannot be opened or its file system keeps no such flags, so false
    // does not prove that the file can be changed.
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::string RandomPart() {
    unsigned char bytes[LeftoverRandomLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // May give fewer bytes than asked for or be interrupted, hence the loop.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // Without the random source the name is still unique, only guessable;
            // O_EXCL and O_NOFOLLOW keep it safe.
            for (; got < sizeof bytes; ++got) {
                // The shift runs through 0, 8, 16 and 24, so the four bytes of the process number
                // are used in turn.
                bytes[got] = static_cast<unsigned char>((::getpid() >> (got % 4 * 8)) ^ (got * 37));
            }
        }
    }
    std::string part;
    for (const unsigned char byte : bytes) {
        // The size less one leaves out the closing zero, which gives 36 characters. Byte 40
        // becomes 40 % 36 = 4, the letter e.
        part += LeftoverAlphabet[byte % (sizeof LeftoverAlphabet - 1)];
    }
    return part;
}

// Strict on prefix, length and characters, with letter case counting, because RemoveLeftovers
// deletes files by this answer.
bool IsLeftoverName(std::string_view name) {
    const std::string_view prefix = LeftoverPrefix;
    if (name.size() != prefix.size() + LeftoverRandomLength || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of(LeftoverAlphabet) == std::string_view::npos;
}

// Leaves out "." so a plain name stays plain, and adds no second slash after "/". The directory
// must not be empty, since its last character is read.
std::string InDirectory(const std::string& directory, std::string_view name) {
    return directory == "." ? std::string(name) : directory + (directory.back() == '/' ? "" : "/") + std::string(name);
}

}  // namespace

// Folds only A to Z, whatever the locale; accented and other bytes must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Gives "a" for "a/b", "/" for "/b" and "." for a name without a slash, so the result can be
// opened as a directory.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string LastPartOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

EntryStatus StatusOf(const std::string& path, bool followLink) {
    EntryStatus entry;
    struct statx status {};
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    // Any failure leaves Present unset, so a missing entry and one that may not be looked at give
    // the same answer. Plain stat would not tell the mount or the attributes.
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0) {
        return entry;
    }
    entry.Present = true;
    entry.Regular = S_ISREG(status.stx_mode);
    entry.Directory = S_ISDIR(status.stx_mode);
    entry.Link = S_ISLNK(status.stx_mode);
    // Major number in the upper 32 bits, minor in the lower. NewFile::Identify packs it the same
    // way, and Commit compares the two.
    entry.Device = (static_cast<unsigned long long>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    entry.Inode = status.stx_ino;
    // Zero stands for a mount number the kernel did not give.
    entry.MountId = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
    entry.Owner = status.stx_uid;
    entry.Group = status.stx_gid;
    entry.Permissions = status.stx_mode & 07777u;
    constexpr auto unchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    // The mask says which attributes the file system reports at all. Unless both are covered, a
    // zero bit proves nothing and the older flags are asked for, though only for plain files and
    // directories, since that means opening the entry.
    if ((status.stx_attributes_mask & unchangeable) == unchangeable) {
        entry.Unchangeable = (status.stx_attributes & unchangeable) != 0;
    } else if (entry.Regular || entry.Directory) {
        entry.Unchangeable = FlagsForbidChange(path, entry.Directory);
    }
    return entry;
}

// Compares the directories themselves and not their spelling, so an absolute path or one through a
// link is recognised as well.
bool InCurrentDirectory(const std::string& path) {
    return StatusOf(DirectoryOf(path), true).SameEntry(StatusOf(".", true));
}

bool OnReadOnlyFileSystem(const std::string& path) {
    struct statvfs status {};
    // A path that cannot be queried counts as not read-only.
    return ::statvfs(path.c_str(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

// After a successful Commit no name is left here, so the saved file stays.
NewFile::~NewFile() { Discard(); }

// A file that never got a name disappears with its descriptor; a named one has to be unlinked.
// Both fields are reset, so calling this again does nothing.
void NewFile::Discard() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!name_.empty()) {
        ::unlink(name_.c_str());
        name_.clear();
    }
}

FileResult NewFile::Create(const std::string& directory, const std::string& shownName, unsigned mode) {
    // The object can be used again: whatever an earlier Create left is dropped first.
    Discard();
    directory_ = directory;
    shownName_ = shownName;
    // Unnamed, a kill leaves nothing; it gets its name through /proc when complete.
    if (::access("/proc/self/fd", X_OK) == 0) {
        // O_EXCL must stay out of these flags: with O_TMPFILE it would forbid the later link that
        // gives the file its name.
        descriptor_ = Retry([&] { return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
        if (descriptor_ >= 0) {
            unnamed_ = true;
            return Identify();
        }
        // These three mean that the kernel or the file system has no unnamed files, so a named one
        // is tried below. Any other error is reported at once.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return SystemFailure(errno, FileStep::Create, shownName, "create", shownName);
        }
    }
    unnamed_ = false;
    // Only a name that is already there is worth another try; any other error leaves the loop with
    // errno still set for the report.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = InDirectory(directory, LeftoverPrefix + RandomPart());
        descriptor_ = Retry([&] {
            return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        });
        if (descriptor_ >= 0) {
            // Set only once the file has been created here, so Discard cannot unlink a file that
            // already had this name.
            name_ = name;
            return Identify();
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return SystemFailure(errno, FileStep::Create, shownName, "create", shownName);
}

// Takes device and inode from the descriptor, not from a name, so Commit can tell whether the name
// still leads to this file.
FileResult NewFile::Identify() {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        return SystemFailure(errno, FileStep::Create, shownName_, "create", shownName_);
    }
    identity_.Present = true;
    identity_.Device = (static_cast<unsigned long long>(major(status.st_dev)) << 32) | minor(status.st_dev);
    identity_.Inode = status.st_ino;
    return {};
}

FileResult NewFile::Write(std::string_view bytes) {
    std::size_t written = 0;
    // A write may take only part of the bytes; the loop goes on with the rest. Empty input writes
    // nothing and succeeds.
    while (written < bytes.size()) {
        const ssize_t count =
            Retry([&] { return ::write(descriptor_, bytes.data() + written, bytes.size() - written); });
        if (count < 0) {
            return SystemFailure(errno, FileStep::Write, shownName_, "write", shownName_);
        }
        // Without this a write that takes nothing would be repeated for ever.
        if (count == 0) {
            return {files::DiskFull, "Cannot write " + shownName_ + ": the disk took no more bytes"};
        }
        written += static_cast<std::size_t>(count);
    }
    return {};
}

// The text must come without its line end. Both go out through one Write.
FileResult NewFile::WriteLine(std::string_view text) {
    std::string bytes(text);
    bytes += "\r\n";
    return Write(bytes);
}

// Gives the new file the owner and permissions of the one it replaces, or the usual ones for a new
// file when old is null. Works on the descriptor, so it has to come before Close.
FileResult NewFile::TakeOver(const EntryStatus* old) {
    unsigned permissions = 0;
    if (old != nullptr) {
        // Only root may give a file away; for anyone else the new file stays their own.
        if (::geteuid() == 0 && Retry([&] { return ::fchown(descriptor_, old->Owner, old->Group); }) != 0) {
            return SystemFailure(errno, FileStep::Create, shownName_, "give the owner of the old file to", shownName_);
        }
        // Drops the set-user, set-group and sticky bits: 04755 becomes 0755.
        permissions = old->Permissions & 0777u;
    } else {
        // The mask can be read only by setting it, so it is put back at once. It belongs to the
        // whole process.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 022 this gives 0666 & ~022 = 0644. It is worked out by hand because
        // fchmod, unlike open, does not apply the mask.
        permissions = 0666u & ~static_cast<unsigned>(mask);
    }
    if (Retry([&] { return ::fchmod(descriptor_, permissions); }) != 0) {
        return SystemFailure(errno, FileStep::Create, shownName_, "set the permissions of", shownName_);
    }
    return {};
}

FileResult NewFile::Flush() {
    // EINVAL means that this kind of file cannot be synced, which is no failure of the data.
    if (Retry([&] { return ::fsync(descriptor_); }) != 0 && errno != EINVAL) {
        return SystemFailure(errno, FileStep::Flush, shownName_, "flush", shownName_);
    }
    return {};
}

FileResult NewFile::Close() {
    // The unnamed file is reached through its entry in /proc, which exists only while the
    // descriptor is open, so the name has to be given before the close.
    if (unnamed_ && descriptor_ >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        for (int attempt = 0; attempt < 16 && name_.empty(); ++attempt) {
            const std::string name = InDirectory(directory_, LeftoverPrefix + RandomPart());
            // The entry in /proc is itself a link; AT_SYMLINK_FOLLOW makes the new name point at
            // the file behind it.
            if (Retry([&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW); }) ==
                0) {
                name_ = name;
            } else if (errno != EEXIST) {
                return SystemFailure(errno, FileStep::Close, shownName_, "close", shownName_);
            }
        }
        // All 16 names were taken. The error is given outright, since errno need not tell it any
        // more at this point.
        if (name_.empty()) {
            return SystemFailure(EEXIST, FileStep::Close, shownName_, "close", shownName_);
        }
    }
    return CloseFile(descriptor_, shownName_);
}

// Puts the closed file under its final name. With expected, name must still be the entry the
// caller saw and is replaced; without it, name must be free. It needs the name that Create or
// Close has set.
FileResult NewFile::Commit(const std::string& name, const EntryStatus* expected) {
    const auto taken = [&] { return Denied("save", name, "somebody else's file took its name during the save"); };
    // Our file, not one put in its place under its name.
    const EntryStatus ours = StatusOf(name_);
    if (!ours.Regular || (identity_.Present && !ours.SameEntry(identity_))) {
        return taken();
    }
    if (expected != nullptr) {
        const EntryStatus now = StatusOf(name);
        // A rename over a link would replace the link and leave the file behind it as it was, so a
        // link is refused.
        if (!now.SameEntry(*expected) || now.Link) {
            return taken();
        }
        // Replaces the old file in one step: whoever opens the name finds the old contents or the
        // new, not a part of either.
        if (Retry([&] { return ::rename(name_.c_str(), name.c_str()); }) != 0) {
            return SystemFailure(errno, FileStep::Rename, name, "save", name);
        }
    } else if (Retry([&] {
                   return ::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
               }) != 0) {
        if (errno == EEXIST) {
            return taken();
        }
        // These say that the flag is not supported here, so the link below does the work. Other
        // errors are real failures.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return SystemFailure(errno, FileStep::Rename, name, "save", name);
        }
        // A link fails where the name is taken, as the rename would.
        if (Retry([&] { return ::link(name_.c_str(), name.c_str()); }) != 0) {
            return errno == EEXIST ? taken() : SystemFailure(errno, FileStep::Rename, name, "save", name);
        }
        ::unlink(name_.c_str());
    }
    // From here on Discard has nothing to unlink, so it cannot take away the saved file.
    name_.clear();
    // Looks once more at what the final name leads to, so success is reported only if it is the
    // file written here.
    if (!StatusOf(name).SameEntry(ours)) {
        return taken();
    }
    return {};
}

void RemoveLeftovers(const std::string& directory, unsigned owner) {
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) {
        return;
    }
    // The names are gathered first and deleted after the directory is closed, so it does not
    // change while it is being read.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(stream)) {
        if (IsLeftoverName(entry->d_name)) {
            leftovers.push_back(InDirectory(directory, entry->d_name));
        }
    }
    ::closedir(stream);
    for (const std::string& name : leftovers) {
        struct stat status {};
        // Deletes plain files only, and only those of this user or of the given owner; the second
        // matters because TakeOver may already have given a file to the old one's owner. lstat
        // keeps a link from being judged by its target.
        if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            (status.st_uid == ::geteuid() || status.st_uid == owner)) {
            ::unlink(name.c_str());
        }
    }
}

int DosErrorNumber(int systemError, FileStep step, const std::string& path) {
    if (systemError == ENOENT) {
        // For "sub/x.dat" the answer is file not found if sub is a directory, and path not found
        // if it is missing.
        return ParentPresent(path) ? files::FileNotFound : files::PathNotFound;
    }
    // Out of room for a directory entry is a denied access, out of room for data a full disk.
    if ((systemError == ENOSPC || systemError == EDQUOT) &&
        (step == FileStep::Create || step == FileStep::Rename)) {
        return files::AccessDenied;
    }
    // ENOSPC and EDQUOT get this far only from steps other than Create and Rename, and there the
    // table's full disk applies.
    for (const ErrorMapping& mapping : ErrorTable) {
        if (mapping.SystemError == systemError) {
            return mapping.ErrorNumber;
        }
    }
    return files::GeneralFailure;
}

// The point where a returned failure becomes an exception; a success passes through without
// effect.
void CheckFileStep(const FileResult& result, files::HaltPlace place) {
    if (result.Failed()) {
        throw files::IoHalt{result.ErrorNumber, place, result.Detail};
    }
}

// Finds the spelling a name has on disk, part by part from the left. With a directory data and no
// such file in it, "DATA/New.dat" becomes "data/New.dat". The result need not exist.
std::string ResolveFileName(const std::string& name) {
    struct stat status {};
    // A name that is there exactly as spelled wins over any other spelling, and no directory is
    // searched.
    if (name.empty() || ::lstat(name.c_str(), &status) == 0) {
        return name;
    }
    std::string resolved;
    // Cleared at the first part that has no match; nothing below it can exist, so the rest is kept
    // as given.
    bool matching = true;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] == '/') {
            resolved += '/';
            ++i;
            continue;
        }
        std::size_t end = name.find('/', i);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string component = name.substr(i, end - i);
        if (matching && component != "." && component != "..") {
            const std::string exact = resolved + component;
            if (::lstat(exact.c_str(), &status) != 0) {
                if (auto found = FindIgnoringCase(resolved.empty() ? "." : resolved, component)) {
                    component = std::move(*found);
                } else {
                    matching = false;
                }
            }
        }
        resolved += component;
        i = end;
    }
    return resolved;
}

// Tells more than presence: the file must open for reading and writing and have a write bit. A
// directory fails at the open.
bool FileExists(const std::string& name) {
    const std::string resolved = ResolveFileName(name);
    const int descriptor =
        Retry([&] { return ::open(resolved.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    // Root can open a file without write bits, so the mode is checked as well.
    const bool writable = ::fstat(descriptor, &status) == 0 && !IsReadOnly(status);
    ::close(descriptor);
    return writable;
}

// Any entry counts, including a directory or a link that leads nowhere, since each of them
// occupies the name.
bool NameTaken(const std::string& name) {
    struct stat status {};
    return ::lstat(ResolveFileName(name).c_str(), &status) == 0;
}

bool NameTakenBesides(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The same name serves as pattern and as exception: for a.dat an A.DAT counts, a.dat itself
    // does not.
    return FindIgnoringCase(directory, base, base).has_value();
}

bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    // Follows links and compares device and inode, so two hard links to one file are the same. If
    // either name is missing the answer is false.
    return ::stat(ResolveFileName(first).c_str(), &a) == 0 && ::stat(ResolveFileName(second).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileResult DeleteFile(const std::string& name) {
    const std::string resolved = ResolveFileName(name);
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0) {
        return SystemFailure(errno, FileStep::Delete, resolved, "delete", resolved);
    }
    // Unlinking asks for write permission on the directory, not on the file, so the DOS rule has
    // to be applied by hand.
    if (IsReadOnly(status)) {
        return Denied("delete", resolved, "the file is read-only");
    }
    if (Retry([&] { return ::unlink(resolved.c_str()); }) != 0) {
        return SystemFailure(errno, FileStep::Delete, resolved, "delete", resolved);
    }
    return {};
}

// Changes nothing, so it can be asked ahead of a rename; RenameFile asks it again itself.
FileResult RenameRefused(const std::string& from) {
    const std::string source = ResolveFileName(from);
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) {
        return SystemFailure(errno, FileStep::Rename, source, "rename", source);
    }
    if (S_ISDIR(status.st_mode)) {
        return Denied("rename", source, "it is a directory");
    }
    if (IsReadOnly(status)) {
        return Denied("rename", source, "the file is read-only");
    }
    return {};
}

FileResult RenameFile(const std::string& from, const std::string& to) {
    const std::string source = ResolveFileName(from);
    // Resolved as well, so a new name that differs from a present one only in letter case is
    // refused below.
    const std::string target = ResolveFileName(to);
    const std::string renaming = source + " to " + to;
    if (FileResult refused = RenameRefused(source); refused.Failed()) {
        return refused;
    }
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0) {
        return Denied("rename", renaming, target + " is there already");
    }
    // The flag makes the rename fail if the target has appeared since the check above.
    if (Retry([&] { return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE); }) ==
        0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return SystemFailure(errno, FileStep::Rename, source, "rename", renaming);
    }
    // No RENAME_NOREPLACE on this file system: a link fails instead of replacing too.
    if (Retry([&] { return ::link(source.c_str(), target.c_str()); }) != 0) {
        return SystemFailure(errno, FileStep::Rename, source, "rename", renaming);
    }
    if (Retry([&] { return ::unlink(source.c_str()); }) != 0) {
        // Kept because the unlink that follows may overwrite errno. That unlink takes the new name
        // away again, so a failed rename leaves the file under its old one.
        const int error = errno;
        ::unlink(target.c_str());
        return SystemFailure(error, FileStep::Rename, source, "rename", renaming);
    }
    return {};
}

// Syncing a file does not cover its directory entry; a new or changed name needs this as well to
// last through a crash.
FileResult FlushDirectory(const std::string& directory) {
    const int descriptor =
        Retry([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor < 0) {
        return SystemFailure(errno, FileStep::Flush, directory, "open directory", directory);
    }
    const int result = Retry([&] { return ::fsync(descriptor); });
    // Read before the close, which may change it.
    const int error = errno;
    ::close(descriptor);
    // Some file systems cannot sync a directory; there is nothing more to do there.
    if (result != 0 && error != EINVAL) {
        return SystemFailure(error, FileStep::Flush, directory, "flush directory", directory);
    }
    return {};
}

TextReader::~TextReader() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

FileResult TextReader::Open(const std::string& name) {
    // The spelling found on disk is kept, so messages name the file that was really opened.
    name_ = ResolveFileName(name);
    // Without waiting: a FIFO or a terminal of that name must not hold the editor up.
    descriptor_ = Retry([&] { return ::open(name_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); });
    if (descriptor_ < 0) {
        return SystemFailure(errno, FileStep::Open, name_, "open", name_);
    }
    // A directory opens for reading and would fail only at the first read;
    // anything else but a plain file could block at it.
    struct stat status {};
    // If fstat fails, the zeroed mode is no directory either, so the refusal below speaks of a
    // file that is not plain.
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool directory = S_ISDIR(status.st_mode);
        ::close(descriptor_);
        descriptor_ = -1;
        // EISDIR is passed outright, as errno tells nothing about the directory here; the table
        // makes it a denied access.
        return directory ? SystemFailure(EISDIR, FileStep::Open, name_, "open", name_)
                         : Denied("open", name_, "it is not a plain file");
    }
    buffer_.resize(ReadChunk);
    // Taken after the resize, which may move the buffer.
    data_ = buffer_.data();
    position_ = filled_ = 0;
    ForgetStops();
    ended_ = false;
    failure_ = {};
    return {};
}

// The bytes are not copied, so they must stay in place for as long as lines are read from them. A
// file opened earlier has to be closed first.
void TextReader::OpenBytes(std::string_view bytes) {
    assert(descriptor_ < 0);
    // Without a descriptor the first fill is the last: the bytes are all there is.
    data_ = bytes.data();
    position_ = 0;
    filled_ = bytes.size();
    ForgetStops();
    ended_ = false;
    failure_ = {};
}

// True means that there is a byte at position_, so it has to be asked before data_ is looked at
// there. It reads again only when everything filled has been used.
bool TextReader::Fill() {
    if (position_ < filled_) {
        return true;
    }
    if (ended_ || descriptor_ < 0) {
        return false;
    }
    const ssize_t count = Retry([&] { return ::read(descriptor_, buffer_.data(), buffer_.size()); });
    // Zero is the end of the file, below zero an error. Both end the reading, but only the error
    // leaves a failure behind, by which ReadLine tells them apart.
    if (count <= 0) {
        if (count < 0) {
            failure_ = SystemFailure(errno, FileStep::Read, name_, "read", name_);
        }
        ended_ = true;
        return false;
    }
    position_ = 0;
    filled_ = static_cast<std::size_t>(count);
    // The remembered stops point into the contents just overwritten.
    ForgetStops();
    return true;
}

bool TextReader::ReadLine(std::string& line) {
    line.clear();
    // A Ctrl-Z at the start of a line gives no further line, while one after some text still
    // closes that text as the last line.
    if (!Fill() || data_[position_] == CtrlZ) {
        ended_ = true;
        return false;
    }
    for (;;) {
        if (!Fill()) {
            // The physical end closes the last line; a read error loses it.
            return !failure_.Failed();
        }
        const char* begin = data_ + position_;
        const char* end = data_ + filled_;
        const char* stop = NextStop();
        // What goes beyond the limit is dropped but still passed over, so the rest of a long line
        // does not turn up as a line of its own. The inner minimum keeps the unsigned difference
        // from wrapping.
        const std::size_t room = text::MaxTextLength - std::min(line.size(), text::MaxTextLength);
        line.append(begin, std::min(static_cast<std::size_t>(stop - begin), room));
        position_ += static_cast<std::size_t>(stop - begin);
        // Otherwise the filled part ran out within the line, and the next round goes on with the
        // following chunk.
        if (stop != end) {
            return AtLineEnd(line);
        }
    }
}

bool TextReader::ReadLine(std::string_view& text, std::string& line) {
    // From a file, text views line and holds only until line changes. From bytes, it views them
    // directly without a copy, which works because they are not overwritten by a refill.
    if (descriptor_ >= 0) {
        const bool read = ReadLine(line);
        text = line;
        return read;
    }
    if (!Fill() || data_[position_] == CtrlZ) {
        ended_ = true;
        return false;
    }
    const char* begin = data_ + position_;
    const char* stop = NextStop();
    text = std::string_view(begin, std::min(static_cast<std::size_t>(stop - begin), text::MaxTextLength));
    position_ += static_cast<std::size_t>(stop - begin);
    // The end of the bytes closes the last line; nothing after it can fail.
    return stop == data_ + filled_ || AtLineEnd(line);
}

// The first CR, LF or Ctrl-Z from the position on, or the end of what is
// filled. Each is found by memchr and kept until the reading passes it, so
// every byte is looked at once for each, and never one by one.
const char* TextReader::NextStop() {
    const char* here = data_ + position_;
    const char* end = data_ + filled_;
    const char* stop = end;
    for (std::size_t i = 0; i < std::size(LineStopBytes); ++i) {
        const char*& next = nextStops_[i];
        // In "ab\ncd\r\n" the first call finds the CR at 5 and the LF at 2 and stops at 2. The
        // next starts at 3, keeps the CR, looks only for a new LF, at 6, and stops at 5. The end
        // stands for a byte that is not there.
        if (next == nullptr || next < here) {
            const void* found = std::memchr(here, LineStopBytes[i], static_cast<std::size_t>(end - here));
            next = found != nullptr ? static_cast<const char*>(found) : end;
        }
        stop = std::min(stop, next);
    }
    return stop;
}

// At a CR, LF or Ctrl-Z: takes the line end (CR LF as one) and gives the line.
bool TextReader::AtLineEnd(std::string& line) {
    const char c = data_[position_];
    if (c == CtrlZ) {
        ended_ = true;
        // Everything after the Ctrl-Z is skipped, and with ended_ set Fill reads no more.
        position_ = filled_;
        return true;
    }
    ++position_;
    // The CR may be the last byte of a chunk, so Fill has to fetch the next one to see whether an
    // LF belongs to it. That overwrites the buffer, but the text has been copied to line by then.
    if (c == '\r' && Fill() && data_[position_] == '\n') {
        ++position_;
    }
    // Only that look for the LF can have failed here. The line is given up, as ReadLine does for
    // an error within a line.
    if (failure_.Failed()) {
        line.clear();
        return false;
    }
    return true;
}

FileResult TextReader::Close() { return CloseFile(descriptor_, name_); }

}  // namespace options
