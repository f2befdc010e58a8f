/*
 * Keeps a model of what the terminal shows (the last screen, cursor place, pen and character set)
 * and writes only the bytes that take it to the next screen. Pens are worked out at construction
 * and glyphs on first use, so drawing a cell is mostly comparing and appending. For a cell that
 * needs drawing, the cursor moves first, then the pen changes, then the character set, then the
 * glyph goes out; each step is skipped when the model says the terminal is already there. Whatever
 * makes the model doubtful sets the matching part to unknown, which forces the next use to send it
 * explicitly.
 */
#include "textui/terminal/ScreenWriter.h"

#include <algorithm>

#include "text/Cp437.h"

namespace textui {

namespace {

// PC colour number to ANSI colour number: blue and red, cyan and brown swap.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The code page's box and block characters on a terminal without Unicode:
// the VT100 line-drawing character, and plain ASCII where there is none.
struct LineDrawing {
    std::uint8_t Cp437;
    char Vt100;
    char Ascii;
};

// Single and double lines share an entry's VT100 character, so 0xB3 and 0xBA look alike here.
// MakeGlyph searches by the first field, translates the second through the terminal's own map, and
// falls back to the third.
constexpr LineDrawing LineDrawings[] = {
    {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xCD, 'q', '-'},
    {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xD5, 'l', '+'}, {0xD6, 'l', '+'},
    {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xB8, 'k', '+'}, {0xB7, 'k', '+'},
    {0xC0, 'm', '+'}, {0xC8, 'm', '+'}, {0xD4, 'm', '+'}, {0xD3, 'm', '+'},
    {0xD9, 'j', '+'}, {0xBC, 'j', '+'}, {0xBE, 'j', '+'}, {0xBD, 'j', '+'},
    {0xC3, 't', '+'}, {0xCC, 't', '+'}, {0xC6, 't', '+'}, {0xC7, 't', '+'},
    {0xB4, 'u', '+'}, {0xB9, 'u', '+'}, {0xB5, 'u', '+'}, {0xB6, 'u', '+'},
    {0xC2, 'w', '+'}, {0xCB, 'w', '+'}, {0xD1, 'w', '+'}, {0xD2, 'w', '+'},
    {0xC1, 'v', '+'}, {0xCA, 'v', '+'}, {0xCF, 'v', '+'}, {0xD0, 'v', '+'},
    {0xC5, 'n', '+'}, {0xCE, 'n', '+'}, {0xD8, 'n', '+'}, {0xD7, 'n', '+'},
    {0xB0, 'a', '#'}, {0xB1, 'a', '#'}, {0xB2, 'a', '#'}, {0xDB, '0', '#'},
    {0xF8, 'f', 'o'}, {0xF1, 'g', '+'}, {0xF9, '~', '.'}, {0xFA, '~', '.'},
    {0xF3, 'y', '<'}, {0xF2, 'z', '>'}, {0xE3, '{', '?'}, {0x9C, '}', '?'},
    {0x04, '`', '?'}, {0x1A, '+', '>'}, {0x1B, ',', '<'}, {0x18, '-', '^'},
    {0x19, '.', 'v'},
};

// With bases 30 and 90, colour 4 gives "34", colour 12 gives "94" and colour 100 gives "38;5;100".
// The result goes between ESC [ and m, alone or joined to others by semicolons.
std::string ColourParameter(int base, int brightBase, int colour) {
    if (colour < 8) return std::to_string(base + colour);
    if (colour < 16) return std::to_string(brightBase + colour - 8);
    return std::to_string(base + 8) + ";5;" + std::to_string(colour);
}

}  // namespace

TerminalCaps AnsiCaps(int colours, OutputCharset charset) {
    TerminalCaps caps;
    caps.CursorAddress = [](int row, int column) {
        return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    caps.CursorRight = [](int count) { return count == 1 ? std::string("\x1B[C") : "\x1B[" + std::to_string(count) + "C"; };
    caps.ClearScreen = "\x1B[H\x1B[2J";
    // The leading ESC ( B is also ExitLineDrawing, which is why the flag below is true: sending
    // this string leaves line drawing as well.
    caps.AttributesOff = "\x1B(B\x1B[m";
    caps.AttributesOffEndsLineDrawing = true;
    caps.Bold = "\x1B[1m";
    caps.Blink = "\x1B[5m";
    caps.Reverse = "\x1B[7m";
    if (colours >= 8) {
        caps.Foreground = [](int colour) { return "\x1B[" + ColourParameter(30, 90, colour) + "m"; };
        caps.Background = [](int colour) { return "\x1B[" + ColourParameter(40, 100, colour) + "m"; };
    }
    caps.Colours = colours;
    caps.Monochrome = colours < 8;
    caps.AnsiSgr = true;
    caps.Charset = charset;
    caps.EnterLineDrawing = "\x1B(0";
    caps.ExitLineDrawing = "\x1B(B";
    // Each character is paired with itself. Those missing from the map, such as '0' or '+', make
    // MakeGlyph use the ASCII column, so 0xDB becomes '#'.
    caps.LineDrawingMap = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    return caps;
}

// Attribute 0x1E has foreground 14 and background 1. With 16 colours that gives foreground 11 (6
// becomes 3, plus 8) on background 4; with 8 colours, foreground 3 and bold. In monochrome it is
// reverse and bold, with both colours left at -1 so that PenChange sends none.
Pen PenFor(std::uint8_t attr, const TerminalCaps& caps) {
    const int foreground = attr & 0x0F;
    const int background = (attr >> 4) & 0x07;
    Pen pen;
    pen.Blink = (attr & 0x80) != 0 && !caps.Blink.empty();
    if (caps.Monochrome || caps.Colours < 8) {
        pen.Reverse = background != 0;
        pen.Bold = foreground >= 8;
        return pen;
    }
    pen.Background = AnsiOfPc[background];
    pen.Foreground = AnsiOfPc[foreground & 7];
    if (foreground >= 8) {
        if (caps.Colours >= 16) {
            pen.Foreground += 8;
        } else {
            pen.Bold = true;
        }
    }
    return pen;
}

std::string TooSmallNotice(int columns, int rows) {
    const std::string needed = std::to_string(ScreenColumns) + "x" + std::to_string(LeastRows);
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    // The comparison is strict because Notice cuts lines at one column less than the width. The
    // narrow text is not measured, so on a very narrow terminal it is Notice that shortens it.
    const auto fitting = [columns](std::string wide, std::string narrow) {
        return static_cast<int>(wide.size()) < columns ? wide : narrow;
    };
    return fitting("vnconfig needs a terminal of at least " + needed + "; this one is " + size,
                   "vnconfig needs " + needed + ", not " + size) +
           "\n" + fitting("Make it larger, or press Ctrl+C to leave", "Ctrl+C leaves");
}

// What is shown stays marked as valid. A row that comes into view on a taller terminal would count
// as drawn already, so a change of size needs Invalidate before the next Update.
void ScreenWriter::SetTerminalSize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    moves_.SetTerminalRows(rows);
}

// The moves are built from caps_, not from the parameter, which has been moved from by then. This
// relies on caps_ being declared before moves_ in the class.
ScreenWriter::ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)), moves_(caps_.CursorAddress, caps_.CursorRight) {
    for (int byte = 0; byte < 256; ++byte) {
        pens_[static_cast<std::size_t>(byte)] = PenFor(static_cast<std::uint8_t>(byte), caps_);
    }
    moves_.SetTerminalRows(rows_);
}

ScreenWriter::Glyph ScreenWriter::MakeGlyph(char cell) const {
    const auto byte = static_cast<std::uint8_t>(cell);
    if (byte >= 0x20 && byte < 0x7F) return {std::string(1, cell), false};
    if (byte == 0x00) return {" ", false};
    const char32_t codePoint = text::Cp437Glyph(byte);
    if (caps_.Charset == OutputCharset::Utf8) {
        Glyph glyph;
        text::AppendUtf8(glyph.Bytes, codePoint);
        return glyph;
    }
    // Latin-1 characters are sent as themselves before line drawing is tried: the degree sign 0xF8
    // goes out as byte 0xB0, and its table entry serves only the ASCII charset.
    if (caps_.Charset == OutputCharset::Latin1 && codePoint >= 0xA0 && codePoint <= 0xFF) {
        return {std::string(1, static_cast<char>(codePoint)), false};
    }
    if (codePoint == 0xA0) return {" ", false};
    for (const LineDrawing& entry : LineDrawings) {
        if (entry.Cp437 != byte) continue;
        if (!caps_.EnterLineDrawing.empty()) {
            const std::string& map = caps_.LineDrawingMap;
            // The bound keeps map[i + 1] inside the string even if the map has an odd length.
            for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
                if (map[i] == entry.Vt100) return {std::string(1, map[i + 1]), true};
            }
        }
        return {std::string(1, entry.Ascii), false};
    }
    return {"?", false};
}

void ScreenWriter::PenChange(std::string& out, const Pen& pen) {
    if (pen_ && *pen_ == pen) return;
    // Modes and colours are only ever switched on one by one; taking any of them away needs a full
    // reset, after which everything the new pen has is sent again. From bold colour 3 to plain
    // colour 3 the parameters are "0;33".
    const bool reset = !pen_ || (pen_->Bold && !pen.Bold) || (pen_->Blink && !pen.Blink) ||
                       (pen_->Reverse && !pen.Reverse) || (pen_->Foreground >= 0 && pen.Foreground < 0) ||
                       (pen_->Background >= 0 && pen.Background < 0);
    const Pen base = reset ? Pen{} : *pen_;
    // The parameters cannot be empty here: the pens differ, and a difference that adds nothing new
    // is one that forced the reset. This reset leaves the character set alone, so lineDrawing_
    // keeps its value, unlike in the other branch.
    if (caps_.AnsiSgr) {
        std::string parameters;
        const auto add = [&](const std::string& parameter) {
            if (!parameters.empty()) parameters += ';';
            parameters += parameter;
        };
        if (reset) add("0");
        if (pen.Bold && !base.Bold) add("1");
        if (pen.Blink && !base.Blink) add("5");
        if (pen.Reverse && !base.Reverse) add("7");
        if (pen.Foreground >= 0 && pen.Foreground != base.Foreground) add(ColourParameter(30, 90, pen.Foreground));
        if (pen.Background >= 0 && pen.Background != base.Background) add(ColourParameter(40, 100, pen.Background));
        out += "\x1B[";
        out += parameters;
        out += 'm';
    } else {
        if (reset) {
            out += caps_.AttributesOff;
            // DrawCell looks at lineDrawing_ after the pen change, so a line-drawing glyph that
            // follows switches the set on again.
            if (caps_.AttributesOffEndsLineDrawing) lineDrawing_ = false;
        }
        if (pen.Bold && !base.Bold) out += caps_.Bold;
        if (pen.Blink && !base.Blink) out += caps_.Blink;
        if (pen.Reverse && !base.Reverse) out += caps_.Reverse;
        if (pen.Foreground >= 0 && pen.Foreground != base.Foreground && caps_.Foreground) {
            out += caps_.Foreground(pen.Foreground);
        }
        if (pen.Background >= 0 && pen.Background != base.Background && caps_.Background) {
            out += caps_.Background(pen.Background);
        }
    }
    pen_ = pen;
}

void ScreenWriter::SetLineDrawing(std::string& out, bool on) {
    if (lineDrawing_ && *lineDrawing_ == on) return;
    out += on ? caps_.EnterLineDrawing : caps_.ExitLineDrawing;
    lineDrawing_ = on;
}

// True if the cells from 'from' up to but not including 'to' can be sent again with the current
// pen and character set, without any switching. If either is unknown the answer is no.
bool ScreenWriter::CanRewrite(const Screen& screen, int row, int from, int to) const {
    if (!pen_ || !lineDrawing_) return false;
    for (int column = from; column < to; ++column) {
        const Cell& cell = screen.At(column + 1, row + 1);
        // The pen was set for penAttr_, so that attribute needs no comparing.
        if ((cell.Attr != penAttr_ && PenOf(cell.Attr) != *pen_) || GlyphFor(cell.Char).LineDrawing != *lineDrawing_) {
            return false;
        }
    }
    return true;
}

void ScreenWriter::MoveTo(std::string& out, const Screen& screen, int row, int column) {
    const CursorPlace from{row_, column_};
    const CursorPlace to{row, column};
    if (from == to) return;
    const int width = CursorMoves::Gap(from, to);
    // The cells are read from column_ on the target row, so a positive width has to mean a move to
    // the right within one row.
    const Cell* gap = width > 0 ? &screen.At(column_ + 1, row + 1) : nullptr;
    std::size_t redrawnBytes = 0;
    // Writing the skipped cells again can be shorter than a cursor sequence. It changes nothing
    // visible, because Update draws from left to right and the cells passed over already match the
    // screen. The count stays 0 when rewriting is ruled out.
    if (moves_.RedrawMayPay(width) && CanRewrite(screen, row, column_, column)) {
        for (int c = 0; c < width; ++c) redrawnBytes += GlyphFor(gap[c].Char).Bytes.size();
    }
    if (!moves_.AppendMove(out, from, to, redrawnBytes)) {
        for (int c = 0; c < width; ++c) out += GlyphFor(gap[c].Char).Bytes;
    }
    row_ = row;
    column_ = column;
}

// Inlined into the two loops of Update, which call it for every cell they draw.
[[gnu::always_inline]] inline void ScreenWriter::DrawCell(std::string& out, const Screen& screen, int row, int column) {
    // Where the last cell would scroll the terminal, it stays undrawn.
    if (caps_.AutoMarginScrolls && row == rows_ - 1 && column == columns_ - 1) return;
    const Cell& cell = screen.At(column + 1, row + 1);
    // The move comes before the pen change because it may rewrite cells, which needs the pen they
    // were drawn with.
    if (row_ != row || column_ != column) MoveTo(out, screen, row, column);
    const Glyph& glyph = GlyphFor(cell.Char);
    // Different attributes can share a pen, as 0x07 and 0x02 do in monochrome. PenChange then
    // sends nothing, and noting the attribute spares the comparison for the next cell.
    if (cell.Attr != penAttr_) {
        PenChange(out, PenOf(cell.Attr));
        penAttr_ = cell.Attr;
    }
    if (!lineDrawing_ || *lineDrawing_ != glyph.LineDrawing) SetLineDrawing(out, glyph.LineDrawing);
    if (glyph.Bytes.size() == 1) {
        out.push_back(glyph.Bytes[0]);
    } else {
        out += glyph.Bytes;
    }
    if (++column_ >= columns_) {
        // The cursor waits at the margin or has wrapped, depending on the terminal.
        row_ = -1;
        column_ = -1;
    }
}

std::string ScreenWriter::Update(const Screen& screen) {
    std::string out;
    out.reserve(valid_ ? 256 : 4096);
    // A terminal of 24 rows shows all but the last, which holds only a frame.
    const int shownRows = std::min(ScreenRows, rows_);
    if (!valid_) {
        // Attributes go off before clearing, since many terminals fill cleared cells with the
        // current background. It also makes the pen known, so the first cell needs no reset.
        out += caps_.AttributesOff;
        pen_ = Pen{};
        penAttr_ = -1;
        if (caps_.AttributesOffEndsLineDrawing) {
            lineDrawing_ = false;
        } else {
            lineDrawing_.reset();
        }
        out += caps_.ClearScreen;
        row_ = -1;
        column_ = -1;
        for (int row = 0; row < shownRows; ++row) {
            for (int column = 0; column < ScreenColumns; ++column) DrawCell(out, screen, row, column);
        }
    } else {
        for (int row = 0; row < shownRows; ++row) {
            const Cell* now = &screen.At(1, row + 1);
            const Cell* before = &shown_.At(1, row + 1);
            // Comparing whole rows first keeps untouched rows cheap. If no cell changed and the
            // cursor is already in place, Update returns an empty string.
            if (std::equal(now, now + ScreenColumns, before)) continue;
            for (int column = 0; column < ScreenColumns; ++column) {
                if (now[column] != before[column]) DrawCell(out, screen, row, column);
            }
        }
    }
    // The screen's cursor counts from 1, the terminal's here from 0. On 24 rows a cursor on row 25
    // is placed at index 23. The clamp needs at least one shown row.
    const int cursorRow = std::clamp(screen.CursorRow, 1, shownRows) - 1;
    const int cursorColumn = std::clamp(screen.CursorColumn, 1, ScreenColumns) - 1;
    MoveTo(out, screen, cursorRow, cursorColumn);
    shown_ = screen;
    valid_ = true;
    return out;
}

std::string ScreenWriter::Notice(std::string_view text) {
    std::string out = caps_.AttributesOff + caps_.ClearScreen;
    // The last column stays free so that a full line cannot leave the cursor waiting at the margin
    // or wrapped before the line break. The cut counts bytes, not characters.
    const auto width = static_cast<std::size_t>(std::max(columns_ - 1, 0));
    for (int row = 0; row < rows_ && !text.empty(); ++row) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (row > 0) out += "\r\n";
        out += text.substr(0, std::min(end, width));
        // Skips the line and its newline; the last line may have none, hence the limit to what is
        // left.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    // The text replaced the screen without going through DrawCell, so nothing remembered about the
    // terminal holds any longer.
    valid_ = false;
    pen_.reset();
    penAttr_ = -1;
    lineDrawing_.reset();
    row_ = -1;
    column_ = -1;
    return out;
}

}  // namespace textui
