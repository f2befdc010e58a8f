/*
 * Turns a resolved startup file name into the handles and verdicts that later steps work on.
 * LocateStartupFile gathers the resolution and the current directory in one StartupLocation,
 * compares the target with the catalogue and records a refusal in Refused and RefusedAt instead of
 * halting. A link that was not followed stays in Startup.Refused and ends that work early, so it
 * has to be tested separately, through CheckStartupLinks. DirectoriesToLock and StateOfNamedFile
 * only read these results.
 */
#include "files/StartupLocation.h"

#include <utility>

#include "files/Places.h"
#include "text/PrintableName.h"
#include "text/Text.h"

namespace files {
namespace {

// Whether the startup file is the option catalogue, or else the errno of a
// status call that failed on the way: then nobody can tell.
int CheckIsTheCatalogue(StartupLocation& location, const std::string& catalogueFileName, bool& is) {
    is = false;
    const Resolution& startup = location.Startup;
    const EntryStatus here = StatusOf(location.Here);
    if (here.Error != 0) {
        return here.Error;
    }
    location.HereStatus = here;
    // Directory and name settle it even when no such file exists yet: a save under that name would
    // create the catalogue.
    if (startup.DirectoryStatus.SameEntry(here) && text::EqualIgnoringAsciiCase(startup.Entry, catalogueFileName)) {
        is = true;
        return 0;
    }
    if (!startup.Found()) {
        return 0;
    }
    // Another name can still reach the same file through a link, so the entries themselves are
    // compared.
    const Resolution catalogue = Resolve(catalogueFileName, "open");
    is = catalogue.Found() && catalogue.Status.SameEntry(startup.Status);
    return catalogue.StatusError;
}

}  // namespace

StartupLocation LocateStartupFile(const std::string& startupFileName, const std::string& catalogueFileName) {
    return LocateStartupFile(Resolve(startupFileName, "edit"), catalogueFileName);
}

StartupLocation LocateStartupFile(Resolution startup, const std::string& catalogueFileName) {
    StartupLocation location;
    // Copied before the move below takes startup's strings away.
    location.Name = startup.Name;
    location.Here = CurrentDirectory();
    location.Startup = std::move(startup);
    if (location.Startup.Refused.Failed()) {
        return location;
    }
    bool isTheCatalogue = false;
    // The error is tested first, because isTheCatalogue means nothing after a failed status call.
    if (const int error = CheckIsTheCatalogue(location, catalogueFileName, isTheCatalogue); error != 0) {
        location.Refused = SystemFailure(error, FileStep::Open, "look at", location.Name);
        location.RefusedAt = places::StartupOpen;
    } else if (isTheCatalogue) {
        location.Refused = Denied("edit", location.Name,
                                  "it is the option catalogue " + catalogueFileName + ", not a startup file");
        location.RefusedAt = places::StartupIsCatalogue;
    }
    return location;
}

void CheckStartupLinks(const Resolution& startup) { CheckFileStep(startup.Refused, places::StartupLink); }

std::string StartupLocation::ReplacedDirectory() const {
    const std::string& replaced = Replaced();
    const std::size_t slash = replaced.find_last_of('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "d/a.txt" gives "d".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : replaced.substr(0, slash);
}

// The entries are built from addresses of location's members, so location must stay where it is
// while they are used.
std::vector<LockedDirectory> DirectoriesToLock(const StartupLocation& location) {
    // A refused link leads nowhere the run may touch, a lock file included.
    if (location.Startup.Refused.Failed()) {
        return {{&location.Here, ".", &location.HereStatus}};
    }
    return {{&location.Here, ".", &location.HereStatus},
            {&location.Startup.Directory, location.ReplacedDirectory(), &location.Startup.DirectoryStatus}};
}

NamedFileState StateOfNamedFile(const Resolution& found) {
    if (found.Refused.Failed()) {
        return NamedFileState::Refused;
    }
    if (!found.Found()) {
        return NamedFileState::Missing;
    }
    if (!found.Status.Regular) {
        return NamedFileState::NotAFile;
    }
    return MayWrite(found.Directory, found.Entry) ? NamedFileState::Usable : NamedFileState::ReadOnly;
}

}  // namespace files
