// Standard input and output in the active window, key reading and Ctrl-Break.
#include <algorithm>
#include <cassert>

#include "textui/Errors.h"
#include "textui/TextUi.h"

namespace textui {

namespace {

constexpr char Bell = 7;
constexpr char BackspaceChar = 8;
constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;
constexpr std::uint8_t EnterKey = 13;
constexpr std::uint8_t EscKey = 27;
constexpr std::uint8_t BackspaceKey = 8;
constexpr std::uint8_t DelChar = 127;

// A caller may have moved the cursor by hand; output never leaves the active window.
void KeepCursorInside(TextUi& ui) {
    Screen& s = ui.Cells;
    s.CursorColumn = std::clamp(s.CursorColumn, ui.Active.X1, ui.Active.X2);
    s.CursorRow = std::clamp(s.CursorRow, ui.Active.Y1, ui.Active.Y2);
}

// Goes from the top down because each row is copied from the one below it, which must not be
// overwritten yet. Cells outside the window stay as they are, and a window one row high is just
// blanked.
void ScrollUp(TextUi& ui) {
    const Rect& r = ui.Active;
    for (int row = r.Y1; row < r.Y2; ++row) {
        for (int column = r.X1; column <= r.X2; ++column) ui.Cells.At(column, row) = ui.Cells.At(column, row + 1);
    }
    for (int column = r.X1; column <= r.X2; ++column) ui.Cells.At(column, r.Y2) = {' ', ui.TextAttribute};
}

// The column is kept, so a new line needs a carriage return as well. On the bottom row the text
// moves instead of the cursor.
void LineFeedAt(TextUi& ui) {
    if (ui.Cells.CursorRow < ui.Active.Y2) {
        ++ui.Cells.CursorRow;
    } else {
        ScrollUp(ui);
    }
}

// The cursor moves on at once after the last column, so it always stands in the window.
void PutGlyph(TextUi& ui, char c) {
    Screen& s = ui.Cells;
    s.At(s.CursorColumn, s.CursorRow) = {c, ui.TextAttribute};
    if (s.CursorColumn < ui.Active.X2) {
        ++s.CursorColumn;
    } else {
        s.CursorColumn = ui.Active.X1;
        LineFeedAt(ui);
    }
}

void PutChar(TextUi& ui, char c) {
    Screen& s = ui.Cells;
    switch (c) {
    case CarriageReturn:
        s.CursorColumn = ui.Active.X1;
        break;
    case LineFeed:
        LineFeedAt(ui);
        break;
    case Bell:
        break;
    case BackspaceChar:
        if (s.CursorColumn > ui.Active.X1) --s.CursorColumn;
        break;
    default:
        PutGlyph(ui, c);
        break;
    }
}

void Echo(TextUi& ui, std::string_view text) {
    // Window bounds are 1-based and inclusive. The cursor is clamped once per text, as PutChar
    // then keeps it inside.
    assert(ui.Active.X1 >= 1 && ui.Active.X2 <= ScreenColumns && ui.Active.Y1 >= 1 && ui.Active.Y2 <= ScreenRows);
    KeepCursorInside(ui);
    for (const char c : text) PutChar(ui, c);
}

// Takes back the last echoed character, from the row above when it wrapped.
void EraseBack(TextUi& ui) {
    // After a wrap the cursor is in the first column and the character in the last column of the
    // row above; this holds after a scroll too, as the text moved up. In the window's top left
    // corner there is nothing to take back.
    Screen& s = ui.Cells;
    if (s.CursorColumn > ui.Active.X1) {
        --s.CursorColumn;
    } else if (s.CursorRow > ui.Active.Y1) {
        --s.CursorRow;
        s.CursorColumn = ui.Active.X2;
    } else {
        return;
    }
    s.At(s.CursorColumn, s.CursorRow) = {' ', ui.TextAttribute};
}

// The ^C is echoed and presented before the throw, since nothing after it runs here.
[[noreturn]] void TakeBreak(TextUi& ui) {
    Echo(ui, "^C\r\n");
    PresentScreen(ui);
    throw CtrlBreak{};
}

void CheckBreak(TextUi& ui) {
    if (ui.Io != nullptr && ui.Io->BreakPending()) TakeBreak(ui);
}

// ReadKeyChar without the present before it.
std::uint8_t WaitKeyChar(TextUi& ui) {
    assert(ui.Io != nullptr);
    // The held frame goes out first, so the operator sees what is being asked. The break is
    // checked before a waiting scan code, so it wins over the second half of a key.
    ShowPendingFrame(ui);
    CheckBreak(ui);
    if (ui.PendingScan) {
        const std::uint8_t scanCode = *ui.PendingScan;
        ui.PendingScan.reset();
        return scanCode;
    }
    const std::optional<KeyCode> key = ui.Io->ReadKey(true);
    if (!key) TakeBreak(ui);
    if (key->Char == 0) {
        // A key without a character takes two calls: one with Scan 48h returns 0 now and 48h next
        // time, without waiting for another key.
        ui.PendingScan = key->Scan;
        return 0;
    }
    return key->Char;
}

std::optional<LineOrLeave> ReadLineUntil(TextUi& ui, bool escLeaves) {
    std::string line;
    // A scan code left from an earlier ReadKeyChar would otherwise be read as typed text: 48h
    // would enter an "H".
    ui.PendingScan.reset();
    for (;;) {
        if (!PresentScreen(ui)) return std::nullopt;
        const std::uint8_t c = WaitKeyChar(ui);
        if (c == 0) {
            ui.PendingScan.reset();  // a function or cursor key: its scan code is no character
        } else if (c == EnterKey) {
            Echo(ui, "\r\n");
            if (!PresentScreen(ui)) return std::nullopt;
            return LineOrLeave{std::move(line), false};
        } else if (c == BackspaceKey) {
            if (!line.empty()) {
                // Each accepted character fills exactly one cell, so line and screen are shortened
                // together, one for one.
                line.pop_back();
                EraseBack(ui);
            }
        } else if (c == EscKey) {
            // With text typed, Esc only clears the line and reading goes on; it takes a second Esc
            // on the empty line to leave, and only if the caller allows it.
            if (escLeaves && line.empty()) return LineOrLeave{{}, true};
            for (; !line.empty(); line.pop_back()) EraseBack(ui);
        } else if (c >= 32 && c != DelChar && line.size() < LineInputLength) {
            line += static_cast<char>(c);
            Echo(ui, std::string_view(&line.back(), 1));
        }
    }
}

}  // namespace

// Until a key is first awaited, this only marks the frame as pending and tells the backend once,
// so true does not mean that anything was written. ChangedRows is cleared only after a successful
// present, so rows from a failed one stay marked.
bool PresentScreen(TextUi& ui) {
    if (ui.Io == nullptr) return true;
    if (!ui.KeyAwaited) {
        if (!ui.FramePending) ui.Io->FrameHeldBack();
        ui.FramePending = true;
        return true;
    }
    if (!ui.Io->Present(ui.Cells)) return false;
    ui.Cells.ChangedRows = 0;
    return true;
}

bool ShowPendingFrame(TextUi& ui) {
    // Must be set before PresentScreen is called, or that would hold the frame back again. From
    // then on each present goes straight to the backend.
    ui.KeyAwaited = true;
    if (!ui.FramePending) return true;
    ui.FramePending = false;
    return PresentScreen(ui);
}

bool WriteText(TextUi& ui, std::string_view text) {
    Echo(ui, text);
    const bool shown = PresentScreen(ui);
    // Checked after presenting, so the text is handed over before CtrlBreak is thrown.
    CheckBreak(ui);
    return shown;
}

std::optional<std::string> ReadLine(TextUi& ui) {
    std::optional<LineOrLeave> line = ReadLineUntil(ui, false);
    if (!line) return std::nullopt;
    return std::move(line->Text);
}

std::optional<LineOrLeave> ReadLineOrLeave(TextUi& ui) { return ReadLineUntil(ui, true); }

std::uint8_t ReadKeyChar(TextUi& ui) {
    PresentScreen(ui);
    return WaitKeyChar(ui);
}

// Returns character and scan code together and leaves PendingScan alone. Apart from a held frame
// it presents nothing, so callers present their own changes first.
KeyCode ReadBiosKeyCode(TextUi& ui) {
    assert(ui.Io != nullptr);
    ShowPendingFrame(ui);
    // A break ends the run here too: one the operator took as ignored would
    // otherwise throw away every edit made after it.
    CheckBreak(ui);
    const std::optional<KeyCode> key = ui.Io->ReadKey(true);
    if (!key) TakeBreak(ui);
    return *key;
}

// A break still pending throws CtrlBreak from here. If no key was ever awaited, the frame stays
// held back.
void CloseOutput(TextUi& ui) {
    PresentScreen(ui);
    CheckBreak(ui);
}

}  // namespace textui
