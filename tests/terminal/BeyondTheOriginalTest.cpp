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


// Twenty switches, off by default, over two pages: SW1 to SW14, SW15 to SW20.
std::string TwentySwitches()
{
    std::string catalogue;
    for (int i = 1; i <= 20; ++i) catalogue += "SW" + std::to_string(i) + ",N,Switch " + std::to_string(i) + ",\r\n";
    return catalogue;
}

Step PageShows(int page, int pages)
{
    return {"", {{70, 19, "Page " + std::to_string(page) + "/" + std::to_string(pages), 0x0B}}};
}

// The list under the save question, on 80x24 and 80x25: one change, many, and none.
TEST_F(BeyondTheOriginal, ChangesAreListedWhileTheQuestionIsAsked)
{
    struct Case {
        const char* Name;
        std::string Keys;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"one", "c", {"C  p1  SW3  No -> Yes"}},
        {"many", "abcdefghij",
         {"A  p1  SW1  No -> Yes", "B  p1  SW2  No -> Yes", "C  p1  SW3  No -> Yes", "D  p1  SW4  No -> Yes",
          "E  p1  SW5  No -> Yes", "F  p1  SW6  No -> Yes", "and 4 more"}},
        {"none", "cc", {"No value differs from the file as it was read"}},
    };
    Put({{"Vnconfig.dat", TwentySwitches()}});
    for (const int rows : {24, 25}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at 80x" + std::to_string(rows));
            support::StartOptions options = Options();
            options.Rows = rows;
            PtyTerminal& term = Start(options);
            support::RunSteps(term, {PageShows(1, 2), {c.Keys, {{9, 5 + static_cast<int>(c.Keys.size()) - 1, std::string(1, static_cast<char>('A' + c.Keys.size() - 1))}}},
                                     support::EscToSaveQuestionListing(c.Lines), {"n"}});
            EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
            EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", TwentySwitches()}}));
        }
    }
}

// ESC at the question brings the pages back as they were, and a later ESC asks again.
TEST_F(BeyondTheOriginal, EscAtTheQuestionGoesBackToThePages)
{
    Put({{"Vnconfig.dat", TwentySwitches()}, {"Startup.bbs", "SW16\r\n"}});
    PtyTerminal& term = Start(Options());
    const std::string sw15 = support::OptionLine('A', "Switch 15", "Yes");
    support::RunSteps(term, {PageShows(1, 2),
                             {"\x1b[C", {{2, 5, support::OptionLine('A', "Switch 15", "No")}}},
                             {"a", {{2, 5, sw15}}},
                             support::EscToSaveQuestionListing({"A  p2  SW15  No -> Yes"}),
                             {"\x1b", {TitleRow("Editing Startup.bbs"), {70, 19, "Page 2/2", 0x0B}, {2, 5, sw15, 0x0F},
                                       {2, 6, support::OptionLine('B', "Switch 16", "Yes")},
                                       {35, 21, "Instructions", 0x4E}, {2, 12, std::string(78, ' ')},
                                       {1, 16, "│" + std::string(78, ' ') + "│"}}},
                             {"b", {{2, 6, support::OptionLine('B', "Switch 16", "No")}}},
                             support::EscToSaveQuestionListing({"A  p2  SW15  No -> Yes", "B  p2  SW16  Yes -> No"}),
                             {"y"}});
    EXPECT_TRUE(term.WaitForExit(support::RunTimeout).IsExitCode(0)) << term.Dump();
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", TwentySwitches()}, {"Startup.bak", "SW16\r\n"}, {"Startup.bbs", "SW15\r\n"}}));
}

}  // namespace
