/*
 * Checks what files::PlanBackup decides from facts about the old file, its backup and their
 * directories, with no files created here. Usual builds a scene where the older backup can be
 * replaced, each table row changes some facts through its Set function, and one loop plans and
 * compares. Many rows also set a second fact that would lead to another outcome, so the table
 * fixes the order of the checks as well. A refusal is compared by number, place and cause, an
 * accepted plan by its three flags.
 */
#include <gtest/gtest.h>

#include "files/BackupPlan.h"
#include "files/Places.h"

namespace {

using files::BackupFacts;
using halt::HaltPlace;

// An old startup file and an older backup that may go, as most saves find them.
BackupFacts Usual() {
    // Facts not assigned here keep what BackupFacts starts them with; the "usual" row, which
    // changes nothing, expects those to stand in the way of nothing.
    BackupFacts facts;
    facts.Replaced = "Startup.bbs";
    facts.BackupName = "startup.bak";
    facts.OldPresent = true;
    facts.OldRegular = true;
    facts.BackupPresent = true;
    facts.BackupWritable = true;
    return facts;
}

// Which refusal wins, and what the save does where none does: every case
// differs from the usual scene only in the facts it sets.
TEST(PlanBackup, TheFirstRefusalWinsAndNothingElseIsDecided) {
    // The first three outcomes keep the old file: over an older backup, where there is none, or
    // where the backup already is the old file. Nothing means there is no old file to keep.
    enum Outcome { Replace, Make, AlreadyMade, Nothing, Refused };
    struct Case {
        const char* Name;
        void (*Set)(BackupFacts&);
        Outcome Expected;
        int ErrorNumber;
        HaltPlace Place;
        // A part of the detail text, searched for within it. In rows that are not refused, this,
        // the number and the place are not compared.
        const char* Cause;
    };
    // Paired facts show which check wins: "own backup" is also read-only, and "old read-only" also
    // has two backups, so the order is own backup, read-only, two backups. A missing old file on a
    // read-only file system is no refusal at all. A new check has to fit between these pairs.
    const Case cases[] = {
        {"usual", [](BackupFacts&) {}, Replace, 0, {}, ""},
        {"no older backup", [](BackupFacts& f) { f.BackupPresent = f.BackupWritable = false; }, Make, 0, {}, ""},
        {"no old file", [](BackupFacts& f) { f.OldPresent = false; f.ReadOnlyFileSystem = true; }, Nothing, 0, {}, ""},
        {"backup is the old file", [](BackupFacts& f) { f.BackupIsOld = true; f.HereUnchangeable = false; },
         AlreadyMade, 0, {}, ""},
        // A half-made save's second name is taken as the backup even in an unchangeable directory.
        {"backup is the old file here unchangeable", [](BackupFacts& f) { f.BackupIsOld = true; f.HereUnchangeable = true; },
         AlreadyMade, 0, {}, ""},
        {"own backup", [](BackupFacts& f) { f.OldIsItsOwnBackup = true; f.OldReadOnly = true; }, Refused, 5,
         files::places::BackupRename, "its own backup"},
        {"old is a directory", [](BackupFacts& f) { f.OldIsDirectory = true; f.OldRegular = false; }, Refused, 5,
         files::places::BackupRename, "it is a directory"},
        {"old read-only", [](BackupFacts& f) { f.OldReadOnly = true; f.BackupTwice = true; }, Refused, 5,
         files::places::BackupRename, "the file is read-only"},
        {"old not plain", [](BackupFacts& f) { f.OldRegular = false; }, Refused, 5, files::places::BackupRename,
         "not a plain file"},
        {"two backups", [](BackupFacts& f) { f.BackupTwice = true; f.BackupUnchangeable = true; }, Refused, 5,
         files::places::BackupRename, "more than one backup"},
        {"backup unchangeable", [](BackupFacts& f) { f.BackupUnchangeable = true; f.ReadOnlyFileSystem = true; },
         Refused, 5, files::places::BackupDelete, "delete startup.bak: Operation not permitted"},
        {"backup a mount point", [](BackupFacts& f) { f.BackupOnOtherMount = true; }, Refused, 5,
         files::places::BackupDelete, "Device or resource busy"},
        // A link, a FIFO, a directory, a read-only file: never removed.
        {"backup may not go", [](BackupFacts& f) { f.BackupWritable = false; f.ReadOnlyFileSystem = true; }, Refused,
         5, files::places::BackupRename, "startup.bak is there already"},
        {"read-only file system", [](BackupFacts& f) { f.ReadOnlyFileSystem = true; f.OldOnOtherMount = true; },
         Refused, 150, files::places::BackupRename, "Read-only file system"},
        {"old a mount point", [](BackupFacts& f) { f.OldOnOtherMount = true; f.DirectoryOnOtherFileSystem = true; },
         Refused, 5, files::places::BackupRename, "Device or resource busy"},
        {"another file system", [](BackupFacts& f) { f.DirectoryOnOtherFileSystem = true; f.OldUnchangeable = true; },
         Refused, 17, files::places::BackupRename, "Invalid cross-device link"},
        {"old unchangeable", [](BackupFacts& f) { f.OldUnchangeable = true; }, Refused, 5, files::places::BackupRename,
         "Operation not permitted"},
        {"its directory unchangeable", [](BackupFacts& f) { f.DirectoryUnchangeable = true; }, Refused, 5,
         files::places::BackupRename, "Operation not permitted"},
        {"here unchangeable, no backup",
         [](BackupFacts& f) { f.BackupPresent = f.BackupWritable = false; f.HereUnchangeable = true; }, Refused, 5,
         files::places::BackupRename, "Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each row, so that one row's changes cannot reach the next.
        BackupFacts facts = Usual();
        c.Set(facts);
        const files::BackupPlan plan = files::PlanBackup(facts);
        // This is the local enumerator; plan.Refused below is the result that carries the number
        // and the detail.
        if (c.Expected == Refused) {
            EXPECT_EQ(plan.Refused.ErrorNumber, c.ErrorNumber);
            EXPECT_EQ(plan.RefusedAt, c.Place);
            EXPECT_NE(plan.Refused.Detail.find(c.Cause), std::string::npos) << plan.Refused.Detail;
            continue;
        }
        EXPECT_FALSE(plan.Refused.Failed()) << plan.Refused.Detail;
        // A Make row expects KeepOld true and the two flags below false; a Nothing row expects all
        // three false.
        EXPECT_EQ(plan.KeepOld, c.Expected != Nothing);
        EXPECT_EQ(plan.AlreadyMade, c.Expected == AlreadyMade);
        EXPECT_EQ(plan.ReplaceBackup, c.Expected == Replace);
    }
}

}  // namespace
