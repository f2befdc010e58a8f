/*
 * Checks how a terminal's description becomes the profile used to draw, to read keys and to enter
 * and leave the screen. TableDescription answers capability queries from maps and expands
 * parameter strings itself, so the tests do not depend on the terminfo entries installed on the
 * machine. Each builder function returns a fresh description of one terminal type, which
 * MakeTerminalProfile turns into capabilities, mode strings and a key table. Separate tests cover
 * entries that are missing or unusual, and the choice of character set from the codeset or locale
 * name.
 */
#include "textui/terminal/TerminalProfile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "textui/KeyCodes.h"

namespace textui {
namespace {

// A terminal described by tables, as infocmp shows its entry (padding
// already gone), with the parameter language the entries below use.
class TableDescription final : public TerminalDescription {
public:
    // Keyed by the short terminfo names that CapName gives, such as "cup". A misspelt key is not
    // reported: the capability simply counts as absent.
    std::map<std::string, std::string> Strings;
    std::map<std::string, int> Numbers;
    std::vector<std::string> Flags;

    // An absent string comes back empty, so a capability that is missing and one that is set to an
    // empty string look the same to the caller.
    std::string String(StringCap cap) const override {
        const auto found = Strings.find(std::string(CapName(cap)));
        return found == Strings.end() ? std::string() : found->second;
    }
    // Absent numbers give -1, which keeps them apart from a real 0.
    int Number(NumberCap cap) const override {
        const auto found = Numbers.find(std::string(CapName(cap)));
        return found == Numbers.end() ? -1 : found->second;
    }
    bool Flag(FlagCap cap) const override {
        for (const std::string& flag : Flags) {
            if (flag == CapName(cap)) return true;
        }
        return false;
    }
    // Runs the capability as a small stack program: plain characters are copied, and each %
    // operator pushes, pops or prints numbers. Operators without a branch here, such as %? and %;,
    // do nothing, which is enough because they only mark where a condition starts and ends.
    // Padding and other terminfo operators are not handled, so a new table entry must keep to the
    // operators below.
    std::string Expand(const std::string& capability, int first, int second) const override {
        int parameters[2] = {first, second};
        std::vector<int> stack;
        // An empty stack gives 0 instead of reading past its end.
        const auto pop = [&] {
            const int value = stack.empty() ? 0 : stack.back();
            if (!stack.empty()) stack.pop_back();
            return value;
        };
        std::string out;
        for (std::size_t i = 0; i < capability.size(); ++i) {
            if (capability[i] != '%') {
                out += capability[i];
                continue;
            }
            const char op = capability[++i];
            if (op == 'i') {
                // %i turns positions counted from 0 into the terminal's, counted from 1, for both
                // parameters at once: (4, 9) is sent as 5;10. It has to come before the %p that
                // pushes them.
                ++parameters[0];
                ++parameters[1];
            } else if (op == 'p') {
                // The digit after %p is taken as 1 or 2 without a check; any other would index
                // outside the two parameters.
                stack.push_back(parameters[capability[++i] - '1']);
            } else if (op == 'd') {
                out += std::to_string(pop());
            } else if (op == '{') {
                const std::size_t end = capability.find('}', i);
                stack.push_back(std::stoi(capability.substr(i + 1, end - i - 1)));
                // Leaves i on the closing brace, so the loop's own step goes on to the character
                // after it.
                i = end;
            } else if (op == '<' || op == '-') {
                // The right operand was pushed last, so it is popped first. For colour 9,
                // "%p1%{8}%-" must give 9 - 8 = 1, not -1.
                const int b = pop();
                const int a = pop();
                stack.push_back(op == '<' ? a < b : a - b);
            } else if (op == 't' && pop() == 0) {
                // Skip to this condition's %e or %; (the entries nest no conditions).
                for (++i; i + 1 < capability.size(); ++i) {
                    if (capability[i] == '%' && (capability[i + 1] == 'e' || capability[i + 1] == ';')) break;
                }
                // Moves from the % to the e or ; after it, so that the loop goes on behind the
                // operator. The %e branch is thus not entered when a condition was false.
                ++i;
            } else if (op == 'e') {
                // Reached only at the end of a branch that was taken, so everything up to the
                // closing %; is skipped.
                i = capability.find("%;", i);
                ++i;
            }
        }
        return out;
    }
};

// Three ranges: 0-7 give 3n, 8-15 give 9n and the rest the 38;5;n form. For 9 the test 9 < 8
// fails, 9 < 16 holds, and "9" followed by 9 - 8 gives "\x1B[91m"; 200 gives "\x1B[38;5;200m".
const std::string XtermColour = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
// The same ranges for backgrounds, where the bright ones start at 100: 9 gives "\x1B[101m".
const std::string XtermBackground = "\x1B[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";

std::shared_ptr<TableDescription> Xterm256() {
    auto t = std::make_shared<TableDescription>();
    t->Strings = {{"cup", "\x1B[%i%p1%d;%p2%dH"}, {"cuf", "\x1B[%p1%dC"}, {"clear", "\x1B[H\x1B[2J"},
                  {"sgr0", "\x1B(B\x1B[m"}, {"bold", "\x1B[1m"}, {"blink", "\x1B[5m"}, {"rev", "\x1B[7m"},
                  {"setaf", XtermColour}, {"setab", XtermBackground}, {"smacs", "\x1B(0"}, {"rmacs", "\x1B(B"},
                  {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
                  {"smcup", "\x1B[?1049h\x1B[22;0;0t"}, {"rmcup", "\x1B[?1049l\x1B[23;0;0t"},
                  {"smkx", "\x1B[?1h\x1B="}, {"rmkx", "\x1B[?1l\x1B>"}, {"cnorm", "\x1B[?12l\x1B[?25h"},
                  {"kcub1", "\x1BOD"}, {"khome", "\x1BOH"}, {"kf9", "\x1B[20~"}, {"kf10", "\x1B[21~"},
                  {"kf13", "\x1B[1;2P"}, {"kf22", "\x1B[21;2~"}};
    t->Numbers = {{"colors", 256}};
    t->Flags = {"am", "xenl"};
    return t;
}

std::shared_ptr<TableDescription> Screen256(bool tmux) {
    auto t = std::make_shared<TableDescription>();
    t->Strings = {{"cup", "\x1B[%i%p1%d;%p2%dH"}, {"cuf", "\x1B[%p1%dC"}, {"clear", "\x1B[H\x1B[J"},
                  {"sgr0", "\x1B[m\x0F"}, {"bold", "\x1B[1m"}, {"blink", "\x1B[5m"}, {"rev", "\x1B[7m"},
                  {"setaf", XtermColour}, {"setab", XtermBackground}, {"smacs", "\x0E"}, {"rmacs", "\x0F"},
                  {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
                  {"enacs", "\x1B(B\x1B)0"}, {"smcup", "\x1B[?1049h"}, {"rmcup", "\x1B[?1049l"},
                  {"smkx", "\x1B[?1h\x1B="}, {"rmkx", "\x1B[?1l\x1B>"}, {"cnorm", "\x1B[34h\x1B[?25h"},
                  {"kcub1", "\x1BOD"}, {"khome", "\x1B[1~"}, {"kf9", "\x1B[20~"}, {"kf10", "\x1B[21~"}};
    // The tmux entry differs from the screen one by these two keys alone, which is why only its
    // row in the table below expects Shift+F1.
    if (tmux) t->Strings.insert({{"kf13", "\x1B[1;2P"}, {"kf22", "\x1B[21;2~"}});
    t->Numbers = {{"colors", 256}};
    t->Flags = {"am", "xenl"};
    return t;
}

// Has no smcup, rmcup, smkx or rmkx, so it covers a terminal without a second screen or keypad
// mode. Its colour strings take one digit, which fits the 8 colours given.
std::shared_ptr<TableDescription> LinuxConsole() {
    auto t = std::make_shared<TableDescription>();
    t->Strings = {{"cup", "\x1B[%i%p1%d;%p2%dH"}, {"cuf", "\x1B[%p1%dC"}, {"clear", "\x1B[H\x1B[J"},
                  {"sgr0", "\x1B[m\x0F"}, {"bold", "\x1B[1m"}, {"blink", "\x1B[5m"}, {"rev", "\x1B[7m"},
                  {"setaf", "\x1B[3%p1%dm"}, {"setab", "\x1B[4%p1%dm"}, {"smacs", "\x0E"}, {"rmacs", "\x0F"},
                  {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
                  {"enacs", "\x1B)0"}, {"cnorm", "\x1B[?25h\x1B[?0c"}, {"kcub1", "\x1B[D"}, {"khome", "\x1B[1~"},
                  {"kf9", "\x1B[20~"}, {"kf10", "\x1B[21~"}, {"kf13", "\x1B[25~"}};
    t->Numbers = {{"colors", 8}};
    t->Flags = {"am", "xenl"};
    return t;
}

std::shared_ptr<TableDescription> RxvtUnicode() {
    auto t = std::make_shared<TableDescription>();
    t->Strings = {{"cup", "\x1B[%i%p1%d;%p2%dH"}, {"cuf", "\x1B[%p1%dC"}, {"clear", "\x1B[H\x1B[2J"},
                  {"sgr0", "\x1B[m\x1B(B"}, {"bold", "\x1B[1m"}, {"blink", "\x1B[5m"}, {"rev", "\x1B[7m"},
                  {"setaf", "\x1B[38;5;%p1%dm"}, {"setab", "\x1B[48;5;%p1%dm"}, {"smacs", "\x1B(0"},
                  {"rmacs", "\x1B(B"}, {"acsc", "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
                  {"smcup", "\x1B[?1049h"}, {"rmcup", "\x1B[r\x1B[?1049l"}, {"smkx", "\x1B="}, {"rmkx", "\x1B>"},
                  {"cnorm", "\x1B[?12l\x1B[?25h"}, {"kcub1", "\x1B[D"}, {"khome", "\x1B[7~"},
                  {"kf9", "\x1B[20~"}, {"kf10", "\x1B[21~"}, {"kf13", "\x1B[25~"}};
    // More than 16 colours but not 256. Together with the 38;5 form used even for low numbers,
    // this shows that AnsiSgr follows from the colour strings and not from the number of colours.
    t->Numbers = {{"colors", 88}};
    t->Flags = {"am", "xenl"};
    return t;
}

std::shared_ptr<TableDescription> Vt100() {
    auto t = std::make_shared<TableDescription>();
    t->Strings = {{"cup", "\x1B[%i%p1%d;%p2%dH"}, {"cuf", "\x1B[%p1%dC"}, {"clear", "\x1B[H\x1B[J"},
                  {"sgr0", "\x1B[m\x0F"}, {"bold", "\x1B[1m"}, {"blink", "\x1B[5m"}, {"rev", "\x1B[7m"},
                  {"smacs", "\x0E"}, {"rmacs", "\x0F"},
                  {"acsc", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"}, {"enacs", "\x1B(B\x1B)0"},
                  {"smkx", "\x1B[?1h\x1B="}, {"rmkx", "\x1B[?1l\x1B>"}, {"kcub1", "\x1BOD"},
                  {"kf9", "\x1BOw"}, {"kf10", "\x1BOx"}};
    // There is no "colors" entry, so Number answers -1, and the profile is expected to turn that
    // into 0 colours and monochrome.
    t->Flags = {"am", "xenl"};
    return t;
}

TEST(TerminalProfile, EachTerminalTypeGivesItsWriterKeysAndModes) {
    const struct {
        const char* Type;
        std::shared_ptr<TableDescription> Description;
        int Colours;
        bool AnsiSgr;
        std::string Foreground9;  // bright red, where the writer spells colours out
        // Enter joins smcup, enacs, smkx and cnorm in that order, leaving out what is absent.
        // Leave starts with sgr0, then sends clear if there is no rmcup, then rmkx, cnorm and
        // rmcup, so that the second screen is given up last.
        std::string Enter, Leave;
        std::string F13;          // the bytes of kf13, empty where the decoder numbers them itself
        // Where bytes are given but this is empty, the key table must not hold them: linux and
        // rxvt-unicode describe kf13 as "\x1B[25~", yet Find is expected to give nothing. Rows
        // without bytes skip the check.
        std::optional<KeyCode> F13Key;
    } rows[] = {
        {"xterm-256color", Xterm256(), 256, true, "\x1B[91m",
         "\x1B[?1049h\x1B[22;0;0t\x1B[?1h\x1B=\x1B[?12l\x1B[?25h",
         "\x1B(B\x1B[m\x1B[?1l\x1B>\x1B[?12l\x1B[?25h\x1B[?1049l\x1B[23;0;0t", "\x1B[1;2P",
         KeyCode{0, scan::ShiftF1}},
        {"screen-256color", Screen256(false), 256, true, "\x1B[91m",
         "\x1B[?1049h\x1B(B\x1B)0\x1B[?1h\x1B=\x1B[34h\x1B[?25h",
         "\x1B[m\x0F\x1B[?1l\x1B>\x1B[34h\x1B[?25h\x1B[?1049l", "", std::nullopt},
        {"tmux-256color", Screen256(true), 256, true, "\x1B[91m",
         "\x1B[?1049h\x1B(B\x1B)0\x1B[?1h\x1B=\x1B[34h\x1B[?25h",
         "\x1B[m\x0F\x1B[?1l\x1B>\x1B[34h\x1B[?25h\x1B[?1049l", "\x1B[1;2P", KeyCode{0, scan::ShiftF1}},
        // No screen of its own: leaving clears the program's away.
        {"linux", LinuxConsole(), 8, true, "", "\x1B)0\x1B[?25h\x1B[?0c", "\x1B[m\x0F\x1B[H\x1B[J\x1B[?25h\x1B[?0c",
         "\x1B[25~", std::nullopt},
        // Colours by the 256-colour palette: not the ANSI numbers, so each is spelt out.
        {"rxvt-unicode", RxvtUnicode(), 88, false, "\x1B[38;5;9m", "\x1B[?1049h\x1B=\x1B[?12l\x1B[?25h",
         "\x1B[m\x1B(B\x1B>\x1B[?12l\x1B[?25h\x1B[r\x1B[?1049l", "\x1B[25~", std::nullopt},
        {"vt100", Vt100(), 0, true, "", "\x1B(B\x1B)0\x1B[?1h\x1B=", "\x1B[m\x0F\x1B[H\x1B[J\x1B[?1l\x1B>", "",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Type);
        // ASSERT ends the whole test when it fails, so the later rows do not run either.
        ASSERT_TRUE(CanShowScreen(*row.Description));
        const TerminalProfile profile = MakeTerminalProfile(row.Description, row.Type, OutputCharset::Utf8, false);
        const TerminalCaps& caps = profile.Caps;
        EXPECT_EQ(caps.CursorAddress(4, 9), "\x1B[5;10H");
        EXPECT_EQ(caps.CursorRight(3), "\x1B[3C");
        EXPECT_EQ(caps.Colours, row.Colours);
        EXPECT_EQ(caps.Monochrome, row.Colours < 8);
        EXPECT_EQ(caps.AnsiSgr, row.AnsiSgr);
        if (!row.Foreground9.empty()) {
            EXPECT_EQ(caps.Foreground(9), row.Foreground9);
        }
        // Foreground is an empty function when there are fewer than 8 colours, so a caller has to
        // check it, or Monochrome, before calling.
        EXPECT_EQ(caps.Foreground == nullptr, row.Colours < 8);
        EXPECT_FALSE(caps.AutoMarginScrolls);  // all of them hold the cursor at the margin
        // Holds because each sgr0 above contains the entry's own rmacs: "\x1B(B" for xterm and
        // rxvt-unicode, "\x0F" for the others.
        EXPECT_TRUE(caps.AttributesOffEndsLineDrawing);
        EXPECT_FALSE(caps.EnterLineDrawing.empty());
        EXPECT_EQ(profile.Enter, row.Enter);
        EXPECT_EQ(profile.Leave, row.Leave);
        EXPECT_EQ(profile.Encoding, InputEncoding::Utf8);
        // Looked up by the entry's own bytes, since they differ between types: F10 is "\x1BOx" on
        // the vt100 and "\x1B[21~" on the rest.
        EXPECT_EQ(profile.Keys.Find(row.Description->Strings.at("kf10")), (KeyCode{0, scan::F10}));
        EXPECT_EQ(profile.Keys.Find(row.Description->Strings.at("kcub1")), (KeyCode{0, scan::Left}));
        if (!row.F13.empty()) {
            EXPECT_EQ(profile.Keys.Find(row.F13), row.F13Key);
        }
    }
}

TEST(TerminalProfile, WhatTheTerminalLacksIsLeftOut) {
    auto plain = Vt100();
    plain->Strings.erase("rmacs");  // line drawing that cannot be ended is not used
    plain->Strings.erase("cuf");
    // Dropping xenl while am stays is what makes AutoMarginScrolls true below.
    plain->Flags = {"am"};  // the last cell scrolls
    const TerminalProfile profile = MakeTerminalProfile(plain, "vt100", OutputCharset::Ascii, false);
    EXPECT_TRUE(profile.Caps.EnterLineDrawing.empty());
    EXPECT_FALSE(profile.Caps.CursorRight);
    EXPECT_TRUE(profile.Caps.AutoMarginScrolls);
    // Input has no ASCII setting of its own here: an ASCII output charset is paired with Latin-1
    // input.
    EXPECT_EQ(profile.Encoding, InputEncoding::Latin1);

    auto cannotPlace = Vt100();
    // Of the capabilities removed in this test, cup is the one a screen cannot do without; losing
    // cuf only costs a shorter way to move.
    cannotPlace->Strings.erase("cup");
    EXPECT_FALSE(CanShowScreen(*cannotPlace));

    // NO_COLOR: the colours stay known, but none is shown.
    const TerminalProfile noColour = MakeTerminalProfile(Xterm256(), "xterm-256color", OutputCharset::Utf8, true);
    EXPECT_TRUE(noColour.Caps.Monochrome);
    EXPECT_EQ(noColour.Caps.Colours, 256);
}

TEST(TerminalProfile, StringsOtherThanTheUsualOnesAreExpandedByTheDescription) {
    auto unusual = Vt100();
    // Ends in f instead of the usual H, so the expected "\x1B[5;10f" can come only from the
    // description's own string and not from a built-in ANSI form.
    unusual->Strings["cup"] = "\x1B[%i%p1%d;%p2%df";
    unusual->Strings["cuf"] = "\x1B[%p1%d;C";
    const TerminalProfile profile = MakeTerminalProfile(unusual, "vt100", OutputCharset::Utf8, false);
    EXPECT_EQ(profile.Caps.CursorAddress(4, 9), "\x1B[5;10f");
    EXPECT_EQ(profile.Caps.CursorRight(12), "\x1B[12;C");
}

TEST(TerminalProfile, CharsetComesFromTheLocalesCodeset) {
    const struct {
        // Case and the first hyphen may vary, but the whole name has to match: "iso8859-1" is
        // Latin-1, while ISO-8859-15, which begins with the same characters, falls back to ASCII.
        const char* Codeset;
        OutputCharset Expected;
    } rows[] = {{"UTF-8", OutputCharset::Utf8},        {"utf8", OutputCharset::Utf8},
                {"ISO-8859-1", OutputCharset::Latin1}, {"iso8859-1", OutputCharset::Latin1},
                {"ANSI_X3.4-1968", OutputCharset::Ascii}, {"ISO-8859-15", OutputCharset::Ascii}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Codeset);
        EXPECT_EQ(CharsetOfCodeset(row.Codeset), row.Expected);
    }
}

TEST(TerminalProfile, OnlyTheAlwaysPresentLocalesAreKnownByName) {
    const struct {
        // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides. With LC_CTYPE
        // "POSIX" and LANG "en_GB.UTF-8" the result is ASCII, and an empty LC_ALL lets LC_CTYPE
        // "C.UTF-8" through.
        const char* LcAll;
        const char* LcCtype;
        const char* Lang;
        std::optional<OutputCharset> Expected;  // empty: the C library is asked
    } rows[] = {
        {nullptr, nullptr, nullptr, OutputCharset::Ascii},
        {"", "", "", OutputCharset::Ascii},
        {nullptr, nullptr, "C", OutputCharset::Ascii},
        {nullptr, "POSIX", "en_GB.UTF-8", OutputCharset::Ascii},
        {"C.UTF-8", "POSIX", nullptr, OutputCharset::Utf8},
        {"", "C.UTF-8", "de_DE", OutputCharset::Utf8},
        {nullptr, nullptr, "en_GB.UTF-8", std::nullopt},
        {"C.utf8", nullptr, nullptr, std::nullopt},  // an alias, as the C library may know it
        {"de_DE", "C", nullptr, std::nullopt},
    };
    for (const auto& row : rows) {
        const std::map<std::string, const char*> environment = {
            {"LC_ALL", row.LcAll}, {"LC_CTYPE", row.LcCtype}, {"LANG", row.Lang}};
        // at() throws for any other name, so the test fails if the lookup starts to read a further
        // variable. An unset variable is a null pointer in the map, as with the real getenv.
        const auto getenv = [&environment](const char* name) { return environment.at(name); };
        const std::string_view name = CtypeLocaleName(getenv);
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(CharsetOfBuiltInLocale(name), row.Expected);
    }
}

}  // namespace
}  // namespace textui
