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
