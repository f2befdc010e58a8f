// The window stack and the console under arbitrary sequences of operations over
// the headless backend. Each operation may change only the cells it owns; a
// removed window gives back exactly what its show found; and once every window
// is gone the screen is what it was before the first show, unless something
// was written outside all shown windows or a window kept nothing to give back.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "textui/Errors.h"
#include "textui/HeadlessBackend.h"
#include "textui/Screen.h"
#include "textui/TextUi.h"

namespace {

using textui::Cell;
using textui::Rect;
using textui::Screen;
using textui::ScreenColumns;
using textui::ScreenRows;

// The checks walk whole grids; they carry no coverage instrumentation,
// which would otherwise take most of the time and tell the fuzzer nothing.
#define UNTRACED [[clang::no_sanitize("coverage")]]

// A word overwritten with zeros or with one repeated byte no longer holds this value, so
// CheckAlways sees it.
constexpr std::uint64_t GuardPattern = 0xA5A5'5A5A'C3C3'3C3CULL;
// An operation shows at most one window, so no more than 120 can be on the stack. The removals
// after the loop are not counted against this.
constexpr int MaxOperations = 120;

// Writes past either end of the model land in a guard.
struct GuardedUi {
    // Members lie in memory in the order they are declared, so this array must stay before Ui and
    // After behind it. Each guard is 16 words of 8 bytes, 128 bytes in all, and a write that lands
    // farther off goes unnoticed.
    std::array<std::uint64_t, 16> Before;
    textui::TextUi Ui;
    std::array<std::uint64_t, 16> After;

    GuardedUi() {
        Before.fill(GuardPattern);
        After.fill(GuardPattern);
    }
};

// What the harness knows of each shown window.
struct ShownWindow {
    // Both corners belong to the window, counted from 1, with the border cells included.
    Rect Outer;
    // Without it the removal must leave the screen as it is, and the final comparison is switched
    // off.
    bool Save = true;
    Screen Found;  // the screen as the show found it
    // From here on the fields hold the model's state before the show, not the window's own;
    // RemoveWindow demands exactly these back. ShowWindow fills the struct by position, so
    // swapping the two cursor fields would still compile.
    Rect Active;
    std::uint8_t Attribute = 0;
    int CursorColumn = 0;
    int CursorRow = 0;
};

// ShowWindow and RemoveWindow keep Shown in step with the model's stack, and the checks compare
// the two. One Harness serves one input.
struct Harness {
    std::unique_ptr<GuardedUi> Guarded = std::make_unique<GuardedUi>();
    // Bound to the object Guarded owns, so Guarded has to be declared first: members are
    // initialised in order of declaration.
    textui::TextUi& Ui = Guarded->Ui;
    textui::HeadlessBackend Backend;
    std::vector<ShownWindow> Shown;
    // Taken anew at each show on an empty stack, so one input can have several such starting
    // points.
    Screen BeforeFirstShow;
    bool Unrestorable = false;  // something changed that no removal gives back
    int Step = 0;
};

// Prints the step, counted from 0, and aborts, which the fuzzer records as a crash with the input
// that led to it.
[[noreturn]] void Broken(const Harness& h, const char* what) {
    std::fprintf(stderr, "step %d, %zu windows shown: %s\n", h.Step, h.Shown.size(), what);
    std::abort();
}

UNTRACED bool Inside(const Rect& r, int column, int row) { return column >= r.X1 && column <= r.X2 && row >= r.Y1 && row <= r.Y2; }

// Also refuses a rectangle turned inside out, such as X1 5 with X2 4; a single cell passes.
bool OnScreen(const Rect& r) {
    return r.X1 >= 1 && r.Y1 >= 1 && r.X2 <= ScreenColumns && r.Y2 <= ScreenRows && r.X1 <= r.X2 && r.Y1 <= r.Y2;
}

// What must hold after every operation, whichever it was. The stack size can be compared because
// the operations have already updated Shown.
void CheckAlways(const Harness& h) {
    for (const std::uint64_t word : h.Guarded->Before) {
        if (word != GuardPattern) Broken(h, "written before the model");
    }
    for (const std::uint64_t word : h.Guarded->After) {
        if (word != GuardPattern) Broken(h, "written after the model");
    }
    if (!OnScreen(h.Ui.Active)) Broken(h, "the active window is off the screen");
    if (!Inside(h.Ui.Active, h.Ui.Cells.CursorColumn, h.Ui.Cells.CursorRow)) Broken(h, "the cursor left the active window");
    if (h.Ui.Stack.size() != h.Shown.size()) Broken(h, "the stack lost or gained a window");
}

// Cells are two bytes without padding, so the grids compare as bytes; the
// walks use plain pointers, since every inline call they made would be traced.
static_assert(sizeof(Cell) == 2);

// Columns and rows count from 1 and the grid lies row after row: column 1 of row 2 is
// ScreenColumns cells from the start. Nothing is checked here, so the caller must pass a cell on
// the screen.
UNTRACED const Cell* CellAt(const Screen& screen, int column, int row) {
    return screen.Cells.data() + (row - 1) * ScreenColumns + (column - 1);
}

UNTRACED bool SameRun(const Screen& a, const Screen& b, int row, int first, int last) {
    // A rectangle at the left edge makes ChangedOutside ask for columns 1 to 0, and one at the
    // right edge for a run that begins past the last column. Neither holds a cell, so neither can
    // differ.
    if (first > last) return true;
    return std::memcmp(CellAt(a, first, row), CellAt(b, first, row), sizeof(Cell) * static_cast<std::size_t>(last - first + 1)) == 0;
}

// The cursor is not compared; callers that care about it check it themselves.
UNTRACED bool SameCells(const Screen& a, const Screen& b) {
    return std::memcmp(a.Cells.data(), b.Cells.data(), sizeof a.Cells) == 0;
}

// Cells that changed outside the given rectangle (none: anywhere).
UNTRACED bool ChangedOutside(const Screen& before, const Screen& after, const std::optional<Rect>& allowed) {
    if (!allowed) return !SameCells(before, after);
    const Rect r = *allowed;
    for (int row = 1; row <= ScreenRows; ++row) {
        // Rows above and below the rectangle are compared whole, the others only to its left and
        // right. For columns 10 to 20 that is 1 to 9 and 21 to the last.
        if (row < r.Y1 || row > r.Y2) {
            if (!SameRun(before, after, row, 1, ScreenColumns)) return true;
        } else if (!SameRun(before, after, row, 1, r.X1 - 1) || !SameRun(before, after, row, r.X2 + 1, ScreenColumns)) {
            return true;
        }
    }
    return false;
}

UNTRACED bool SameInside(const Screen& a, const Screen& b, const Rect& r) {
    for (int row = r.Y1; row <= r.Y2; ++row) {
        if (!SameRun(a, b, row, r.X1, r.X2)) return false;
    }
    return true;
}

UNTRACED bool EveryCellIs(const Screen& screen, const Rect& r, Cell cell) {
    for (int row = r.Y1; row <= r.Y2; ++row) {
        const Cell* run = CellAt(screen, r.X1, row);
        for (int i = 0; i <= r.X2 - r.X1; ++i) {
            if (run[i].Char != cell.Char || run[i].Attr != cell.Attr) return false;
        }
    }
    return true;
}

// A change outside every shown window stays when they are all removed.
UNTRACED void NoteUnrestorable(Harness& h, const Screen& before) {
    // With no window shown, a change simply becomes part of what the next first show finds. Once
    // the flag is set, further changes add nothing.
    if (h.Shown.empty() || h.Unrestorable || SameCells(before, h.Ui.Cells)) return;
    bool covered[ScreenRows][ScreenColumns] = {};
    for (const ShownWindow& w : h.Shown) {
        for (int row = w.Outer.Y1; row <= w.Outer.Y2; ++row) {
            for (int column = w.Outer.X1; column <= w.Outer.X2; ++column) covered[row - 1][column - 1] = true;
        }
    }
    const Cell* was = before.Cells.data();
    const Cell* now = h.Ui.Cells.Cells.data();
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
        // Cells under a shown window are passed over, since its removal puts back what was there.
        // The index splits into row and column by division, as the grid lies row after row.
        if (!covered[i / ScreenColumns][i % ScreenColumns] && (was[i].Char != now[i].Char || was[i].Attr != now[i].Attr)) {
            h.Unrestorable = true;
            return;
        }
    }
}

void ShowWindow(Harness& h, FuzzedDataProvider& in) {
    // The ranges reach past each edge, and a width of -1 gives an inverted window: x1 of 5 then
    // has x2 of 4. Windows that must be refused are tried as well as good ones.
    const int x1 = in.ConsumeIntegralInRange(-1, ScreenColumns + 1);
    const int x2 = x1 + in.ConsumeIntegralInRange(-1, ScreenColumns + 1);
    const int y1 = in.ConsumeIntegralInRange(-1, ScreenRows + 1);
    const int y2 = y1 + in.ConsumeIntegralInRange(-1, ScreenRows + 1);
    const bool frame = in.ConsumeBool();
    const bool clear = in.ConsumeBool();
    // About one window in eight keeps nothing, so most stacks can still be compared with the
    // screen before the first show.
    const bool save = in.ConsumeIntegralInRange(0, 7) != 0;
    const auto windowAttr = in.ConsumeIntegral<std::uint8_t>();
    const auto frameAttr = in.ConsumeIntegral<std::uint8_t>();
    const auto headerAttr = in.ConsumeIntegral<std::uint8_t>();
    const std::string header = in.ConsumeRandomLengthString(100);

    // The smallest window is three by three: columns 1 to 3 leave column 2 as interior. This holds
    // without a frame too, as the interior leaves out the border cells either way.
    const bool fits = x1 >= 1 && y1 >= 1 && x2 <= ScreenColumns && y2 <= ScreenRows && x2 - x1 >= 2 && y2 - y1 >= 2;
    auto window = textui::CreateTextWindow(h.Ui, x1, y1, x2, y2, frame, clear, save, windowAttr, frameAttr,
                                           headerAttr, header);
    if (!fits) {
        if (window) Broken(h, "created a window off the screen or without an interior");
        return;
    }
    if (!window) Broken(h, "refused a window that fits");

    // Has to be copied before the show, which changes the cells, the active window, the attribute
    // and the cursor.
    ShownWindow shown{{x1, y1, x2, y2}, save, h.Ui.Cells, h.Ui.Active, h.Ui.TextAttribute,
                      h.Ui.Cells.CursorColumn, h.Ui.Cells.CursorRow};
    if (h.Shown.empty()) {
        h.BeforeFirstShow = h.Ui.Cells;
        h.Unrestorable = false;
    }
    // The checks below compare with the mapped attributes, not with the raw ones from the input.
    const std::uint8_t mappedWindowAttr = textui::MapAttribute(h.Ui, windowAttr);
    const std::uint8_t mappedFrameAttr = textui::MapAttribute(h.Ui, frameAttr);
    if (textui::ShowTextWindow(h.Ui, std::move(window)) == nullptr) Broken(h, "a created window was not shown");
    h.Shown.push_back(shown);
    // Set after the reset for an empty stack above; the other way round the flag would be lost for
    // the first window.
    if (!save) h.Unrestorable = true;

    const Rect interior{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    if (ChangedOutside(shown.Found, h.Ui.Cells, shown.Outer)) Broken(h, "the show drew outside its window");
    if (!(h.Ui.Active == interior)) Broken(h, "the interior is not the active window");
    if (h.Ui.TextAttribute != mappedWindowAttr) Broken(h, "the window attribute is not the text attribute");
    if (h.Ui.Cells.CursorColumn != interior.X1 || h.Ui.Cells.CursorRow != interior.Y1) {
        Broken(h, "the cursor is not in the interior's first cell");
    }
    // Of the frame only the lower corners are compared; for its other cells the check is just that
    // nothing outside the outer rectangle changed.
    if (frame && !(h.Ui.Cells.At(x1, y2) == Cell{'\xD4', mappedFrameAttr} &&
                   h.Ui.Cells.At(x2, y2) == Cell{'\xBE', mappedFrameAttr})) {
        Broken(h, "the frame's lower corners are missing");
    }
    // With a frame but no clear the screen may change, within the limits checked above; with
    // neither it must stay the same cell for cell.
    if (clear) {
        if (!EveryCellIs(h.Ui.Cells, interior, {' ', mappedWindowAttr})) Broken(h, "the interior was not cleared");
    } else if (ChangedOutside(shown.Found, h.Ui.Cells, std::nullopt) && !frame) {
        Broken(h, "a window without frame or clear changed the screen");
    }
}

// Used both as an operation and to empty the stack at the end of an input. An empty stack is a
// valid case: it must give no window and leave the screen alone.
void RemoveWindow(Harness& h) {
    const Screen before = h.Ui.Cells;
    std::unique_ptr<textui::TextWindow> window = textui::RemoveTopWindow(h.Ui);
    if (h.Shown.empty()) {
        if (window) Broken(h, "an empty stack gave a window");
        if (ChangedOutside(before, h.Ui.Cells, std::nullopt)) Broken(h, "removing from an empty stack changed the screen");
        return;
    }
    if (!window) Broken(h, "a shown window was not given back");
    // A copy, since a reference would dangle after the pop.
    const ShownWindow shown = h.Shown.back();
    h.Shown.pop_back();
    if (!(window->Outer == shown.Outer)) Broken(h, "another window than the top one was removed");
    textui::FreeTextWindow(std::move(window));

    // The outer rectangle must match what the show found even if direct writes changed those cells
    // in the meantime.
    if (shown.Save) {
        if (ChangedOutside(before, h.Ui.Cells, shown.Outer)) Broken(h, "the removal changed cells outside its window");
        if (!SameInside(h.Ui.Cells, shown.Found, shown.Outer)) Broken(h, "the removal did not give back what the show found");
    } else if (ChangedOutside(before, h.Ui.Cells, std::nullopt)) {
        Broken(h, "a window that saved nothing changed the screen on removal");
    }
    // Asked of every window, including one that saved no cells.
    if (!(h.Ui.Active == shown.Active) || h.Ui.TextAttribute != shown.Attribute ||
        h.Ui.Cells.CursorColumn != shown.CursorColumn || h.Ui.Cells.CursorRow != shown.CursorRow) {
        Broken(h, "the active window, attribute or cursor was not given back");
    }
    if (h.Shown.empty() && !h.Unrestorable && ChangedOutside(h.BeforeFirstShow, h.Ui.Cells, std::nullopt)) {
        Broken(h, "with every window removed the screen is not what it was before the first show");
    }
}

// The direct writes' rule: the run goes on row after row past any edge, and
// what falls before the first or after the last cell is dropped.
UNTRACED void ExpectRun(Screen& screen, const std::string& text, int row, int column, std::uint8_t attr) {
    // Row 1, column 0 gives index -1: the first character is dropped and the second lands in the
    // first cell. A dropped character still moves the index on.
    long long index = static_cast<long long>(row - 1) * ScreenColumns + (column - 1);
    for (const char c : text) {
        if (index >= 0 && index < ScreenColumns * ScreenRows) screen.Cells[static_cast<std::size_t>(index)] = {c, attr};
        ++index;
    }
}

// Works out the expected screen on a copy with ExpectRun, lets the model write, and compares the
// two. The ranges for row and column go far beyond the screen on both sides.
void DirectWrite(Harness& h, FuzzedDataProvider& in, bool inWindow) {
    const std::string text = in.ConsumeRandomLengthString(300);
    const int row = in.ConsumeIntegralInRange(-40, 60);
    const int column = in.ConsumeIntegralInRange(-200, 300);
    const auto attr = in.ConsumeIntegral<std::uint8_t>();
    Screen expected = h.Ui.Cells;
    if (inWindow) {
        // In a window, row 1 and column 1 mean the active window's first cell and the attribute is
        // mapped; on the screen both are taken as they are. Neither run is clipped at the window's
        // edge.
        ExpectRun(expected, text, h.Ui.Active.Y1 + row - 1, h.Ui.Active.X1 + column - 1, textui::MapAttribute(h.Ui, attr));
        textui::WriteInWindow(h.Ui, text, row, column, attr);
    } else {
        ExpectRun(expected, text, row, column, attr);
        textui::WriteOnScreen(h.Ui, text, row, column, attr);
    }
    if (!SameCells(expected, h.Ui.Cells)) Broken(h, "the direct write did not write its run");
    if (expected.CursorColumn != h.Ui.Cells.CursorColumn || expected.CursorRow != h.Ui.Cells.CursorRow) {
        Broken(h, "the direct write moved the cursor");
    }
}

void Output(Harness& h, FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRandomLengthString(400);
    // In about one output of eight the backend is told to fail. It is set back after the write, so
    // the failure does not reach later operations.
    h.Backend.FailOutput(in.ConsumeIntegralInRange(0, 7) == 0);
    textui::WriteText(h.Ui, text);
    h.Backend.FailOutput(false);
}

void LineInput(Harness& h, FuzzedDataProvider& in) {
    // A backend of its own, so keys the line did not use vanish with it instead of reaching the
    // next operation.
    textui::HeadlessBackend keys;
    const int count = in.ConsumeIntegralInRange(0, 160);
    for (int i = 0; i < count; ++i) {
        const auto c = in.ConsumeIntegral<std::uint8_t>();
        const auto code = in.ConsumeIntegral<std::uint8_t>();
        // This one pair of bytes stands for a break among the keys; any other pair is queued as a
        // key.
        if (c == 0xFF && code == 0xFF) {
            keys.QueueBreak();
        } else {
            keys.QueueKey({c, code});
        }
    }
    // Queued behind the random keys, so an Enter is waiting even if none of them ended the line.
    keys.QueueKey({0x0D, textui::scan::Enter});
    h.Ui.Io = &keys;
    std::optional<std::string> line;
    try {
        line = textui::ReadLine(h.Ui);
    } catch (const textui::CtrlBreak&) {
    }
    // Io points at a local object until here and must be set back before the function returns. A
    // break is an accepted outcome: it leaves the line empty and lands here as well.
    h.Ui.Io = &h.Backend;
    h.Ui.PendingScan.reset();
    if (!line) return;
    if (line->size() > textui::LineInputLength) Broken(h, "the line holds more than 126 characters");
    for (const char c : *line) {
        // As plain char, bytes from 128 up could be negative and would count as control
        // characters; they are allowed.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) Broken(h, "the line holds a control character");
    }
}

void Operate(Harness& h, FuzzedDataProvider& in) {
    // The cells and the active window as they were before the operation; the checks after the
    // switch measure against these.
    const Screen before = h.Ui.Cells;
    const Rect active = h.Ui.Active;
    const int op = in.ConsumeIntegralInRange(0, 11);
    switch (op) {
        case 0:
        // Showing and removing change the active window by design and check themselves, so they
        // return before the common checks. Two of the twelve numbers show a window, against one
        // that removes, so stacks can grow.
        case 1: ShowWindow(h, in); return;
        case 2: RemoveWindow(h); return;
        case 3: Output(h, in); break;
        case 4: DirectWrite(h, in, true); break;
        case 5: DirectWrite(h, in, false); break;
        case 6: {
            const int column = in.ConsumeIntegralInRange(-2, ScreenColumns + 2);
            const int row = in.ConsumeIntegralInRange(-2, ScreenRows + 2);
            const int x = active.X1 + column - 1;
            const int y = active.Y1 + row - 1;
            // A target outside the window is ignored, not clipped. With active columns 10 to 20,
            // column 11 moves to 20, while column 12 would be 21 and leaves the cursor where it
            // was.
            const bool moves = column >= 1 && row >= 1 && x <= active.X2 && y <= active.Y2;
            textui::MoveCursor(h.Ui, column, row);
            const int wantColumn = moves ? x : before.CursorColumn;
            const int wantRow = moves ? y : before.CursorRow;
            if (h.Ui.Cells.CursorColumn != wantColumn || h.Ui.Cells.CursorRow != wantRow) Broken(h, "MoveCursor misplaced");
            break;
        }
        case 7: {
            textui::ClearActiveWindow(h.Ui);
            if (!EveryCellIs(h.Ui.Cells, active, {' ', h.Ui.TextAttribute})) Broken(h, "a cell was not cleared");
            if (h.Ui.Cells.CursorColumn != active.X1 || h.Ui.Cells.CursorRow != active.Y1) Broken(h, "the cursor is not home");
            break;
        }
        case 8: {
            const std::uint8_t old = h.Ui.TextAttribute;
            textui::SetTextColour(h.Ui, in.ConsumeIntegralInRange(0, 15) | (in.ConsumeBool() ? 0x80 : 0));
            // The background sits in bits 0x70 and the text colour, with bit 0x80, in the rest.
            // Each of the two setters may touch only its own part.
            if ((h.Ui.TextAttribute & 0x70) != (old & 0x70)) Broken(h, "the text colour changed the background");
            break;
        }
        case 9: {
            const std::uint8_t old = h.Ui.TextAttribute;
            textui::SetTextBackground(h.Ui, in.ConsumeIntegralInRange(0, 7));
            if ((h.Ui.TextAttribute & 0x8F) != (old & 0x8F)) Broken(h, "the background changed the text colour");
            break;
        }
        case 10: LineInput(h, in); break;
        case 11:
            h.Ui.MonoColourMapping = in.ConsumeBool();
            h.Ui.MonoScreen = in.ConsumeBool();
            break;
    }
    // Standard output and line input stay inside the active window; the direct
    // writes were held to their run above.
    if (!(h.Ui.Active == active)) Broken(h, "the active window moved");
    // Only standard output and line input are held to this; clearing and direct writes have had
    // their own checks.
    if ((op == 3 || op == 10) && ChangedOutside(before, h.Ui.Cells, active)) Broken(h, "the console wrote outside the active window");
    NoteUnrestorable(h, before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Harness h;
    h.Ui.Io = &h.Backend;
    // Start from a screen that is not blank, so a lost restore shows.
    for (std::size_t i = 0; i < h.Ui.Cells.Cells.size(); ++i) {
        // Letters repeat every 26 cells and attributes every 251, so the same pair comes back only
        // after 26 * 251 = 6526 cells. On a smaller grid no two cells are alike, and a restore to
        // the wrong place shows.
        h.Ui.Cells.Cells[i] = {static_cast<char>('A' + i % 26), static_cast<std::uint8_t>(i % 251)};
    }
    for (; h.Step < MaxOperations && in.remaining_bytes() > 0; ++h.Step) {
        Operate(h, in);
        CheckAlways(h);
    }
    // Takes down what is still shown, so the comparison with the screen before the first show is
    // reached for every stack.
    while (!h.Shown.empty()) {
        RemoveWindow(h);
        CheckAlways(h);
        ++h.Step;
    }
    return 0;
}
