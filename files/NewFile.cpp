/*
 * Writes a new file next to the entry it is meant for and then renames it into place, so that the
 * entry never shows a half-written file. A NewFile is driven in the order Create, Write, TakeOver,
 * Flush, Close, Commit; WriteNewFile runs these up to Close and leaves the last to its caller. The
 * steps share the open descriptor, the borrowed directory and name_: while name_ is set, Discard,
 * and so the destructor, removes the file of that name. Create makes the file unnamed or named,
 * and Close brings both to the same state, closed under a random name.
 */
#include "files/NewFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/Places.h"
#include "files/SystemCalls.h"
#include "text/PrintableName.h"

namespace files {
namespace {

// Names are made from this set and recognised by it, so a character taken out would leave older
// leftovers unrecognised. It holds 36 characters; sizeof counts 37 with the closing null.
constexpr char LeftoverAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NameAttempts = 16;

// The length must fit exactly: 15 characters of prefix and 12 random ones make 27, so a longer
// name with the same beginning is left alone.
bool IsLeftoverName(std::string_view name) {
    const std::string_view prefix = LeftoverPrefix;
    if (name.size() != prefix.size() + LeftoverRandomLength || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of(LeftoverAlphabet) == std::string_view::npos;
}

}  // namespace

bool RenameFlagUnsupportedError(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// EEXIST is left out on purpose: it means that links do work and the name is taken, which callers
// handle differently.
bool LinksUnsupportedError(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

std::string LeftoverName() {
    unsigned char bytes[LeftoverRandomLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may give fewer bytes than asked for, so the loop goes on from where the last
        // call stopped.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // Without the random source the name is still unique, only guessable;
            // O_EXCL and O_NOFOLLOW keep it safe.
            for (; got < sizeof bytes; ++got) {
                bytes[got] = static_cast<unsigned char>((::getpid() >> (got % 4 * 8)) ^ (got * 37));
            }
        }
    }
    std::string name = LeftoverPrefix;
    for (const unsigned char byte : bytes) {
        // The remainder picks the character: byte 37 gives 37 % 36 = 1, which is "b".
        name += LeftoverAlphabet[byte % (sizeof LeftoverAlphabet - 1)];
    }
    return name;
}

int RenameWithoutReplacing(int directory, const std::string& from, int targetDirectory, const std::string& to) {
    if (Retry([&] { return ::renameat2(directory, from.c_str(), targetDirectory, to.c_str(), RENAME_NOREPLACE); }) ==
        0) {
        return 0;
    }
    // Other errors, EEXIST among them, are the real answer; going on to the next way would hide
    // them.
    if (!RenameFlagUnsupportedError(errno)) {
        return errno;
    }
    // A link fails where the name is taken, as the rename would.
    if (Retry([&] { return ::linkat(directory, from.c_str(), targetDirectory, to.c_str(), 0); }) == 0) {
        ::unlinkat(directory, from.c_str(), 0);
        return 0;
    }
    if (!LinksUnsupportedError(errno)) {
        return errno;
    }
    if (StatusAt(targetDirectory, to).Present) {
        return EEXIST;
    }
    return Retry([&] { return ::renameat(directory, from.c_str(), targetDirectory, to.c_str()); }) == 0 ? 0 : errno;
}

NewFile::~NewFile() { Discard(); }

// An unnamed file is gone once its descriptor is closed; a named one must be unlinked as well.
// Clearing name_ makes a second call harmless.
void NewFile::Discard() {
    descriptor_.Reset();
    if (!name_.empty()) {
        ::unlinkat(directory_, name_.c_str(), 0);
        name_.clear();
    }
}

// Starts by discarding what an earlier Create left, so one object can be used again, as
// WriteNewFile does for its second round. The mode is 0600 until TakeOver, so that other users
// cannot open the file while it is being written.
FileResult NewFile::Create(const Handle& directory, const std::string& shownName, bool named) {
    Discard();
    directory_ = directory.Get();
    shownName_ = shownName;
    linksUnsupported_ = false;
    // Unnamed, a kill leaves nothing; it gets its name through /proc when complete.
    if (!named && ::access("/proc/self/fd", X_OK) == 0) {
        descriptor_.Reset(Retry([&] { return ::openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }));
        if (descriptor_.Valid()) {
            unnamed_ = true;
            return Identify();
        }
        // These three errors say that unnamed files cannot be made here, and the named way is
        // tried. Others, such as a full disk or a missing permission, would stop that way too.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return SystemFailure(errno, FileStep::Create, "create", shownName);
        }
    }
    unnamed_ = false;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string name = LeftoverName();
        descriptor_.Reset(Retry([&] {
            return ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            0600);
        }));
        if (descriptor_.Valid()) {
            name_ = name;
            return Identify();
        }
        // A taken name is worth another try with a new one. After 16 taken names errno is still
        // EEXIST, and that is reported.
        if (errno != EEXIST) {
            break;
        }
    }
    return SystemFailure(errno, FileStep::Create, "create", shownName);
}

// Remembers device and inode while the descriptor is still open; after Close, Commit has just the
// name to go by and compares what stands there with this.
FileResult NewFile::Identify() {
    struct stat status {};
    if (::fstat(descriptor_.Get(), &status) != 0) {
        return SystemFailure(errno, FileStep::Create, "create", shownName_);
    }
    identity_ = {};
    identity_.Present = true;
    identity_.Regular = true;
    // The major number goes in the upper 32 bits: major 8 and minor 1 give 0x800000001.
    identity_.Device = (static_cast<unsigned long long>(major(status.st_dev)) << 32) | minor(status.st_dev);
    identity_.Inode = status.st_ino;
    return {};
}

FileResult NewFile::Write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take part of the bytes: if 4096 of 10000 are taken, the next call starts at
        // 4096 with 5904 to go. Empty input makes no call and succeeds.
        const ssize_t count =
            Retry([&] { return ::write(descriptor_.Get(), bytes.data() + written, bytes.size() - written); });
        if (count < 0) {
            return SystemFailure(errno, FileStep::Write, "write", shownName_);
        }
        // Without this check a write that takes nothing would repeat for ever.
        if (count == 0) {
            return {halt::DiskFull, "Cannot write " + text::PrintableName(shownName_) + ": the disk took no more bytes"};
        }
        written += static_cast<std::size_t>(count);
    }
    return {};
}

// The owner is changed before the mode, so the wider permissions do not apply until the file
// belongs to the right owner and group.
FileResult NewFile::TakeOver(const EntryStatus* old) {
    unsigned permissions = 0;
    if (old != nullptr) {
        if (::geteuid() == 0 && Retry([&] { return ::fchown(descriptor_.Get(), old->Owner, old->Group); }) != 0) {
            return SystemFailure(errno, FileStep::Create, "give the owner of the old file to", shownName_);
        }
        // Drops the set-user, set-group and sticky bits: 04755 becomes 0755.
        permissions = old->Permissions & 0777u;
    } else {
        // The umask can be read only by setting it, so it is put back at once. With 022 the result
        // is 0666 less 022, which is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        permissions = 0666u & ~static_cast<unsigned>(mask);
    }
    if (Retry([&] { return ::fchmod(descriptor_.Get(), permissions); }) != 0) {
        return SystemFailure(errno, FileStep::Create, "set the permissions of", shownName_);
    }
    return {};
}

FileResult NewFile::Flush() {
    // EINVAL means that this kind of file cannot be synced, which does not fail the save.
    if (Retry([&] { return ::fsync(descriptor_.Get()); }) != 0 && errno != EINVAL) {
        return SystemFailure(errno, FileStep::Flush, "flush", shownName_);
    }
    return {};
}

FileResult NewFile::Close() {
    // The name has to be given before the close, since an unnamed file ends with its last
    // descriptor. AT_SYMLINK_FOLLOW makes the link point to the open file and not to the entry in
    // /proc.
    if (unnamed_ && descriptor_.Valid()) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_.Get());
        for (int attempt = 0; attempt < NameAttempts && name_.empty(); ++attempt) {
            const std::string name = LeftoverName();
            if (Retry([&] { return ::linkat(AT_FDCWD, self.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW); }) ==
                0) {
                name_ = name;
            } else if (errno != EEXIST) {
                // Lets WriteNewFile tell a file system without hard links, where a second round
                // helps, from other failures.
                linksUnsupported_ = LinksUnsupportedError(errno);
                return SystemFailure(errno, FileStep::Close, "close", shownName_);
            }
        }
        if (name_.empty()) {
            return SystemFailure(EEXIST, FileStep::Close, "close", shownName_);
        }
    }
    // After EINTR the descriptor is gone on this system; the data went with fsync.
    if (::close(descriptor_.Release()) != 0 && errno != EINTR) {
        return SystemFailure(errno, FileStep::Close, "close", shownName_);
    }
    return {};
}

FileResult NewFile::Commit(const std::string& entry, const EntryStatus* expected) {
    const auto taken = [&] { return Denied("save", shownName_, "somebody else's file took its name during the save"); };
    // Our file, not one put in its place under its name.
    const EntryStatus ours = StatusAt(directory_, name_);
    if (ours.Error != 0) {
        return SystemFailure(ours.Error, FileStep::Rename, "save", shownName_);
    }
    if (!ours.Regular || !ours.SameEntry(identity_)) {
        return taken();
    }
    if (expected != nullptr) {
        // Looked up again just before the rename, because the entry may have been replaced since
        // the caller saw it.
        const EntryStatus now = StatusAt(directory_, entry);
        if (now.Error != 0) {
            return SystemFailure(now.Error, FileStep::Rename, "save", shownName_);
        }
        if (!now.SameEntry(*expected) || now.Link) {
            return taken();
        }
        if (Retry([&] { return ::renameat(directory_, name_.c_str(), directory_, entry.c_str()); }) != 0) {
            return SystemFailure(errno, FileStep::Rename, "save", shownName_);
        }
    } else if (const int error = RenameWithoutReplacing(directory_, name_, directory_, entry); error != 0) {
        return error == EEXIST ? taken() : SystemFailure(error, FileStep::Rename, "save", shownName_);
    }
    // From here on the file stands under entry, and Discard must not touch the old name any more.
    name_.clear();
    const EntryStatus placed = StatusAt(directory_, entry);
    uncheckedError_ = placed.Error;
    if (placed.Error == 0 && !placed.SameEntry(ours)) {
        return taken();
    }
    return {};
}

// TakeOver comes before Flush so that fsync also brings the owner and mode to disk. It has no
// place of its own and halts at that of Create.
void WriteNewFile(NewFile& file, const Handle& directory, const std::string& shownName, std::string_view bytes,
                  const EntryStatus* old, std::optional<halt::HaltPlace> everyStepAt) {
    const auto at = [&](halt::HaltPlace place) { return everyStepAt.value_or(place); };
    // The second round, named from the start, runs only when Close could not link the unnamed
    // file. Its Create discards the first file, and the bytes are written again.
    for (const bool named : {false, true}) {
        CheckFileStep(file.Create(directory, shownName, named), at(places::StartupCreate));
        CheckFileStep(file.Write(bytes), at(places::StartupWrite));
        CheckFileStep(file.TakeOver(old), at(places::StartupCreate));
        CheckFileStep(file.Flush(), at(places::StartupFlush));
        const FileResult closed = file.Close();
        // Without hard links an unnamed file cannot be given a name: made again with one.
        if (!named && closed.Failed() && file.LinksUnsupported()) {
            continue;
        }
        CheckFileStep(closed, at(places::StartupClose));
        return;
    }
}

// The names are collected first and removed afterwards, so the directory does not change while it
// is being listed.
void RemoveLeftovers(const Handle& directory, unsigned owner) {
    DirectoryListing listing(directory);
    std::vector<std::string> leftovers;
    std::string_view name;
    while (listing.Next(name)) {
        if (IsLeftoverName(name)) {
            leftovers.emplace_back(name);
        }
    }
    for (const std::string& name : leftovers) {
        // Both owners are needed: a save run by root for a file of user 1000 leaves a file of
        // root's if killed before TakeOver, and one of user 1000's after it. Links and directories
        // are not regular and stay.
        const EntryStatus status = StatusAt(directory.Get(), name);
        if (status.Regular && (status.Owner == ::geteuid() || status.Owner == owner)) {
            ::unlinkat(directory.Get(), name.c_str(), 0);
        }
    }
}

}  // namespace files
