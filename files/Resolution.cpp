/*
 * Walks a name to the entry it stands for, one component at a time, and follows symbolic links
 * itself instead of leaving that to the system. Resolve keeps a handle on the directory reached
 * and a stack of components still to go; a link's target is pushed on that stack, and the link
 * waits in a second one until its target is reached and JudgeLink can be asked. The walk ends in a
 * Resolution that holds the entry with its directory, a refusal, or the error that stopped it.
 * Resolution::Unreachable turns that error into a result, and SameAs compares two walks.
 */
#include "files/Resolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "files/LinkTrust.h"
#include "files/SystemCalls.h"
#include "text/PrintableName.h"
#include "text/Text.h"

namespace files {
namespace {

// The ninth link is refused, which also ends a loop such as a link to itself.
constexpr int MaxLinksFollowed = 8;

// The current directory is left out of the text: "." and "a" give "a", "/" and "etc" give "/etc",
// "a" and "b" give "a/b". The directory must not be empty, as its last character is read.
std::string Joined(const std::string& directory, std::string_view name) {
    if (directory == ".") {
        return std::string(name);
    }
    return directory + (directory.back() == '/' ? "" : "/") + std::string(name);
}

// The components still to walk, the next one last; "." and empty ones say nothing.
void PushComponents(std::vector<std::string>& pending, std::string_view path) {
    // For "a/./b//c" this collects a, b, c and appends them as c, b, a, so that the back of
    // pending is a. ".." is kept and walked like any other entry, because after a link it cannot
    // be worked out from the text.
    std::vector<std::string> components;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(i, end - i);
        if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        i = end + 1;
    }
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

// O_PATH with O_NOFOLLOW gives a handle on a link itself, and needs no permission to read the
// entry.
Handle OpenPath(int directory, const char* name, int flags = 0) {
    return Handle(Retry([&] { return ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC | flags); }));
}

// What the link holds; nothing, with errno set, where it cannot be read.
std::optional<std::string> ReadLink(const Handle& link) {
    // The empty name makes readlinkat read the link behind the handle, so the text comes from the
    // very link whose status was taken, even if the name has changed meanwhile.
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(link.Get(), "", target.data(), target.size());
    if (length <= 0) {
        if (length == 0) errno = EIO;  // a link holds at least one byte
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// A link met on the way, judged once what it leads to is reached: when the
// walk is back to RestCount components to go.
struct PendingLink {
    DirectoryFacts Directory;  // of the directory it stands in
    // The size of pending after the link was taken off and before its target was pushed.
    std::size_t RestCount = 0;
    std::string Where;          // the link's own name
    std::string DirectoryPath;  // of the directory it stands in
    bool Named = false;         // the name's last component itself, not one on the way
};

}  // namespace

Handle CurrentDirectory() { return OpenPath(AT_FDCWD, ".", O_DIRECTORY); }

// Found out by opening the directory for reading: an O_PATH handle can be had without that
// permission, so it proves nothing.
bool CanList(const Handle& directory) { return OpenDirectoryForReading(directory).Valid(); }

// Of several matches the first in byte order wins, so the answer does not depend on the order of
// the listing: for "readme", "README" is taken before "Readme".
std::optional<std::string> FindIgnoringCase(const Handle& directory, std::string_view name, std::string_view except) {
    DirectoryListing listing(directory);
    std::optional<std::string> best;
    std::string_view entryName;
    while (listing.Next(entryName)) {
        if (entryName != except && text::EqualIgnoringAsciiCase(entryName, name) && (!best || entryName < *best)) {
            best = std::string(entryName);
        }
    }
    return best;
}

// The number is the one Resolve worked out, since it knew there whether the directory was reached;
// SystemFailure gives only the wording. A number of 0 means that no such error stopped the walk.
FileResult Resolution::Unreachable() const {
    if (UnreachableNumber == 0) {
        return {};
    }
    return {UnreachableNumber,
            SystemFailure(UnreachableError, FileStep::Open, StatusError != 0 ? "look at" : "open", Name).Detail};
}

// Two absent entries count as the same, as they have no device and inode to compare. Entry is
// compared too, so that two missing names in one directory still differ.
bool Resolution::SameAs(const Resolution& other) const {
    const auto same = [](const EntryStatus& a, const EntryStatus& b) {
        return a.Present == b.Present && (!a.Present || a.SameEntry(b));
    };
    return Refused.Failed() == other.Refused.Failed() && same(DirectoryStatus, other.DirectoryStatus) &&
           same(Status, other.Status) && Entry == other.Entry;
}

Resolution Resolve(const std::string& name, std::string_view verb) {
    Resolution found;
    found.Name = name;
    const std::string shown = text::PrintableName(name);
    std::vector<std::string> pending;
    std::vector<PendingLink> links;
    int linksFollowed = 0;
    std::string directoryPath = name.starts_with('/') ? "/" : ".";
    Handle directory = OpenPath(AT_FDCWD, name.starts_with('/') ? "/" : ".", O_DIRECTORY);
    PushComponents(pending, name);
    // The name's own components lie under those of the links' targets.
    std::size_t namedLeft = pending.size();

    // The effective user, because file access is decided by it.
    const unsigned runningUser = ::geteuid();
    // True where the link is followed; else the refusal says who else could have put it there.
    const auto followed = [&](const PendingLink& link, std::optional<unsigned> reachedOwner) {
        const LinkVerdict verdict = JudgeLink({link.Directory, reachedOwner, runningUser});
        if (!verdict.Followed) {
            found.Refused = {halt::AccessDenied,
                             "Cannot " + std::string(verb) + " " + shown + ": " +
                                 (link.Named ? std::string("it") : text::PrintableName(link.Where)) +
                                 " is a symbolic link in " + text::PrintableName(link.DirectoryPath) + ", which " +
                                 verdict.Who + " may change; the link is not followed"};
        }
        return verdict.Followed;
    };
    // The links whose targets are now walked, each judged against what the chain reached.
    const auto judge = [&](const EntryStatus& reached) {
        // Links that end at the same entry are judged together, the innermost first: where a leads
        // to b and b to the file c, both wait for 0 components and both are judged by the owner of
        // c.
        while (!links.empty() && links.back().RestCount == pending.size()) {
            // A copy, because pop_back destroys the element.
            const PendingLink link = links.back();
            links.pop_back();
            if (!followed(link, reached.Owner)) {
                return false;
            }
        }
        return true;
    };
    // The error is set before the waiting links are judged, so a result may carry both an error
    // and a refusal.
    const auto unreachable = [&](int error, bool directoryThere) {
        found.UnreachableError = error;
        found.UnreachableNumber = DosErrorNumber(error, FileStep::Open, directoryThere);
        // A link that leads nowhere is followed only where nobody but root and this user could have put it.
        for (const PendingLink& link : links) {
            if (!followed(link, std::nullopt)) {
                return;
            }
        }
    };

    // A status that cannot be had (an I/O error) is that error, never a guess.
    const auto cannotLook = [&](int error) {
        found.StatusError = found.UnreachableError = error;
        found.UnreachableNumber = DosErrorNumber(error, FileStep::Open);
    };
    const auto statusOf = [](const Handle& handle, int& error) {
        EntryStatus status = StatusOf(handle);
        error = status.Error;
        return status;
    };
    int error = 0;

    if (!directory.Valid()) {
        unreachable(errno, false);
        return found;
    }
    // The name was empty, or made up of "." and slashes, and so means the starting directory.
    if (pending.empty()) {
        unreachable(EISDIR, true);
        return found;
    }
    while (!pending.empty()) {
        std::string component = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        // A target's components lie above the name's own, so the size falls below namedLeft only
        // when one of the name's is taken. For "a/b" with a leading to "x/y", taking a leaves 1
        // and sets namedLeft to 1; x leaves 2 and y leaves 1, neither below it; b leaves 0.
        const bool ofTheName = pending.size() < namedLeft;
        if (ofTheName) {
            namedLeft = pending.size();
        }
        Handle handle = OpenPath(directory.Get(), component.c_str());
        // An exact match comes first; the listing is searched only when there is none. From then
        // on component has the spelling found on disk, which Path and Entry pass on.
        if (!handle.Valid() && errno == ENOENT && component != "..") {
            if (std::optional<std::string> other = FindIgnoringCase(directory, component)) {
                component = std::move(*other);
                handle = OpenPath(directory.Get(), component.c_str());
            } else {
                // The search may have changed errno, and the test below reads it.
                errno = ENOENT;
            }
        }
        if (!handle.Valid()) {
            // Saved at once, before the calls below can change errno.
            const int error = errno;
            found.Path = Joined(directoryPath, component);
            // The components not walked are added, so that Path shows the whole way and not just
            // the part up to the failure.
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) {
                found.Path += "/" + *rest;
            }
            // When just the last component fails, its directory was reached, so Directory and
            // Entry still tell where the name would stand.
            if (last) {
                int statusError = 0;
                found.DirectoryStatus = statusOf(directory, statusError);
                if (statusError != 0) {
                    cannotLook(statusError);
                    return found;
                }
                found.Directory = std::move(directory);
                found.Entry = component;
            }
            unreachable(error, last);
            return found;
        }
        // Taken from the handle and not by name, so that what is judged here is what File later
        // holds.
        const EntryStatus status = statusOf(handle, error);
        if (error != 0) {
            cannotLook(error);
            return found;
        }
        if (status.Link) {
            if (++linksFollowed > MaxLinksFollowed) {
                found.Refused = {halt::PathNotFound, "Cannot " + std::string(verb) + " " + shown + ": too many symbolic links"};
                return found;
            }
            const std::optional<std::string> read = ReadLink(handle);
            if (!read) {
                cannotLook(errno);
                return found;
            }
            const std::string& target = *read;
            // A directory that cannot be looked at is taken as one anybody may change.
            const EntryStatus holder = statusOf(directory, error);
            if (error != 0) {
                cannotLook(error);
                return found;
            }
            // The count is taken before the target is pushed. In "a/b" with a leading to "x/y", it
            // is 1; pending grows to 3, and the link is judged at y, when 1 is left again.
            links.push_back({holder.Present ? GatherDirectoryFacts(holder.Owner, holder.Group, holder.Permissions,
                                                                   HasExtendedAcl(directory.Get()))
                                            : DirectoryFacts{0, 0, 0777, {}, false},
                             pending.size(),
                             Joined(directoryPath, component), directoryPath, ofTheName && last});
            // An absolute target starts again from the root; a relative one goes on from the
            // directory that holds the link, which directory still is.
            if (target.starts_with('/')) {
                directory = OpenPath(AT_FDCWD, "/", O_DIRECTORY);
                directoryPath.assign(1, '/');  // not = "/": a false -Wrestrict of GCC 12
            }
            PushComponents(pending, target);
            // Nothing was pushed, so the next component taken would bring the size below RestCount
            // and the link would never be judged; it has to be done here.
            if (pending.size() == links.back().RestCount) {
                // A link to "." or "/": it leads to the directory itself.
                const EntryStatus itself = statusOf(directory, error);
                if (error != 0) {
                    cannotLook(error);
                    return found;
                }
                if (!judge(itself)) {
                    return found;
                }
                if (pending.empty()) {
                    unreachable(EISDIR, true);
                    return found;
                }
            }
            continue;
        }
        // Judged before the entry is used in any way, whether it is the end of the walk or a
        // directory on the way.
        if (!judge(status)) {
            return found;
        }
        // A directory may be the last component too; it is returned like a file, and Status tells
        // which it is.
        if (last) {
            found.DirectoryStatus = statusOf(directory, error);
            if (error != 0) {
                cannotLook(error);
                return found;
            }
            found.Directory = std::move(directory);
            found.Entry = component;
            found.File = std::move(handle);
            found.Status = status;
            found.Path = Joined(directoryPath, component);
            return found;
        }
        // Components are left, but this entry cannot hold them.
        if (!status.Directory) {
            unreachable(ENOTDIR, false);
            return found;
        }
        // The walk goes by the handle; directoryPath is text for messages and Path, and may
        // contain "..".
        directory = std::move(handle);
        directoryPath = Joined(directoryPath, component);
    }
    return found;
}

}  // namespace files
