#include "textui/terminal/ScreenWriter.h"

#include <algorithm>
#include <cstring>

#include "textui/terminal/ScreenDiff.h"

namespace textui {

namespace {

// The attribute of the most blank cells in the rows shown; none without a blank.
std::optional<std::uint8_t> CommonestBlank(const Screen& screen, int rows) {
    std::array<int, 256> counts{};
    for (int row = 1; row <= rows; ++row) {
        const Cell* cell = &screen.At(1, row);
        for (int column = 0; column < ScreenColumns; ++column) {
            if (cell[column].Char == ' ') ++counts[cell[column].Attr];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    if (*most == 0) return std::nullopt;
    return static_cast<std::uint8_t>(most - counts.begin());
}

}  // namespace

std::string TooSmallNotice(int columns, int rows) {
    const std::string needed = std::to_string(ScreenColumns) + "x" + std::to_string(LeastRows);
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    const auto fitting = [columns](std::string wide, std::string narrow) {
        return static_cast<int>(wide.size()) < columns ? wide : narrow;
    };
    return fitting("vnconfig needs a terminal of at least " + needed + "; this one is " + size,
                   "vnconfig needs " + needed + ", not " + size) +
           "\n" + fitting("Make it larger, or press Ctrl+C to leave", "Ctrl+C leaves");
}

void ScreenWriter::SetTerminalSize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    moves_.SetTerminalRows(rows);
}

ScreenWriter::ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)), moves_(caps_.CursorAddress, caps_.CursorRight) {
    for (int byte = 0; byte < 256; ++byte) {
        pens_[static_cast<std::size_t>(byte)] = PenFor(static_cast<std::uint8_t>(byte), caps_);
    }
    moves_.SetTerminalRows(rows_);
}

void ScreenWriter::SetPen(std::string& out, std::uint8_t attr) {
    if (attr == penAttr_) return;
    if (pen_.Change(out, PenOf(attr), caps_) && caps_.AttributesOffEndsLineDrawing) lineDrawing_ = false;
    penAttr_ = attr;
}

void ScreenWriter::SetLineDrawing(std::string& out, bool on) {
    if (lineDrawing_ && *lineDrawing_ == on) return;
    out += on ? caps_.EnterLineDrawing : caps_.ExitLineDrawing;
    lineDrawing_ = on;
}

bool ScreenWriter::CanRewrite(const Screen& screen, int row, int from, int to) const {
    const std::optional<Pen>& pen = pen_.Current();
    if (!pen || !lineDrawing_) return false;
    for (int column = from; column < to; ++column) {
        const Cell& cell = screen.At(column + 1, row + 1);
        // The pen was set for penAttr_, so that attribute needs no comparing.
        if ((cell.Attr != penAttr_ && PenOf(cell.Attr) != *pen) || GlyphFor(cell.Char).LineDrawing != *lineDrawing_) {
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
    const Cell* gap = width > 0 ? &screen.At(column_ + 1, row + 1) : nullptr;
    std::size_t redrawnBytes = 0;
    if (moves_.RedrawMayPay(width) && CanRewrite(screen, row, column_, column)) {
        for (int c = 0; c < width; ++c) redrawnBytes += GlyphFor(gap[c].Char).Bytes.size();
    }
    if (!moves_.AppendMove(out, from, to, redrawnBytes)) {
        for (int c = 0; c < width; ++c) out += GlyphFor(gap[c].Char).Bytes;
    }
    row_ = row;
    column_ = column;
}

// Inlined into the loops of Update, which call it for every cell they draw.
[[gnu::always_inline]] inline void ScreenWriter::DrawCell(std::string& out, const Screen& screen, int row, int column) {
    // Where the last cell would scroll the terminal, it stays undrawn.
    if (caps_.AutoMarginScrolls && row == rows_ - 1 && column == columns_ - 1) return;
    const Cell& cell = screen.At(column + 1, row + 1);
    if (row_ != row || column_ != column) MoveTo(out, screen, row, column);
    const Glyph& glyph = GlyphFor(cell.Char);
    SetPen(out, cell.Attr);
    if (!lineDrawing_ || *lineDrawing_ != glyph.LineDrawing) SetLineDrawing(out, glyph.LineDrawing);
    if (glyph.Bytes.size() == 1) {
        out.push_back(glyph.Bytes[0]);
    } else {
        out += glyph.Bytes;
    }
    if (++column_ >= columns_) {
        if (caps_.MarginWaits) {
            column_ = columns_;
        } else {
            // The cursor has wrapped or not, depending on the terminal.
            row_ = -1;
            column_ = -1;
        }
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
            for (int row = 0; row < shownRows; ++row) {
                for (int column = 0; column < ScreenColumns; ++column) DrawCell(out, screen, row, column);
            }
            differing = 0;
        }
    }
    for (int row = 0; row < shownRows; ++row) {
        if ((differing & RowBit(row + 1)) == 0) continue;
        const Cell* now = &screen.At(1, row + 1);
        const Cell* before = &shown_.At(1, row + 1);
        for (int column = 0; column < ScreenColumns; ++column) {
            if (now[column] != before[column]) DrawCell(out, screen, row, column);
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
