/*
 * Checks that a halt is told as one line: the error number padded to three digits, and the 32-bit
 * place split into two four-digit upper-case hexadecimal halves, so that 0xABCD00EF reads
 * ABCD:00EF.
 */
#include <gtest/gtest.h>

#include "files/Places.h"
#include "halt/Halt.h"
#include "options/Places.h"

namespace {

TEST(HaltLine, GivesThreeDigitsAndTheUpperCasePlace) {
    using halt::HaltPlace;
    struct Case {
        halt::IoHalt Halt;
        const char* Line;
    };
    const Case cases[] = {
        {{2, files::places::CatalogueOpen, ""}, "Runtime error 002 at 0001:0010."},
        {{17, files::places::BackupRename, ""}, "Runtime error 017 at 0002:0020."},
        {{203, options::places::CatalogueMemory, ""}, "Runtime error 203 at 0001:0040."},
        {{101, static_cast<HaltPlace>(0xABCD'00EFu), ""}, "Runtime error 101 at ABCD:00EF."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(halt::HaltLine(c.Halt), c.Line);
    }
}

}  // namespace
