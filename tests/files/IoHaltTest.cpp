/*
 * Checks how HaltLine words a halt for the user.
 */
#include <gtest/gtest.h>

#include "files/IoHalt.h"

namespace {

TEST(HaltLine, GivesThreeDigitsAndTheUpperCasePlace) {
    using files::HaltPlace;
    struct Case {
        files::IoHalt Halt;
        const char* Line;
    };
    // The place is one 32-bit number, shown as two halves of four hex digits: 0xABCD00EF becomes
    // ABCD:00EF. Error 2 is padded to 002.
    const Case cases[] = {
        {{2, HaltPlace::CatalogueOpen, ""}, "Runtime error 002 at 0001:0010."},
        {{17, HaltPlace::BackupRename, ""}, "Runtime error 017 at 0002:0020."},
        {{203, HaltPlace::CatalogueMemory, ""}, "Runtime error 203 at 0001:0040."},
        {{101, static_cast<HaltPlace>(0xABCD'00EFu), ""}, "Runtime error 101 at ABCD:00EF."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::HaltLine(c.Halt), c.Line);
    }
}

}  // namespace
