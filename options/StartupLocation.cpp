/*
 * Works out which file a save would replace when the startup file's name may be a symbolic link.
 * LocateStartupFile follows the chain of links, noting each owner, then judges those owners
 * against the file at the end and checks that the catalogue is not the one meant. A refusal is not
 * thrown but returned in Refused and RefusedAt, so the caller has to look there before using
 * Replaced.
 */
#include "options/StartupLocation.h"

#include <unistd.h>

#include <climits>

#include "options/OptionCatalogue.h"

namespace options {
namespace {

constexpr int MaxLinksFollowed = 8;

std::string ReadLink(const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
        return {};
    }
    // readlink adds no terminating zero; its result is the only sign of where the target ends.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

bool IsTheCatalogue(const std::string& path) {
    // The name is compared first, ignoring case; the comparison of entries on disk below covers
    // other paths to the same file.
    if (InCurrentDirectory(path) && EqualIgnoringCase(LastPartOf(path), CatalogueFileName)) {
        return true;
    }
    return StatusOf(path, true).SameEntry(StatusOf(ResolveFileName(CatalogueFileName), true));
}

}  // namespace

StartupLocation LocateStartupFile(const std::string& startupFileName) {
    StartupLocation location;
    location.Name = startupFileName;
    location.OnDisk = ResolveFileName(startupFileName);
    location.Replaced = location.OnDisk;

    // Every link on the way must be one to trust, judged against the file at the end.
    std::vector<unsigned> linkOwners;
    std::string path = location.OnDisk;
    for (EntryStatus entry = StatusOf(path); entry.Link; entry = StatusOf(path)) {
        // Tested before the link is added, so eight links are followed and a ninth is refused.
        if (static_cast<int>(linkOwners.size()) == MaxLinksFollowed) {
            location.Refused = {files::PathNotFound, "Cannot edit " + startupFileName + ": too many symbolic links"};
            location.RefusedAt = files::HaltPlace::StartupLink;
            return location;
        }
        linkOwners.push_back(entry.Owner);
        const std::string target = ReadLink(path);
        // A relative target counts from the link's own directory: a link conf/a to "b" leads to
        // conf/b.
        path = target.empty() || target.front() == '/' || DirectoryOf(path) == "." ? target
                                                                                   : DirectoryOf(path) + "/" + target;
    }
    if (!linkOwners.empty()) {
        const EntryStatus target = StatusOf(path);
        const unsigned self = ::geteuid();
        for (const unsigned owner : linkOwners) {
            // With no file at the end there is no owner to compare with, so only links of the user
            // running the editor pass.
            if (owner != self && (!target.Present || owner != target.Owner)) {
                location.Refused = {files::AccessDenied, "Cannot edit " + startupFileName +
                                                      ": it is a symbolic link of user " + std::to_string(owner) +
                                                      " to " + path +
                                                      ", which that user does not own; the link is not followed"};
                location.RefusedAt = files::HaltPlace::StartupLink;
                return location;
            }
        }
        // Set only once the owners have passed; on a refused link Replaced still equals OnDisk.
        location.Replaced = path;
        location.ThroughLink = true;
    }
    if (IsTheCatalogue(location.OnDisk) || IsTheCatalogue(location.Replaced)) {
        location.Refused = {files::AccessDenied, "Cannot edit " + startupFileName + ": it is the option catalogue " +
                                              CatalogueFileName + ", not a startup file"};
        location.RefusedAt = files::HaltPlace::StartupIsCatalogue;
    }
    return location;
}

std::vector<std::string> DirectoriesToLock(const StartupLocation& location) {
    return {".", DirectoryOf(location.Replaced)};
}

}  // namespace options
