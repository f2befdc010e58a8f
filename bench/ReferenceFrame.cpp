// The least a program can do for vnconfig's first screen: raw mode, one write
// of the standing screen with page 1 of a generated catalogue, then it waits
// for one key and gives the terminal back. The terminal benchmark measures it
// beside vnconfig. Usage: reference_frame <number of options>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/GeneratedCatalogue.h"
#include "screens/Screens.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;

struct Cell {
    char32_t Char = U' ';
    std::uint8_t Attr = screens::BodyAttr;
};

using Cells = std::array<std::array<Cell, Columns>, Rows>;

// Coordinates are 1-based, as the terminal counts them, while the array is 0-based, hence the two
// subtractions. A position outside the 80x25 screen is dropped without a word, so callers may
// write past an edge.
void Put(Cells& cells, int column, int row, char32_t c, std::uint8_t attr)
{
    if (column >= 1 && column <= Columns && row >= 1 && row <= Rows) cells[row - 1][column - 1] = {c, attr};
}

// One byte fills one cell, so the text must be in single-byte characters; a UTF-8 sequence would
// spread over several cells. The cast to unsigned char keeps a byte above 0x7F from being
// sign-extended into a huge char32_t.
void PutText(Cells& cells, int column, int row, std::string_view text, std::uint8_t attr)
{
    for (char c : text) Put(cells, column++, row, static_cast<unsigned char>(c), attr);
}

// The loops draw the edges without their corners, the corners follow, and the header goes last
// because it overwrites part of the top edge.
void Frame(Cells& cells, int x1, int y1, int x2, int y2, std::string_view header)
{
    for (int x = x1 + 1; x < x2; ++x) {
        Put(cells, x, y1, U'═', screens::FrameAttr);
        Put(cells, x, y2, U'═', screens::FrameAttr);
    }
    for (int y = y1 + 1; y < y2; ++y) {
        Put(cells, x1, y, U'│', screens::FrameAttr);
        Put(cells, x2, y, U'│', screens::FrameAttr);
    }
    Put(cells, x1, y1, U'╒', screens::FrameAttr);
    Put(cells, x2, y1, U'╕', screens::FrameAttr);
    Put(cells, x1, y2, U'╘', screens::FrameAttr);
    Put(cells, x2, y2, U'╛', screens::FrameAttr);
    // The header may take the columns between the corners and no more: 78 for a frame from 1 to
    // 80. Without the cut a long title would overwrite a corner.
    header = header.substr(0, static_cast<std::size_t>(x2 - x1 - 1));
    // "Instructions" has 12 characters, so in a frame from 1 to 80 it starts at 1 + (80 - 12) / 2
    // = 35.
    PutText(cells, x1 + (x2 - x1 + 1 - static_cast<int>(header.size())) / 2, y1, header, screens::HeaderAttr);
}

std::string Centred(std::string_view text, std::size_t width)
{
    // Text that already fills the width comes back whole, uncut; this also keeps the unsigned
    // subtraction below from wrapping round.
    if (text.size() >= width) return std::string(text);
    // An odd blank goes to the right: the 28 characters of the ESC line in a width of 75 get 23
    // blanks before them and 24 after.
    std::string line((width - text.size()) / 2, ' ');
    line += text;
    line.resize(width, ' ');
    return line;
}

Cells StandingScreen(int optionCount)
{
    Cells cells{};
    // The notice the program puts after its title.
    std::string title = std::string(screens::TitleLine) + " - (c) VANTO Systems";
    Frame(cells, 1, 1, 80, 3, title);
    Frame(cells, 1, 21, 80, 25, "Instructions");
    PutText(cells, 2, 22, Centred("Press corresponding letter to change option", 75), screens::BodyAttr);
    PutText(cells, 2, 23, Centred("Press F9 for previous page   F10 for next page", 75),
            screens::BodyAttr);
    PutText(cells, 2, 24, Centred("Press ESC to Quit/Save/Abort", 75), screens::BodyAttr);
    Frame(cells, 1, 4, 80, 20, "Options To Set");
    // Division rounded up: a page is added only when the one before is full. A count of zero or
    // less still gives one page, so the indicator reads "Page 1/1".
    int pages = optionCount > 0 ? (optionCount - 1) / screens::OptionsPerPage + 1 : 1;
    PutText(cells, 70, 19, "Page 1/" + std::to_string(pages), screens::IndicatorAttr);
    for (int k = 0; k < screens::OptionsPerPage && k < optionCount; ++k) {
        bench::GeneratedOption option = bench::MakeOption(k);
        PutText(cells, 2, 5 + k, bench::OptionLine(option, k, bench::SwitchOnByDefault(option)), screens::BodyAttr);
    }
    return cells;
}

// Handles code points up to U+FFFF in one to three bytes, which is enough for the box characters
// drawn here: U+2550 becomes E2 95 90.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// PC colours count blue, green, red; the terminal's red, green, blue.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

// The low four bits are the foreground, the next three the background, and the top bit is masked
// off. Attribute 1Fh gives foreground 15, sent as 97, and background 1, which turns into 4 and is
// sent as 44.
std::string Sgr(std::uint8_t attr)
{
    int fg = AnsiColour(attr & 0x0F);
    int bg = AnsiColour((attr >> 4) & 0x07);
    return "\x1b[" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";" + std::to_string(40 + bg) + "m";
}

// The screen cleared in white on black, then every run of other cells with one
// cursor move, and a colour change only where the colour changes.
std::string FrameBytes(const Cells& cells)
{
    // The colour is set before the clear, because many terminals erase with the current
    // background. The loop below relies on this when it skips blank cells in BodyAttr.
    std::string out = "\x1b[?1049h" + Sgr(screens::BodyAttr) + "\x1b[H\x1b[2J";
    std::uint8_t pen = screens::BodyAttr;
    // Row 0 matches no cell, so the first cell written always gets a cursor move.
    int cursorRow = 0, cursorColumn = 0;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const Cell& cell = cells[row - 1][column - 1];
            if (cell.Char == U' ' && cell.Attr == screens::BodyAttr) continue;
            if (row != cursorRow || column != cursorColumn)
                out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
            if (cell.Attr != pen) {
                out += Sgr(cell.Attr);
                pen = cell.Attr;
            }
            AppendUtf8(out, cell.Char);
            cursorRow = row;
            // After column 80 this is 81, and the next row differs anyway, so the output never
            // depends on how the terminal wraps a line.
            cursorColumn = column + 1;
        }
    }
    out += "\x1b[5;2H";
    return out;
}

bool WriteAll(std::string_view bytes)
{
    // write may take only part of the bytes, so the rest is offered again until nothing is left;
    // an error or a count of zero gives up.
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <number of options>\n", argv[0]);
        return 2;
    }
    int optionCount = std::atoi(argv[1]);

    termios saved{};
    // This fails when standard input is not a terminal, and the program then ends before it has
    // written or changed anything.
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::perror("tcgetattr");
        return 1;
    }
    termios raw = saved;
    // Turns off the input translations and flow control, then line buffering, echo and signal
    // keys, so that a single key reaches read as its plain bytes. Output processing stays as it
    // was.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | BRKINT | INPCK | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // read blocks until one byte is there, with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    bool written = WriteAll(FrameBytes(StandingScreen(optionCount)));
    char key = 0;
    if (written) {
        // A signal that interrupts the read does not count as the key; a byte, the end of input or
        // another error ends the wait.
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
    }
    // Runs even when the frame could not be written, so the colours, the normal screen and the
    // saved settings are put back on both paths.
    WriteAll("\x1b[0m\x1b[?1049l");
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return written ? 0 : 1;
}
