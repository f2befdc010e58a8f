// Whether a symbolic link may be followed: a link gives nobody more than
// they had. It is followed only when nobody but root, the running user and
// the owner of what it leads to could have put it where it stands, and those
// who could are those who may change the directory that holds it. Who owns
// the link itself says nothing: a link keeps its owner when somebody else
// renames or moves it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace files {

// What the file layer knows of a directory that holds a link.
struct DirectoryFacts {
    unsigned Owner = 0;
    unsigned Group = 0;
    unsigned Permissions = 0;  // the low twelve mode bits
    // The accounts in Group: its listed members and every account whose
    // primary group it is. Gathered only where the group may write.
    std::vector<unsigned> GroupMembers;
    // False where the group's members could not all be told (no such group,
    // a listed member without an account): a link there is not followed.
    bool GroupMembersKnown = true;
};

// True when user may change the directory: add, move or rename an entry in
// it. Its owner may; the group's members where the group may write;
// everybody where others may; root always. The sticky bit does not narrow
// this: it stops the removing and renaming of others' entries, not the moving
// in of one. A member the facts could not tell is not known to be one here.
bool MayChangeDirectory(const DirectoryFacts& directory, unsigned user);

// The facts of one link on the way: the directory it stands in, the owner
// of the entry the whole walk finally reached (nothing where it leads
// nowhere), and the user the program runs as.
struct LinkFacts {
    DirectoryFacts Directory;
    std::optional<unsigned> ReachedOwner;
    unsigned RunningUser = 0;
};

struct LinkVerdict {
    bool Followed = true;
    // Where it is not: who else may change the directory, as the refusal
    // says it ("every user", "the members of group G", "user N").
    std::string Who;
};

LinkVerdict JudgeLink(const LinkFacts& facts);

// The facts of the directory with that owner, group and mode, the group's
// members read from the system's account databases where the group may
// write. With an access ACL beyond the mode (extendedAcl), the group's write
// bit is the ACL's mask: other users and groups named in it may write too,
// so the members are taken as unknown.
DirectoryFacts GatherDirectoryFacts(unsigned owner, unsigned group, unsigned permissions, bool extendedAcl = false);

// True when the directory a handle (O_PATH will do) stands for has an access
// ACL beyond its mode bits; false where that cannot be told.
bool HasExtendedAcl(int directory);

}  // namespace files
