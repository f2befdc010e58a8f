#include "textui/terminal/ScreenWriter.h"

#include <algorithm>
#include <cstring>

#include "textui/terminal/ScreenDiff.h"

namespace textui {

namespace {

// The attribute of the most blank cells in the rows shown, the lowest of
// those tied; none without a blank.
std::optional<std::uint8_t> CommonestBlank(const Screen& screen, int rows) {
    std::array<int, 256> counts{};
    const Cell* cell = &screen.At(1, 1);
    const Cell* const end = cell + rows * ScreenColumns;
    // Four cells a step, which a row's cells make whole, take fewer instructions.
    static_assert(ScreenColumns % 4 == 0);
    for (; cell != end; cell += 4) {
        if (cell[0].Char == ' ') ++counts[cell[0].Attr];
        if (cell[1].Char == ' ') ++counts[cell[1].Attr];
        if (cell[2].Char == ' ') ++counts[cell[2].Attr];
        if (cell[3].Char == ' ') ++counts[cell[3].Attr];
    }
    // The largest count, then the first attribute with it: two plain passes
    // take fewer instructions than max_element's one.
    int most = 0;
    for (const int count : counts) most = std::max(most, count);
    if (most == 0) return std::nullopt;
    return static_cast<std::uint8_t>(std::find(counts.begin(), counts.end(), most) - counts.begin());
}

}  // namespace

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

ScreenWriter::ScreenWriter(TerminalCaps caps)
    : caps_(std::move(caps)), moves_(caps_.CursorAddress, caps_.CursorRight, caps_.AnsiAddress, caps_.AnsiRight) {
    moves_.SetTerminalRows(rows_);
}

// Out of line, so that the loops that ask for pens stay small.
const Pen& ScreenWriter::WorkOutPen(std::uint8_t attr) const {
    pens_[attr] = PenFor(attr, caps_);
    penKnown_[attr] = true;
    return pens_[attr];
}

// The pen of a known attribute is that attribute's, so that the same change
// gives the same bytes: where the writer made the change to attr's pen
// before, the terminal's state is set as those bytes leave it, and they are
// given for the caller to send.
const ScreenWriter::PenChange* ScreenWriter::TakeKnownPenChange(std::uint8_t attr) {
    if (penAttr_ < 0) return nullptr;
    const int attrs = penAttr_ << 8 | attr;
    for (const PenChange& change : penChanges_) {
        if (change.Attrs != attrs) continue;
        pen_.Assume(PenOf(attr));
        if (change.Reset && caps_.AttributesOffEndsLineDrawing) lineDrawing_ = false;
        penAttr_ = attr;
        return &change;
    }
    return nullptr;
}

void ScreenWriter::SetPen(std::string& out, std::uint8_t attr) {
    if (attr == penAttr_) return;
    if (const PenChange* known = TakeKnownPenChange(attr)) {
        out.append(known->Bytes, known->Size);
        return;
    }
    const std::size_t start = out.size();
    const bool reset = pen_.Change(out, PenOf(attr), caps_);
    const std::size_t size = out.size() - start;
    if (penAttr_ >= 0 && size <= sizeof(PenChange::Bytes)) {
        PenChange& change = penChanges_[nextPenChange_];
        change = {penAttr_ << 8 | attr, reset, static_cast<std::uint8_t>(size), {}};
        out.copy(change.Bytes, size, start);
        nextPenChange_ = (nextPenChange_ + 1) % penChanges_.size();
    }
    if (reset && caps_.AttributesOffEndsLineDrawing) lineDrawing_ = false;
    penAttr_ = attr;
}

void ScreenWriter::SetLineDrawing(std::string& out, bool on) {
    if (lineDrawing_ && *lineDrawing_ == on) return;
    out += on ? caps_.EnterLineDrawing : caps_.ExitLineDrawing;
    lineDrawing_ = on;
}

// The bytes of `count` cells drawn with the pen set for attr (-1: for none
// known) and the character set in or out of line drawing; 0 where a cell
// needs another.
[[gnu::always_inline]] inline std::size_t ScreenWriter::BytesInPen(const Cell* cells, int count, int attr, const Pen& pen, bool lineDrawing) const {
    std::size_t bytes = 0;
    for (int c = 0; c < count; ++c) {
        const Cell cell = cells[c];
        const PackedGlyph& glyph = GlyphFor(cell.Char);
        // The pen was set for attr, so that attribute needs no comparing.
        if ((cell.Attr != attr && PenOf(cell.Attr) != pen) || glyph.LineDrawing != lineDrawing) return 0;
        bytes += glyph.Size;
    }
    return bytes;
}

// The bytes that draw the cells [from, to) of a row again as they stand,
// with the pen and character set the terminal has; 0 where one of them
// needs another.
std::size_t ScreenWriter::RewriteBytes(const Screen& screen, int row, int from, int to) const {
    const std::optional<Pen>& pen = pen_.Current();
    if (!pen || !lineDrawing_) return 0;
    return BytesInPen(&screen.At(from + 1, row + 1), to - from, penAttr_, *pen, *lineDrawing_);
}

// The width of the unchanged cells from `end` (one of them) to the next
// changed one in the row, where the move over them after the run's last
// cell would draw them again whatever the cursor strings cost (see
// AlwaysRedrawn): the pen and character set are then that cell's. 0 where
// it would not, or where no changed cell follows. Inline in the run loop.
[[gnu::always_inline]] inline int ScreenWriter::GapDrawnAgain(const Cell* now, const Cell* before, int row,
                                                              int end) const {
    if (end >= ScreenColumns || (caps_.AutoMarginScrolls && row == rows_ - 1)) return 0;
    // Each cell takes a byte at least: a gap wider than this is never drawn again regardless.
    const int widest = moves_.WidestAlwaysRedrawn();
    const int limit = std::min(end + widest + 1, ScreenColumns);
    int column = end + 1;  // the cell at `end` is as shown: the run ends there
    while (column < limit && now[column] == before[column]) ++column;
    const int width = column - end;
    if (width > widest || column == ScreenColumns) return 0;
    const Cell last = now[end - 1];
    const std::size_t bytes =
        BytesInPen(now + end, width, last.Attr, PenOf(last.Attr), GlyphFor(last.Char).LineDrawing);
    return moves_.AlwaysRedrawn(bytes) ? width : 0;
}

void ScreenWriter::MoveTo(std::string& out, const Screen& screen, int row, int column) {
    const CursorPlace from{row_, column_};
    const CursorPlace to{row, column};
    if (from == to) return;
    const int width = CursorMoves::Gap(from, to);
    const Cell* gap = width > 0 ? &screen.At(column_ + 1, row + 1) : nullptr;
    const std::size_t redrawnBytes = moves_.RedrawMayPay(width) ? RewriteBytes(screen, row, column_, column) : 0;
    if (!moves_.AppendMove(out, from, to, redrawnBytes)) {
        char text[ScreenColumns * sizeof(PackedGlyph::Bytes)];
        char* end = text;
        for (int c = 0; c < width; ++c) {
            const PackedGlyph& glyph = GlyphFor(gap[c].Char);
            std::memcpy(end, glyph.Bytes, sizeof glyph.Bytes);
            end += glyph.Size;
        }
        out.append(text, static_cast<std::size_t>(end - text));
    }
    row_ = row;
    column_ = column;
}

// Draws the cells [from, to) of a row, in order: the cursor taken to the
// first, then each cell's pen and character set where they change and its
// glyph. Glyphs of one pen and character set go out together.
void ScreenWriter::DrawRun(std::string& out, const Screen& screen, int row, int from, int to) {
    if (from >= to) return;
    if (row_ != row || column_ != from) MoveTo(out, screen, row, from);
    const Cell* cell = &screen.At(from + 1, row + 1);
    const Cell* const stop = cell + (to - from);
    // The run's bytes are gathered here and appended at once, with the pen
    // changes the writer made before among them; other changes go after
    // what is gathered.
    char text[ScreenColumns * (sizeof(PackedGlyph::Bytes) + sizeof(PenChange::Bytes))];
    char* end = text;
    const auto flush = [&] {
        out.append(text, static_cast<std::size_t>(end - text));
        end = text;
    };
    while (cell != stop) {
        const PackedGlyph* glyph = &GlyphFor(cell->Char);
        if (cell->Attr != penAttr_) {
            if (const PenChange* known = TakeKnownPenChange(cell->Attr)) {
                std::memcpy(end, known->Bytes, known->Size);
                end += known->Size;
            } else {
                flush();
                SetPen(out, cell->Attr);
            }
        }
        if (lineDrawing_ != glyph->LineDrawing) {
            flush();
            SetLineDrawing(out, glyph->LineDrawing);
        }
        // This cell and those after it that need neither changed.
        const std::uint8_t attr = cell->Attr;
        const bool lineDrawing = glyph->LineDrawing;
        for (;;) {
            std::memcpy(end, glyph->Bytes, sizeof glyph->Bytes);
            end += glyph->Size;
            if (++cell == stop || cell->Attr != attr) break;
            glyph = &GlyphFor(cell->Char);
            if (glyph->LineDrawing != lineDrawing) break;
        }
    }
    flush();
    column_ = to;
    if (column_ >= columns_) {
        if (caps_.MarginWaits) {
            column_ = columns_;
        } else {
            // The cursor has wrapped or not, depending on the terminal.
            row_ = -1;
            column_ = -1;
        }
    }
}

// Where the last cell would scroll the terminal, it stays undrawn.
void ScreenWriter::DrawCells(std::string& out, const Screen& screen, int row, int from, int to) {
    const int last = columns_ - 1;
    if (caps_.AutoMarginScrolls && row == rows_ - 1 && from <= last && last < to) {
        DrawRun(out, screen, row, from, last);
        DrawRun(out, screen, row, last + 1, to);
    } else {
        DrawRun(out, screen, row, from, to);
    }
}

// Without bce an erase takes the terminal's own colours, which only the pen
// of attributes off shows; with it, only the colours: no mode.
bool ScreenWriter::ErasesTo(std::uint8_t attr) const {
    const Pen& pen = PenOf(attr);
    return pen == Pen{} || (caps_.BackgroundErase && pen.Background >= 0 && !pen.Bold && !pen.Blink && !pen.Reverse);
}

// Whether a clear in the commonest blank's colours leaves fewer cells to draw
// than the cells that changed, as when every window goes.
bool ScreenWriter::ClearLeavesLess(const Screen& screen, int shownRows, std::optional<std::uint8_t> ground) const {
    if (!ground || !ErasesTo(*ground)) return false;
    const Cell blank{' ', *ground};
    const Cell* now = &screen.At(1, 1);
    const Cell* before = &shown_.At(1, 1);
    const int cells = shownRows * ScreenColumns;
    int unlikeBlank = 0;
    for (int i = 0; i < cells; ++i) unlikeBlank += now[i] != blank ? 1 : 0;
    // Counted only as far as it takes to exceed the other.
    int changed = 0;
    for (int i = 0; i < cells && changed <= unlikeBlank; ++i) changed += now[i] != before[i] ? 1 : 0;
    return unlikeBlank < changed;
}

// Everything from a cleared terminal. True when the clear left every cell
// blank in the commonest blank's colours, so that only the rest need drawing.
bool ScreenWriter::StartFrame(std::string& out, std::optional<std::uint8_t> ground) {
    out += caps_.AttributesOff;
    pen_.Reset();
    penAttr_ = -1;
    if (caps_.AttributesOffEndsLineDrawing) {
        lineDrawing_ = false;
    } else {
        lineDrawing_.reset();
    }
    groundAttr_ = ground;
    const bool clearsToGround = groundAttr_ && ErasesTo(*groundAttr_);
    if (clearsToGround) SetPen(out, *groundAttr_);
    out += caps_.ClearScreen;
    row_ = 0;
    column_ = 0;
    if (!clearsToGround) return false;
    // Filled by doubling copies: a loop of cells costs a pass over each.
    std::array<Cell, ScreenColumns * ScreenRows>& cells = shown_.Cells;
    cells[0] = {' ', *groundAttr_};
    for (std::size_t done = 1; done < cells.size(); done *= 2) {
        std::memcpy(&cells[done], &cells[0], std::min(done, cells.size() - done) * sizeof(Cell));
    }
    return true;
}

std::string ScreenWriter::Update(const Screen& screen) {
    std::string out;
    out.reserve(valid_ ? 256 : 4096);
    // A terminal of 24 rows shows all but the last, which holds only a frame.
    const int shownRows = std::min(ScreenRows, rows_);
    const std::uint32_t shownMask = shownRows >= ScreenRows ? AllRows : RowBit(shownRows + 1) - 1;
    std::uint32_t differing = valid_ ? DifferingRows(screen, shown_, screen.ChangedRows, shownRows) : 0;
    // A screen that changed in every row may be drawn best from a clear.
    std::optional<std::uint8_t> ground;
    bool whole = !valid_;
    if (whole || differing == shownMask) {
        ground = CommonestBlank(screen, shownRows);
        whole = whole || ClearLeavesLess(screen, shownRows, ground);
    }
    if (whole) {
        if (StartFrame(out, ground)) {
            differing = DifferingRows(screen, shown_, AllRows, shownRows);
        } else {
            for (int row = 0; row < shownRows; ++row) DrawCells(out, screen, row, 0, ScreenColumns);
            differing = 0;
        }
    }
    for (int row = 0; row < shownRows; ++row) {
        if ((differing & RowBit(row + 1)) == 0) continue;
        const Cell* now = &screen.At(1, row + 1);
        const Cell* before = &shown_.At(1, row + 1);
        // Each run of changed cells, left to right.
        for (int column = FirstChanged(now, before, 0); column < ScreenColumns;) {
            int end = column + 1;
            for (;;) {
                end = FirstUnchanged(now, before, end);
                // A gap its move would draw again anyway joins the run.
                const int gap = GapDrawnAgain(now, before, row, end);
                if (gap == 0) break;
                end += gap;
            }
            DrawCells(out, screen, row, column, end);
            column = FirstChanged(now, before, end);
        }
    }
    // The next update most likely draws in the body colours: a frame ends in them.
    if (whole && groundAttr_) SetPen(out, *groundAttr_);
    const int cursorRow = std::clamp(screen.CursorRow, 1, shownRows) - 1;
    const int cursorColumn = std::clamp(screen.CursorColumn, 1, ScreenColumns) - 1;
    MoveTo(out, screen, cursorRow, cursorColumn);
    shown_ = screen;
    valid_ = true;
    return out;
}

std::string ScreenWriter::Notice(std::string_view text) {
    std::string out = caps_.AttributesOff + caps_.ClearScreen;
    const auto width = static_cast<std::size_t>(std::max(columns_ - 1, 0));
    for (int row = 0; row < rows_ && !text.empty(); ++row) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (row > 0) out += "\r\n";
        out += text.substr(0, std::min(end, width));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    valid_ = false;
    pen_.Forget();
    penAttr_ = -1;
    lineDrawing_.reset();
    row_ = -1;
    column_ = -1;
    return out;
}

}  // namespace textui
