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

void Put(Screen& screen, int column, int row, std::string_view text, std::uint8_t attr = 0x0F) {
    for (const char c : text) screen.At(column++, row) = {c, attr};
}

// A writer that has shown `before` on a wide terminal.
ScreenWriter WriterShowing(const Screen& before, TerminalCaps caps = AnsiCaps(256, OutputCharset::Utf8)) {
    ScreenWriter writer(std::move(caps));
    writer.SetTerminalSize(132, 50);
    writer.Update(before);
    return writer;
}

TEST(ScreenWriter, PcColoursMapToTheTerminals) {
    const TerminalCaps colours16 = AnsiCaps(256, OutputCharset::Utf8);
    const TerminalCaps colours8 = AnsiCaps(8, OutputCharset::Utf8);
    TerminalCaps mono = AnsiCaps(256, OutputCharset::Utf8);
    mono.Monochrome = true;
    TerminalCaps noBlink = colours16;
    noBlink.Blink.clear();
    const struct {
        const char* Name;
        const TerminalCaps& Caps;
        std::uint8_t Attr;
        Pen Expected;
    } rows[] = {
        {"white on black", colours16, 0x0F, {15, 0, false, false, false}},
        {"yellow on green", colours16, 0x2E, {11, 2, false, false, false}},
        {"yellow on red", colours16, 0x4E, {11, 1, false, false, false}},
        {"light cyan", colours16, 0x0B, {14, 0, false, false, false}},
        {"blue on brown", colours16, 0x61, {4, 3, false, false, false}},
        {"red on blue, blinking", colours16, 0x94, {1, 4, false, true, false}},
        {"blink not shown", noBlink, 0x94, {1, 4, false, false, false}},
        {"8 colours: bright as bold", colours8, 0x2E, {3, 2, true, false, false}},
        {"8 colours: grey", colours8, 0x07, {7, 0, false, false, false}},
        {"mono: frame", mono, 0x2E, {-1, -1, true, false, true}},
        {"mono: body", mono, 0x0F, {-1, -1, true, false, false}},
        {"mono: grey", mono, 0x07, {-1, -1, false, false, false}},
        {"no colours at all", AnsiCaps(0, OutputCharset::Ascii), 0x4E, {-1, -1, true, false, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(PenFor(row.Attr, row.Caps), row.Expected);
    }
}

TEST(ScreenWriter, FirstUpdateClearsAndDrawsEveryCell) {
    Screen screen = BlankScreen();
    screen.At(1, 1) = {static_cast<char>(0xD5), 0x2E};
    screen.At(2, 1) = {static_cast<char>(0xCD), 0x2E};
    screen.At(80, 25) = {'Z', 0x0F};
    screen.CursorColumn = 13;
    screen.CursorRow = 12;
    ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
    writer.SetTerminalSize(80, 25);
    const std::string out = writer.Update(screen);
    EXPECT_EQ(out.rfind("\x1B(B\x1B[m\x1B[H\x1B[2J", 0), 0u) << out.substr(0, 20);
    EXPECT_NE(out.find("\x1B[93;42m\xE2\x95\x92\xE2\x95\x90\x1B[97;40m"), std::string::npos);
    EXPECT_NE(out.find("Z"), std::string::npos);
    // The 80-column terminal leaves the cursor at its margin: every row starts with an address.
    EXPECT_NE(out.find("\x1B[25;1H"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1B[12;13H");
    EXPECT_EQ(writer.Update(screen), "");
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

TEST(ScreenWriter, AttributesChangeOnlyWhereTheyDiffer) {
    const Screen before = BlankScreen();
    ScreenWriter writer = WriterShowing(before);
    Screen after = before;
    Put(after, 5, 2, "ab", 0x0E);  // only the foreground differs
    Put(after, 7, 2, "cd", 0x07);  // grey: no bright, same background
    Put(after, 9, 2, "ef", 0x1F);  // white on blue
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
    EXPECT_EQ(writer.Update(after), "  <bold><fg3><bg1>x<sgr0><fg7><bg0>y\r");
}

TEST(ScreenWriter, WithoutUnicodeBoxesUseLineDrawingOrAscii) {
    Screen screen = BlankScreen();
    Put(screen, 1, 1, "\xD5\xCD\xB8\x82\x9C");
    Put(screen, 1, 2, "\xB3" "a\xB3");
    screen.CursorColumn = 1;
    screen.CursorRow = 1;
    const Screen blank = BlankScreen();

    ScreenWriter lineDrawing = WriterShowing(blank, AnsiCaps(256, OutputCharset::Ascii));
    EXPECT_EQ(lineDrawing.Update(screen), "\x1B(0lqk\x1B(B?\x1B(0}\r\nx\x1B(B" "a\x1B(0x\x1B[1;1H");

    TerminalCaps plain = AnsiCaps(256, OutputCharset::Ascii);
    plain.EnterLineDrawing.clear();
    ScreenWriter ascii = WriterShowing(blank, plain);
    EXPECT_EQ(ascii.Update(screen), "+-+??\r\n|a|\x1B[1;1H");

    TerminalCaps latin1 = plain;
    latin1.Charset = OutputCharset::Latin1;
    ScreenWriter latin = WriterShowing(blank, latin1);
    EXPECT_EQ(latin.Update(screen), "+-+\xE9\xA3\r\n|a|\x1B[1;1H");
}

TEST(ScreenWriter, NothingIsTakenForGrantedAtTheMargin) {
    const Screen before = BlankScreen();
    ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
    writer.SetTerminalSize(80, 25);
    writer.Update(before);
    Screen after = before;
    after.At(80, 5).Char = 'a';
    after.At(1, 6).Char = 'b';
    EXPECT_EQ(writer.Update(after), "\x1B[5;80Ha\x1B[6;1Hb\x1B[1;1H");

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
    EXPECT_EQ(writer.Notice("vnconfig needs a terminal of 80x25; this one is 20x5"),
              "\x1B(B\x1B[m\x1B[H\x1B[2Jvnconfig needs a te");
    writer.SetTerminalSize(80, 25);
    EXPECT_NE(writer.Update(screen).find("hello"), std::string::npos);
}

TEST(ScreenWriter, TooSmallNoticeNamesTheLeastSizeAndTheWayOut) {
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
    screen.CursorColumn = 5;
    screen.CursorRow = 25;
    ScreenWriter writer(AnsiCaps(256, OutputCharset::Utf8));
    writer.SetTerminalSize(80, 24);
    const std::string first = writer.Update(screen);
    EXPECT_NE(first.find("row 24"), std::string::npos);
    EXPECT_EQ(first.find("row 25"), std::string::npos);
    EXPECT_EQ(first.find("\x1B[25;"), std::string::npos) << first.substr(first.size() - 12);
    Put(screen, 1, 25, "ROW 25");
    EXPECT_EQ(writer.Update(screen), "");
}

}  // namespace
}  // namespace textui
