// The bytes that bring a terminal from the screen it shows to the next one.
// Pure: the terminal's strings come in as data, so tests need no terminal.
// Its parts: the rows that differ (ScreenDiff), the pen (PenState), the
// glyphs (GlyphCache) and the pricing of cursor moves (CursorMoves).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textui/Screen.h"
#include "textui/terminal/CursorMoves.h"
#include "textui/terminal/GlyphCache.h"
#include "textui/terminal/PenState.h"
#include "textui/terminal/TerminalCaps.h"

namespace textui {

// The least terminal the screen is shown on: the last row of the screen holds
// nothing but the lower edge of the bottom window's frame, so it may be missing.
constexpr int LeastRows = ScreenRows - 1;

// What a terminal too small for the screen shows instead: two lines, each
// fitted to its width.
std::string TooSmallNotice(int columns, int rows);

class ScreenWriter {
public:
    explicit ScreenWriter(TerminalCaps caps);

    // The terminal's size; the screen stands at its top-left, and on fewer
    // rows than the screen's only those rows are drawn.
    void SetTerminalSize(int columns, int rows);

    // The bytes that show this screen: everything after Invalidate (or at
    // first), else only the cells that changed in the rows the screen marks
    // as changed, then the cursor placed. Where the terminal keeps the
    // background on an erase, everything starts from a clear in the colours
    // of the commonest blank, which then need no drawing; drawing everything
    // ends with the pen in those colours, so that the next update seldom
    // changes it.
    std::string Update(const Screen& screen);

    // What the terminal shows is unknown: the next Update draws it all.
    void Invalidate() { valid_ = false; }

    // A cleared terminal with these lines of text (one a row, cut at the
    // right edge, as many as there are rows); the next Update draws all.
    std::string Notice(std::string_view text);

    const TerminalCaps& Caps() const { return caps_; }

private:
    const PackedGlyph& GlyphFor(char cell) const { return glyphs_.For(cell, caps_); }
    const Pen& PenOf(std::uint8_t attr) const { return penKnown_[attr] ? pens_[attr] : WorkOutPen(attr); }
    const Pen& WorkOutPen(std::uint8_t attr) const;
    struct PenChange;
    const PenChange* TakeKnownPenChange(std::uint8_t attr);
    void SetPen(std::string& out, std::uint8_t attr);
    void MoveTo(std::string& out, const Screen& screen, int row, int column);
    int GapDrawnAgain(const Cell* now, const Cell* before, int row, int end) const;
    std::size_t BytesInPen(const Cell* cells, int count, int attr, const Pen& pen, bool lineDrawing) const;
    void DrawCells(std::string& out, const Screen& screen, int row, int from, int to);
    void DrawRun(std::string& out, const Screen& screen, int row, int from, int to);
    void SetLineDrawing(std::string& out, bool on);
    std::size_t RewriteBytes(const Screen& screen, int row, int from, int to) const;
    bool ErasesTo(std::uint8_t attr) const;
    bool ClearLeavesLess(const Screen& screen, int shownRows, std::optional<std::uint8_t> ground) const;
    bool StartFrame(std::string& out, std::optional<std::uint8_t> ground);

    TerminalCaps caps_;
    GlyphCache glyphs_;
    // Each attribute's pen, worked out when first drawn.
    mutable std::array<Pen, 256> pens_;
    mutable std::array<bool, 256> penKnown_{};
    // The bytes of recent changes from one attribute's pen to another's, as
    // PenState gave them: a frame goes between a few pens many times.
    struct PenChange {
        int Attrs = -1;  // from << 8 | to
        bool Reset = false;  // began with the attributes-off string
        std::uint8_t Size = 0;
        char Bytes[22] = {};
    };
    std::array<PenChange, 8> penChanges_;
    std::size_t nextPenChange_ = 0;  // the one replaced next
    CursorMoves moves_;
    int columns_ = ScreenColumns;
    int rows_ = ScreenRows;
    bool valid_ = false;
    Screen shown_;
    // The colours updates end in: the commonest blank's at the last clear.
    std::optional<std::uint8_t> groundAttr_;
    // The terminal's state as far as it is known.
    PenState pen_;
    int penAttr_ = -1;  // the attribute the pen was set for; -1: none or unknown
    std::optional<bool> lineDrawing_;
    int row_ = -1;  // -1: unknown
    int column_ = -1;  // columns_ where the cursor waits at the margin
};

}  // namespace textui
