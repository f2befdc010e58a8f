// Each allocation of the loading and the reading is made to fail in turn
// (FailingNew.cpp).
#include <gtest/gtest.h>

#include "edit/CatalogueFile.h"
#include "edit/StartupFile.h"
#include "options/OptionCatalogue.h"
#include "options/Places.h"
#include "options/StartupFile.h"
#include "tests/options/FailingNew.h"
#include "tests/support/HaltOf.h"
#include "tests/support/TempDirectory.h"

namespace {

using options_test::allocationsBeforeFailure;
using CatalogueMemory = support::TempDirectory;
using StartupMemory = support::TempDirectory;

TEST_F(CatalogueMemory, NoMemoryForAnEntryHaltsWith203) {
    std::string catalogue;
    for (int i = 0; i < 40; ++i) {
        catalogue += "A_RATHER_LONG_OPTION_NAME_" + std::to_string(i) + ",Y,A description too long to fit inline,\r\n";
    }
    WriteFile("Vnconfig.dat", catalogue);
    int halts = 0;
    for (long failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        options::OptionTable table;
        allocationsBeforeFailure = failAt;
        const auto halt = HaltOf([&] { edit::LoadOptionCatalogue(table); });
        const bool failed = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        if (!failed) {
            EXPECT_FALSE(halt);
            EXPECT_EQ(table.LastOption(), 39);
            break;
        }
        ASSERT_TRUE(halt);
        EXPECT_EQ(halt->ErrorNumber, 203);
        EXPECT_EQ(halt->Place, options::places::CatalogueMemory);
        EXPECT_EQ(table.LastOption(), -1);
        ++halts;
    }
    // The reader's and the table's room, and a block for the texts where the
    // one they are kept in is full: a text is no allocation of its own.
    EXPECT_GE(halts, 3);
}

// Every allocation of the reading may be the one that fails: the file's
// name, its buffer, the index of the option names, the longest line.
TEST_F(StartupMemory, NoMemoryWhileTheFileIsReadHaltsWith203) {
    std::string catalogue;
    std::string startup;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "A_RATHER_LONG_OPTION_NAME_" + std::to_string(i);
        catalogue += name + ",N,A description too long to fit inline,\r\n";
        startup += name + "\r\n";
    }
    WriteFile("Vnconfig.dat", catalogue);
    WriteFile("Startup.bbs", startup);
    options::OptionTable loaded;
    edit::LoadOptionCatalogue(loaded);
    int halts = 0;
    for (long failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        options::OptionTable table = loaded;
        allocationsBeforeFailure = failAt;
        const auto halt = HaltOf([&] { edit::ReadStartupFile(table, "Startup.bbs"); });
        const bool failed = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        if (!failed) {
            EXPECT_FALSE(halt);
            EXPECT_EQ(table[39].Value, 1);
            break;
        }
        ASSERT_TRUE(halt);
        EXPECT_EQ(halt->ErrorNumber, 203);
        EXPECT_EQ(halt->Place, options::places::StartupMemory);
        ++halts;
    }
    EXPECT_GT(halts, 2);
}

}  // namespace
