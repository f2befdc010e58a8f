// How a run that memory ran out of ends: the halt line where the mode's halts
// go, its reason, 203; and the lines made without memory where even they found none.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "driver/Ending.h"
#include "options/Places.h"

namespace {

struct Written {
    int ExitCode = 0;
    std::string Out;
    std::string Err;
};

Written Finished(const driver::Ending& ending) {
    text::StringSink out;
    text::StringSink err;
    const int exitCode = driver::Finish(ending, driver::ClosedPipe::IsAFault, out, err);
    return {exitCode, out.Text, err.Text};
}

TEST(Ending, MemoryThatRanOutWhereNoStepHaltsForItIsTheOutOfMemoryHalt) {
    struct Case {
        driver::HaltLineTo To;
        std::string Out;
        std::string Err;
    };
    for (const Case& c : {Case{driver::HaltLineTo::StandardOutput, "said\r\nRuntime error 203 at 0007:0010.\r\n",
                               "vnconfig: Out of memory\n"},
                          Case{driver::HaltLineTo::StandardError, "said\r\n",
                               "Runtime error 203 at 0007:0010.\nvnconfig: Out of memory\n"}}) {
        text::StringSink out;
        text::StringSink err;
        const driver::Ending ending = driver::RunToEnd(c.To, out, err, [](driver::Ending& run) {
            run.Out += "said\r\n";
            throw std::bad_alloc();
        });
        const Written written = Finished(ending);
        EXPECT_EQ(written.ExitCode, 203);
        EXPECT_EQ(written.Out, c.Out);
        EXPECT_EQ(written.Err, c.Err);
    }
}

// A halt whose lines found no memory keeps its number and place; the reason
// is known only for memory that ran out.
TEST(Ending, AHaltWithoutMemoryForItsLinesIsWrittenFromWhereItWasKept) {
    struct Case {
        int ErrorNumber;
        halt::HaltPlace Place;
        driver::HaltLineTo To;
        std::string Out;
        std::string Err;
    };
    for (const Case& c : {
             Case{203, options::places::CatalogueMemory, driver::HaltLineTo::StandardOutput,
                  "closing\r\nRuntime error 203 at 0001:0040.\r\n", "noted\nvnconfig: Out of memory\n"},
             Case{203, options::places::StartupMemory, driver::HaltLineTo::StandardError, "closing\r\n",
                  "noted\nRuntime error 203 at 0005:0050.\nvnconfig: Out of memory\n"},
             Case{2, halt::HaltPlace{0x0001'0010}, driver::HaltLineTo::StandardError, "closing\r\n",
                  "noted\nRuntime error 002 at 0001:0010.\n"},
         }) {
        driver::Ending ending;
        ending.ExitCode = c.ErrorNumber;
        ending.Out = "closing\r\n";
        ending.Err = "noted\n";
        ending.UnmadeHalt = {c.ErrorNumber, c.Place, c.To};
        const Written written = Finished(ending);
        EXPECT_EQ(written.ExitCode, c.ErrorNumber);
        EXPECT_EQ(written.Out, c.Out);
        EXPECT_EQ(written.Err, c.Err);
    }
}

}  // namespace
