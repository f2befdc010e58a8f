// The bytes that bring a terminal from the screen it shows to the next one.
// Pure: the terminal's strings come in as data, so tests need no terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "textui/Screen.h"
#include "textui/terminal/CursorMoves.h"

namespace textui {

// What the terminal can show of code page 437.
enum class OutputCharset { Utf8, Latin1, Ascii };

// The terminal's strings, expanded by the caller (parameterised ones through
// the functions). Empty strings and functions mean the terminal lacks them.
struct TerminalCaps {
    std::function<std::string(int row, int column)> CursorAddress;  // 0-based; required
    std::function<std::string(int count)> CursorRight;
    std::string ClearScreen;
    std::string AttributesOff;
    std::string Bold, Blink, Reverse;
    std::function<std::string(int colour)> Foreground, Background;
    int Colours = 0;                 // below 8: none
    bool Monochrome = false;         // no colours shown, or the user asked for none
    bool AnsiSgr = false;            // attributes may go as one ESC [ ... m
    OutputCharset Charset = OutputCharset::Utf8;
    std::string EnterLineDrawing, ExitLineDrawing;
    std::string LineDrawingMap;      // pairs: VT100 line-drawing character, the terminal's
    bool AttributesOffEndsLineDrawing = false;
    bool AutoMarginScrolls = false;  // writing the terminal's last cell scrolls it
};

// An xterm-like terminal, for tests and as the model the backend checks against.
TerminalCaps AnsiCaps(int colours, OutputCharset charset);

// How one cell's attribute is drawn: terminal colour numbers (-1 none) and modes.
struct Pen {
    int Foreground = -1;
    int Background = -1;
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// PC attribute to pen: the PC colour order (1 blue, 4 red, 6 brown) turned into
// the terminal's, bright foregrounds as colours 8-15 where there are 16, else as
// bold; monochrome: a background makes reverse, a bright foreground bold.
Pen PenFor(std::uint8_t attr, const TerminalCaps& caps);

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
    // first), else only the cells that changed, then the cursor placed.
    std::string Update(const Screen& screen);

    // What the terminal shows is unknown: the next Update draws it all.
    void Invalidate() { valid_ = false; }

    // A cleared terminal with these lines of text (one a row, cut at the
    // right edge, as many as there are rows); the next Update draws all.
    std::string Notice(std::string_view text);

    const TerminalCaps& Caps() const { return caps_; }

private:
    struct Glyph {
        std::string Bytes;
        bool LineDrawing = false;
    };

    Glyph MakeGlyph(char cell) const;
    const Glyph& GlyphFor(char cell) const {
        std::optional<Glyph>& glyph = glyphs_[static_cast<std::uint8_t>(cell)];
        if (!glyph) glyph = MakeGlyph(cell);
        return *glyph;
    }
    const Pen& PenOf(std::uint8_t attr) const { return pens_[attr]; }
    void PenChange(std::string& out, const Pen& pen);
    void MoveTo(std::string& out, const Screen& screen, int row, int column);
    void DrawCell(std::string& out, const Screen& screen, int row, int column);
    void SetLineDrawing(std::string& out, bool on);
    bool CanRewrite(const Screen& screen, int row, int from, int to) const;

    TerminalCaps caps_;
    // Each byte's glyph (when first drawn) and each attribute's pen, worked out once.
    mutable std::array<std::optional<Glyph>, 256> glyphs_;
    std::array<Pen, 256> pens_;
    CursorMoves moves_;
    int columns_ = ScreenColumns;
    int rows_ = ScreenRows;
    bool valid_ = false;
    Screen shown_;
    // The terminal's state as far as it is known.
    std::optional<Pen> pen_;
    int penAttr_ = -1;  // the attribute pen_ was set for; -1: none or unknown
    std::optional<bool> lineDrawing_;
    int row_ = -1;  // -1: unknown
    int column_ = -1;
};

}  // namespace textui
