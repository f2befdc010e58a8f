/*
 * Tests reading a startup file into an option table, and what a later save makes of that file. A
 * table begins at its catalogue defaults, mostly those of SampleTable(), the file's lines are
 * applied to it, and the values are compared in table order. The read also reports what a save
 * would lose, as a count of lines or, through LinesRead, as the rows DifferencesFromFile lists.
 * The random rounds join reader and writer and expect the same values back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <set>

#include "edit/StartupFile.h"
#include "files/Places.h"
#include "options/SaveDifferences.h"
#include "options/StartupFile.h"
#include "tests/support/HaltOf.h"
#include "tests/support/TempDirectory.h"
#include "text/Text.h"

namespace {

// A save of the file of that name, located as an edit locates it.
std::optional<std::string> SaveAs(const options::OptionTable& table, const std::string& name) {
    return edit::WriteStartupFile(table, edit::LocateStartupFile(name));
}

namespace fs = std::filesystem;
using options::OptionEntry;
using options::OptionTable;

// Goes round the catalogue parser, so callers must give names already upper-cased and set each
// Value to the default of its kind: 1 for Y, 0 for N and #.
OptionTable MakeTable(std::vector<OptionEntry> entries) {
    OptionTable table;
    table.Entries = std::move(entries);
    return table;
}

// NODES begins NODESMAX, so the two compete for NODESMAX lines.
OptionTable SampleTable() {
    return MakeTable({
        {"ASKPHONE", "Ask for a phone number", 'Y', 1},
        {"ALIASES", "Allow aliases", 'N', 0},
        {"NODES", "Number of nodes", '#', 0},
        {"NODESMAX", "Most nodes", '#', 0},
        {"INFO", "No value", ' ', 0},
    });
}

std::vector<std::int16_t> Values(const OptionTable& table) {
    std::vector<std::int16_t> values;
    for (const OptionEntry& entry : table.Entries) {
        values.push_back(entry.Value);
    }
    return values;
}

class StartupReader : public support::TempDirectory {
protected:
    // Reads the same bytes from the file, from memory and through a shared index. It returns the
    // file's values and compares the other two here, so each caller's case covers all three ways.
    std::vector<std::int16_t> ReadSample(const std::string& bytes) {
        WriteFile("Startup.bbs", bytes);
        OptionTable table = SampleTable();
        edit::ReadStartupFile(table, "Startup.bbs");
        OptionTable fromMemory = SampleTable();
        edit::ReadStartupBytes(fromMemory, bytes);
        EXPECT_EQ(Values(fromMemory), Values(table)) << "read from memory";
        // One index serves every read against the same catalogue.
        static const options::StartupNameIndex index(SampleTable());
        // The static index was built from a temporary table that is gone by now. It fits this one
        // because SampleTable() gives the same names in the same order each time; a table of other
        // options would need an index of its own.
        OptionTable throughIndex = SampleTable();
        edit::ReadStartupBytes(throughIndex, index, bytes);
        EXPECT_EQ(Values(throughIndex), Values(table)) << "read through an index built once";
        return Values(table);
    }
};

TEST_F(StartupReader, AppliesEachLineToItsOption) {
    struct Case {
        std::string Bytes;
        std::vector<std::int16_t> Values;  // ASKPHONE ALIASES NODES NODESMAX INFO
    };
    // Numbers wrap at 16 bits, so 32768 is stored as -32768 and 65536 as 0, and $1F is hexadecimal
    // for 31. A number may follow its name without a blank, but a switch must fill the line:
    // ASKPHONE NOW changes nothing. NODESMAXX 4 goes to NODESMAX, whose rest, "X 4", is no number;
    // the line is not offered to NODES again, which keeps its 3.
    const Case cases[] = {
        {"", {1, 0, 0, 0, 0}},
        {"askphone\r\n", {0, 0, 0, 0, 0}},
        {" \tAliases \t\r\n", {1, 1, 0, 0, 0}},
        {"ASKPHONE NOW\r\nALIASES2\r\n", {1, 0, 0, 0, 0}},
        {"ASKPHONE\nALIASES\n", {0, 1, 0, 0, 0}},
        {"NODES 1234\r\n", {1, 0, 1234, 0, 0}},
        {"NODES 12345\r\n", {1, 0, 12345, 0, 0}},
        {"NODES -1234\r\n", {1, 0, -1234, 0, 0}},
        {"NODES -32768\r\n", {1, 0, -32768, 0, 0}},
        {"NODES12345\r\n", {1, 0, 12345, 0, 0}},
        {"nodes   7  \r\n", {1, 0, 7, 0, 0}},
        {"NODES 32768\r\n", {1, 0, -32768, 0, 0}},
        {"NODES 65536\r\n", {1, 0, 0, 0, 0}},
        {"NODES $1F\r\n", {1, 0, 31, 0, 0}},
        {"NODES 5\r\nNODES 9\r\n", {1, 0, 9, 0, 0}},
        // Text that is no number leaves the value as it was.
        {"NODES 5\r\nNODES\r\nNODES abc\r\nNODES\t7\r\nNODES 12a\r\n", {1, 0, 5, 0, 0}},
        // The longest matching name takes the line.
        {"NODESMAX 9\r\n", {1, 0, 0, 9, 0}},
        {"NODESMAX9\r\n", {1, 0, 0, 9, 0}},
        {"NODES 3\r\nNODESMAXX 4\r\n", {1, 0, 3, 0, 0}},
        {"NODES9\r\n", {1, 0, 9, 0, 0}},
        {"*ASKPHONE\r\n* ALIASES\r\nINFO\r\nUNKNOWN 5\r\n", {1, 0, 0, 0, 0}},
        {"NODES 5\x1A\r\nALIASES\r\n", {1, 0, 5, 0, 0}},
        {"NODES " + std::string(300, '1') + "\r\nALIASES", {1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes.substr(0, 60)));
        EXPECT_EQ(ReadSample(c.Bytes), c.Values);
    }
}

// A save writes only the catalogue's options and the values read, so these
// lines are told about after it.
TEST_F(StartupReader, CountsTheLinesASaveDoesNotKeepAsWritten) {
    struct Case {
        std::string Bytes;
        int NotKept;
    };
    // A line counts when its meaning is lost, even if it set a value: 32768 is applied as -32768
    // and counts, while $7FFF and -$8000, the two ends of the 16-bit range, do not. INFO counts
    // because it is in the catalogue but has no value a line could set.
    const Case cases[] = {
        {"", 0},
        {"askphone\r\n  nodes 4\t\r\n\r\n   \r\nNODESMAX 3\r\n", 0},
        {"NODES 4\r\nNODES 5\r\nALIASES\r\nALIASES\r\n", 0},  // the last of repeated lines decides
        {"HOTKEYS\r\nASKPHONE NOW\r\nINFO\r\n", 3},            // no such option
        {"NODES x\r\nNODES\r\nNODES 4 2\r\n", 3},              // no number
        {"NODES 32767\r\nNODES -32768\r\nNODES $7FFF\r\nNODES -$8000\r\n", 0},
        {"NODES 32768\r\nNODES -32769\r\nNODES $FFFF\r\n", 3},  // beyond 16 bits: the value wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        WriteFile("Startup.bbs", c.Bytes);
        OptionTable table = SampleTable();
        EXPECT_EQ(edit::ReadStartupFile(table, "Startup.bbs"), c.NotKept);
        OptionTable fromMemory = SampleTable();
        EXPECT_EQ(edit::ReadStartupBytes(fromMemory, c.Bytes), c.NotKept) << "read from memory";
    }
}

// Only a file that is not there means the defaults: one that is there but
// cannot be read halts, or a save would drop its settings.
TEST_F(StartupReader, AMissingFileChangesNothingAndAnUnreadableOneHalts) {
    OptionTable table = SampleTable();
    EXPECT_FALSE(HaltOf([&] { edit::ReadStartupFile(table, "Startup.bbs"); }));
    // A missing directory is taken like a missing file.
    EXPECT_FALSE(HaltOf([&] { edit::ReadStartupFile(table, "nodir/Startup.bbs"); }));
    EXPECT_EQ(Values(table), Values(SampleTable()));

    fs::create_directory("Startup.bbs");
    ASSERT_EQ(::mkfifo("node2.bbs", 0666), 0);  // no writer: a blocking open would never return
    for (const char* name : {"Startup.bbs", "node2.bbs"}) {
        SCOPED_TRACE(name);
        const auto halt = HaltOf([&] { edit::ReadStartupFile(table, name); });
        ASSERT_TRUE(halt);
        EXPECT_EQ(halt->ErrorNumber, 5);
        EXPECT_EQ(halt->Place, files::places::StartupOpen);
        EXPECT_NE(halt->Detail.find(name), std::string::npos) << halt->Detail;
    }
}

TEST_F(StartupReader, FindsTheFileInAnyLetterCaseAndReadsAReadOnlyOne) {
    WriteFile("STARTUP.BBS", "ALIASES\r\n");
    fs::permissions("STARTUP.BBS", fs::perms(0444));
    OptionTable table = SampleTable();
    edit::ReadStartupFile(table, "Startup.bbs");
    // The default is 0, so the 1 proves that the file was found. A missed file would cause no halt
    // and would just leave the defaults.
    EXPECT_EQ(table[1].Value, 1);
}

TEST_F(StartupReader, AnEmptyNameMatchesNothing) {
    // An empty name begins every line, and the # entry could take the whole of "12" as its number.
    // The zeros expected for it show that it takes nothing, while ASKPHONE still goes from 1 to 0.
    WriteFile("Startup.bbs", "ANYTHING 5\r\n#\r\n12\r\nASKPHONE\r\n");
    OptionTable table = MakeTable({{"", "", '#', 0}, {"", "", 'N', 0}, {"ASKPHONE", "", 'Y', 1}});
    edit::ReadStartupFile(table, "Startup.bbs");
    EXPECT_EQ(Values(table), (std::vector<std::int16_t>{0, 0, 0}));
}

TEST_F(StartupReader, OfEqualNamesTheFirstInTheCatalogueWins) {
    WriteFile("Startup.bbs", "TWICE 5\r\nBOTH\r\n");
    // Place decides, not kind: TWICE 5 reaches entry 0 alone, and BOTH turns the N switch at entry
    // 2 from 0 to 1, while the number and the Y switch behind it keep 0 and 1.
    OptionTable table = MakeTable({{"TWICE", "", '#', 0}, {"TWICE", "", '#', 0}, {"BOTH", "", 'N', 0},
                                   {"BOTH", "", '#', 0}, {"BOTH", "", 'Y', 1}});
    edit::ReadStartupFile(table, "Startup.bbs");
    EXPECT_EQ(Values(table), (std::vector<std::int16_t>{5, 0, 1, 0, 1}));
}

// Names as the catalogue stores them: no blanks or control characters, no
// commas, and already upper-cased.
std::string RandomName(std::mt19937& random) {
    std::string name;
    const int length = std::uniform_int_distribution<int>(1, 40)(random);
    std::uniform_int_distribution<int> byte(33, 255);
    while (static_cast<int>(name.size()) < length) {
        const char c = static_cast<char>(byte(random));
        // A comma would end the name in a catalogue line, and a small letter could not match,
        // since names are stored upper-cased; such bytes are drawn again, so the length stays as
        // chosen.
        if (c != ',' && text::UpperCaseChar(c) == c) {
            name += c;
        }
    }
    return name;
}

TEST_F(StartupReader, ReadsBackWhatTheWriterWrote) {
    std::mt19937 random(20240601);
    const char kinds[] = {'#', '#', 'Y', 'N', ' '};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        OptionTable defaults;
        std::set<std::string> names;
        const bool shortNames = round % 2 == 1;  // from a few letters, so that names begin one another often
        // One to four A's and a last letter A, B or C make exactly twelve different short names. A
        // count above 12 in those rounds would keep the loop below running forever.
        const int count = std::uniform_int_distribution<int>(0, shortNames ? 12 : 60)(random);
        while (static_cast<int>(defaults.Entries.size()) < count) {
            std::string name = !shortNames ? RandomName(random)
                                           : std::string(std::uniform_int_distribution<int>(1, 4)(random), 'A') +
                                                 static_cast<char>('A' + random() % 3);
            // Equal names are drawn again: a line reaches only the first of them, so the value of
            // a second would not come back.
            if (names.insert(name).second) {
                const char kind = kinds[random() % std::size(kinds)];
                defaults.Entries.push_back({name, "", kind, static_cast<std::int16_t>(kind == 'Y' ? 1 : 0)});
            }
        }
        OptionTable edited = defaults;
        for (std::size_t i = 0; i < edited.Entries.size(); ++i) {
            OptionEntry& entry = edited.Entries[i];
            entry.Value = entry.Kind == '#' ? static_cast<std::int16_t>(random()) : static_cast<std::int16_t>(random() % 2);
            if (entry.Kind == ' ') {
                defaults.Entries[i].Value = entry.Value;  // no value to write or read
            }
        }

        fs::remove("Startup.bbs");
        SaveAs(edited, "Startup.bbs");
        // The save names only options that are off their defaults, so the read has to start from
        // the defaults. Starting from the edited table would hide every line the writer lost.
        OptionTable readBack = defaults;
        edit::ReadStartupFile(readBack, "Startup.bbs");
        EXPECT_EQ(Values(readBack), Values(edited));
    }
}

// What a save would write otherwise than the file had it: values compared,
// not texts, and every dropped line.
TEST_F(StartupReader, DifferencesFromTheFileListWhatTheSaveWritesOtherwise) {
    using Kind = options::SaveDifference::Kind;
    WriteFile("Startup.bbs",
              "nodes   3\r\n"          // a spacing and case rewrite: no difference
              "NODESMAX 70000\r\n"     // wrapped to 4464
              "\r\n"
              "FOOBAR 12\r\n"          // names no option
              "aliases\r\n"
              "NODES abc\r\n");        // leaves the 3 of line 1
    OptionTable table = SampleTable();
    options::LinesRead read;
    edit::ReadStartupFile(table, "Startup.bbs", &read);
    EXPECT_EQ(read.Lines, 6);
    EXPECT_EQ(read.Blank, 1);
    EXPECT_FALSE(read.NoLineNamesAnOption());

    const auto rows = [&](const std::vector<std::int16_t>& valuesRead) {
        std::vector<std::string> shown;
        for (const options::SaveDifference& d : options::DifferencesFromFile(table, valuesRead, read)) {
            shown.push_back(std::to_string(static_cast<int>(d.What)) + " " + std::to_string(d.Entry) + " " +
                            std::to_string(d.LineNumber) + " " + d.Before + " -> " + d.After);
        }
        return shown;
    };
    // Taken before the table is edited further down: the lambda sees the table by reference, so
    // its second call compares the edited values with these.
    const std::vector<std::int16_t> asRead = Values(table);
    const auto kind = [](Kind k) { return std::to_string(static_cast<int>(k)); };
    EXPECT_EQ(rows(asRead), (std::vector<std::string>{kind(Kind::NotANumber) + " 2 6 abc -> 3",
                                                       kind(Kind::Wrapped) + " 3 2 70000 -> 4464",
                                                       kind(Kind::LineNotKept) + " -1 4 FOOBAR 12 -> "}));

    table[0].Value = 0;   // ASKPHONE changed
    table[3].Value = 20;  // a wrapped option then changed is one row, from the file's text
    EXPECT_EQ(rows(asRead), (std::vector<std::string>{kind(Kind::Changed) + " 0 0 Yes -> No",
                                                       kind(Kind::NotANumber) + " 2 6 abc -> 3",
                                                       kind(Kind::Changed) + " 3 2 70000 -> 20",
                                                       kind(Kind::LineNotKept) + " -1 4 FOOBAR 12 -> "}));
}

TEST_F(StartupReader, AFileOfWhichNoLineNamesAnOptionIsToldApart) {
    struct Case {
        std::string Bytes;
        bool NoStartupFile;
    };
    // It takes a line with text to raise the doubt, so an empty or blank file does not, and a
    // single line that names an option settles it, whatever the other lines hold.
    const Case cases[] = {
        {"", false},
        {"\r\n \r\n", false},
        {"root:x:0:0:root:/root:/bin/bash\nFOOBAR 12\r\n", true},
        {"FOOBAR 12\r\nNODES abc\r\n", false},  // a line names NODES, though its number is none
        {"FOOBAR 12\r\nALIASES\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        WriteFile("Startup.bbs", c.Bytes);
        OptionTable table = SampleTable();
        options::LinesRead read;
        edit::ReadStartupFile(table, "Startup.bbs", &read);
        EXPECT_EQ(read.NoLineNamesAnOption(), c.NoStartupFile);
    }
}

}  // namespace
