/*
 * Checks two rules of the edit lock on plain values, with no lock file on disk: the mode a new
 * lock file gets from its directory's mode, and whether an existing one may be used. Both tests
 * walk a table; the second lays each row's owner, link count and file type over a common entry and
 * judges it against one of three directories.
 */
#include <gtest/gtest.h>

#include "files/EditLock.h"

namespace {

// Write for the group and for others only where the directory gives it: a
// user who may only read the directory must not be able to hold the lock.
TEST(EditLock, ANewLockFileIsWritableByJustThoseWhoMayWriteTheDirectory) {
    struct Case {
        unsigned Directory;
        unsigned LockFile;
    };
    // For 0757 the group's 5 has no write bit and gives 0, while the others' 7 gives 6. In 01733 a
    // 3 is enough for 6, and the sticky bit is dropped. Even 0555 leaves the owner 6.
    const Case cases[] = {{0700, 0600}, {0755, 0600}, {0775, 0660}, {0757, 0606},
                          {0777, 0666}, {01733, 0666}, {02770, 0660}, {0555, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Directory);
        EXPECT_EQ(files::LockFileMode(c.Directory), c.LockFile);
    }
}

TEST(EditLock, AnExistingLockFileIsUsedOnlyWhenPlainSingleAndTrusted) {
    const unsigned me = 1000;
    const unsigned stranger = 4242;
    files::EntryStatus plain;
    plain.Present = plain.Regular = true;
    plain.Links = 1;
    files::EntryStatus rootsDirectory;
    rootsDirectory.Present = rootsDirectory.Directory = true;
    rootsDirectory.Permissions = 0755;
    files::EntryStatus everybodys = rootsDirectory;
    everybodys.Permissions = 01777;
    files::EntryStatus strangersDirectory = rootsDirectory;
    strangersDirectory.Owner = strangersDirectory.Group = stranger;
    struct Case {
        const char* Name;
        unsigned Owner;
        unsigned long long Links;
        bool Regular;
        const files::EntryStatus& Directory;
        bool Used;
    };
    // The last two rows have owners accepted above, so only the link count of 2 and the file type
    // refuse them.
    const Case cases[] = {
        {"mine", me, 1, true, rootsDirectory, true},
        {"root's", 0, 1, true, rootsDirectory, true},
        {"a stranger's in root's directory", stranger, 1, true, rootsDirectory, false},
        {"the directory owner's", stranger, 1, true, strangersDirectory, true},
        {"anybody's where anybody may change it", stranger, 1, true, everybodys, true},
        {"a second name of root's file", 0, 2, true, rootsDirectory, false},
        {"no plain file", me, 1, false, rootsDirectory, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        files::EntryStatus lock = plain;
        lock.Owner = c.Owner;
        lock.Links = c.Links;
        lock.Regular = c.Regular;
        EXPECT_EQ(files::MayUseLockFile(lock, c.Directory, me), c.Used);
    }
}

}  // namespace
