// Framed windows on the window stack, the direct writes and the attributes.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "textui/TextUi.h"

namespace textui {

// Changes only the screen model held in TextUi; nothing here presents it. Showing a window stores
// in it the active rectangle, the attribute, the cursor and, if asked, the cells it covers, then
// makes its interior the active window. Removing takes the top window off the stack and puts these
// back, so windows come off in the reverse of the order they were shown. Positions inside the
// active window become screen positions by adding its upper left corner less one.
constinit const std::array<Cell, ScreenColumns * ScreenRows> BlankCells = [] {
    std::array<Cell, ScreenColumns * ScreenRows> cells{};
    return cells;
}();

namespace {

constexpr char FrameUpperLeft = '\xD5';
constexpr char FrameLowerLeft = '\xD4';
constexpr char FrameUpperRight = '\xB8';
constexpr char FrameLowerRight = '\xBE';
constexpr char FrameAcross = '\xCD';
constexpr char FrameDown = '\xB3';

constexpr std::uint8_t BlinkBit = 0x80;
constexpr std::uint8_t BackgroundBits = 0x70;
constexpr std::uint8_t BrightBit = 0x08;

// A reversed rectangle fails too, so a width taken as X2 - X1 + 1 is at least 1 for one that
// passes.
bool OnScreen(const Rect& r) {
    return r.X1 >= 1 && r.Y1 >= 1 && r.X2 <= ScreenColumns && r.Y2 <= ScreenRows && r.X1 <= r.X2 && r.Y1 <= r.Y2;
}

void Put(Screen& screen, int column, int row, char c, std::uint8_t attr) { screen.At(column, row) = {c, attr}; }

// The rectangle must lie on the screen: the row buffer holds ScreenColumns cells, and At does no
// checking of its own. The At call also marks each row as changed.
void Fill(Screen& screen, const Rect& r, std::uint8_t attr) {
    // One row of blanks made once, then copied into each row.
    std::array<Cell, ScreenColumns> blanks;
    const auto width = static_cast<std::size_t>(r.X2 - r.X1 + 1);
    std::fill_n(blanks.begin(), width, Cell{' ', attr});
    for (int row = r.Y1; row <= r.Y2; ++row) std::memcpy(&screen.At(r.X1, row), blanks.data(), width * sizeof(Cell));
}

// The direct writes run on row by row past any edge; what would land before
// the first or after the last cell of the screen is dropped.
void WriteRun(Screen& screen, std::string_view text, int row, int column, std::uint8_t attr) {
    // A cell index from 0, which may be negative. Four characters from row 1, column 79 take
    // indexes 78 to 81, so the third lands in column 1 of row 2.
    long long index = static_cast<long long>(row - 1) * ScreenColumns + (column - 1);
    for (const char c : text) {
        if (index >= 0 && index < static_cast<long long>(screen.Cells.size())) {
            screen.Cells[static_cast<std::size_t>(index)] = {c, attr};
            // Cells is written directly here, so the row is marked by hand; index 80 gives row 2.
            screen.ChangedRows |= RowBit(static_cast<int>(index / ScreenColumns) + 1);
        }
        // Dropped characters count too, so a text that begins before the screen enters it at the
        // right character.
        ++index;
    }
}

void DrawFrame(TextUi& ui, const TextWindow& w) {
    const Rect& r = w.Outer;
    Screen& s = ui.Cells;
    for (int column = r.X1 + 1; column < r.X2; ++column) {
        Put(s, column, r.Y1, FrameAcross, w.FrameAttr);
        Put(s, column, r.Y2, FrameAcross, w.FrameAttr);
    }
    for (int row = r.Y1 + 1; row < r.Y2; ++row) {
        Put(s, r.X1, row, FrameDown, w.FrameAttr);
        Put(s, r.X2, row, FrameDown, w.FrameAttr);
    }
    Put(s, r.X1, r.Y1, FrameUpperLeft, w.FrameAttr);
    Put(s, r.X2, r.Y1, FrameUpperRight, w.FrameAttr);
    Put(s, r.X1, r.Y2, FrameLowerLeft, w.FrameAttr);
    Put(s, r.X2, r.Y2, FrameLowerRight, w.FrameAttr);

    // Cut to the width between the corners, so a long header cannot overwrite them.
    const std::string_view header = std::string_view(w.Header).substr(0, static_cast<std::size_t>(r.X2 - r.X1 - 1));
    const int length = static_cast<int>(header.size());
    // Centred, with an odd spare cell going to the right: for X1 = 10, X2 = 20 and a header of 4,
    // start is 10 + 7 / 2 = 13.
    const int start = r.X1 + (r.X2 - r.X1 + 1 - length) / 2;
    for (int i = 0; i < length; ++i) Put(s, start + i, r.Y1, header[static_cast<std::size_t>(i)], w.HeaderAttr);
}

// Reading through the const At leaves the rows unmarked, since saving changes nothing on the
// screen.
void SaveCovered(const TextUi& ui, TextWindow& w) {
    const Rect& r = w.Outer;
    const std::size_t rowBytes = static_cast<std::size_t>(r.X2 - r.X1 + 1) * sizeof(Cell);
    w.Covered.resize(rowBytes * static_cast<std::size_t>(r.Y2 - r.Y1 + 1));
    char* saved = w.Covered.data();
    for (int row = r.Y1; row <= r.Y2; ++row, saved += rowBytes) std::memcpy(saved, &ui.Cells.At(r.X1, row), rowBytes);
}

void RestoreCovered(TextUi& ui, const TextWindow& w) {
    const Rect& r = w.Outer;
    const std::size_t rowBytes = static_cast<std::size_t>(r.X2 - r.X1 + 1) * sizeof(Cell);
    // Saved bytes that do not match the size of Outer are not copied back, as the loop would read
    // past their end or misplace the rows.
    if (w.Covered.size() != rowBytes * static_cast<std::size_t>(r.Y2 - r.Y1 + 1)) return;
    const char* saved = w.Covered.data();
    for (int row = r.Y1; row <= r.Y2; ++row, saved += rowBytes) std::memcpy(&ui.Cells.At(r.X1, row), saved, rowBytes);
}

}  // namespace

std::unique_ptr<TextWindow> CreateTextWindow(TextUi& ui, int x1, int y1, int x2, int y2, bool frame, bool clear,
                                             bool save, std::uint8_t windowAttr, std::uint8_t frameAttr,
                                             std::uint8_t headerAttr, std::string_view header) {
    // The interior must hold at least one cell.
    const Rect outer{x1, y1, x2, y2};
    // The smallest window is 3 by 3: columns 5 to 7 leave column 6 as the interior.
    if (!OnScreen(outer) || x2 - x1 < 2 || y2 - y1 < 2) return nullptr;
    auto window = std::make_unique<TextWindow>();
    window->Outer = outer;
    window->Frame = frame;
    window->Clear = clear;
    window->Save = save;
    window->WindowAttr = MapAttribute(ui, windowAttr);
    window->FrameAttr = MapAttribute(ui, frameAttr);
    window->HeaderAttr = MapAttribute(ui, headerAttr);
    window->Header = std::string(header);
    return window;
}

TextWindow* ShowTextWindow(TextUi& ui, std::unique_ptr<TextWindow> window) {
    // A refused window is destroyed with the parameter, and ui stays as it was.
    if (!window || !OnScreen(window->Outer) || !OnScreen(window->Interior())) return nullptr;
    TextWindow& w = *window;
    // The cells must be saved before the frame and the fill overwrite them.
    if (w.Save) {
        SaveCovered(ui, w);
    } else {
        w.Covered.clear();
    }
    w.SavedActive = ui.Active;
    w.SavedAttribute = ui.TextAttribute;
    w.SavedCursorColumn = ui.Cells.CursorColumn;
    w.SavedCursorRow = ui.Cells.CursorRow;

    if (w.Frame) DrawFrame(ui, w);
    if (w.Clear) Fill(ui.Cells, w.Interior(), w.WindowAttr);
    ui.Active = w.Interior();
    ui.TextAttribute = w.WindowAttr;
    ui.Cells.CursorColumn = ui.Active.X1;
    ui.Cells.CursorRow = ui.Active.Y1;

    // Only the pointer moves, so the returned address stays valid when the stack grows.
    ui.Stack.push_back(std::move(window));
    return ui.Stack.back().get();
}

std::unique_ptr<TextWindow> RemoveTopWindow(TextUi& ui) {
    if (ui.Stack.empty()) return nullptr;
    std::unique_ptr<TextWindow> window = std::move(ui.Stack.back());
    ui.Stack.pop_back();
    // Without Save the window's cells stay on the screen, but the active window, attribute and
    // cursor still go back.
    if (window->Save) RestoreCovered(ui, *window);
    ui.Active = window->SavedActive;
    ui.TextAttribute = window->SavedAttribute;
    ui.Cells.CursorColumn = window->SavedCursorColumn;
    ui.Cells.CursorRow = window->SavedCursorRow;
    return window;
}

void FreeTextWindow(std::unique_ptr<TextWindow> window) { window.reset(); }

void ClearActiveWindow(TextUi& ui) {
    assert(OnScreen(ui.Active));
    Fill(ui.Cells, ui.Active, ui.TextAttribute);
    ui.Cells.CursorColumn = ui.Active.X1;
    ui.Cells.CursorRow = ui.Active.Y1;
}

void MoveCursor(TextUi& ui, int column, int row) {
    const int x = ui.Active.X1 + column - 1;
    const int y = ui.Active.Y1 + row - 1;
    // A position outside the window leaves the cursor where it was instead of moving it to the
    // nearest edge.
    if (column < 1 || row < 1 || x > ui.Active.X2 || y > ui.Active.Y2) return;
    ui.Cells.CursorColumn = x;
    ui.Cells.CursorRow = y;
}

void WriteInWindow(TextUi& ui, std::string_view text, int row, int column, std::uint8_t attr) {
    WriteRun(ui.Cells, text, ui.Active.Y1 + row - 1, ui.Active.X1 + column - 1, MapAttribute(ui, attr));
}

void WriteOnScreen(TextUi& ui, std::string_view text, int row, int column, std::uint8_t attr) {
    WriteRun(ui.Cells, text, row, column, attr);
}

void PaintWindowRow(TextUi& ui, int row, std::uint8_t attr) {
    const int screenRow = ui.Active.Y1 + row - 1;
    if (row < 1 || screenRow > ui.Active.Y2) return;
    const std::uint8_t mapped = MapAttribute(ui, attr);
    for (int column = ui.Active.X1; column <= ui.Active.X2; ++column) ui.Cells.At(column, screenRow).Attr = mapped;
}

// A colour with the blink bit (128) added blinks, as on the PC.
void SetTextColour(TextUi& ui, int colour) {
    // The old blink bit is replaced along with the foreground: 0x1F with colour 0x8E gives 0x9E,
    // and with 0x0E gives 0x1E.
    ui.TextAttribute = static_cast<std::uint8_t>((ui.TextAttribute & BackgroundBits) | (colour & 0x8F));
}

void SetTextBackground(TextUi& ui, int colour) {
    // Only the low three bits count, so 4 and 12 both turn 0x07 into 0x47; foreground and blink
    // are kept.
    ui.TextAttribute = static_cast<std::uint8_t>((ui.TextAttribute & 0x8F) | ((colour & 0x07) << 4));
}

// The background is tested first, so it wins over brightness: 0x2E becomes 0x70, 0x0E becomes 0x0F
// and 0x03 becomes 0x07. Mapping a result again changes nothing.
std::uint8_t MapAttribute(const TextUi& ui, std::uint8_t attr) {
    if (!ui.MonoColourMapping || !ui.MonoScreen) return attr;
    const std::uint8_t blink = attr & BlinkBit;
    if ((attr & BackgroundBits) != 0) return 0x70 | blink;
    if ((attr & BrightBit) != 0) return 0x0F | blink;
    return 0x07 | blink;
}

}  // namespace textui
