#include <gtest/gtest.h>

#include "options/OptionKind.h"

namespace {

using options::OptionEntry;

struct StartupLineOf {
    bool Written = false;
    std::string Line;
};

StartupLineOf LineFor(const OptionEntry& entry) {
    StartupLineOf result;
    result.Written = options::StartupLine(entry, result.Line);
    return result;
}

// Each kind from the catalogue's default through a named line and back by the toggle.
TEST(OptionKind, SwitchesLeaveTheirDefaultWhenNamedOrToggled) {
    struct Case {
        char Kind;
        std::int16_t Default;
        const char* DefaultText;
        const char* NamedText;
    };
    const Case cases[] = {{'Y', 1, "Yes", "No"}, {'N', 0, "No", "Yes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        OptionEntry entry{"LOG", "Keep a log", c.Kind, 7};
        options::SetDefaultValue(entry);
        EXPECT_EQ(entry.Value, c.Default);
        EXPECT_EQ(options::ValueText(entry), c.DefaultText);
        EXPECT_FALSE(LineFor(entry).Written);

        options::ApplyStartupLine(entry, "");
        EXPECT_EQ(options::ValueText(entry), c.NamedText);
        EXPECT_EQ(LineFor(entry).Line, "LOG");
        EXPECT_TRUE(LineFor(entry).Written);

        options::ToggleSwitch(entry);
        EXPECT_EQ(entry.Value, c.Default);
        options::ToggleSwitch(entry);
        EXPECT_EQ(options::ValueText(entry), c.NamedText);
    }
}

TEST(OptionKind, NumbersShowDefaultAtZeroAndAreWrittenOtherwise) {
    OptionEntry entry{"NODES", "Number of nodes", '#', 7};
    options::SetDefaultValue(entry);
    EXPECT_EQ(entry.Value, 0);
    EXPECT_EQ(options::ValueText(entry), "Default");
    EXPECT_FALSE(LineFor(entry).Written);

    options::ApplyStartupLine(entry, " -32768");
    EXPECT_EQ(entry.Value, -32768);
    EXPECT_EQ(options::ValueText(entry), "-32768");
    EXPECT_TRUE(LineFor(entry).Written);
    EXPECT_EQ(LineFor(entry).Line, "NODES -32768");

    // Text that is no number leaves the value; the toggle is for switches only.
    options::ApplyStartupLine(entry, " 2X");
    options::ToggleSwitch(entry);
    EXPECT_EQ(entry.Value, -32768);
}

// Kinds are stored upper-cased, so a small letter is no kind either.
TEST(OptionKind, OtherCharactersHaveNoValueToSetShowOrWrite) {
    for (const char kind : {' ', ',', 'X', 'y', 'n', '\0'}) {
        SCOPED_TRACE(static_cast<int>(kind));
        OptionEntry entry{"INFO", "No value", kind, 5};
        EXPECT_EQ(options::KindOf(kind), options::ValueKind::None);
        options::SetDefaultValue(entry);
        options::ApplyStartupLine(entry, " 3");
        options::ToggleSwitch(entry);
        EXPECT_EQ(entry.Value, 5);
        EXPECT_EQ(options::ValueText(entry), "");
        EXPECT_FALSE(LineFor(entry).Written);
    }
}

// The pass over the whole table agrees with the one entry's check: a later
// entry of an earlier switch's or number's Name is out of reach, an earlier
// entry of no value takes nothing, nor does a name a keyword cannot give.
TEST(OptionKind, KeywordsReachAgreesWithKeywordReaches) {
    options::OptionTable table;
    table.Entries = {{"COMPORT", "", '#', 0}, {"INFO", "", 'X', 0},   {"INFO", "", 'Y', 1},
                     {"COMPORT", "", 'N', 0}, {"A=B", "", 'Y', 1},    {"", "", 'N', 0},
                     {"lower", "", 'N', 0},   {"LOWER", "", 'N', 0},  {std::string("N\0L", 3), "", 'N', 0},
                     {"\x81X", "", 'N', 0},  {"\x9AX", "", 'N', 0}};
    const std::vector<bool> reached = options::KeywordsReach(table);
    const std::vector<bool> expected = {true, false, true, false, false, false, false, true, false, false, true};
    EXPECT_EQ(reached, expected);
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reached[i], options::KeywordReaches(table, table.Entries[i]));
    }
}

}  // namespace
