#include "textui/terminal/ScreenWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace textui {
namespace {

Screen BlankScreen(std::uint8_t attr = 0x0F) {
    Screen screen;
    for (Cell& cell : screen.Cells) cell = {' ', attr};
    return screen;
}

// Columns and rows count from 1. The column advances with each byte and never wraps, so the text
// must fit in its row; the bytes are code page 437, not UTF-8.
void Put(Screen& screen, int column, int row, std::string_view text, std::uint8_t attr = 0x0F) {
    for (const char c : text) screen.At(column++, row) = {c, attr};
}

// A writer that has shown `before` on a wide terminal.
ScreenWriter WriterShowing(const Screen& before, TerminalCaps caps = AnsiCaps(256, OutputCharset::Utf8)) {
    // 132 columns keep column 80 away from the right margin, where the writer would have to
    // address the cursor anew. The first Update's full redraw is dropped, so the caller's next
    // Update returns only differences.
    ScreenWriter writer(std::move(caps));
    writer.SetTerminalSize(132, 50);
    writer.Update(before);
    return writer;
}

TEST(ScreenWriter, FirstUpdateClearsInTheBodyColoursWhereAnEraseKeepsThemAndDrawsTheRest) {
    Screen screen = BlankScreen();
    screen.At(1, 1) = {static_cast<char>(0xD5), 0x2E};
    screen.At(2, 1) = {static_cast<char>(0xCD), 0x2E};
    screen.At(80, 1) = {'|', 0x2E};
    screen.At(1, 2) = {'|', 0x2E};
    screen.At(80, 25) = {'Z', 0x2E};
    screen.CursorColumn = 13;
    screen.CursorRow = 12;
    TerminalCaps noBce = AnsiCaps(256, OutputCharset::Utf8);
    noBce.BackgroundErase = false;
    TerminalCaps wraps = AnsiCaps(256, OutputCharset::Utf8);
    wraps.MarginWaits = false;
    const struct {
        const char* Name;
        TerminalCaps Caps;
        const char* Start;     // up to the first cell drawn
        std::size_t MostBytes;
    } rows[] = {
        // The clear paints the body colours, so only the frame and the Z are drawn.
        {"bce", AnsiCaps(256, OutputCharset::Utf8), "\x1B(B\x1B[m\x1B[97;40m\x1B[H\x1B[2J\x1B[93;42m", 80},
        // No erase while a background is set: every blank is drawn.
        {"no bce", noBce, "\x1B(B\x1B[m\x1B[H\x1B[2J\x1B[93;42m", 2130},
        {"cursor wraps at the margin", wraps, "\x1B(B\x1B[m\x1B[97;40m\x1B[H\x1B[2J\x1B[93;42m", 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ScreenWriter writer(row.Caps);
        writer.SetTerminalSize(80, 25);
        const std::string out = writer.Update(screen);
        EXPECT_EQ(out.rfind(row.Start, 0), 0u) << out.substr(0, 40);
        EXPECT_LE(out.size(), row.MostBytes);
        EXPECT_NE(out.find("\x1B[93;42m\xE2\x95\x92\xE2\x95\x90"), std::string::npos);
        // Row 2 starts by CR LF only where the cursor is known to wait at the margin.
        EXPECT_EQ(out.find("|\r\n|") != std::string::npos, row.Caps.MarginWaits) << out.substr(0, 80);
        // It ends in the body colours, with the cursor placed.
        EXPECT_EQ(out.substr(out.size() - 17), "Z\x1B[97;40m\x1B[12;13H");
        EXPECT_EQ(writer.Update(screen), "");
    }
}

// A terminal without bce never erases while a background is set: no clear,
// and no erase of a line, in any colours but the terminal's own.
TEST(ScreenWriter, NoEraseInAColourWithoutBce) {
    TerminalCaps noBce = AnsiCaps(256, OutputCharset::Utf8);
    noBce.BackgroundErase = false;
    const struct {
        const char* Name;
        std::uint8_t Blank;
        bool ClearedToBlank;  // the clear comes with the blanks' pen set
    } rows[] = {
        {"white on black", 0x0F, false},
        {"yellow on red", 0x4E, false},
        {"blue background", 0x17, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Screen screen = BlankScreen(row.Blank);
        Put(screen, 5, 5, "text", 0x2E);
        ScreenWriter writer(noBce);
        writer.SetTerminalSize(80, 25);
        const std::string out = writer.Update(screen);
        const std::size_t clear = out.find("\x1B[2J");
        ASSERT_NE(clear, std::string::npos);
        EXPECT_EQ(out.substr(0, clear), "\x1B(B\x1B[m\x1B[H");  // attributes off just before
        EXPECT_EQ(out.find("\x1B[2J", clear + 1), std::string::npos);
        EXPECT_EQ(out.find("\x1B[K"), std::string::npos);
        EXPECT_EQ(out.find("\x1B[J"), std::string::npos);
    }
    // A monochrome terminal's attributes-off blank is the cleared cell itself.
    Screen grey = BlankScreen(0x07);
    Put(grey, 5, 5, "text", 0x07);
    ScreenWriter mono(AnsiCaps(0, OutputCharset::Ascii));
    mono.SetTerminalSize(80, 25);
    EXPECT_EQ(mono.Update(grey), "\x1B(B\x1B[m\x1B[H\x1B[2J\x1B[5;5Htext\x1B[1;1H");
}

TEST(ScreenWriter, ToggleOfNoToYesIsShort) {
    Screen before = BlankScreen();
    Put(before, 60, 8, "No ");
    before.CursorColumn = 1;
    before.CursorRow = 25;
    ScreenWriter writer = WriterShowing(before);
    Screen after = before;
    Put(after, 60, 8, "Yes");
    const std::string out = writer.Update(after);
    // Three changed cells take 7 bytes of address, 3 of text and 7 to bring the cursor back to
    // column 1 of row 25: 17 in all.
    EXPECT_EQ(out, "\x1B[8;60HYes\x1B[25;1H");
    EXPECT_LE(out.size(), 24u);
}

TEST(ScreenWriter, MovesByTheCheapestWay) {
    Screen before = BlankScreen();
    Put(before, 10, 3, "abcdefghijklmnopqrstuvwxyz");
    before.CursorColumn = 12;
    before.CursorRow = 3;
    {
        // Two unchanged cells between changes are drawn again, not jumped over.
        ScreenWriter writer = WriterShowing(before);
        Screen after = before;
        after.At(10, 3).Char = 'A';
        after.At(13, 3).Char = 'D';
        EXPECT_EQ(writer.Update(after), "\x1B[3;10HAbcD\x1B[3;12H");
    }
    {
        // A long gap is crossed by a cursor move.
        ScreenWriter writer = WriterShowing(before);
        Screen after = before;
        after.At(10, 3).Char = 'A';
        after.At(30, 3).Char = 'U';
        EXPECT_EQ(writer.Update(after), "\x1B[3;10HA\x1B[19CU\x1B[3;12H");
    }
    {
        // Two cells of three bytes each in UTF-8 cost more drawn again than jumped.
        Screen boxed = before;
        Put(boxed, 11, 3, "\xCD\xCD");
        ScreenWriter writer = WriterShowing(boxed);
        Screen after = boxed;
        after.At(10, 3).Char = 'A';
        after.At(13, 3).Char = 'D';
        EXPECT_EQ(writer.Update(after), "\x1B[3;10HA\x1B[2CD\x1B[3;12H");
    }
    {
        // A gap in another colour cannot be drawn again without changing it.
        Screen coloured = before;
        Put(coloured, 11, 3, "bc", 0x4E);
        ScreenWriter writer = WriterShowing(coloured);
        Screen after = coloured;
        after.At(10, 3).Char = 'A';
        after.At(13, 3).Char = 'D';
        EXPECT_EQ(writer.Update(after), "\x1B[3;10HA\x1B[2CD\x1B[3;12H");
    }
    {
        // The start of the next row.
        ScreenWriter writer = WriterShowing(before);
        Screen after = before;
        after.At(80, 3).Char = '1';
        after.At(1, 4).Char = '2';
        after.CursorColumn = 2;
        after.CursorRow = 4;
        EXPECT_EQ(writer.Update(after), "\x1B[68C1\r\n2");
    }
}

// Where every row changed, a clear is taken when it leaves fewer cells to draw.
TEST(ScreenWriter, EveryRowChangedIsDrawnFromAClearWhereThatLeavesLess) {
    Screen busy = BlankScreen();
    for (int row = 1; row <= 25; ++row) Put(busy, 1, row, std::string(80, 'x'), 0x2E);
    busy.CursorColumn = 1;
    busy.CursorRow = 1;
    Screen oneEach = busy;
    for (int row = 1; row <= 25; ++row) oneEach.At(40, row).Char = 'y';
    const struct {
        const char* Name;
        const Screen& Before;
        const Screen& After;
        bool Cleared;
    } rows[] = {
        {"every window gone", busy, BlankScreen(), true},
        {"one cell in every row", busy, oneEach, false},
        {"a page of windows over a blank screen", BlankScreen(), busy, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
        writer.SetTerminalSize(80, 25);
        writer.Update(row.Before);
        const std::string out = writer.Update(row.After);
        EXPECT_EQ(out.find("\x1B[2J") != std::string::npos, row.Cleared) << out.substr(0, 40);
        if (row.Cleared) {
            EXPECT_EQ(out, "\x1B(B\x1B[m\x1B[97;40m\x1B[H\x1B[2J");
        }
        EXPECT_EQ(writer.Update(row.After), "");
    }
}

TEST(ScreenWriter, AttributesChangeOnlyWhereTheyDiffer) {
    const Screen before = BlankScreen();
    ScreenWriter writer = WriterShowing(before);
    Screen after = before;
    Put(after, 5, 2, "ab", 0x0E);  // only the foreground differs
    Put(after, 7, 2, "cd", 0x07);  // grey: no bright, same background
    Put(after, 9, 2, "ef", 0x1F);  // white on blue
    // From 0Fh, 0Eh changes just the foreground (93). 07h again changes just the foreground (37),
    // and 1Fh needs both parts (97;44).
    EXPECT_EQ(writer.Update(after), "\x1B[2;5H\x1B[93mab\x1B[37mcd\x1B[97;44mef\x1B[1;1H");

    ScreenWriter eight = WriterShowing(before, AnsiCaps(8, OutputCharset::Utf8));
    // Leaving bold needs a reset, and the colours then are set again.
    EXPECT_EQ(eight.Update(after), "\x1B[2;5H\x1B[33mab\x1B[0;37;40mcd\x1B[1;44mef\x1B[1;1H");
}

TEST(ScreenWriter, TerminfoStringsWhereTheTerminalIsNotKnownAnsi) {
    TerminalCaps caps;
    caps.CursorAddress = [](int row, int column) { return "<" + std::to_string(row) + "," + std::to_string(column) + ">"; };
    caps.ClearScreen = "<clear>";
    caps.AttributesOff = "<sgr0>";
    caps.Bold = "<bold>";
    caps.Reverse = "<rev>";
    caps.Foreground = [](int colour) { return "<fg" + std::to_string(colour) + ">"; };
    caps.Background = [](int colour) { return "<bg" + std::to_string(colour) + ">"; };
    caps.Colours = 8;
    caps.Charset = OutputCharset::Ascii;
    ScreenWriter writer = WriterShowing(BlankScreen(0x07), caps);
    Screen after = BlankScreen(0x07);
    Put(after, 3, 1, "x", 0x4E);
    Put(after, 4, 1, "y", 0x07);
    // The cursor starts in column 1, and the two blanks up to column 3 are redrawn because that is
    // shorter than an address. Going from x to y drops bold, so <sgr0> comes first and both
    // colours are sent again. A carriage return is enough to get back to column 1 of the same row.
    EXPECT_EQ(writer.Update(after), "  <bold><fg3><bg1>x<sgr0><fg7><bg0>y\r");
}

TEST(ScreenWriter, WithoutUnicodeBoxesUseLineDrawingOrAscii) {
    Screen screen = BlankScreen();
    Put(screen, 1, 1, "\xD5\xCD\xB8\x82\x9C");
    // The literal is split because a hex escape takes every hex digit after it: "\xB3a" would be
    // read as one escape.
    Put(screen, 1, 2, "\xB3" "a\xB3");
    screen.CursorColumn = 1;
    screen.CursorRow = 1;
    const Screen blank = BlankScreen();

    ScreenWriter lineDrawing = WriterShowing(blank, AnsiCaps(256, OutputCharset::Ascii));
    // Line drawing spells the corners and edge as l, q, k and the upright as x. Byte 82h (e acute)
    // has no form there or in ASCII and becomes '?', while 9Ch (pound sign) is '}' in line
    // drawing. The mode stays on across the line break and is left only for 'a'.
    EXPECT_EQ(lineDrawing.Update(screen), "\x1B(0lqk\x1B(B?\x1B(0}\r\nx\x1B(B" "a\x1B(0x\x1B[1;1H");

    TerminalCaps plain = AnsiCaps(256, OutputCharset::Ascii);
    // With no string to enter line drawing, frames fall back to +, - and |.
    plain.EnterLineDrawing.clear();
    ScreenWriter ascii = WriterShowing(blank, plain);
    EXPECT_EQ(ascii.Update(screen), "+-+??\r\n|a|\x1B[1;1H");

    TerminalCaps latin1 = plain;
    latin1.Charset = OutputCharset::Latin1;
    ScreenWriter latin = WriterShowing(blank, latin1);
    // Latin-1 still lacks the frame characters but has the accented letter (E9h) and the pound
    // sign (A3h).
    EXPECT_EQ(latin.Update(screen), "+-+\xE9\xA3\r\n|a|\x1B[1;1H");
}

TEST(ScreenWriter, AtTheMarginTheCursorIsTrustedOnlyWhereItWaits) {
    const Screen before = BlankScreen();
    Screen after = before;
    after.At(80, 5).Char = 'a';
    after.At(1, 6).Char = 'b';
    TerminalCaps wraps = AnsiCaps(256, OutputCharset::Utf8);
    wraps.MarginWaits = false;
    const struct {
        const char* Name;
        TerminalCaps Caps;
        const char* Sent;
    } rows[] = {
        {"waits", AnsiCaps(256, OutputCharset::Utf8), "\x1B[5;80Ha\r\nb\x1B[1;1H"},
        {"wraps or not", wraps, "\x1B[5;80Ha\x1B[6;1Hb\x1B[1;1H"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ScreenWriter writer(row.Caps);
        writer.SetTerminalSize(80, 25);
        writer.Update(before);
        EXPECT_EQ(writer.Update(after), row.Sent);
    }

    // A terminal that scrolls when its last cell is written never gets that cell.
    TerminalCaps scrolls = AnsiCaps(256, OutputCharset::Utf8);
    scrolls.AutoMarginScrolls = true;
    ScreenWriter exact(scrolls);
    exact.SetTerminalSize(80, 25);
    exact.Update(before);
    Screen corner = before;
    corner.At(80, 25).Char = 'c';
    corner.At(79, 25).Char = 'd';
    EXPECT_EQ(exact.Update(corner), "\x1B[25;79Hd\x1B[1;1H");
    exact.SetTerminalSize(81, 25);
    exact.Invalidate();
    EXPECT_NE(exact.Update(corner).find("dc"), std::string::npos);
}

TEST(ScreenWriter, InvalidateAndNoticeRedrawEverythingNext) {
    Screen screen = BlankScreen();
    Put(screen, 1, 1, "hello");
    ScreenWriter writer = WriterShowing(screen);
    writer.Invalidate();
    const std::string redraw = writer.Update(screen);
    EXPECT_NE(redraw.find("\x1B[2J"), std::string::npos);
    EXPECT_NE(redraw.find("hello"), std::string::npos);

    writer.SetTerminalSize(20, 5);
    // The text is cut to 19 characters on 20 columns, so the last column stays unwritten and the
    // line cannot wrap.
    EXPECT_EQ(writer.Notice("vnconfig needs a terminal of 80x25; this one is 20x5"),
              "\x1B(B\x1B[m\x1B[H\x1B[2Jvnconfig needs a te");
    writer.SetTerminalSize(80, 25);
    // The notice replaced the screen's content, so an unchanged Screen must be drawn in full
    // afterwards.
    EXPECT_NE(writer.Update(screen).find("hello"), std::string::npos);
}

TEST(ScreenWriter, TooSmallNoticeNamesTheLeastSizeAndTheWayOut) {
    // 79x30 fails by its width alone and 120x23 by its height alone. Narrow terminals get a
    // shorter wording, cut to one less than the width (29 characters on 30 columns), and a single
    // row gets no second line.
    const struct {
        int Columns, Rows;
        const char* Shown;  // what the terminal gets after the clear
    } rows[] = {
        {79, 30, "vnconfig needs a terminal of at least 80x24; this one is 79x30\r\n"
                 "Make it larger, or press Ctrl+C to leave"},
        {120, 23, "vnconfig needs a terminal of at least 80x24; this one is 120x23\r\n"
                  "Make it larger, or press Ctrl+C to leave"},
        {40, 10, "vnconfig needs 80x24, not 40x10\r\nCtrl+C leaves"},
        {20, 5, "vnconfig needs 80x2\r\nCtrl+C leaves"},
        {30, 1, "vnconfig needs 80x24, not 30x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.Columns) + "x" + std::to_string(row.Rows));
        ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
        writer.SetTerminalSize(row.Columns, row.Rows);
        EXPECT_EQ(writer.Notice(TooSmallNotice(row.Columns, row.Rows)), std::string("\x1B(B\x1B[m\x1B[H\x1B[2J") + row.Shown);
    }
}

// On 24 rows the screen's last row, the lower edge of a frame, is left out,
// and nothing is ever drawn below the terminal.
TEST(ScreenWriter, TwentyFourRowsShowAllButTheLastRow) {
    Screen screen = BlankScreen();
    Put(screen, 1, 24, "row 24");
    Put(screen, 1, 25, "row 25");
    // The cursor is put on the row the terminal lacks: even then no address for row 25 may be
    // sent.
    screen.CursorColumn = 5;
    screen.CursorRow = 25;
    ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
    writer.SetTerminalSize(80, 24);
    const std::string first = writer.Update(screen);
    EXPECT_NE(first.find("row 24"), std::string::npos);
    EXPECT_EQ(first.find("row 25"), std::string::npos);
    EXPECT_EQ(first.find("\x1B[25;"), std::string::npos) << first.substr(first.size() - 12);
    Put(screen, 1, 25, "ROW 25");
    // A change confined to the hidden row produces no output.
    EXPECT_EQ(writer.Update(screen), "");
}

}  // namespace
}  // namespace textui
