/*
 * Tests the way from one catalogue line to a loaded option table. ParseOptionLine is checked alone
 * first, on its cuts (255 characters a line, 40 a name, 80 a description) and on lines with
 * missing fields. The loads, from bytes or from Vnconfig.dat, then add what concerns a whole
 * catalogue: comments, line ends, Ctrl-Z and the limit of 501 options. A load replaces what the
 * table held, and a refused one leaves LastOption() at -1.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "edit/CatalogueFile.h"
#include "files/Places.h"
#include "options/OptionCatalogue.h"
#include "tests/support/HaltOf.h"
#include "tests/support/TempDirectory.h"
#include "text/Text.h"

namespace {

namespace fs = std::filesystem;
using halt::HaltPlace;
using options::OptionEntry;

// Differs from the 0 and 1 that the kinds #, N and Y set, so a Value the parse left alone can be
// told from one it wrote.
constexpr std::int16_t Unset = 77;  // what an entry of no kind keeps

TEST(ParseOptionLine, FillsTheEntryFromItsFields) {
    struct Case {
        std::string Line;
        std::string Name;
        char Kind;
        std::string Description;
        std::int16_t Value;
    };
    const std::string longKeyword = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq";  // 43 letters
    const std::string longDescription(90, 'd');
    // Kind is the one character right behind the first comma, upper-cased but not trimmed: ", Y"
    // gives a blank and ",," gives a comma. The description needs its closing comma, so "k,Y,No
    // closing comma" yields none. Without any comma the name is empty and the line's first
    // character is the kind, which is how "yes" becomes a switch with Value 1.
    const Case cases[] = {
        {"askphone,Y,Ask for a phone number,remark", "ASKPHONE", 'Y', "Ask for a phone number", 1},
        {" \tnodes \t,#,Number of nodes,", "NODES", '#', "Number of nodes", 0},
        {"aliases,n,Allow aliases,", "ALIASES", 'N', "Allow aliases", 0},
        {"flag,yes please,Whole word,", "FLAG", 'Y', "Whole word", 1},
        {"k, Y,Kind starts with a blank,", "K", ' ', "Kind starts with a blank", Unset},
        {"k,x,Other kind,", "K", 'X', "Other kind", Unset},
        {"k,,Empty kind field,", "K", ',', "Empty kind field", Unset},
        {"k,Y,No closing comma", "K", 'Y', "", 1},
        {"k,Y, Leading blank kept ,", "K", 'Y', " Leading blank kept ", 1},
        {"k,#,a,b,c", "K", '#', "a", 0},
        {"k,\x87,Accented kind,", "K", '\x80', "Accented kind", Unset},
        {"`az{@[,N,Next to the letters,", "`AZ{@[", 'N', "Next to the letters", 0},
        {"\x81" "k,N,Accented in the first sixteen,", "\x9A" "K", 'N', "Accented in the first sixteen", 0},
        {"\x81" "ber,N,Accented keyword,", "\x9A" "BER", 'N', "Accented keyword", 0},
        {longKeyword + ",Y,x,", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", 'Y', "x", 1},
        {"k,N," + longDescription + ",", "K", 'N', longDescription.substr(0, 80), 0},
        // Lines without the usual fields.
        {"#no commas here", "", '#', "", 0},
        {"yes", "", 'Y', "", 1},
        {",N,Empty keyword,", "", 'N', "Empty keyword", 0},
        {"k,", "K", ' ', "", Unset},
        {"k", "", 'K', "", Unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        OptionEntry entry;
        // The parse writes Value for Y, N and # alone, so the marker goes in before the call; for
        // kind X it must still be 77 afterwards.
        entry.Value = Unset;
        options::ParseOptionLine(c.Line, entry);
        EXPECT_EQ(entry.Name, c.Name);
        EXPECT_EQ(entry.Kind, c.Kind);
        EXPECT_EQ(entry.Description, c.Description);
        EXPECT_EQ(entry.Value, c.Value);
    }
}

// The fields are found sixteen bytes at a time: each comma, and each end of
// the line, at each place of those sixteen, in lines as long as 255.
TEST(ParseOptionLine, FindsEachFieldWhereverItsCommaFalls) {
    // Lengths 0 to 47 put the first comma at each place of three blocks of sixteen and pass the
    // name's cut at 40; the descriptions, up to 85 long, pass theirs at 80.
    for (std::size_t nameLength = 0; nameLength < 48; ++nameLength) {
        for (std::size_t descriptionLength = 0; descriptionLength < 86; ++descriptionLength) {
            // Letters that differ from one length to the next, so that a byte
            // not copied shows.
            const auto letters = [](std::size_t length, char first) {
                std::string text;
                for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(first + (i + length) % 26);
                return text;
            };
            const std::string name = letters(nameLength, 'a');
            const std::string description = letters(descriptionLength, 'a');
            // A Name to trim, and one as most catalogues write it.
            for (const std::string& line :
                 {" " + name + " ,y," + description + ",remark", name + ",y," + description + ",remark"}) {
                SCOPED_TRACE(line);
                OptionEntry entry;
                options::ParseOptionLine(line, entry);
                EXPECT_EQ(entry.Name, text::UpperCaseText(name.substr(0, 40)));
                EXPECT_EQ(entry.Kind, 'Y');
                EXPECT_EQ(entry.Description, description.substr(0, 80));
            }
            SCOPED_TRACE(description);
            OptionEntry entry;
            // Without the closing comma, or cut before it by the 255 characters a line keeps.
            options::ParseOptionLine(name + ",y," + description, entry);
            EXPECT_EQ(entry.Description, "");
            // With a description of 85, the 167 x's, the three characters ",y," and the 85 make
            // 255, so the closing comma falls outside the line; one x fewer, below, brings it back
            // in. Both subtractions are unsigned, so descriptionLength must stay at 251 or less.
            options::ParseOptionLine(std::string(252 - descriptionLength, 'x') + ",y," + description + ",", entry);
            EXPECT_EQ(entry.Description, "") << "the comma is the 256th character";
            options::ParseOptionLine(std::string(251 - descriptionLength, 'x') + ",y," + description + ",", entry);
            EXPECT_EQ(entry.Description, description.substr(0, 80)) << "the comma is the 255th character";
        }
    }
    // Letters of code page 437 beyond ASCII in a long Name, in either block.
    OptionEntry entry;
    // The literals are split after \x87 and \x80 because the letter that follows is a hexadecimal
    // digit and would be read as part of the escape.
    options::ParseOptionLine("abcdefghijklmnop\x81qrstuvwxyz\x87" "abcdefgh,N,x,", entry);
    EXPECT_EQ(entry.Name, "ABCDEFGHIJKLMNOP\x9AQRSTUVWXYZ\x80" "ABCDEFGH");
}

// The cut at 40 drops ONE and TWO, and the parse sees one line at a time, so it cannot notice the
// clash; a table may therefore hold equal names.
TEST(ParseOptionLine, KeywordsEqualInTheirFirstFortyCharactersGiveTheSameName) {
    OptionEntry first;
    OptionEntry second;
    const std::string common(40, 'K');
    options::ParseOptionLine(common + "ONE,Y,x,", first);
    options::ParseOptionLine(common + "TWO,Y,x,", second);
    EXPECT_EQ(first.Name, common);
    EXPECT_EQ(second.Name, common);
}

class Catalogue : public support::TempDirectory {
protected:
    options::OptionTable Table;

    static std::string OptionLines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "OPT" + std::to_string(i) + ",Y,Option " + std::to_string(i) + ",\r\n";
            // The comment and the empty line after OPT0, OPT100 and so on make 513 lines of 501
            // options, so a loader that gave every line a slot would refuse a catalogue that is
            // just within the limit.
            if (i % 100 == 0) {
                text += "* comments and empty lines take no slot\r\n\r\n";
            }
        }
        return text;
    }
};

TEST_F(Catalogue, LoadsOptionLinesInFileOrder) {
    // A star makes a comment only as the line's first character: with a blank before it, the line
    // is an option whose trimmed name begins with the star. A lone line feed ends a line as CR LF
    // does. Ctrl-Z ends the catalogue even in the middle of a line, so LAST is kept and AFTER is
    // not.
    WriteFile("Vnconfig.dat",
              "* VANTO options\r\n"
              "askphone,Y,Ask a new caller for a telephone number,\r\n"
              "\r\n"
              " *notacomment,N,Blank before the star,\r\n"
              "nodes,#,Number of nodes,\n"
              "K,Y," + std::string(260, 'd') + ",\r\n"
              "info,-,Shown without a value,\r\n"
              "last,n,No line end after it,\x1A" "after,Y,Past Ctrl-Z,\r\n");
    edit::LoadOptionCatalogue(Table);

    // The array below holds six pairs and the loop runs to LastOption(), so a larger count must
    // stop the test here, before the loop reads past the array.
    ASSERT_EQ(Table.LastOption(), 5);
    const std::pair<const char*, char> expected[] = {{"ASKPHONE", 'Y'}, {"*NOTACOMMENT", 'N'}, {"NODES", '#'},
                                                    {"K", 'Y'},        {"INFO", '-'},         {"LAST", 'N'}};
    for (int i = 0; i <= Table.LastOption(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Table[i].Name, expected[i].first);
        EXPECT_EQ(Table[i].Kind, expected[i].second);
    }
    EXPECT_EQ(Table[0].Description, "Ask a new caller for a telephone number");
    EXPECT_EQ(Table[0].Value, 1);
    // The cut to 255 characters takes the description's closing comma with it.
    EXPECT_EQ(Table[3].Description, "");
    EXPECT_EQ(Table[5].Description, "No line end after it");
}

TEST(CatalogueBytes, LoadLikeTheFileAndRefuseMoreThanFiveHundredAndOneOptions) {
    options::OptionTable table;
    edit::LoadOptionCatalogueBytes(table, "* comment\r\naskphone,y,Ask,\r\n\r\nnodes,#,Nodes,\nlast,N,Last,\x1A" "after,Y,x,");
    ASSERT_EQ(table.LastOption(), 2);
    EXPECT_EQ(table[0].Name, "ASKPHONE");
    EXPECT_EQ(table[0].Value, 1);
    EXPECT_EQ(table[1].Kind, '#');
    EXPECT_EQ(table[2].Description, "Last");

    std::string tooMany;
    // Runs one past the slots, K0 to K501. A bare carriage return has to end each line, or the
    // whole text would be one option and nothing would be refused.
    for (int i = 0; i <= options::OptionSlots; ++i) tooMany += "K" + std::to_string(i) + ",N,x,\r";
    options::OptionTable refused;
    EXPECT_THROW(edit::LoadOptionCatalogueBytes(refused, tooMany), options::CatalogueTooLarge);
    EXPECT_EQ(refused.LastOption(), -1);
}

// The bytes are loaded into the table's own entries: what they held before
// must not show through, and a refused catalogue leaves no table.
TEST(CatalogueBytes, LoadedIntoAUsedTableGiveWhatAFreshTableGets) {
    const std::string first = "VERYLONGOPTIONNAMEOFTHIRTYSIX_LETTERS,#,A long description for a long name,\r\n"
                              "second,Y,x,\r\nthird,N,y,\r\nfourth,#,z,\r\n";
    const std::string second = "a,x,No value,\r\nb,n,Off,\r\n";
    std::string tooMany;
    // 502 lines of one keyword: equal names take a slot each, so the limit counts option lines,
    // not different names.
    for (int i = 0; i <= options::OptionSlots; ++i) tooMany += "K,Y,x,\n";

    options::OptionTable used;
    edit::LoadOptionCatalogueBytes(used, first);
    // The first option loaded next is of kind X, which gets no Value from its line. Unless the
    // load resets the entry, this 5 would still be there, where a fresh table has 0.
    used[0].Value = 5;
    used[1].Value = 0;
    edit::LoadOptionCatalogueBytes(used, second);
    options::OptionTable fresh;
    edit::LoadOptionCatalogueBytes(fresh, second);
    ASSERT_EQ(used.LastOption(), fresh.LastOption());
    for (int i = 0; i <= fresh.LastOption(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(used[i].Name, fresh[i].Name);
        EXPECT_EQ(used[i].Description, fresh[i].Description);
        EXPECT_EQ(used[i].Kind, fresh[i].Kind);
        EXPECT_EQ(used[i].Value, fresh[i].Value);
    }
    EXPECT_EQ(used[0].Value, 0);

    // The table holds two options at this point, so -1 afterwards shows that a refusal empties it
    // and keeps neither the old catalogue nor the first 501 lines.
    EXPECT_THROW(edit::LoadOptionCatalogueBytes(used, tooMany), options::CatalogueTooLarge);
    EXPECT_EQ(used.LastOption(), -1);
}

// An entry's texts are kept for the whole run: a copy keeps them after the
// table it came from is loaded into again and is gone, with so many texts
// kept since that they fill blocks of their own.
TEST(CatalogueBytes, CopiedEntriesKeepTheirTextsWhateverBecomesOfTheirTable) {
    const auto catalogue = [](char letter) {
        std::string text;
        for (int i = 0; i < options::OptionSlots; ++i) {
            text += letter + std::to_string(i) + ",Y," + std::string(70, letter) + std::to_string(i) + ",\r\n";
        }
        return text;
    };
    std::vector<OptionEntry> copies;
    {
        options::OptionTable table;
        edit::LoadOptionCatalogueBytes(table, catalogue('a'));
        // The copy is taken before three more loads of 501 options each go into the same table,
        // and the closing brace destroys that table before the copies are looked at. Texts held in
        // the table's own storage would not survive this.
        copies = table.Entries;
        for (const char letter : {'b', 'c', 'd'}) edit::LoadOptionCatalogueBytes(table, catalogue(letter));
        EXPECT_EQ(table[7].Name, "D7");
    }
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(options::OptionSlots));
    for (int i = 0; i < options::OptionSlots; ++i) {
        SCOPED_TRACE(i);
        const OptionEntry& copy = copies[static_cast<std::size_t>(i)];
        EXPECT_EQ(copy.Name, "A" + std::to_string(i));
        EXPECT_EQ(copy.Description, std::string(70, 'a') + std::to_string(i));
    }
    // A text given itself, or another entry's, is the same text.
    OptionEntry& first = copies.front();
    first.Name.Assign(first.Name);
    first.Description.Assign(copies.back().Description);
    EXPECT_EQ(first.Name, "A0");
    EXPECT_EQ(first.Description, copies.back().Description);
    EXPECT_EQ(copies.back().Description, std::string(70, 'a') + "500");
}

TEST_F(Catalogue, WithoutOptionLinesTheTableIsEmpty) {
    // The last input starts with Ctrl-Z, which ends the catalogue at once, so the well-formed line
    // behind it is not loaded.
    for (const char* bytes : {"", "* only\r\n* comments\r\n", "\r\n\r\n", "\x1A" "A,Y,x,\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        WriteFile("Vnconfig.dat", bytes);
        options::OptionTable table;
        edit::LoadOptionCatalogue(table);
        EXPECT_EQ(table.LastOption(), -1);
    }
}

TEST_F(Catalogue, FindsTheFileInAnyLetterCaseAndReadsAReadOnlyOne) {
    WriteFile("VNCONFIG.DAT", "A,Y,x,\r\n");
    fs::permissions("VNCONFIG.DAT", fs::perms(0444));
    edit::LoadOptionCatalogue(Table);
    ASSERT_EQ(Table.LastOption(), 0);
    EXPECT_EQ(Table[0].Name, "A");
}

TEST_F(Catalogue, HoldsFiveHundredAndOneOptionsAndRefusesMore) {
    WriteFile("Vnconfig.dat", OptionLines(options::OptionSlots));
    edit::LoadOptionCatalogue(Table);
    ASSERT_EQ(Table.LastOption(), 500);
    EXPECT_EQ(Table[500].Name, "OPT500");

    WriteFile("Vnconfig.dat", OptionLines(options::OptionSlots + 1));
    options::OptionTable tooMany;
    try {
        edit::LoadOptionCatalogue(tooMany);
        ADD_FAILURE() << "502 options loaded";
    } catch (const options::CatalogueTooLarge& error) {
        EXPECT_EQ(error.Limit, 501);
        EXPECT_EQ(error.FileName, "Vnconfig.dat");
    }
    EXPECT_EQ(tooMany.LastOption(), -1);
}

TEST_F(Catalogue, AMissingOrUnreadableCatalogueHalts) {
    struct Case {
        const char* Setup;
        int ErrorNumber;
    };
    // A FIFO would block the first read for good.
    for (const Case& c : {Case{"missing", 2}, Case{"directory", 5}, Case{"fifo", 5}}) {
        SCOPED_TRACE(c.Setup);
        // The round before may have left a directory under this name, and mkfifo fails when the
        // name is taken; removing a name that is not there is no error.
        fs::remove_all("Vnconfig.dat");
        if (std::string(c.Setup) == "directory") {
            fs::create_directory("Vnconfig.dat");
        } else if (std::string(c.Setup) == "fifo") {
            ASSERT_EQ(::mkfifo("Vnconfig.dat", 0666), 0);
        }
        const auto halt = HaltOf([&] { edit::LoadOptionCatalogue(Table); });
        ASSERT_TRUE(halt);
        EXPECT_EQ(halt->ErrorNumber, c.ErrorNumber);
        EXPECT_EQ(halt->Place, files::places::CatalogueOpen);
        EXPECT_NE(halt->Detail.find("Vnconfig.dat"), std::string::npos) << halt->Detail;
        EXPECT_EQ(Table.LastOption(), -1);
    }
}

}  // namespace
