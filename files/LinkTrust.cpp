/*
 * Answers who besides the trusted users could change what a directory holds, from its owner, group
 * and permissions. GatherDirectoryFacts collects the group's members from the system's group and
 * account lists, and MayChangeDirectory and JudgeLink decide from those facts alone. An incomplete
 * member list is marked by GroupMembersKnown, and the two read it in opposite ways, each towards
 * refusal.
 */
#include "files/LinkTrust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

namespace files {
namespace {

constexpr unsigned GroupMayWrite = 0020;
constexpr unsigned OthersMayWrite = 0002;
// Buffers start at 16384 bytes and double, so ten doublings reach this limit; an entry that still
// does not fit counts as a failed lookup.
constexpr std::size_t MaxEntrySize = std::size_t{1} << 24;

bool Contains(const std::vector<unsigned>& users, unsigned user) {
    return std::find(users.begin(), users.end(), user) != users.end();
}

}  // namespace

bool MayChangeDirectory(const DirectoryFacts& directory, unsigned user) {
    if (user == 0 || user == directory.Owner || (directory.Permissions & OthersMayWrite) != 0) {
        return true;
    }
    // Only members actually found count, so an incomplete list can deny a user but not admit one.
    return (directory.Permissions & GroupMayWrite) != 0 && Contains(directory.GroupMembers, user);
}

// Looks for anyone outside root, the running user and the owner of what the link reached who may
// write the directory, and names the widest such circle first.
LinkVerdict JudgeLink(const LinkFacts& facts) {
    const DirectoryFacts& directory = facts.Directory;
    const auto trusted = [&facts](unsigned user) {
        return user == 0 || user == facts.RunningUser || (facts.ReachedOwner && user == *facts.ReachedOwner);
    };
    if ((directory.Permissions & OthersMayWrite) != 0) {
        return {false, "every user"};
    }
    if ((directory.Permissions & GroupMayWrite) != 0) {
        // An unknown list counts as holding a stranger. The directory's owner is left out here
        // because the test below judges him: with owner and running user 1000 and members 1000 and
        // 1001, it is 1001 that brings the refusal.
        const bool othersAmongThem =
            !directory.GroupMembersKnown ||
            std::any_of(directory.GroupMembers.begin(), directory.GroupMembers.end(),
                        [&](unsigned member) { return member != directory.Owner && !trusted(member); });
        if (othersAmongThem) {
            return {false, "the members of group " + std::to_string(directory.Group)};
        }
    }
    if (!trusted(directory.Owner)) {
        return {false, "user " + std::to_string(directory.Owner)};
    }
    return {};
}

bool HasExtendedAcl(int directory) {
    const std::string path = "/proc/self/fd/" + std::to_string(directory);
    // Size 0 asks only for the attribute's length; a missing list or a failure gives -1, so false.
    // The path also serves an O_PATH descriptor, which fgetxattr would reject.
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

DirectoryFacts GatherDirectoryFacts(unsigned owner, unsigned group, unsigned permissions, bool extendedAcl) {
    DirectoryFacts facts{owner, group, permissions, {}, true};
    // In these cases both judgements are settled without the members, so the lookups are spared.
    if ((permissions & GroupMayWrite) == 0 || (permissions & OthersMayWrite) != 0) {
        return facts;
    }
    if (extendedAcl) {
        // With an extended list the group bits of the mode are its mask, and it may name further
        // users and groups, so the group's members no longer tell who may write.
        facts.GroupMembersKnown = false;
        return facts;
    }
    const auto add = [&facts](unsigned user) {
        if (!Contains(facts.GroupMembers, user)) facts.GroupMembers.push_back(user);
    };
    std::vector<char> buffer(16384);
    // Each lookup again with a larger buffer while the entry does not fit.
    const auto lookUp = [&buffer](auto call) {
        for (;;) {
            const int error = call(buffer);
            if (error != ERANGE || buffer.size() >= MaxEntrySize) return error;
            buffer.resize(buffer.size() * 2);
        }
    };
    ::group groupEntry{};
    ::group* groupFound = nullptr;
    lookUp([&](std::vector<char>& b) { return ::getgrgid_r(group, &groupEntry, b.data(), b.size(), &groupFound); });
    if (groupFound == nullptr) {
        facts.GroupMembersKnown = false;
    } else {
        std::vector<std::string> listed;
        // The names lie in buffer, which the account lookups below overwrite and may resize, so
        // they are copied first.
        for (char** name = groupEntry.gr_mem; name != nullptr && *name != nullptr; ++name) listed.emplace_back(*name);
        std::vector<char> accountBuffer(16384);
        for (const std::string& name : listed) {
            ::passwd account{};
            ::passwd* accountFound = nullptr;
            lookUp([&](std::vector<char>& b) {
                return ::getpwnam_r(name.c_str(), &account, b.data(), b.size(), &accountFound);
            });
            if (accountFound == nullptr) {
                // A listed name without an account has no user number to compare, so the list
                // counts as incomplete.
                facts.GroupMembersKnown = false;
            } else {
                add(account.pw_uid);
            }
        }
    }
    // Every account whose primary group it is.
    ::setpwent();
    // The position in the account list is shared by the whole process, so no other walk through it
    // may run at the same time.
    for (;;) {
        ::passwd account{};
        ::passwd* accountFound = nullptr;
        const int error =
            lookUp([&](std::vector<char>& b) { return ::getpwent_r(&account, b.data(), b.size(), &accountFound); });
        // ENOENT is how getpwent_r reports the end of the list, not a failure.
        if (error != 0 && error != ENOENT) {
            // A list read only in part may miss a member.
            facts.GroupMembersKnown = false;
            break;
        }
        if (accountFound == nullptr) break;
        if (account.pw_gid == group) add(account.pw_uid);
    }
    ::endpwent();
    return facts;
}

}  // namespace files
