// The link rule as a pure function: every case with plain values, so it runs
// the same as root and as any other user (ctest runs it as both).
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "files/LinkTrust.h"

namespace {

using files::DirectoryFacts;
using files::JudgeLink;
using files::LinkFacts;

constexpr unsigned Root = 0;
constexpr unsigned Board = 65534;  // the board's account, its own group of the same number
constexpr unsigned Sysop1 = 1001;  // two sysops besides root, in group Sysops
constexpr unsigned Sysop2 = 1002;
constexpr unsigned Sysops = 100;
constexpr unsigned Other = 1003;

DirectoryFacts RootDirectory(unsigned mode) { return {Root, Root, mode, {}, true}; }
DirectoryFacts BoardDirectory(unsigned mode) { return {Board, Board, mode, {Board}, true}; }
const DirectoryFacts SysopsDirectory{Root, Sysops, 02775, {Root, Sysop1, Sysop2}, true};

TEST(JudgeLink, FollowsOnlyWhatNobodyButRootTheUserAndTheTargetsOwnerCouldHavePut) {
    struct Case {
        const char* What;
        DirectoryFacts Directory;
        std::optional<unsigned> Reached;  // nothing: the link leads nowhere
        unsigned RunningUser;
        const char* Refusal;  // who else may change the directory; nullptr where followed
    };
    const Case cases[] = {
        {"root's 0755 directory, to root's", RootDirectory(0755), Root, Root, nullptr},
        {"root's 0755 directory, to the board's", RootDirectory(0755), Board, Root, nullptr},
        // The board's account moved root's link into its own directory.
        {"board's 0755 directory, to root's", BoardDirectory(0755), Root, Root, "user 65534"},
        // A hard link of root's symbolic link is judged where it stands, like any link.
        {"hard link in the board's 0755 directory, to root's", BoardDirectory(0755), Root, Root, "user 65534"},
        {"board's 0755 directory, to the board's", BoardDirectory(0755), Board, Root, nullptr},
        {"board's 0775 own-group directory, run as the board", BoardDirectory(0775), Board, Board, nullptr},
        {"board's 0775 own-group directory, to root's, run as the board", BoardDirectory(0775), Root, Board, nullptr},
        {"board's 0775 own-group directory, to the board's, run as root", BoardDirectory(0775), Board, Root, nullptr},
        {"board's 0775 own-group directory, to root's, run as root", BoardDirectory(0775), Root, Root, "user 65534"},
        {"sysops' 2775 directory, run as root", SysopsDirectory, Root, Root, "the members of group 100"},
        {"sysops' 2775 directory, run as a sysop", SysopsDirectory, Root, Sysop1, "the members of group 100"},
        {"sysops' 2775 directory, to a sysop's, run as the other", SysopsDirectory, Sysop1, Sysop2, nullptr},
        {"root's 1777 directory, to root's", RootDirectory(01777), Root, Root, "every user"},
        {"root's 1777 directory, to the board's", RootDirectory(01777), Board, Root, "every user"},
        {"root's 0777 directory, to root's", RootDirectory(0777), Root, Root, "every user"},
        {"board's 0755 directory, run as the board, to another's", BoardDirectory(0755), Other, Board, nullptr},
        {"root's 1777 directory, run as the board, to the board's", RootDirectory(01777), Board, Board, "every user"},
        {"dangling in root's 0755 directory", RootDirectory(0755), std::nullopt, Root, nullptr},
        {"dangling in the board's 0755 directory, run as root", BoardDirectory(0755), std::nullopt, Root,
         "user 65534"},
        {"dangling in the board's 0755 directory, run as the board", BoardDirectory(0755), std::nullopt, Board,
         nullptr},
        // A chain to root's file: root's link in root's directory, then the board's link in the board's.
        {"chain, root's link in root's directory", RootDirectory(0755), Root, Root, nullptr},
        {"chain, the next link in the board's directory", BoardDirectory(0755), Root, Root, "user 65534"},
        // Members that cannot be told may be anybody.
        {"group-writable, members unknown", {Root, 4242, 0775, {}, false}, Root, Root, "the members of group 4242"},
        // The group's bits do not matter where it may not write.
        {"root's 0755 directory of the sysops' group", {Root, Sysops, 0755, {Sysop1, Sysop2}, true}, Root, Root,
         nullptr},
        // Where both the owner and others of the group are strangers, the group is named.
        {"another's 0775 directory of the sysops' group", {Other, Sysops, 0775, {Sysop1, Other}, true}, Root, Root,
         "the members of group 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const files::LinkVerdict verdict = JudgeLink(LinkFacts{c.Directory, c.Reached, c.RunningUser});
        EXPECT_EQ(verdict.Followed, c.Refusal == nullptr);
        EXPECT_EQ(verdict.Who, c.Refusal == nullptr ? "" : c.Refusal);
    }
}

TEST(MayChangeDirectory, OwnerWritingGroupMembersEverybodyWhereOthersMayWrite) {
    struct Case {
        const char* What;
        DirectoryFacts Directory;
        unsigned User;
        bool May;
    };
    const Case cases[] = {
        {"the owner", BoardDirectory(0755), Board, true},
        {"root", BoardDirectory(0700), Root, true},
        {"a stranger", BoardDirectory(0755), Other, false},
        {"a member where the group may write", SysopsDirectory, Sysop2, true},
        {"a member where it may not", {Root, Sysops, 0755, {Sysop1, Sysop2}, true}, Sysop1, false},
        {"a stranger where the group may write", SysopsDirectory, Other, false},
        {"anybody where others may write, sticky or not", RootDirectory(01777), Other, true},
        {"a stranger, members unknown", {Root, 4242, 0775, {}, false}, Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(files::MayChangeDirectory(c.Directory, c.User), c.May);
    }
}

// The members come from the account databases: listed ones and those whose primary group it is.
TEST(GatherDirectoryFacts, ReadsTheGroupsMembersOnlyWhereTheGroupMayWrite) {
    const ::passwd* self = ::getpwuid(::geteuid());
    if (self == nullptr) GTEST_SKIP() << "this user has no account entry";
    const unsigned uid = self->pw_uid;
    const unsigned gid = self->pw_gid;
    const DirectoryFacts shared = files::GatherDirectoryFacts(Root, gid, 0775);
    EXPECT_TRUE(std::count(shared.GroupMembers.begin(), shared.GroupMembers.end(), uid) == 1);
    EXPECT_TRUE(files::GatherDirectoryFacts(Root, gid, 0755).GroupMembers.empty());
    gid_t unused = 4'000'000'000u;
    while (::getgrgid(unused) != nullptr) ++unused;
    EXPECT_FALSE(files::GatherDirectoryFacts(Root, unused, 0770).GroupMembersKnown);
}

}  // namespace
