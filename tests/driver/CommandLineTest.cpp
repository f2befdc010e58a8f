// The command line's options in-process, through driver::Main with string
// streams, in a fresh current directory: no terminal is ever made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Driver.h"
#include "edit/StartupFile.h"
#include "files/Resolution.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;
using FileMap = std::map<std::string, std::string>;

// What one run leaves behind. ExitCode is what driver::Main returned, and Out and Err are the
// complete texts of the two streams, with line ends kept as written: the save notices end in CR
// LF, while listings end in LF alone.
struct CliResult {
    int ExitCode = 0;
    std::string Out;
    std::string Err;
};

// A standard output that takes nothing, as a full device does.
class FullDevice final : public text::Sink {
public:
    // Reports failure on the very first write and keeps no bytes, so a run that ignores the return
    // value would show up by ending with its usual exit code instead of the halt.
    bool Write(std::string_view) override { return false; }
};

// Every kind of entry: a number, switches on and off by default, an entry with
// no value, a name in code page 437 and one with a blank, and a later entry of
// an earlier one's name, which no keyword reaches.
const std::string EveryKind =
    "* every kind of entry\r\n"
    "COMPORT,#,Serial port number of the modem,\r\n"
    "MODEMINIT,Y,Send the modem initialisation string,\r\n"
    "FIFOBUFFER,N,Use the FIFO buffer of the serial port,\r\n"
    "BANNER,T,A line without a value,\r\n"
    "caf\x82,N,A name in code page 437,\r\n"
    "NODE COUNT,#,A name with a blank,\r\n"
    "COMPORT,Y,A second entry of the first one's name,\r\n";
// A switch's line means "the other value than the catalogue's default". The line fifobuffer
// therefore turns an N entry to Yes, while MODEMINIT, which has no line here, stays at its default
// Yes. The lower case also serves as a marker: a save writes the catalogue's upper-case name, so
// unchanged bytes show that nothing was saved.
const std::string EveryKindStartup = "COMPORT 2\r\nfifobuffer\r\nNODE COUNT 4\r\n";
// The whole directory as name to bytes, in the shape Files() returns, so one comparison shows that
// a run neither changed, added nor removed a file.
const FileMap EveryKindFiles = {{"Vnconfig.dat", EveryKind}, {"Startup.bbs", EveryKindStartup}};
// The wording has startup.bak in small letters, although the backup made beside it is named
// Startup.bak. The tests compare both spellings exactly.
const std::string Updated = "Old Startup.bbs renamed to startup.bak\r\nStartup file UPDATED!\r\n";

// Fixture for all tests here. A test lays out files with Put, runs the program with Run or
// Refused, then compares the directory with Files. Names are relative, so the current directory
// has to be the temporary one whenever these helpers are called.
class CommandLine : public support::TempDirectory {
protected:
    // Runs the program once in this process. Without a sink from the caller, standard output is
    // captured into the result; with one, the output goes there and result.Out stays empty, so
    // such a test must look into its own sink.
    CliResult Run(const Words& words, text::Sink* out = nullptr) {
        // The pointers borrow the characters of the strings in words, which outlive the call to
        // driver::Main. The first entry is the program name, so options begin at index 1.
        std::vector<const char*> argv = {"vnconfig"};
        for (const std::string& word : words) argv.push_back(word.c_str());
        text::StringSink captured;
        text::StringSink err;
        bool terminalMade = false;
        CliResult result;
        // The first argument is the factory that would make the terminal backend. It only records
        // that it was asked and hands back an empty pointer, which lets the check after the run
        // catch an option that falls through to the editor.
        result.ExitCode = driver::Main(
            [&terminalMade] {
                terminalMade = true;
                return std::unique_ptr<textui::Backend>();
            },
            static_cast<int>(argv.size()), argv.data(), out != nullptr ? *out : captured, err);
        EXPECT_FALSE(terminalMade) << "an option looked for a terminal";
        result.Out = captured.Text;
        result.Err = err.Text;
        return result;
    }

    // Writes over files of the same name and leaves the others alone, so a test may lay a second
    // Put over a first, to add a file or to reset just Startup.bbs between runs.
    void Put(const FileMap& files) {
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
    }

    // Takes a snapshot of the directory tree. symlink_status looks at the entry itself, so a
    // symbolic link is passed over and its target is never read through it. The finished map is
    // independent of the directory, and callers may delete files while walking it.
    static FileMap Files() {
        FileMap files;
        // Plain files only, those of directories under a path: board/Startup.bbs.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
            // The lock file a run leaves holds nothing.
            if (!fs::is_regular_file(entry.symlink_status()) || entry.path().filename() == ".vnconfig-lock") continue;
            // Entries come as "./board/Startup.bbs"; taking them relative to "." leaves
            // "board/Startup.bbs", the same spelling that Put was given, so the keys compare
            // equal.
            const std::string name = entry.path().lexically_relative(".").string();
            files[name] = ReadFile(name);
        }
        return files;
    }

    // Text for a failed comparison of two FileMaps, one file to a line. The bytes go in unescaped,
    // so a CR or a control code in a file reaches the test log as it is.
    static std::string Describe(const FileMap& files) {
        std::string text;
        for (const auto& [name, bytes] : files) text += "  " + name + ": \"" + bytes + "\"\n";
        return text;
    }

    // The brackets make empty words and blanks at the edges visible: {"--set", "COMPORT=42 "}
    // becomes " [--set] [COMPORT=42 ]".
    static std::string Joined(const Words& words) {
        std::string line;
        for (const std::string& word : words) line += " [" + word + "]";
        return line;
    }

    // Counts line feeds, not lines of text. A last line without its LF adds nothing, so a check
    // for 1 also demands that the message be ended properly.
    static long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    // A usage error: 64, nothing on standard output; gives what it said.
    std::string Refused(const Words& line) {
        // Adds the command line to each failure reported below, since callers run many lines
        // through this one function.
        SCOPED_TRACE(Joined(line));
        const CliResult result = Run(line);
        EXPECT_EQ(result.ExitCode, 64);
        EXPECT_EQ(result.Out, "");
        return result.Err;
    }
};

// Both options are answered with a valid board present, and the closing snapshot shows that they
// neither save nor leave a new file. The short forms are held to the long forms' output byte for
// byte.
TEST_F(CommandLine, HelpAndVersionNeedNoTerminalAndTouchNothing) {
    Put(EveryKindFiles);
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Err, "");
    for (const char* part : {"Usage: vnconfig [-C DIR] [STARTUPFILE]", "-C DIR, --directory=DIR", "--diff [[OLD] NEW]", "PgDn", "Home", "Vnconfig.dat", "Startup.bak",
                             "ESCDELAY", "80x24", "255", "64", "75", "--version", "--list", "--get", "--set",
                             "./-name", "-q, --quiet", "-h, --help", "-V, --version"}) {
        // Looks for fragments instead of the full text, so the help may be reworded as long as
        // each option, key, file name and exit code listed here is still mentioned.
        EXPECT_NE(help.Out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(Run({"-h"}).Out, help.Out);

    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "vnconfig 1.3\n");
    EXPECT_EQ(version.Err, "");
    EXPECT_EQ(Run({"-V"}).Out, version.Out);
    EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
}

TEST_F(CommandLine, UnknownOptionsAndStrayWordsAreUsageErrors) {
    // A first word that begins with "-" is an option even where a file of that name exists.
    Put(EveryKindFiles);
    Put({{"-x", "COMPORT 5\r\n"}});
    // Option names are matched in exact letter case, so --HELP, -H and -v are unknown. The entry "
    // --version  more" is a single argument that still yields an option and a stray word, and
    // "--help=yes" shows that the option takes no value.
    const Words lines[] = {{"--frobnicate"}, {"--"},        {"--HELP"},     {"--help", "extra"},
                           {"--version", "Startup.bbs"},    {"--help=yes"}, {"  --version  more"},
                           {"-x"},           {"-"},         {"-H"},         {"-v"},
                           {"-h", "extra"}};
    for (const Words& line : lines) {
        const std::string err = Refused(line);
        // A usage error is exactly one line and points to the help, whichever way the line was
        // wrong.
        EXPECT_EQ(Lines(err), 1) << Joined(line) << ": " << err;
        EXPECT_NE(err.find("vnconfig --help"), std::string::npos) << Joined(line) << ": " << err;
    }
    EXPECT_EQ(ReadFile("-x"), "COMPORT 5\r\n");
    EXPECT_EQ(ReadFile("Startup.bbs"), EveryKindStartup);
}

// Words are not simply arguments here. The empty argument is skipped, the tab and blank before
// --get are dropped, "--get comport " is split into option and keyword, and the code 01h before
// --version counts as a blank.
TEST_F(CommandLine, TheFirstWordIsFoundAsTheEditorFindsIt) {
    // Blanks and control codes before the option, and an option in the same
    // argument as its first word, as a script's quoting may give them.
    Put(EveryKindFiles);
    EXPECT_EQ(Run({"", " \t--get", "comport"}).Out, "2\n");
    EXPECT_EQ(Run({"--get comport "}).Out, "2\n");
    EXPECT_EQ(Run({"\x01--version"}).Out, "vnconfig 1.3\n");
}

TEST_F(CommandLine, ListShowsEverySettingInCatalogueOrder) {
    Put(EveryKindFiles);
    const CliResult result = Run({"--list"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "COMPORT=2\nMODEMINIT=Yes\nFIFOBUFFER=Yes\nCAF\u00c9=No\nNODE COUNT=4\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
}

// Round trip: what --list prints must be accepted by --set word for word, and since each value
// equals the present one, no save takes place. The first half uses the example board, the second
// the small catalogue with its awkward names.
TEST_F(CommandLine, ListOfTheExampleGivenBackToSetWritesNothing) {
    const fs::path examples = VNCONFIG_EXAMPLES_DIR;
    fs::copy_file(examples / "Vnconfig.dat", "Vnconfig.dat");
    fs::copy_file(examples / "Startup.bbs", "Startup.bbs");
    const FileMap before = Files();
    const CliResult list = Run({"--list"});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    // The 41 characters are three full lines of 10, 13 and 14 characters, line feeds included, and
    // the first four letters of the fourth line.
    EXPECT_EQ(list.Out.substr(0, 41), "COMPORT=2\nBAUDRATE=384\nMODEMINIT=Yes\nHANG");
    EXPECT_NE(list.Out.find("\nANSWERDELAY=0\n"), std::string::npos);

    Words assignments = {"--set"};
    // Cuts the listing at each line feed and makes every line one argument without its LF. Names
    // with a blank, such as NODE COUNT, thus stay in one piece, which splitting at blanks would
    // break.
    for (std::size_t at = 0, end; (end = list.Out.find('\n', at)) != std::string::npos; at = end + 1)
        assignments.push_back(list.Out.substr(at, end - at));
    // Guards against a listing that came out nearly empty and would make the round trip pass for
    // nothing. The count includes the --set word itself.
    EXPECT_GT(assignments.size(), 50u);
    const CliResult set = Run(assignments);
    EXPECT_EQ(set.ExitCode, 0) << set.Err;
    EXPECT_EQ(set.Out, "");
    EXPECT_EQ(set.Err, "");
    EXPECT_EQ(Files(), before) << Describe(Files());

    Put(EveryKindFiles);
    // The assignments state the values that EveryKindStartup already gives. Values are compared,
    // not text: the file keeps its lower-case fifobuffer line, which a save would have written as
    // FIFOBUFFER.
    const CliResult again =
        Run({"--set", "COMPORT=2", "MODEMINIT=Yes", "FIFOBUFFER=Yes", "CAF\u00c9=No", "NODE COUNT=4"});
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(again.Out, "");
    EXPECT_EQ(ReadFile("Startup.bbs"), EveryKindStartup);
}

TEST_F(CommandLine, GetReadsAKeywordInAnyLetterCase) {
    Put(EveryKindFiles);
    const std::pair<std::string, std::string> cases[] = {
        {"COMPORT", "2\n"},      {"comport", "2\n"},     {"ComPort", "2\n"},    {"modeminit", "Yes\n"},
        {"FIFOBUFFER", "Yes\n"}, {"CAF\u00c9", "No\n"}, {"caf\u00e9", "No\n"}, {"node count", "4\n"},
    };
    for (const auto& [keyword, shown] : cases) {
        SCOPED_TRACE(keyword);
        const CliResult result = Run({"--get", keyword});
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Out, shown);
    }
    EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
}

TEST_F(CommandLine, SetSavesAsTheEditorDoes) {
    Put(EveryKindFiles);
    const CliResult result =
        Run({"--set", "comport=$1F", "MODEMINIT=off", "caf\u00e9=Y", "NODE COUNT=", "FIFOBUFFER=0"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Updated);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind},
                                {"Startup.bbs", "COMPORT 31\r\nMODEMINIT\r\nCAF\x90\r\n"},
                                {"Startup.bak", EveryKindStartup}}))
        << Describe(Files());
}

TEST_F(CommandLine, SetTakesEverySwitchWordInAnyLetterCase) {
    Put({{"Vnconfig.dat", EveryKind}});
    const std::pair<const char*, const char*> cases[] = {
        {"Yes", "Yes"}, {"YES", "Yes"}, {"yes", "Yes"}, {"Y", "Yes"}, {"y", "Yes"},  {"On", "Yes"},
        {"ON", "Yes"},  {"on", "Yes"},  {"1", "Yes"},   {"No", "No"}, {"NO", "No"},  {"n", "No"},
        {"N", "No"},    {"Off", "No"},  {"OFF", "No"},  {"off", "No"}, {"0", "No"},
    };
    for (const auto& [word, shown] : cases) {
        SCOPED_TRACE(word);
        // From the other value each time, so that every word must change it.
        const bool on = std::string(shown) == "Yes";
        // For a word meaning Yes the file starts with the MODEMINIT line, which turns the default
        // Y to No; for a word meaning No it starts empty, which leaves Yes. Without this reset a
        // word that was ignored could pass on the value left by the one before.
        Put({{"Startup.bbs", on ? "MODEMINIT\r\n" : ""}});
        const CliResult set = Run({"--set", std::string("MODEMINIT=") + word});
        EXPECT_EQ(set.ExitCode, 0) << set.Err;
        EXPECT_EQ(Run({"--get", "MODEMINIT"}).Out, std::string(shown) + "\n");
    }
}

// Blanks are allowed before the number but not after it, the sign stands before the $, and leading
// zeros do not mean octal: 00042 is 42. Hex digits give a magnitude, so -$8000 is accepted as
// -32768 while $8000 without the sign is refused in RefusalsWriteNothing.
TEST_F(CommandLine, SetTakesTheNumberEntrySyntaxWithinSixteenBits) {
    Put(EveryKindFiles);
    const std::pair<std::string, std::string> cases[] = {
        {"42", "42"},       {"  42", "42"},       {"+42", "42"},      {"-42", "-42"},     {"$1f", "31"},
        {"-$10", "-16"},    {"32767", "32767"},   {"$7FFF", "32767"}, {"-32768", "-32768"}, {"-$8000", "-32768"},
        {"0", "0"},         {"", "0"},            {"$0", "0"},        {"00042", "42"},
    };
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE("COMPORT=" + value);
        // 7 is none of the expected results, so every value, 0 included, has to be really stored
        // for --get to show it.
        Put({{"Startup.bbs", "COMPORT 7\r\n"}});
        const CliResult set = Run({"--set", "COMPORT=" + value});
        EXPECT_EQ(set.ExitCode, 0) << set.Err;
        EXPECT_EQ(Run({"--get", "COMPORT"}).Out, shown + "\n");
    }
}

// A last word without "=" names the startup file. Only that file is read and saved, but the backup
// still takes the common name Startup.bak instead of one made from NODE2.BBS.
TEST_F(CommandLine, SetOfANamedStartupFileLeavesTheOthersAlone) {
    Put(EveryKindFiles);
    Put({{"NODE2.BBS", "COMPORT 5\r\n"}});
    const CliResult set = Run({"--set", "MODEMINIT=No", "FIFOBUFFER=Yes", "NODE2.BBS"});
    EXPECT_EQ(set.ExitCode, 0) << set.Err;
    EXPECT_EQ(set.Out, "Old NODE2.BBS renamed to startup.bak\r\nStartup file UPDATED!\r\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind},
                                {"Startup.bbs", EveryKindStartup},
                                {"NODE2.BBS", "COMPORT 5\r\nMODEMINIT\r\nFIFOBUFFER\r\n"},
                                {"Startup.bak", "COMPORT 5\r\n"}}))
        << Describe(Files());
    EXPECT_EQ(Run({"--get", "comport", "NODE2.BBS"}).Out, "5\n");
    // NODE COUNT is 0 here although Startup.bbs says 4: nothing is taken over from the default
    // file when another one is named.
    EXPECT_EQ(Run({"--list", "NODE2.BBS"}).Out,
              "COMPORT=5\nMODEMINIT=No\nFIFOBUFFER=Yes\nCAF\u00c9=No\nNODE COUNT=0\n");
}

// A missing default startup file reads as one with no lines, so each option shows its default and
// a number shows 0. Reading creates nothing; the first --set writes the file, and as there was
// none to rename, only the second line of the usual notice is printed and no backup appears.
TEST_F(CommandLine, WithoutAStartupFileListShowsDefaultsAndSetCreatesIt) {
    Put({{"Vnconfig.dat", EveryKind}});
    EXPECT_EQ(Run({"--list"}).Out, "COMPORT=0\nMODEMINIT=Yes\nFIFOBUFFER=No\nCAF\u00c9=No\nNODE COUNT=0\n");
    EXPECT_EQ(Run({"--get", "MODEMINIT"}).Out, "Yes\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}}));

    const CliResult set = Run({"--set", "COMPORT=3"});
    EXPECT_EQ(set.ExitCode, 0) << set.Err;
    EXPECT_EQ(set.Out, "Startup file UPDATED!\r\n");
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}, {"Startup.bbs", "COMPORT 3\r\n"}}));
}

// A file of which no line names an option is no startup file: a mistyped
// name must not replace it; one line of the catalogue among others is enough.
TEST_F(CommandLine, SetRefusesAFileOfWhichNoLineNamesAnOption) {
    // Three lines, none of them an option: one whose text matches no name, a name that is not in
    // the catalogue, and an empty line. The refusal is a halt with exit code 5 and two lines of
    // error, not a usage error with 64.
    const std::string passwd = "root:x:0:0:root:/root:/bin/sh\r\nFOOBAR 12\r\n\r\n";
    Put(EveryKindFiles);
    Put({{"passwd", passwd}, {"NODE2.BBS", "FOOBAR 12\r\nCOMPORT 5\r\n"}});
    const CliResult refused = Run({"--set", "COMPORT=4", "passwd"});
    EXPECT_EQ(refused.ExitCode, 5);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "Runtime error 005 at 0005:0060.\nvnconfig: passwd holds no line of this catalogue: not saved\n");

    // COMPORT 5 alone makes this a startup file. The FOOBAR line is not carried into the new file
    // and survives only in the backup, which holds the old bytes in full.
    const CliResult saved = Run({"--set", "-q", "COMPORT=4", "NODE2.BBS"});
    EXPECT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind},
                                {"Startup.bbs", EveryKindStartup},
                                {"passwd", passwd},
                                {"NODE2.BBS", "COMPORT 4\r\n"},
                                {"Startup.bak", "FOOBAR 12\r\nCOMPORT 5\r\n"}}))
        << Describe(Files());
}

// Each line must end with 64, one line of error naming the culprit, and an untouched directory.
// Several begin with a valid COMPORT=1, which shows that a run is all or nothing: the good
// assignment is not saved when a later word is wrong.
TEST_F(CommandLine, RefusalsWriteNothing) {
    Put(EveryKindFiles);
    Put({{"ReadOnly.bbs", "COMPORT 9\r\n"}});
    ASSERT_EQ(chmod("ReadOnly.bbs", 0444), 0);
    // Files named as options, so that a last word naming an option is refused
    // for what it names, not for a missing file.
    Put({{"modeminit", ""}, {"NODE COUNT", ""}});
    const FileMap before = Files();
    struct Case {
        Words Line;
        std::string Named;  // what the message must name
    };
    // The range cases lie one step outside what SetTakesTheNumberEntrySyntaxWithinSixteenBits
    // accepts: 32768, -32769 and $8000. An empty value is refused for a switch, though it means 0
    // for a number, and COMP shows that a keyword cannot be shortened. The lone byte FFh is not
    // UTF-8, yet the message still has to carry it.
    const Case cases[] = {
        {{"--set"}, "KEYWORD=VALUE"},
        {{"--set", "COMPORT"}, "COMPORT"},
        {{"--set", "COMPORT=1", "modeminit"}, "modeminit"},
        {{"--set", "COMPORT=1", "NODE COUNT"}, "NODE COUNT"},
        {{"--set", "COMPORT=1", "Startup.bbs", "MODEMINIT=No"}, "Startup.bbs"},
        {{"--set", "BOGUS=1"}, "BOGUS"},
        {{"--set", "BANNER=1"}, "BANNER"},
        {{"--set", "COMP=1"}, "COMP"},
        {{"--set", "COMPORT=32768"}, "32768"},
        {{"--set", "COMPORT=-32769"}, "-32769"},
        {{"--set", "COMPORT=$8000"}, "$8000"},
        {{"--set", "COMPORT=99999999999"}, "99999999999"},
        {{"--set", "COMPORT=4 2"}, "4 2"},
        {{"--set", "COMPORT=42 "}, "42 "},
        {{"--set", "COMPORT=abc"}, "abc"},
        {{"--set", "COMPORT=$"}, "$"},
        {{"--set", "MODEMINIT=maybe"}, "maybe"},
        {{"--set", "MODEMINIT="}, "MODEMINIT="},
        {{"--set", "COMPORT=1", "MODEMINIT=2"}, "MODEMINIT=2"},
        {{"--set", "COMPORT=1", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--set", "COMPORT=1", "ReadOnly.bbs"}, "ReadOnly.bbs"},
        {{"--set", "COMPORT=1", "--list"}, "--list"},
        {{"--set", "\xff=1"}, "\xff"},
        {{"--get"}, "KEYWORD"},
        {{"--get", "BOGUS"}, "BOGUS"},
        {{"--get", "BANNER"}, "BANNER"},
        {{"--get", "COMPORT", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--get", "COMPORT", "Startup.bbs", "extra"}, "extra"},
        {{"--get", "--list"}, "--list"},
        {{"--list", "NODE9.BBS"}, "NODE9.BBS"},
        {{"--list", "Startup.bbs", "extra"}, "extra"},
        {{"--list", "--set"}, "--set"},
    };
    for (const Case& c : cases) {
        const std::string err = Refused(c.Line);
        EXPECT_EQ(Lines(err), 1) << Joined(c.Line) << ": " << err;
        // Looks for the culprit alone, leaving the wording free; the tests that compare entire
        // messages are further down.
        EXPECT_NE(err.find(c.Named), std::string::npos) << Joined(c.Line) << ": " << err;
    }
    EXPECT_EQ(Files(), before) << Describe(Files());
}

// The form of the whole value is judged before its size: 99999999999 is out of range, but with an
// x behind it the same digits are "not a number". In the messages a backslash is doubled and ESC
// becomes \033, while a quotation mark is escaped only inside the quoted value, where it would
// otherwise seem to end the quotation.
TEST_F(CommandLine, ARefusedNumberQuotesWhatWasTyped) {
    Put(EveryKindFiles);
    const std::string takes = "; a number takes -32768 to 32767, in decimal or as $ and hex digits\n";
    const std::pair<std::string, std::string> cases[] = {
        {"COMPORT=abc", "vnconfig: COMPORT=abc: \"abc\" is not a number" + takes},
        {"COMPORT=70000", "vnconfig: COMPORT=70000: \"70000\" is outside -32768 to 32767" + takes},
        {"COMPORT=3 ", "vnconfig: COMPORT=3 : \"3 \" is not a number" + takes},
        {"COMPORT=99999999999", "vnconfig: COMPORT=99999999999: \"99999999999\" is outside -32768 to 32767" + takes},
        {"COMPORT=99999999999x", "vnconfig: COMPORT=99999999999x: \"99999999999x\" is not a number" + takes},
        {"COMPORT=\"1\\", "vnconfig: COMPORT=\"1\\\\: \"\\\"1\\\\\" is not a number" + takes},
        {"COMPORT=\x1B", "vnconfig: COMPORT=\\033: \"\\033\" is not a number" + takes},
    };
    // The full text is compared, so the word as typed, the quoted value, the reason and the
    // closing advice are all fixed by this table.
    for (const auto& [word, said] : cases) EXPECT_EQ(Refused({"--set", word}), said);
    EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
}

// In the malformed parts, bytes 80h to 9Fh come out as three octal digits and those from A0h on as
// they are. So C2h 9Bh becomes C2h and \233, E0h 82h A0h keeps its first and last byte around
// \202, and the E2h 94h at the end becomes E2h and \224. Only the complete letter C3h A9h passes
// untouched as a whole.
TEST_F(CommandLine, AUsageLineEscapesControlCodesAndKeepsLetters) {
    Put(EveryKindFiles);
    // A UTF-8 letter stays whole; ESC, a C1 control written in UTF-8, an
    // overlong form, a stray byte and a letter cut short at the end go byte
    // by byte, as a name would.
    EXPECT_EQ(Refused({"--get", "\xC3\xA9\x1B\xC2\x9B\xE0\x82\xA0\xFF\xE2\x94"}),
              "vnconfig: no switch or number option is named "
              "\xC3\xA9\\033\xC2\\233\xE0\\202\xA0\xFF\xE2\\224\n");
}

// With no catalogue in the directory, all three options stop the same way: exit code 2, a runtime
// error line, then a line of explanation. Standard output stays empty, so a script reading it
// never takes an error for a value.
TEST_F(CommandLine, AHaltGoesToStandardErrorOnTwoLines) {
    Put({{"Startup.bbs", EveryKindStartup}});
    for (const Words& line : {Words{"--list"}, Words{"--get", "COMPORT"}, Words{"--set", "COMPORT=1"}}) {
        SCOPED_TRACE(Joined(line));
        const CliResult result = Run(line);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Out, "");
        // The 42 characters are the first line with its LF, 32 in all, and the 10 of "vnconfig: "
        // after it. The rest of the second line is left open here.
        EXPECT_EQ(result.Err.substr(0, 42), "Runtime error 002 at 0001:0010.\nvnconfig: ") << result.Err;
        EXPECT_EQ(Lines(result.Err), 2) << result.Err;
    }
    EXPECT_EQ(Files(), (FileMap{{"Startup.bbs", EveryKindStartup}}));
}

TEST_F(CommandLine, AnOutputThatTakesNothingIsTheHaltOfAnUnwritableClosingLine) {
    const std::string halt = "Runtime error 101 at 0004:0010.\nvnconfig: standard output could not be written\n";
    Put(EveryKindFiles);
    // --diff's 1 says that the lines went out, so it is no answer without them.
    Put({{"NODE2.BBS", "COMPORT 3\r\n"}});
    for (const Words& line : {Words{"--help"}, Words{"--version"}, Words{"--list"}, Words{"--get", "COMPORT"},
                              Words{"--diff", "Startup.bbs", "NODE2.BBS"}}) {
        SCOPED_TRACE(Joined(line));
        // A new sink for each line, passed in place of the captured output; the halt's text must
        // still arrive on standard error, which is a separate sink.
        FullDevice full;
        const CliResult result = Run(line, &full);
        EXPECT_EQ(result.ExitCode, 101);
        EXPECT_EQ(result.Err, halt);
    }

    // The save stands, with its note on standard error, and a second run finds nothing to change.
    Put({{"Startup.bbs", "COMPORT 2\r\nHOTKEYS\r\n"}});
    FullDevice full;
    // The save comes before its notice is printed, so the failed output changes the exit code to
    // 101 but not the result in the file.
    const CliResult set = Run({"--set", "COMPORT=3"}, &full);
    EXPECT_EQ(set.ExitCode, 101);
    EXPECT_NE(set.Err.find("Startup.bak"), std::string::npos) << set.Err;
    // The halt must be the last thing on standard error, after the note about the dropped HOTKEYS
    // line that the check above looks for by its Startup.bak.
    EXPECT_EQ(set.Err.substr(set.Err.size() - halt.size()), halt);
    EXPECT_EQ(ReadFile("Startup.bbs"), "COMPORT 3\r\n");
    const CliResult again = Run({"--set", "COMPORT=3"});
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_EQ(again.Out, "");
}

// -q silences only the notice of a successful save. Both spellings are tried from the same
// starting file, so that the second run has something to change too.
TEST_F(CommandLine, QuietSetPrintsNothingButWhatGoesToStandardError) {
    Put(EveryKindFiles);
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        Put({{"Startup.bbs", "COMPORT 2\r\n"}});
        const CliResult set = Run({"--set", quiet, "COMPORT=3", "MODEMINIT=No"});
        EXPECT_EQ(set.ExitCode, 0) << set.Err;
        EXPECT_EQ(set.Out, "");
        EXPECT_EQ(set.Err, "");
        EXPECT_EQ(ReadFile("Startup.bbs"), "COMPORT 3\r\nMODEMINIT\r\n");
    }

    // The note on lines not kept and every error stay on standard error.
    Put({{"Startup.bbs", "COMPORT 2\r\nHOTKEYS\r\n"}});
    const CliResult noted = Run({"--set", "-q", "COMPORT=4"});
    EXPECT_EQ(noted.ExitCode, 0);
    EXPECT_EQ(noted.Out, "");
    EXPECT_EQ(noted.Err, "vnconfig: 1 line was not kept as written; the old Startup.bbs is Startup.bak\n");
    // -q alone gives nothing to set, and it is refused after an assignment or when repeated. The
    // last line shows that quiet does not hide an unknown keyword.
    const Words refusals[] = {
        {"--set", "-q"}, {"--set", "COMPORT=5", "-q"}, {"--set", "-q", "-q", "COMPORT=5"}, {"--set", "-q", "BOGUS=1"}};
    for (const Words& line : refusals) EXPECT_EQ(Lines(Refused(line)), 1) << Joined(line);
    // Still the 4 of the run with the note: none of the refusals above wrote its 5.
    EXPECT_EQ(ReadFile("Startup.bbs"), "COMPORT 4\r\n");
}

// The search for an older backup ignores letter case, so STARTUP.BAK is replaced in place and no
// second file appears beside it. The note names the file as it really stands on disk, unlike the
// fixed startup.bak of the notice that -q suppresses here.
TEST_F(CommandLine, TheNoteOnLinesNotKeptNamesTheBackupAsItIsKept) {
    // An older backup is replaced under the name it was found under.
    const std::string old = "COMPORT 2\r\nHOTKEYS\r\n";
    for (const char* olderBackup : {"", "startup.bak", "STARTUP.BAK", "Startup.bak"}) {
        SCOPED_TRACE(olderBackup);
        // Clears the round before, including its backup under whatever name. Files() has built its
        // map before the first removal, so the deletion does not disturb the walk.
        for (const auto& [name, bytes] : Files()) fs::remove(name);
        Put({{"Vnconfig.dat", EveryKind}, {"Startup.bbs", old}});
        if (*olderBackup != '\0') Put({{olderBackup, "an older backup\r\n"}});
        const std::string kept = *olderBackup != '\0' ? olderBackup : "Startup.bak";
        const CliResult set = Run({"--set", "-q", "COMPORT=4"});
        EXPECT_EQ(set.ExitCode, 0);
        EXPECT_EQ(set.Err, "vnconfig: 1 line was not kept as written; the old Startup.bbs is " + kept + "\n");
        // The exact comparison proves that only one backup is left and that the text "an older
        // backup" has gone.
        EXPECT_EQ(Files(), (FileMap{{"Vnconfig.dat", EveryKind}, {"Startup.bbs", "COMPORT 4\r\n"}, {kept, old}}))
            << Describe(Files());
    }
}

TEST_F(CommandLine, AnUnknownKeywordNamesTheNearestWithinTwoLetters) {
    Put(EveryKindFiles);
    struct Case {
        Words Line;
        std::string Err;
    };
    const Case cases[] = {
        {{"--get", "COMPROT"}, "vnconfig: no option COMPROT (did you mean COMPORT?)\n"},
        {{"--set", "comprt=1"}, "vnconfig: no option comprt (did you mean COMPORT?)\n"},
        {{"--set", "COMPORT=1", "MODEMINITT=Yes"}, "vnconfig: no option MODEMINITT (did you mean MODEMINIT?)\n"},
        {{"--get", "FIFOBUFER"}, "vnconfig: no option FIFOBUFER (did you mean FIFOBUFFER?)\n"},
        {{"--get", "node cuont"}, "vnconfig: no option node cuont (did you mean NODE COUNT?)\n"},
        // The name as the screen shows it, in UTF-8.
        {{"--get", "cafe"}, "vnconfig: no option cafe (did you mean CAF\u00c9?)\n"},
        // Three letters apart, or nothing in common: no guess.
        {{"--get", "COMPUTER"}, "vnconfig: no switch or number option is named COMPUTER\n"},
        {{"--get", "X"}, "vnconfig: no switch or number option is named X\n"},
        // An entry without a value is no keyword to suggest.
        {{"--get", "BANNERS"}, "vnconfig: no switch or number option is named BANNERS\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refused(c.Line), c.Err) << Joined(c.Line);
    EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
}

TEST_F(CommandLine, ListAndGetSayWhichStartupLinesTheyCouldNotTake) {
    // Each bad line as written, a control code of it as its glyph.
    Put({{"Vnconfig.dat", EveryKind},
         {"Startup.bbs", "COMPORT 2\r\n  hot\x1bkeys \r\n\r\nNODE COUNT abc\r\ncomport 70000\r\ncaf\x82 x\r\n"}});
    const FileMap before = Files();
    const std::string said =
        "vnconfig: Startup.bbs line 2: hot\u2190keys names no option\n"
        "vnconfig: Startup.bbs line 4: NODE COUNT abc is not a number; shown as 0\n"
        "vnconfig: Startup.bbs line 5: comport 70000 does not fit in 16 bits; shown as 4464\n"
        "vnconfig: Startup.bbs line 6: caf\u00e9 x names no option\n";
    const CliResult list = Run({"--list"});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_EQ(list.Out, "COMPORT=4464\nMODEMINIT=Yes\nFIFOBUFFER=No\nCAF\u00c9=No\nNODE COUNT=0\n");
    EXPECT_EQ(list.Err, said);

    // The reports cover the whole startup file, even when the one keyword asked for has nothing to
    // do with the bad lines.
    const CliResult get = Run({"--get", "MODEMINIT"});
    EXPECT_EQ(get.ExitCode, 0);
    EXPECT_EQ(get.Out, "Yes\n");
    EXPECT_EQ(get.Err, said);
    EXPECT_EQ(Files(), before) << Describe(Files());
}

// Every name the command line can give is listed and set back; the others
// are left out with a line naming their catalogue line.
TEST_F(CommandLine, ListGivesBackEveryNameTheCommandLineCanReach) {
    const std::string catalogue =
        "COMPORT,#,A plain name,\r\n"
        "--DASHES,#,A name like an option,\r\n"
        "* a comment\r\n"
        "-Q,N,A name like the quiet switch,\r\n"
        ",#,An empty name,\r\n"
        "A=B,N,A name with an equals sign,\r\n" +
        std::string("NUL\0BYTE,#,A name with a NUL byte,\r\n", 36) + "-H,Y,A name like the help switch,\r\n";
    const std::string startup = "COMPORT 3\r\n--DASHES 7\r\n-Q\r\n";
    Put({{"Vnconfig.dat", catalogue}, {"Startup.bbs", startup}});
    const CliResult list = Run({"--list"});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_EQ(list.Out, "COMPORT=3\n--DASHES=7\n-Q=Yes\n-H=Yes\n");
    const std::string leftOut = ": a name that is empty or holds a NUL or = cannot be given back; not listed\n";
    EXPECT_EQ(list.Err, "vnconfig: Vnconfig.dat line 5" + leftOut + "vnconfig: Vnconfig.dat line 6" + leftOut +
                            "vnconfig: Vnconfig.dat line 7" + leftOut);

    // The word after --get is taken as a keyword even when it looks like an option, so -q here
    // reads the entry -Q instead of asking for quiet.
    EXPECT_EQ(Run({"--get", "--dashes"}).Out, "7\n");
    EXPECT_EQ(Run({"--get", "-q"}).Out, "Yes\n");
    // The "=" makes each of these an assignment, dashes or not; without it the words would be
    // taken for options.
    const CliResult same = Run({"--set", "COMPORT=3", "--DASHES=7", "-Q=Yes", "-H=Yes"});
    EXPECT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(same.Out, "");
    EXPECT_EQ(ReadFile("Startup.bbs"), startup);

    // The bare -q is the quiet switch, and the -Q=No after it is an assignment. No is the default
    // of -Q, so its line disappears, while -H departs from its default Y and gains one.
    const CliResult changed = Run({"--set", "-q", "-Q=No", "--dashes=8", "-h=No"});
    EXPECT_EQ(changed.ExitCode, 0) << changed.Err;
    EXPECT_EQ(changed.Out, "");
    EXPECT_EQ(ReadFile("Startup.bbs"), "COMPORT 3\r\n--DASHES 8\r\n-H\r\n");

    // An empty keyword names nothing, so it sets nothing.
    const CliResult empty = Run({"--set", "=5"});
    EXPECT_EQ(empty.ExitCode, 64);
    EXPECT_EQ(Lines(empty.Err), 1) << empty.Err;
    EXPECT_EQ(ReadFile("Startup.bbs"), "COMPORT 3\r\n--DASHES 8\r\n-H\r\n");
}

// Every form of the command line, each from the same two boards: the current
// directory's and board/'s, which differ in COMPORT.
TEST_F(CommandLine, EachFormOfTheGrammar) {
    const std::string boardStartup = "COMPORT 7\r\n";
    struct Case {
        Words Line;
        int ExitCode;
        std::string Out;
        std::string Err;
        std::string Changed = {};  // the one file written, "": none
        std::string Bytes = {};    // what it holds then
    };
    // One message answers every misplaced or repeated -q, whatever option it stands beside.
    const std::string quietLine = "vnconfig: -q goes with --set\n";
    // COMPORT tells the boards apart: 2 comes from the current directory, 7 from board/. A save
    // here also turns the fifobuffer line into FIFOBUFFER, so the expected bytes differ from
    // EveryKindStartup in more than the number. The order that works is -C, then -q, then --set;
    // -q may also follow --set directly.
    const Case cases[] = {
        {{"-C", "board", "--get", "COMPORT"}, 0, "7\n", ""},
        {{"--directory=board", "--get", "COMPORT"}, 0, "7\n", ""},
        {{"-C", "board", "--list"}, 0, "COMPORT=7\nMODEMINIT=Yes\nFIFOBUFFER=No\nCAF\u00c9=No\nNODE COUNT=0\n", ""},
        {{"--get", "COMPORT"}, 0, "2\n", ""},
        {{"-q", "--set", "COMPORT=3"}, 0, "", "", "Startup.bbs", "COMPORT 3\r\nFIFOBUFFER\r\nNODE COUNT 4\r\n"},
        {{"--quiet", "--set", "COMPORT=3"}, 0, "", "", "Startup.bbs", "COMPORT 3\r\nFIFOBUFFER\r\nNODE COUNT 4\r\n"},
        {{"--set", "--quiet", "COMPORT=3"}, 0, "", "", "Startup.bbs", "COMPORT 3\r\nFIFOBUFFER\r\nNODE COUNT 4\r\n"},
        {{"-C", "board", "-q", "--set", "COMPORT=3"}, 0, "", "", "board/Startup.bbs", "COMPORT 3\r\n"},
        {{"-C", "board", "--set", "COMPORT=3"}, 0, Updated, "", "board/Startup.bbs", "COMPORT 3\r\n"},
        // -q anywhere but next to --set.
        {{"-q"}, 64, "", quietLine},
        {{"--quiet"}, 64, "", quietLine},
        {{"-q", "--list"}, 64, "", quietLine},
        {{"--list", "-q"}, 64, "", quietLine},
        {{"--get", "COMPORT", "-q"}, 64, "", quietLine},
        {{"--set", "COMPORT=3", "-q"}, 64, "", quietLine},
        {{"--set", "-q", "-q", "COMPORT=3"}, 64, "", quietLine},
        {{"-q", "--set", "-q", "COMPORT=3"}, 64, "", quietLine},
        {{"-q", "-C", "board", "--set", "COMPORT=3"}, 64, "", quietLine},
        {{"-C", "board", "-q"}, 64, "", quietLine},
        {{"--help", "-q"}, 64, "", quietLine},
        // -C stands first, once, with its DIR.
        {{"--list", "-C", "board"}, 64, "", "vnconfig: an option cannot follow here: -C\n"},
        {{"--get", "COMPORT", "-C", "board"}, 64, "", "vnconfig: an option cannot follow here: -C\n"},
        {{"--set", "COMPORT=3", "-C", "board"}, 64, "", "vnconfig: an option cannot follow here: -C\n"},
        {{"-C"}, 64, "", "vnconfig: -C needs a DIR (see vnconfig --help)\n"},
        {{"--directory="}, 64, "", "vnconfig: -C needs a DIR (see vnconfig --help)\n"},
        {{"-C", "board", "-C", "board", "--list"}, 64, "", "vnconfig: -C DIR is given once (see vnconfig --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.Line));
        Put(EveryKindFiles);
        fs::create_directory("board");
        Put({{"board/Vnconfig.dat", EveryKind}, {"board/Startup.bbs", boardStartup}});
        const CliResult result = Run(c.Line);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.Err);
        // Both startup files are checked after every run, so an option that wrote to the wrong
        // board fails even if its output was right.
        EXPECT_EQ(ReadFile("Startup.bbs"), c.Changed == "Startup.bbs" ? c.Bytes : EveryKindStartup);
        EXPECT_EQ(ReadFile("board/Startup.bbs"), c.Changed == "board/Startup.bbs" ? c.Bytes : boardStartup);
        // The run ends where it began.
        EXPECT_EQ(fs::current_path(), Path());
        // board/ goes first, so that the snapshot below can be compared with the three-file-free
        // layout of EveryKindFiles alone. After a save the comparison is left out, since a backup
        // then lies beside the files.
        fs::remove_all("board");
        if (c.Changed.empty()) {
            EXPECT_EQ(Files(), EveryKindFiles) << Describe(Files());
        }
        // Takes away the backup of a save as well, so the next form starts from the same two
        // boards.
        for (const auto& [name, bytes] : Files()) fs::remove(name);
    }
}

// A DIR that is no directory to work in ends the run before any file is
// read, for each option alike; a link to it the rule refuses halts.
TEST_F(CommandLine, ADirectoryToWorkInMustBeThere) {
    Put(EveryKindFiles);
    fs::create_directory("board");
    Put({{"board/Vnconfig.dat", EveryKind}, {"board/Startup.bbs", "COMPORT 7\r\n"}});
    // A link of somebody else, in a directory of theirs, to a directory that is not theirs.
    fs::create_directory("theirs");
    fs::create_directory_symlink("../board", "theirs/board");
    // Giving a file to another user normally takes root's rights, so the case of the foreign link
    // is built and run only then.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // lchown changes the owner of the link itself; chown would follow it and give away board,
        // which has to stay ours for this case.
        ASSERT_EQ(::lchown("theirs/board", 1000, 1000), 0);
        ASSERT_EQ(::lchown("theirs", 1000, 1000), 0);
    }
    struct Case {
        std::string Directory;
        int ExitCode;
        std::string Err;  // how standard error begins
    };
    std::vector<Case> cases = {
        {"missing", 64, "vnconfig: -C missing: No such file or directory\n"},
        {"missing/deeper", 64, "vnconfig: -C missing/deeper: No such file or directory\n"},
        {"Startup.bbs", 64, "vnconfig: -C Startup.bbs: Not a directory\n"},
        {"Startup.bbs/", 64, "vnconfig: -C Startup.bbs/: Not a directory\n"},
    };
    if (asRoot) {
        cases.push_back({"theirs/board", 5, "Runtime error 005 at 0005:0010.\nvnconfig: Cannot edit theirs/board: "});
    }
    for (const Case& c : cases) {
        // The three options share the expectation, which shows that the directory is dealt with
        // ahead of anything an option does by itself.
        for (const Words& option : {Words{"--list"}, Words{"--get", "COMPORT"}, Words{"--set", "COMPORT=3"}}) {
            Words line = {"-C", c.Directory};
            line.insert(line.end(), option.begin(), option.end());
            SCOPED_TRACE(Joined(line));
            const CliResult result = Run(line);
            EXPECT_EQ(result.ExitCode, c.ExitCode);
            EXPECT_EQ(result.Out, "");
            EXPECT_EQ(result.Err.substr(0, c.Err.size()), c.Err);
            // A usage error takes one line, and a halt takes two: the runtime error and its
            // explanation.
            EXPECT_EQ(Lines(result.Err), c.ExitCode == 64 ? 1 : 2) << result.Err;
        }
    }
    EXPECT_EQ(ReadFile("Startup.bbs"), EveryKindStartup);
    EXPECT_EQ(ReadFile("board/Startup.bbs"), "COMPORT 7\r\n");
    EXPECT_FALSE(Exists("board/Startup.bak"));
    EXPECT_EQ(fs::current_path(), Path());
}

// The lock is DIR's: an edit there keeps a run with -C DIR away, not one here.
TEST_F(CommandLine, ADirectoryIsLockedAgainstASecondEditor) {
    Put(EveryKindFiles);
    fs::create_directory("board");
    Put({{"board/Vnconfig.dat", EveryKind}, {"board/Startup.bbs", "COMPORT 7\r\n"}});
    {
        // The edit is opened from inside board so that its lock lies there, and the test steps
        // back before running, because -C board is looked up from the current directory.
        fs::current_path("board");
        // Stands in for an editor at work. It holds the lock for as long as it lives, so the
        // closing brace of this block is what frees the directory for the last run.
        const edit::StartupFileEdit editing(files::Resolve("Startup.bbs", "edit"));
        fs::current_path(Path());
        const CliResult busy = Run({"-C", "board", "--set", "COMPORT=3"});
        // 75 says that the board is busy, a result apart from usage errors and halts, and the file
        // keeps its old value.
        EXPECT_EQ(busy.ExitCode, 75) << busy.Err;
        EXPECT_EQ(ReadFile("board/Startup.bbs"), "COMPORT 7\r\n");
        const CliResult free = Run({"--set", "-q", "COMPORT=3"});
        EXPECT_EQ(free.ExitCode, 0) << free.Err;
    }
    const CliResult after = Run({"-C", "board", "--set", "-q", "COMPORT=3"});
    EXPECT_EQ(after.ExitCode, 0) << after.Err;
    EXPECT_EQ(ReadFile("board/Startup.bbs"), "COMPORT 3\r\n");
}

// Without -C, a missing catalogue says where it was looked for and how to
// name the board; with -C, the directory named.
TEST_F(CommandLine, AMissingCatalogueSaysWhereItWasLookedFor) {
    // A directory that exists but holds no catalogue: -C accepts it, and the halt comes only when
    // Vnconfig.dat is opened.
    fs::create_directory("empty");
    const CliResult here = Run({"--list"});
    EXPECT_EQ(here.ExitCode, 2);
    EXPECT_EQ(here.Err, "Runtime error 002 at 0001:0010.\nvnconfig: Cannot open Vnconfig.dat in " +
                            fs::current_path().string() +
                            ": No such file or directory; run vnconfig in the board's directory, or name it "
                            "with -C DIR\n");
    // The directory is quoted as it was typed, not as a full path, and the advice to use -C is
    // left out since it was followed.
    const CliResult named = Run({"-C", "empty", "--get", "COMPORT"});
    EXPECT_EQ(named.ExitCode, 2);
    EXPECT_EQ(named.Err,
              "Runtime error 002 at 0001:0010.\nvnconfig: Cannot open Vnconfig.dat in empty: No such file or directory\n");
}

// --diff through the catalogue: values in catalogue order as --list shows
// them, then the lines either file holds that name no option.
TEST_F(CommandLine, DiffComparesTwoStartupFiles) {
    const std::string backup = "COMPORT 3\r\nHOTKEYS\r\nNODE COUNT 4\r\n";
    // Startup.bak is OLD and Startup.bbs is NEW. NODE COUNT is 4 in both and does not appear, and
    // a missing FIFOBUFFER line counts as its default No.
    const std::string backupAgainstStartup = "COMPORT  3 -> 2\nFIFOBUFFER  No -> Yes\nOLD line 2 not kept: HOTKEYS\n";
    const std::string node3 = "MODEMINIT\r\ncaf\x82 x\r\n";
    const std::string backupAgainstNode3 = "COMPORT  3 -> 0\nMODEMINIT  Yes -> No\nNODE COUNT  4 -> 0\n"
                                           "OLD line 2 not kept: HOTKEYS\nNEW line 2 not kept: caf\u00e9 x\n";
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        Words Line;
        FileMap Extra;  // beside Vnconfig.dat and Startup.bbs
        int ExitCode;
        std::string Out;
        std::string Err;  // how standard error begins
    };
    const std::string here = Path().string();
    const std::string named = "; a named startup file must exist (an empty one starts a new node)\n";
    // Exit code 0 means no difference and 1 a difference. Options are compared by value, so
    // "comport 2" and "NODE COUNT $4" equal the lines of Startup.bbs written otherwise. With a
    // single name that file is NEW and the backup is OLD; with no backup the line is refused even
    // if the named file exists.
    const Case cases[] = {
        {{"--diff"}, {{"Startup.bak", backup}}, 1, backupAgainstStartup, ""},
        // The backup as the save finds it, in any letter case.
        {{"--diff"}, {{"STARTUP.BAK", backup}}, 1, backupAgainstStartup, ""},
        {{"--diff", "NODE3.BBS"}, {{"Startup.bak", backup}, {"NODE3.BBS", node3}}, 1, backupAgainstNode3, ""},
        {{"--diff", "Startup.bak", "NODE3.BBS"}, {{"Startup.bak", backup}, {"NODE3.BBS", node3}}, 1,
         backupAgainstNode3, ""},
        {{"--diff", "Startup.bbs", "NODE2.BBS"}, {{"NODE2.BBS", "comport 2\r\nFIFOBUFFER\r\nNODE COUNT $4\r\n"}}, 0, "",
         ""},
        {{"-C", "board", "--diff"}, {{"board/Vnconfig.dat", EveryKind}, {"board/Startup.bak", backup}}, 1,
         "COMPORT  3 -> 0\nNODE COUNT  4 -> 0\nOLD line 2 not kept: HOTKEYS\n", ""},
        {{"--diff"}, {}, 64, "", "vnconfig: --diff: no Startup.bak in " + here + "; name two files\n"},
        {{"--diff", "NODE2.BBS"}, {{"NODE2.BBS", ""}}, 64, "", "vnconfig: --diff: no Startup.bak in " + here + "; name two files\n"},
        {{"--diff", "NODE9.BBS"}, {{"Startup.bak", backup}}, 64, "",
         "vnconfig: Cannot open NODE9.BBS: No such file or directory" + named},
        {{"--diff", "board", "Startup.bbs"}, {{"board/x", ""}}, 64, "", "vnconfig: Cannot open board: Is a directory" + named},
        {{"--diff", "Startup.bbs", "Startup.bbs", "Startup.bbs"}, {}, 64, "",
         "vnconfig: --diff compares two startup files, not Startup.bbs\n"},
        {{"--diff", "--list"}, {}, 64, "", "vnconfig: an option cannot follow here: --list\n"},
        {{"--diff", "-q"}, {}, 64, "", "vnconfig: -q goes with --set\n"},
        // A file that opens and fails to read halts, as for --get.
        {{"--diff", "Startup.bbs", "mem"}, {}, 162, "", "Runtime error 162 at 0005:0040.\nvnconfig: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.Line));
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        // On Linux this file opens, but reading from its start fails because nothing is mapped at
        // address 0. That gives a read error without a faulty disk. Files() passes the link over,
        // so the snapshots do not try to read it.
        if (c.Line.back() == "mem") fs::create_symlink("/proc/self/mem", "mem");
        fs::create_directory("board");
        Put(EveryKindFiles);
        Put(c.Extra);
        const FileMap before = Files();
        const CliResult result = Run(c.Line);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err.substr(0, c.Err.size()), c.Err);
        // An empty expected beginning matches whatever was printed, so the two codes of a
        // completed comparison need this separate check for silence.
        if (c.ExitCode < 2) {
            EXPECT_EQ(result.Err, "");
        }
        // Nothing changed, and no lock taken (Files() passes the lock file over).
        EXPECT_EQ(Files(), before) << Describe(Files());
        EXPECT_FALSE(Exists(".vnconfig-lock") || Exists("board/.vnconfig-lock"));
    }

    // Names and lines in the form of the output: to a terminal that is not
    // UTF-8, bytes from 80h on as \ooo, as --list writes them.
    for (const text::TextForm form : {text::TextForm::Utf8, text::TextForm::Escaped}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        Put(EveryKindFiles);
        Put({{"NODE2.BBS", "COMPORT 2\r\nfifobuffer\r\nNODE COUNT 4\r\ncaf\x82\r\nX\x82\\\x1b 1\r\n"}});
        // The form belongs to the sink, and the text ends up in out instead of result.Out.
        text::StringSink out(form);
        const CliResult result = Run({"--diff", "Startup.bbs", "NODE2.BBS"}, &out);
        EXPECT_EQ(result.ExitCode, 1);
        // 90h is 220 in octal and 82h is 202. The escaped form also doubles the backslash, which
        // keeps a real one apart from an escape, and writes ESC as \033, where UTF-8 output shows
        // its glyph.
        EXPECT_EQ(out.Text, form == text::TextForm::Utf8
                                ? "CAF\u00c9  No -> Yes\nNEW line 5 not kept: X\u00e9\\\u2190 1\n"
                                : "CAF\\220  No -> Yes\nNEW line 5 not kept: X\\202\\\\\\033 1\n");
    }

    // A link the rule refuses halts as the editor does.
    if (asRoot) {
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        Put(EveryKindFiles);
        fs::create_directory("theirs");
        // The target is resolved from the link's own directory, so ../Startup.bbs is the good file
        // in the current one. What is refused is the way to it, not its content.
        fs::create_symlink("../Startup.bbs", "theirs/node");
        ASSERT_EQ(::lchown("theirs/node", 1000, 1000), 0);
        ASSERT_EQ(::lchown("theirs", 1000, 1000), 0);
        const CliResult result = Run({"--diff", "Startup.bbs", "theirs/node"});
        EXPECT_EQ(result.ExitCode, 5);
        EXPECT_EQ(result.Out, "");
        const std::string halted = "Runtime error 005 at 0005:0010.\nvnconfig: Cannot ";
        EXPECT_EQ(result.Err.substr(0, halted.size()), halted) << result.Err;
    }
}

}  // namespace
