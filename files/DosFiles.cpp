/*
 * Wraps Linux file calls so that a failure comes back as a FileResult, holding a number from
 * DosErrorNumber and a sentence with the reason, until CheckFileStep turns it into a thrown halt.
 * Handle owns a descriptor, and the status functions describe what it stands for without following
 * links. A caller looks at an entry first and then passes the handle to OpenRegularFile, which
 * refuses anything but a plain file and opens the one the handle stands for, whatever has happened
 * to its name. DirectoryListing reads names through a descriptor of its own.
 */
#include "files/DosFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "files/SystemCalls.h"
#include "text/PrintableName.h"

namespace files {
namespace {

// DosErrorNumber searches the table from the top and answers GeneralFailure for an errno that has
// no row.
struct ErrorMapping {
    int SystemError;
    int ErrorNumber;
};

// ENOENT (2 or 3) and ENOSPC/EDQUOT (5 or 101) depend on the step; see DosErrorNumber.
constexpr ErrorMapping ErrorTable[] = {
    {ENOTDIR, halt::PathNotFound}, {ENAMETOOLONG, halt::PathNotFound}, {ELOOP, halt::PathNotFound},
    {EMFILE, halt::TooManyOpenFiles}, {ENFILE, halt::TooManyOpenFiles},
    {EACCES, halt::AccessDenied}, {EPERM, halt::AccessDenied}, {EEXIST, halt::AccessDenied},
    {EISDIR, halt::AccessDenied}, {EBUSY, halt::AccessDenied}, {ETXTBSY, halt::AccessDenied},
    {EXDEV, halt::NotSameDevice},
    {ENOSPC, halt::DiskFull}, {EDQUOT, halt::DiskFull}, {EFBIG, halt::DiskFull},
    {EROFS, halt::WriteProtected},
    {ENXIO, halt::DriveNotReady}, {ENODEV, halt::DriveNotReady}, {ENOMEDIUM, halt::DriveNotReady},
    {EIO, halt::GeneralFailure},
};

// The flags a file system keeps beside the mode: immutable, append-only.
bool FlagsForbidChange(const Handle& handle, bool directory) {
    if (!handle.Valid()) {
        return false;
    }
    // Only plain files and directories are ever opened, and only to ask.
    Handle opened;
    if (directory) {
        opened = OpenDirectoryForReading(handle);
    } else {
        // The empty directory handle rules out the second attempt by name, and the result is
        // dropped: a file that cannot be opened leaves opened empty, which reads below as no flags
        // set.
        OpenRegularFile(handle, Handle(), "", O_RDONLY | O_NONBLOCK, "", opened);
    }
    const int descriptor = opened.Get();
    int flags = 0;
    return descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

EntryStatus FromStatx(const struct statx& status) {
    EntryStatus entry;
    entry.Present = true;
    entry.Regular = S_ISREG(status.stx_mode);
    entry.Directory = S_ISDIR(status.stx_mode);
    entry.Link = S_ISLNK(status.stx_mode);
    // Both halves are 32 bits wide, so no two devices share a value: major 8, minor 1 gives
    // 0x800000001.
    entry.Device = (static_cast<unsigned long long>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    entry.Inode = status.stx_ino;
    entry.MountId = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
    entry.Size = status.stx_size;
    entry.Links = status.stx_nlink;
    entry.Owner = status.stx_uid;
    entry.Group = status.stx_gid;
    // Drops the file type from the mode: 0100644 becomes 0644.
    entry.Permissions = status.stx_mode & 07777u;
    return entry;
}

// What a descriptor stands for, without its flags (which StatusOf may open
// the file to ask); false, with errno set, where the system cannot tell.
bool BasicStatusOf(int descriptor, EntryStatus& entry) {
    struct statx status {};
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0) {
        return false;
    }
    entry = FromStatx(status);
    return true;
}

EntryStatus StatusWithFlags(int directory, const std::string& name) {
    struct statx status {};
    // With an empty name statx describes the descriptor itself, which needs AT_EMPTY_PATH; without
    // that flag the call would fail with ENOENT.
    const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(directory, name.c_str(), flags, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0) {
        EntryStatus absent;
        // Plain absence leaves both Present false and Error 0; any other failure, such as EACCES,
        // stays in Error so that a caller does not take it for a free name.
        absent.Error = errno == ENOENT ? 0 : errno;
        return absent;
    }
    EntryStatus entry = FromStatx(status);
    constexpr auto unchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    // The mask tells which attributes the file system reports. Unless it reports both, a clear bit
    // proves nothing, and the flags are asked for through an opened descriptor instead.
    if ((status.stx_attributes_mask & unchangeable) == unchangeable) {
        entry.Unchangeable = (status.stx_attributes & unchangeable) != 0;
    } else if (entry.Regular || entry.Directory) {
        // The handle closes what it holds, so the caller's own descriptor is duplicated rather
        // than wrapped.
        const Handle handle(name.empty() ? ::fcntl(directory, F_DUPFD_CLOEXEC, 0)
                                         : ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        entry.Unchangeable = FlagsForbidChange(handle, entry.Directory);
    }
    return entry;
}

}  // namespace

Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        // Release empties other before Reset closes what is held here, so the descriptor has one
        // owner and is closed once.
        Reset(other.Release());
    }
    return *this;
}

int Handle::Release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

void Handle::Reset(int descriptor) {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    descriptor_ = descriptor;
}

FileResult SystemFailure(int systemError, FileStep step, std::string_view verb, std::string_view object) {
    // The number depends on the step while the text is the system's: ENOSPC in Create gives 5
    // beside "No space left on device". With directoryThere left at its default, ENOENT is 2 here,
    // never 3.
    return {DosErrorNumber(systemError, step),
            "Cannot " + std::string(verb) + " " + text::PrintableName(object) + ": " +
                std::error_code(systemError, std::generic_category()).message()};
}

FileResult Denied(std::string_view verb, std::string_view object, std::string_view reason) {
    return {halt::AccessDenied, "Cannot " + std::string(verb) + " " + text::PrintableName(object) + ": " + std::string(reason)};
}

EntryStatus StatusAt(int directory, const std::string& name) { return StatusWithFlags(directory, name); }

EntryStatus StatusOf(const Handle& handle) {
    // An empty handle looks like an absent entry, with Error 0 and no system call made, so errno
    // is left untouched.
    return handle.Valid() ? StatusWithFlags(handle.Get(), "") : EntryStatus{};
}

bool OnReadOnlyFileSystem(const Handle& handle) {
    struct statvfs status {};
    // False also covers an empty handle and a failed query; only true is a definite answer.
    return handle.Valid() && ::fstatvfs(handle.Get(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

bool MayWrite(const Handle& directory, const std::string& name) {
    return MayWrite(directory, name, StatusAt(directory.Get(), name));
}

bool MayWrite(const Handle& directory, const std::string& name, const EntryStatus& status) {
    // The write bits are tested apart from faccessat because root passes W_OK even on mode 0444.
    // AT_EACCESS asks for the effective user, the one an open would be judged by.
    return status.Regular && !status.ReadOnly() && !status.Unchangeable &&
           ::faccessat(directory.Get(), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

Handle OpenDirectoryForReading(const Handle& directory) {
    return Handle(Retry([&] {
        // Looking up "." from the handle reaches the same directory even if its name has been
        // moved or taken since.
        return ::openat(directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    }));
}

// Hands out one record of block_ per call and reads the next block when at_ reaches size_, as it
// does on the first call with both 0. The name points into block_, so it must be used or copied
// before the next call.
bool DirectoryListing::Next(std::string_view& name) {
    // An entry as the system lays it out: inode, offset, record length, type, name.
    constexpr std::size_t LengthAt = 16;
    // 8 bytes of inode, 8 of offset, 2 of length and 1 of type come before the name.
    constexpr std::size_t NameAt = 19;
    if (at_ == size_) {
        if (!listing_.Valid()) return false;
        const ssize_t read = Retry([&] { return ::getdents64(listing_.Get(), block_, sizeof block_); });
        // Zero is the end and a negative value an error; closing the listing makes later calls
        // return false without asking again.
        if (read <= 0) {
            listing_.Reset();
            return false;
        }
        size_ = static_cast<std::size_t>(read);
        at_ = 0;
    }
    unsigned short length = 0;
    std::memcpy(&length, block_ + at_ + LengthAt, sizeof length);
    name = block_ + at_ + NameAt;  // ends with a zero byte
    // The record length includes padding after the name, so it leads to the next record but does
    // not tell where the name ends.
    at_ += length;
    return true;
}

FileResult OpenRegularFile(const Handle& file, const Handle& directory, const std::string& entry, int flags,
                           const std::string& shownName, Handle& opened) {
    EntryStatus status;
    // StatusOf in its place could come back here through FlagsForbidChange, and the two would call
    // each other without end.
    if (!BasicStatusOf(file.Get(), status)) {
        return SystemFailure(errno, FileStep::Open, "open", shownName);
    }
    return OpenRegularFile(file, status, directory, entry, flags, shownName, opened);
}

FileResult OpenRegularFile(const Handle& file, const EntryStatus& status, const Handle& directory,
                           const std::string& entry, int flags, const std::string& shownName, Handle& opened) {
    if (!status.Present) {
        return SystemFailure(file.Valid() ? ENOENT : EBADF, FileStep::Open, "open", shownName);
    }
    if (status.Directory) {
        return SystemFailure(EISDIR, FileStep::Open, "open", shownName);
    }
    if (!status.Regular) {
        // A FIFO or a device is refused before the open, which could block or set the device
        // going.
        return Denied("open", shownName, "it is not a plain file");
    }
    flags |= O_NOCTTY | O_CLOEXEC;
    // Opening this path leads to the object behind the descriptor, with the access rights checked
    // anew for flags. O_NOFOLLOW must not be among the flags, as the path is itself a link.
    const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
    opened.Reset(Retry([&] { return ::open(self.c_str(), flags); }));
    // errno still holds the reason of the open, provided the caller passed opened in empty, so
    // that Reset had nothing to close.
    if (!opened.Valid() && errno == ENOENT && directory.Valid()) {
        // No /proc: the name once more, never followed, and it must be the same file.
        opened.Reset(Retry([&] { return ::openat(directory.Get(), entry.c_str(), flags | O_NOFOLLOW | O_NONBLOCK); }));
        EntryStatus now;
        if (opened.Valid() && (!BasicStatusOf(opened.Get(), now) || !now.SameEntry(status))) {
            opened.Reset();
            return Denied("open", shownName, "somebody else's file took its name");
        }
    }
    if (!opened.Valid()) {
        return SystemFailure(errno, FileStep::Open, "open", shownName);
    }
    return {};
}

int DosErrorNumber(int systemError, FileStep step, bool directoryThere) {
    if (systemError == ENOENT) {
        return directoryThere ? halt::FileNotFound : halt::PathNotFound;
    }
    // Out of room for a directory entry is a denied access, out of room for data a full disk.
    if ((systemError == ENOSPC || systemError == EDQUOT) && (step == FileStep::Create || step == FileStep::Rename)) {
        return halt::AccessDenied;
    }
    // ENOSPC in Write gets here and gives DiskFull; in Create or Rename it was answered above.
    for (const ErrorMapping& mapping : ErrorTable) {
        if (mapping.SystemError == systemError) {
            return mapping.ErrorNumber;
        }
    }
    return halt::GeneralFailure;
}

void CheckFileStep(const FileResult& result, halt::HaltPlace place) {
    if (result.Failed()) {
        throw halt::IoHalt{result.ErrorNumber, place, result.Detail};
    }
}

}  // namespace files
