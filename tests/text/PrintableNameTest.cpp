#include <gtest/gtest.h>

#include "text/PrintableName.h"

namespace {

TEST(PrintableName, EscapesControlBytesAndBackslashesAsLsDoes) {
    struct Case {
        std::string_view Name;
        const char* Shown;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"Startup.bbs", "Startup.bbs"},
        {"/srv/board/node 2/NODE2.BBS", "/srv/board/node 2/NODE2.BBS"},
        {"caf\xc3\xa9~", "caf\xc3\xa9~"},  // UTF-8 above 0x9F stays
        {"\x1b]0;owned\x07", "\\033]0;owned\\007"},
        {"a\nb\tc\rd", "a\\012b\\011c\\015d"},
        {"nul\0end"sv, "nul\\000end"},
        {"\x7f\x80\x9f\xa0", "\\177\\200\\237\xa0"},
        {"back\\slash", "back\\\\slash"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        EXPECT_EQ(text::PrintableName(c.Name), c.Shown);
    }
}

}  // namespace

// For a terminal that is not UTF-8 nothing beyond ASCII is left: a code page
// 437 character by its byte, a letter the code page lacks and a stray byte
// by theirs. Otherwise only the controls are escaped.
TEST(PrintableName, LinesForATerminalThatIsNotUtf8HoldOnlyAscii) {
    struct Case {
        std::string_view Line;
        const char* Utf8;
        const char* Escaped;
    };
    const Case cases[] = {
        {"no option X\xe2\x95\x9b", "no option X\xe2\x95\x9b", "no option X\\276"},  // U+255B, 0BEh
        {"\xc5\x9b", "\xc5\x9b", "\\305\\233"},                                        // no such character in 437
        {"caf\xe9 \\ \x1b", "caf\xe9 \\\\ \\033", "caf\\351 \\\\ \\033"},              // a Latin-1 byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Escaped);
        EXPECT_EQ(text::ShownUtf8(c.Line, text::TextForm::Utf8), c.Utf8);
        EXPECT_EQ(text::ShownUtf8(c.Line, text::TextForm::Escaped), c.Escaped);
    }
    EXPECT_EQ(text::ShownCp437("A\x01\\\xbe\x7f", text::TextForm::Escaped), "A\\001\\\\\\276\\177");
    EXPECT_EQ(text::ShownCp437("A\\\xbe", text::TextForm::Utf8), "A\\\xe2\x95\x9b");
}
