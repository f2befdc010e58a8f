// The text window services: framed windows on a stack that restore what lay
// beneath them, direct writes, standard input and output in the active window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textui/Backend.h"
#include "textui/KeyCodes.h"
#include "textui/Screen.h"

namespace textui {

constexpr std::size_t LineInputLength = 126;

struct Rect {
    int X1 = 1, Y1 = 1, X2 = ScreenColumns, Y2 = ScreenRows;  // 1-based, inclusive
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct TextWindow {
    Rect Outer;
    bool Frame = true;
    bool Clear = false;
    bool Save = true;
    std::uint8_t WindowAttr = 0x0F;
    std::uint8_t FrameAttr = 0x2E;
    std::uint8_t HeaderAttr = 0x4E;
    std::string Header;

    // What showing it covered, given back on removal: the cells' bytes, row
    // by row (bytes, so that sizing it fills no cell one at a time).
    std::vector<char> Covered;
    Rect SavedActive;
    std::uint8_t SavedAttribute = 0x07;
    int SavedCursorColumn = 1;
    int SavedCursorRow = 1;

    Rect Interior() const { return {Outer.X1 + 1, Outer.Y1 + 1, Outer.X2 - 1, Outer.Y2 - 1}; }
};

struct TextUi {
    Screen Cells;
    Rect Active;                       // the active window, absolute
    std::uint8_t TextAttribute = 0x07;
    bool MonoColourMapping = false;
    bool MonoScreen = false;           // the display shows no colours
    std::vector<std::unique_ptr<TextWindow>> Stack;  // shown windows, top last
    Backend* Io = nullptr;
    std::optional<std::uint8_t> PendingScan;  // ReadKeyChar's second half of a key without a character
    // Until the first key is awaited nothing is presented: the screen built
    // before it goes out whole, as one frame.
    bool KeyAwaited = false;
    bool FramePending = false;  // a present was held back for that frame
};

// Windows. The stack owns a shown window; callers keep plain pointers to it.
// Creating gives null for a rectangle off the screen or without an interior cell;
// the three attributes are mapped by MapAttribute as the window is made.
std::unique_ptr<TextWindow> CreateTextWindow(TextUi& ui, int x1, int y1, int x2, int y2, bool frame, bool clear,
                                             bool save, std::uint8_t windowAttr, std::uint8_t frameAttr,
                                             std::uint8_t headerAttr, std::string_view header);
TextWindow* ShowTextWindow(TextUi& ui, std::unique_ptr<TextWindow> window);
std::unique_ptr<TextWindow> RemoveTopWindow(TextUi& ui);  // null for an empty stack
void FreeTextWindow(std::unique_ptr<TextWindow> window);

// The active window and the direct writes (no clipping, no cursor movement):
// a direct write runs on past any edge into the next screen row; what would
// fall off either end of the screen is dropped.
void ClearActiveWindow(TextUi& ui);
void MoveCursor(TextUi& ui, int column, int row);
void WriteInWindow(TextUi& ui, std::string_view text, int row, int column, std::uint8_t attr);
void WriteOnScreen(TextUi& ui, std::string_view text, int row, int column, std::uint8_t attr);
// Gives a row of the active window (1-based) the attribute, mapped as a write
// maps it, keeping its characters; a row outside the window is left alone.
void PaintWindowRow(TextUi& ui, int row, std::uint8_t attr);
// Puts a row's worth of cells (the active window's width, attributes as they
// are) into a row of the active window (1-based), only where the row holds
// other cells, so that an unchanged row is not marked as changed.
// Inline: the option page puts each of its rows at every key.
inline void PutWindowRow(TextUi& ui, int row, const Cell* cells) {
    const int screenRow = ui.Active.Y1 + row - 1;
    if (row < 1 || screenRow > ui.Active.Y2) return;
    const auto width = static_cast<std::size_t>(ui.Active.X2 - ui.Active.X1 + 1);
    const Cell* shown = &static_cast<const Screen&>(ui.Cells).At(ui.Active.X1, screenRow);
    if (std::memcmp(shown, cells, width * sizeof(Cell)) != 0) {
        std::copy_n(cells, width, &ui.Cells.At(ui.Active.X1, screenRow));
    }
}
void SetTextColour(TextUi& ui, int colour);
void SetTextBackground(TextUi& ui, int colour);
std::uint8_t MapAttribute(const TextUi& ui, std::uint8_t attr);

// Standard output into the active window. The text goes into the model, then
// the screen is presented; false when the backend could not show it (Present
// gave false). Throws CtrlBreak when a break is pending after the write.
bool WriteText(TextUi& ui, std::string_view text);

// A line from standard input, typed and echoed at the cursor; Enter echoes
// CR LF, so the cursor ends at the start of the next row. Empty optional when
// the screen could not be shown while reading. Throws CtrlBreak. The program's
// dialogs read with ReadLineOrLeave; the window stack's fuzz target reads here.
std::optional<std::string> ReadLine(TextUi& ui);

// ReadLine, but ESC on an empty line ends it too: Left is then set. ESC on a
// line with text still clears it.
struct LineOrLeave {
    std::string Text;
    bool Left = false;
};
std::optional<LineOrLeave> ReadLineOrLeave(TextUi& ui);

// Presents the screen, then a key's character; for a key without one, 0 and
// then its scan code. Throws CtrlBreak.
std::uint8_t ReadKeyChar(TextUi& ui);

// A whole key from the keyboard; shows nothing, so the caller presents first
// what the key answers. Throws CtrlBreak.
KeyCode ReadBiosKeyCode(TextUi& ui);

// Shows the model now, or before the first key is awaited, holds it back for
// the first frame and gives true. False when the output failed.
bool PresentScreen(TextUi& ui);

// Shows the frame held back, if any, and presents at once from then on: the
// key reads call it before they wait, the run before it ends early. False
// when that frame could not be shown.
bool ShowPendingFrame(TextUi& ui);

// The close of standard output at the end of the run: the last place a
// pending Ctrl-Break is noticed. Throws CtrlBreak.
void CloseOutput(TextUi& ui);

}  // namespace textui
