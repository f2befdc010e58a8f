#include "textui/terminal/GlyphCache.h"

#include <gtest/gtest.h>

namespace textui {
namespace {

TEST(GlyphCache, EachByteAsTheTerminalCanShowIt) {
    const TerminalCaps utf8 = AnsiCaps(256, OutputCharset::Utf8);
    const TerminalCaps vt100 = AnsiCaps(256, OutputCharset::Ascii);
    TerminalCaps ascii = vt100;
    ascii.EnterLineDrawing.clear();
    TerminalCaps latin1 = ascii;
    latin1.Charset = OutputCharset::Latin1;
    const struct {
        const char* Name;
        const TerminalCaps& Caps;
        char Cell;
        Glyph Expected;
    } rows[] = {
        {"printable", vt100, 'a', {"a", false}},
        {"NUL as a blank", utf8, '\0', {" ", false}},
        {"frame in UTF-8", utf8, '\xCD', {"\xE2\x95\x90", false}},
        {"smiley in UTF-8", utf8, '\x01', {"\xE2\x98\xBA", false}},
        {"frame by line drawing", vt100, '\xCD', {"q", true}},
        {"frame in ASCII", ascii, '\xCD', {"-", false}},
        {"accent in Latin-1", latin1, '\x82', {"\xE9", false}},
        {"accent in ASCII", ascii, '\x82', {"?", false}},
        {"no-break space in ASCII", ascii, '\xFF', {" ", false}},
        {"pound by line drawing", vt100, '\x9C', {"}", true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const Glyph glyph = MakeGlyph(row.Cell, row.Caps);
        EXPECT_EQ(glyph.Bytes, row.Expected.Bytes);
        EXPECT_EQ(glyph.LineDrawing, row.Expected.LineDrawing);
        GlyphCache cache;
        EXPECT_EQ(cache.For(row.Cell, row.Caps).View(), row.Expected.Bytes);
        EXPECT_EQ(cache.For(row.Cell, row.Caps).LineDrawing, row.Expected.LineDrawing);
    }
}

}  // namespace
}  // namespace textui
