// The built program's additions to the original screen, in a pty: the file in
// view, the keys legend, the changes before the save, Find and Help.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/terminal/RunFixture.h"

namespace {

using support::FileMap;
using support::PtyTerminal;
using support::Shown;
using support::SmallFiles;
using support::Step;

// A text centred in the Title window's interior, screen row 2.
Shown TitleRow(const std::string& line, std::optional<std::uint8_t> attribute = 0x0F)
{
    const std::size_t before = (78 - line.size()) / 2;
    return {2, 2, std::string(before, ' ') + line + std::string(78 - before - line.size(), ' '), attribute};
}

using BeyondTheOriginal = support::RunFixture;

TEST_F(BeyondTheOriginal, TitleRowShowsTheFileInView)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        bool ReadOnly;
        std::string Line;
    };
    const Case cases[] = {
        {"default", {}, false, "Editing Startup.bbs"},
        {"named", {"NODE2.BBS"}, false, "Editing NODE2.BBS"},
        {"missing", {"NODE3.BBS"}, false, "NODE3.BBS not found: editing Startup.BBs"},
        {"read-only", {"NODE2.BBS"}, true, "NODE2.BBS is read-only: editing Startup.BBs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(SmallFiles);
        Put({{"NODE2.BBS", "COMPORT 3\r\n"}});
        ASSERT_EQ(chmod((Dir() / "NODE2.BBS").c_str(), c.ReadOnly ? 0444 : 0644), 0);
        PtyTerminal& term = Start(Options(c.Arguments));
        support::RunSteps(term, {{"", {TitleRow(c.Line), {1, 2, "│"}, {80, 2, "│"}}}, {"\x1b"}});
        EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    }
}

}  // namespace
