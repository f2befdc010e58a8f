// vnconfig in an 80x25 pseudo-terminal, read back through libvterm, beside the
// reference program that writes the same first screen raw: the time and bytes
// to the first page, per toggle and per page turn, a lone ESC, CPU per key and
// peak memory. Timings are noisy, so each stands beside a figure of the same
// run. Never part of the tests' pass or fail: a missed target is reported.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "screens/Screens.h"
#include "tests/support/PtyTerminal.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::Cell;
using support::Clock;
using support::Escaped;
using support::PtyTerminal;

constexpr int Columns = 80;
constexpr int Rows = 25;
// Rows and columns count from 1, as the terminal's cells do. The indicator "Page n/m" begins at
// column 70 of this row, the last one that PageRowsShown compares.
constexpr int IndicatorRow = 19;
constexpr int IndicatorColumn = 70;
// The pause that counts as the end of the output. Longer makes every settled step slower to
// measure; shorter risks missing bytes that a busy machine delivers late.
constexpr auto QuietFor = 30ms;
// F10 begins with the same byte as a lone ESC, so what follows that byte, or fails to follow, is
// what tells the two keys apart.
const std::string F10 = "\x1b[21~";
const std::string LoneEscape = "\x1b";

// What main takes from the command line. The two program paths have no default here; main sets
// them from the build's macros before it reads the arguments.
struct Settings {
    fs::path Vnconfig;
    fs::path Reference;
    int Runs = 15;
    int BurstKeys = 100;
    std::vector<int> Sizes = {40, 168, 501};
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One figure over all runs.
struct Series {
    std::vector<double> Values;

    void Add(double v) { Values.push_back(v); }
    bool Empty() const { return Values.empty(); }
    // Sorts a copy, so Values stays in the order of the runs. An odd count gives the middle value,
    // an even one the mean of the middle two: 1, 2, 3, 4 gives 2.5. The series must not be empty,
    // nor may it be for Min and Max; callers test Empty first.
    double Median() const
    {
        std::vector<double> v = Values;
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return *std::max_element(Values.begin(), Values.end()); }
};


// Time on the CPU so far: the scheduler's nanoseconds where the kernel keeps
// them, else user and system clock ticks.
std::optional<double> CpuSeconds(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns && ns > 0) return static_cast<double>(ns) / 1e9;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses, and it may itself hold blanks or a ')'.
    // Searching for the last ')' gets past it whatever it contains; the text two characters
    // further on begins with field 3, which is why the loop counts from 3.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // The counts are in clock ticks. At 100 ticks a second, 7 of user and 3 of system time give
    // 0.1 s, so this way is far coarser than the nanoseconds above.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in KiB: VmHWM is the peak resident set,
// RssAnon the part of it that is the process's own rather than mapped files.
std::optional<double> StatusKiB(pid_t pid, const std::string& field)
{
    // The file goes away with the process, and an unreadable one yields no value. Callers
    // therefore take their readings before they send the key that ends the program.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon is part of the prefix, so a field whose name merely begins the same way does
        // not match. stod skips the blanks and stops at the unit: "VmHWM:    3120 kB" gives 3120.
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

// The catalogue in a scratch directory, and the values the program shows.
class Catalogue {
public:
    // Writes the catalogue file and keeps the same options in memory. MakeOption gives the same
    // option for the same index each time, so the file the program reads and the rows Interior
    // expects agree.
    explicit Catalogue(int count) : count_(count)
    {
        std::string pattern = (fs::temp_directory_path() / "vnconfig-bench-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so pattern holds the real directory name
        // from here on.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        std::ofstream(dir_ / "Vnconfig.dat", std::ios::binary) << bench::CatalogueText(count);
        for (int i = 0; i < count; ++i) options_.push_back(bench::MakeOption(i));
        Reset();
    }
    ~Catalogue()
    {
        // The error_code form of remove_all reports a failed removal without throwing, which a
        // destructor must not do while another exception is on its way.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    const fs::path& Dir() const { return dir_; }
    int Count() const { return count_; }
    // Rounds up, with one page even for an empty catalogue. At 14 options a page, 168 give 167 /
    // 14 + 1 = 12 pages and 501 give 36.
    int Pages() const { return count_ > 0 ? (count_ - 1) / screens::OptionsPerPage + 1 : 1; }
    // Puts every switch back to its default. Each run starts a new program, so the toggles of the
    // run before must be dropped or the expected rows would not match the screen.
    void Reset()
    {
        on_.clear();
        for (const auto& option : options_) on_.push_back(bench::SwitchOnByDefault(option));
    }
    // Changes the expected value only; the key is sent separately. Call it before the key goes
    // out, because the wait that follows compares the screen with the new value.
    void Toggle(int index) { on_[static_cast<std::size_t>(index)] = !on_[static_cast<std::size_t>(index)]; }

    // The 78 interior cells of an options window row, as page (0-based) shows them.
    std::string Interior(int page, int row) const
    {
        std::string line;
        // Row 5 holds letter A, so row must be at least 5. With 14 options a page, row 19 gives k
        // = 14, past the last option, and stays blank but for the indicator.
        int k = row - 5;
        int index = page * screens::OptionsPerPage + k;
        if (k < screens::OptionsPerPage && index < count_) {
            const auto& option = options_[static_cast<std::size_t>(index)];
            const bool on = on_[static_cast<std::size_t>(index)];
            line = bench::OptionLine(option, k, on);
            // Interior index 5 is screen column 7, since index 0 is column 2. OptionLine starts
            // with seven blanks before the letter, so the mark replaces a blank.
            if (on != bench::SwitchOnByDefault(option)) line[5] = '*';  // the mark of a changed value
        }
        if (row == IndicatorRow) {
            // Columns 2 to 69 make 68 cells, so the text added next starts at column 70.
            line.resize(IndicatorColumn - 2, ' ');
            line += "Page " + std::to_string(page + 1) + "/" + std::to_string(Pages());
        }
        // Pads to the full width, so that characters left behind from an earlier page count as a
        // mismatch too.
        line.resize(Columns - 2, ' ');
        return line;
    }

private:
    int count_;
    fs::path dir_;
    std::vector<bench::GeneratedOption> options_;
    std::vector<bool> on_;
};

// Joins columns 2 to 79, leaving out the window's borders in columns 1 and 80. The result is
// compared byte for byte with Catalogue::Interior.
std::string InteriorShown(const PtyTerminal& term, int row)
{
    std::string text;
    for (int column = 2; column < Columns; ++column) text += term.CellAt(column, row).Text;
    return text;
}

// The page number (0-based) the indicator shows, if it shows one.
std::optional<int> PageShown(const PtyTerminal& term)
{
    std::string text;
    for (int column = IndicatorColumn; column < Columns; ++column) text += term.CellAt(column, IndicatorRow).Text;
    if (text.rfind("Page ", 0) != 0) return std::nullopt;
    try {
        // stoi stops at the slash: "Page 12/36" gives 12 and so page 11. If the digits have not
        // arrived yet it throws, and a half-drawn indicator counts as no page shown.
        return std::stoi(text.substr(5)) - 1;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool StandingWindowsShown(const PtyTerminal& term)
{
    // Tests the parts of the screen that do not depend on the catalogue: corners of the upper
    // window, rows 1 to 20, and of the lower one, rows 21 to 25, and their fixed texts. The option
    // rows are left to PageRowsShown.
    return term.CellAt(1, 1).Text == "╒" && term.CellAt(80, 1).Text == "╕" && term.CellAt(1, 25).Text == "╘" &&
           term.CellAt(80, 25).Text == "╛" && term.CellAt(1, 20).Text == "╘" && term.CellAt(1, 21).Text == "╒" &&
           term.RowContains(1, std::string(screens::TitleLine)) && term.RowContains(4, "Options To Set") &&
           term.RowContains(21, "Instructions") &&
           term.RowContains(22, "Press corresponding letter to change option") &&
           term.RowContains(23, "Press F9 for previous page   F10 for next page") &&
           term.RowContains(24, "Press ESC to Quit/Save/Abort");
}

bool PageRowsShown(const PtyTerminal& term, const Catalogue& catalogue, int page)
{
    // An empty optional is unequal to any number, so a missing indicator fails here too. Testing
    // it first saves comparing 15 rows while another page is still on the screen.
    if (PageShown(term) != page) return false;
    for (int row = 5; row <= IndicatorRow; ++row) {
        if (InteriorShown(term, row) != catalogue.Interior(page, row)) return false;
    }
    return true;
}

// The whole first screen, page 1 complete.
bool FirstPageShown(const PtyTerminal& term, const Catalogue& catalogue)
{
    return PageShown(term) == 0 && PageRowsShown(term, catalogue, 0) && StandingWindowsShown(term);
}

using Screen = std::vector<Cell>;

// Stores the cells row by row. The cell at a 1-based row and column is at (row - 1) * 80 + column
// - 1, so row 5, column 2 is element 321; LowerBound, CheapestMoves and Differences all index by
// this rule.
Screen Snapshot(const PtyTerminal& term)
{
    Screen screen;
    screen.reserve(Columns * Rows);
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) screen.push_back(term.CellAt(column, row));
    }
    return screen;
}

// Compares colours and attributes but not the character: this decides whether a cell can be
// written without a new SGR.
bool SameLook(const Cell& a, const Cell& b)
{
    return a.Foreground == b.Foreground && a.Background == b.Background && a.Bold == b.Bold && a.Blink == b.Blink &&
           a.Reverse == b.Reverse && a.Underline == b.Underline;
}

bool SameCell(const Cell& a, const Cell& b) { return a.Text == b.Text && SameLook(a, b); }

// The SGR parameter for one colour, without the ESC [ and the m. Foreground codes count from 30
// and background codes from 40, with 9 added for the default colour.
std::string ColourParameter(const support::Colour& colour, bool background)
{
    using Type = support::Colour::Type;
    int base = background ? 40 : 30;
    switch (colour.Kind) {
    case Type::Default:
        return std::to_string(base + 9);
    case Type::Indexed:
        if (colour.Index < 8) return std::to_string(base + colour.Index);
        // Indices 8 to 15 use the bright range, 90 to 97 or 100 to 107: index 12 as a background
        // gives 40 + 60 + 12 - 8 = 104. Higher indices need the longer 38;5;n or 48;5;n form.
        if (colour.Index < 16) return std::to_string(base + 60 + colour.Index - 8);
        return std::to_string(base + 8) + ";5;" + std::to_string(colour.Index);
    case Type::Rgb:
        return std::to_string(base + 8) + ";2;" + std::to_string(colour.Red) + ";" + std::to_string(colour.Green) +
               ";" + std::to_string(colour.Blue);
    }
    return {};
}

// Counts the bytes of an SGR that names both colours and the attributes that are on. Indexed
// colours 7 on 4 give ESC [37;44m, 8 bytes; bold would add 2. The final 1 is for the m, which the
// string leaves out.
std::size_t SgrLength(const Cell& cell)
{
    std::string sgr = "\x1b[" + ColourParameter(cell.Foreground, false) + ";" + ColourParameter(cell.Background, true);
    if (cell.Bold) sgr += ";1";
    if (cell.Underline) sgr += ";4";
    if (cell.Blink) sgr += ";5";
    if (cell.Reverse) sgr += ";7";
    return sgr.size() + 1;
}

// The fewest bytes that bring the terminal from one screen to the other, as
// the benchmark counts them: for each run of changed cells one cursor move
// ESC [ row ; column H and the characters' UTF-8 bytes, and an SGR where the
// look differs from the run before (the first run always pays one).
std::size_t LowerBound(const Screen& before, const Screen& after)
{
    std::size_t bytes = 0;
    // Points to the cell written last, whose look the terminal's pen then has. It stays null until
    // the first changed cell, which is how that cell comes to pay for an SGR.
    const Cell* pen = nullptr;
    // Position 0, 0 matches no cell, so the first changed cell is charged a cursor move wherever
    // it is.
    int cursorRow = 0, cursorColumn = 0;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const Cell& cell = after[static_cast<std::size_t>((row - 1) * Columns + column - 1)];
            if (SameCell(cell, before[static_cast<std::size_t>((row - 1) * Columns + column - 1)])) continue;
            // The 4 stands for ESC, [, ; and H. Take a toggle in row 5 that puts a mark in column
            // 7 and turns No into Yes from column 65, in one look costing 8 bytes: 6 + 8 + 1 for
            // the mark and 7 + 3 for the word make 25 bytes.
            if (row != cursorRow || column != cursorColumn)
                bytes += 4 + std::to_string(row).size() + std::to_string(column).size();
            if (!pen || !SameLook(*pen, cell)) bytes += SgrLength(cell);
            pen = &cell;
            // Counts UTF-8 bytes rather than characters: a letter costs 1, a box-drawing character
            // such as ╒ costs 3.
            bytes += cell.Text.size();
            cursorRow = row;
            // Writing leaves the cursor one column further on. After column 80 this gives 81,
            // which matches no cell, so the next row is charged a move and nothing is assumed
            // about line wrap.
            cursorColumn = column + 1;
        }
    }
    return bytes;
}

std::size_t Digits(int n) { return std::to_string(n).size(); }

// The SGR that takes the pen from one look to the other, naming only what
// changes; an attribute that goes off costs a reset and the whole look.
std::size_t SgrChangeLength(const Cell& from, const Cell& to)
{
    // The reset clears the attribute that has to go, but the colours with it, so the whole look is
    // named again. The 2 is for the "0;" in front of it.
    if ((from.Bold && !to.Bold) || (from.Underline && !to.Underline) || (from.Blink && !to.Blink) ||
        (from.Reverse && !to.Reverse))
        return SgrLength(to) + 2;
    std::vector<std::string> parts;
    if (!(from.Foreground == to.Foreground)) parts.push_back(ColourParameter(to.Foreground, false));
    if (!(from.Background == to.Background)) parts.push_back(ColourParameter(to.Background, true));
    if (to.Bold && !from.Bold) parts.push_back("1");
    if (to.Underline && !from.Underline) parts.push_back("4");
    if (to.Blink && !from.Blink) parts.push_back("5");
    if (to.Reverse && !from.Reverse) parts.push_back("7");
    // The 3 is for ESC, [ and m, and one semicolon stands between parts. A change of foreground to
    // 33 alone costs 3 + 0 + 2 = 5 bytes. The two looks must differ, as the caller has checked, so
    // there is at least one part.
    std::size_t length = 3 + parts.size() - 1;
    for (const std::string& part : parts) length += part.size();
    return length;
}

// A sharper estimate: the cheapest of a cursor move (ESC [ r H for column 1),
// a move along the row (ESC [ n C, ESC [ c G) and writing the unchanged
// cells between in the pen already set; an SGR names only what changes.
std::size_t CheapestMoves(const Screen& before, const Screen& after)
{
    auto at = [](const Screen& screen, int column, int row) -> const Cell& {
        return screen[static_cast<std::size_t>((row - 1) * Columns + column - 1)];
    };
    std::size_t bytes = 0;
    const Cell* pen = nullptr;
    int cursorRow = 0, cursorColumn = 0;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const Cell& cell = at(after, column, row);
            if (SameCell(cell, at(before, column, row))) continue;
            if (row != cursorRow || column != cursorColumn) {
                // Column 1 is the default and can be left out: ESC [12H is 5 bytes, where naming
                // the column would take 7.
                std::size_t move = column == 1 ? 3 + Digits(row) : 4 + Digits(row) + Digits(column);
                if (row == cursorRow && column > cursorColumn) {
                    // Compares the absolute move with a relative one and a column move. From
                    // column 8 to 65 in row 5 the relative form ESC [57C takes 5 bytes against 7,
                    // so the toggle worked out in LowerBound costs 23 here rather than 25.
                    move = std::min({move, 3 + Digits(column - cursorColumn), 3 + Digits(column)});
                    bool samePen = pen != nullptr;
                    std::size_t gap = 0;
                    // Writing over the gap works only if each cell in it has the look of the pen;
                    // the first that differs ends the loop and gap is not used. Two unchanged
                    // letters cost 2 bytes this way, against 4 for ESC [2C.
                    for (int c = cursorColumn; c < column && samePen; ++c) {
                        samePen = SameLook(at(after, c, row), *pen);
                        gap += at(after, c, row).Text.size();
                    }
                    if (samePen) move = std::min(move, gap);
                }
                bytes += move;
            }
            // The look before the first change is not known, so that cell names its whole look.
            // From then on the pen is the last cell written, and a change can be charged by
            // itself.
            if (!pen) bytes += SgrLength(cell);
            else if (!SameLook(*pen, cell)) bytes += SgrChangeLength(*pen, cell);
            pen = &cell;
            bytes += cell.Text.size();
            cursorRow = row;
            cursorColumn = column + 1;
        }
    }
    return bytes;
}

// Cells whose character or PC attribute differ between two screens.
std::vector<std::string> Differences(const Screen& a, const Screen& b)
{
    std::vector<std::string> found;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const Cell& x = a[static_cast<std::size_t>((row - 1) * Columns + column - 1)];
            const Cell& y = b[static_cast<std::size_t>((row - 1) * Columns + column - 1)];
            // Compares PC attributes rather than the terminal's colours, so two programs that
            // reach the same attribute by different SGR codes count as alike.
            if (x.Text == y.Text && x.PcAttribute() == y.PcAttribute()) continue;
            auto attr = [](const Cell& c) {
                char hex[8] = "none";
                if (auto pc = c.PcAttribute()) std::snprintf(hex, sizeof hex, "%02Xh", *pc);
                return std::string(hex);
            };
            found.push_back("column " + std::to_string(column) + ", row " + std::to_string(row) + ": \"" + x.Text +
                            "\" " + attr(x) + " vs \"" + y.Text + "\" " + attr(y));
        }
    }
    return found;
}

// One measured step: from the keys (or the start) to the screen that shows
// their effect, and the output until the program falls quiet.
struct Step {
    double Ms = 0;
    // The bytes that had come when the effect was first seen. Bytes also takes in what followed
    // until the quiet, so it is the figure to hold against a bound for the whole screen.
    std::size_t BytesToEffect = 0;
    std::size_t Bytes = 0;
    std::string Raw;
};

// The clock reading and the two counts must be taken before the key is sent or the program
// started. Press and StartAndWait do so; taken later, they would leave out output that had already
// come.
Step Measure(PtyTerminal& term, Clock::time_point from, std::size_t bytesBefore, std::size_t chunksBefore,
             const PtyTerminal::Predicate& done, const std::string& what, bool settle = true)
{
    term.WaitFor(done, what);
    Step step;
    // Uses the arrival time of the newest output, so the time spent comparing cells in the
    // predicate is not charged to the program. If nothing new has come, the present moment stands
    // in.
    Clock::time_point at = term.Output().size() > chunksBefore ? term.Output().back().Time : Clock::now();
    step.Ms = Milliseconds(std::max(at, from) - from);
    step.BytesToEffect = term.OutputBytes() - bytesBefore;
    // Reads on until a whole quiet period brings nothing. This has to come before Bytes and Raw
    // are taken, or the end of the output would be missing from them.
    while (settle && term.Pump(QuietFor)) {
    }
    step.Bytes = term.OutputBytes() - bytesBefore;
    for (std::size_t i = chunksBefore; i < term.Output().size(); ++i) step.Raw += term.Output()[i].Bytes;
    return step;
}

// Without settle, the next key may come while the program still writes.
Step Press(PtyTerminal& term, const std::string& keys, bool settle, const PtyTerminal::Predicate& done,
           const std::string& what)
{
    std::size_t bytesBefore = term.OutputBytes();
    std::size_t chunksBefore = term.Output().size();
    Clock::time_point from = Clock::now();
    term.Send(keys);
    return Measure(term, from, bytesBefore, chunksBefore, done, what, settle);
}

// Shared by both programs, so that they run with the same window size, terminal type and locale
// and their figures can be compared.
support::StartOptions Options(const std::vector<std::string>& argv, const fs::path& dir)
{
    support::StartOptions options;
    options.Argv = argv;
    options.WorkingDirectory = dir;
    options.Columns = Columns;
    options.Rows = Rows;
    options.Term = "xterm-256color";
    options.Environment["LANG"] = "C.UTF-8";
    return options;
}

// Starts the program and measures until the first page is complete.
Step StartAndWait(PtyTerminal& term, const support::StartOptions& options, const Catalogue& catalogue)
{
    // The clock is read before the start, so creating the process is part of the figure. The zeros
    // passed to Measure require a terminal that has had no output yet.
    Clock::time_point from = Clock::now();
    term.Start(options);
    return Measure(term, from, 0, 0, [&](const PtyTerminal& t) { return FirstPageShown(t, catalogue); },
                   "the first complete page");
}

struct Escape {
    double EffectMs = 0;  // the alternate screen left, or the exit where none was used
    double ExitMs = 0;
    int ExitCode = -1;
};

Escape PressLoneEscape(PtyTerminal& term)
{
    // Must be read before the key is sent; afterwards the program may already have left the
    // alternate screen.
    bool usedAlternate = term.AlternateScreen();
    std::size_t chunksBefore = term.Output().size();
    Clock::time_point from = Clock::now();
    term.Send(LoneEscape);
    Escape result;
    if (usedAlternate) {
        if (!term.TryWaitFor([](const PtyTerminal& t) { return !t.AlternateScreen(); }, 5s))
            throw support::TerminalError("the alternate screen was not left after a lone ESC:\n" + term.Dump());
        // Here too the arrival time of the output is preferred to the present moment, so the
        // figure leaves out the time of the check itself.
        result.EffectMs = Milliseconds(term.Output().size() > chunksBefore ? term.Output().back().Time - from
                                                                             : Clock::now() - from);
    }
    support::ExitStatus status = term.WaitForExit(5s);
    result.ExitMs = Milliseconds(Clock::now() - from);
    // A program that stays on the normal screen, as the reference may, shows no effect before it
    // ends, so its exit stands for the effect.
    if (!usedAlternate) result.EffectMs = result.ExitMs;
    result.ExitCode = status.Exited ? status.Code : -1;
    return result;
}

// The figures of one catalogue size over all runs. A series gets a value when its step succeeds
// and its reading was available, so the series can differ in length, and any of them may be empty
// after failures.
struct SizeResults {
    int Options = 0;
    Series Start, StartBytes, StartCpuMs;
    // The reference's response to a lone ESC, RefKeyMs, is the key time that toggles, page turns
    // and the editor's own ESC are set against.
    Series RefStart, RefStartBytes, RefCpuMs, RefKeyMs, RefPeakKiB, RefAnonKiB;
    Series ToggleMs, ToggleBytes, ToggleBound, ToggleCheapest;
    Series TurnMs, TurnBytes, TurnBound, TurnRatio, TurnCheapest, TurnCheapestRatio;
    Series EscapeMs, ExitMs;
    Series CpuPerKeyUs, CpuPerToggleUs, CpuPerTurnUs, PeakKiB, AnonKiB;
    std::vector<std::string> ToggleRaws;  // the first toggle on and off
    std::string TurnRaw;
    std::size_t TurnRawBound = 0, TurnRawCheapest = 0;
    std::vector<std::string> Notes;
};

void Note(SizeResults& results, const std::string& note)
{
    // The same trouble tends to come back in every run, so a text that is already there is not
    // added again.
    if (std::find(results.Notes.begin(), results.Notes.end(), note) == results.Notes.end())
        results.Notes.push_back(note);
}

void RunReference(const Settings& settings, Catalogue& catalogue, SizeResults& results,
                  std::optional<Screen>& screen)
{
    catalogue.Reset();
    PtyTerminal term;
    Step start = StartAndWait(
        term, Options({settings.Reference.string(), std::to_string(catalogue.Count())}, catalogue.Dir()), catalogue);
    results.RefStart.Add(start.Ms);
    results.RefStartBytes.Add(static_cast<double>(start.BytesToEffect));
    // CPU and memory are read while the program waits with its first page up. The ESC below ends
    // it, and its /proc files with it.
    if (auto cpu = CpuSeconds(term.Pid())) results.RefCpuMs.Add(*cpu * 1e3);
    if (auto peak = StatusKiB(term.Pid(), "VmHWM")) results.RefPeakKiB.Add(*peak);
    if (auto own = StatusKiB(term.Pid(), "RssAnon")) results.RefAnonKiB.Add(*own);
    // The first successful run supplies the screen that MeasureAll compares with the editor's;
    // later runs leave it alone.
    if (!screen) screen = Snapshot(term);
    results.RefKeyMs.Add(PressLoneEscape(term).EffectMs);
}

// A start, then ESC with nothing changed: the program ends at once.
void RunQuit(const Settings& settings, Catalogue& catalogue, SizeResults& results, std::optional<Screen>& screen)
{
    catalogue.Reset();
    PtyTerminal term;
    Step start = StartAndWait(term, Options({settings.Vnconfig.string()}, catalogue.Dir()), catalogue);
    results.Start.Add(start.Ms);
    results.StartBytes.Add(static_cast<double>(start.BytesToEffect));
    if (auto cpu = CpuSeconds(term.Pid())) results.StartCpuMs.Add(*cpu * 1e3);
    if (!screen) screen = Snapshot(term);
    Escape escape = PressLoneEscape(term);
    results.EscapeMs.Add(escape.EffectMs);
    results.ExitMs.Add(escape.ExitMs);
    // A wrong exit code is noted rather than thrown, so the figures of this run stay and it does
    // not count as a failure.
    if (escape.ExitCode != 0)
        Note(results, "ESC with nothing changed ended with exit code " + std::to_string(escape.ExitCode));
}

// A start, toggles and page turns measured one by one, a burst of keys for
// the CPU, then ESC, the save question and N.
void RunKeys(const Settings& settings, Catalogue& catalogue, SizeResults& results)
{
    catalogue.Reset();
    PtyTerminal term;
    Step start = StartAndWait(term, Options({settings.Vnconfig.string()}, catalogue.Dir()), catalogue);
    results.Start.Add(start.Ms);
    results.StartBytes.Add(static_cast<double>(start.BytesToEffect));
    int page = 0;

    auto toggle = [&](bool settle) {
        // The letter a picks the first option of the page, whose index is a multiple of the page
        // size. At 14 a page MakeOption makes each such option a switch, so the key never lands on
        // a number, which would ask for a value.
        int index = page * screens::OptionsPerPage;
        catalogue.Toggle(index);
        return Press(
            term, "a", settle,
            [&](const PtyTerminal& t) {
                // A toggle changes one option row, so only that row and the page number are
                // compared; this keeps the test short when it is repeated in a burst.
                return InteriorShown(t, 5) == catalogue.Interior(page, 5) && PageShown(t) == page;
            },
            "the toggled value");
    };
    auto turn = [&](bool settle) {
        int from = page;
        Step step = Press(
            term, F10, settle,
            [&](const PtyTerminal& t) {
                std::optional<int> shown = PageShown(t);
                // Accepts any page other than the one before, complete with its rows, instead of
                // expecting from + 1. What follows the last page is thus left to the program, but
                // the catalogue needs at least two pages.
                return shown && *shown != from && PageRowsShown(t, catalogue, *shown);
            },
            "the next page");
        // The page is taken from the screen, so the next toggle works out its index from what is
        // really shown.
        page = *PageShown(term);
        return step;
    };

    // Two toggles put the switch back to its default. Both are settled, so the snapshot before
    // each step holds the finished screen and the bounds cover that step alone.
    for (int i = 0; i < 2; ++i) {
        Screen before = Snapshot(term);
        Step step = toggle(true);
        Screen after = Snapshot(term);
        std::size_t bound = LowerBound(before, after);
        results.ToggleCheapest.Add(static_cast<double>(CheapestMoves(before, after)));
        results.ToggleMs.Add(step.Ms);
        results.ToggleBytes.Add(static_cast<double>(step.Bytes));
        results.ToggleBound.Add(static_cast<double>(bound));
        if (results.ToggleRaws.size() < 2) results.ToggleRaws.push_back(step.Raw);
    }
    for (int i = 0; i < 2; ++i) {
        Screen before = Snapshot(term);
        Step step = turn(true);
        Screen after = Snapshot(term);
        std::size_t bound = LowerBound(before, after);
        std::size_t cheapest = CheapestMoves(before, after);
        results.TurnCheapest.Add(static_cast<double>(cheapest));
        // The lower limit of 1 keeps the division defined if the two screens are equal and the
        // estimate is 0.
        results.TurnCheapestRatio.Add(static_cast<double>(step.Bytes) /
                                      static_cast<double>(std::max<std::size_t>(cheapest, 1)));
        results.TurnMs.Add(step.Ms);
        results.TurnBytes.Add(static_cast<double>(step.Bytes));
        results.TurnBound.Add(static_cast<double>(bound));
        results.TurnRatio.Add(static_cast<double>(step.Bytes) / static_cast<double>(std::max<std::size_t>(bound, 1)));
        // Keeps the first page turn together with its own two estimates, so that PrintDetails
        // shows bytes and bounds of the same step.
        if (results.TurnRaw.empty()) {
            results.TurnRaw = step.Raw;
            results.TurnRawBound = bound;
            results.TurnRawCheapest = cheapest;
        }
    }

    // The CPU of a burst of keys, each waited for: toggles, then page turns.
    auto burst = [&](const std::function<Step(bool)>& key) -> std::optional<double> {
        std::optional<double> before = CpuSeconds(term.Pid());
        for (int i = 0; i < settings.BurstKeys; ++i) key(false);
        // The keys were sent without settling, so the program may still be writing after the last
        // one. Waiting for quiet brings that work into the second CPU reading.
        while (term.Pump(QuietFor)) {
        }
        std::optional<double> after = CpuSeconds(term.Pid());
        if (!before || !after || settings.BurstKeys == 0) return std::nullopt;
        // Seconds to microseconds per key: 0.012 s over 100 keys gives 120. With no keys there is
        // nothing to divide by, and the check above returns no figure.
        return (*after - *before) * 1e6 / settings.BurstKeys;
    };
    std::optional<double> perToggle = burst(toggle);
    std::optional<double> perTurn = burst(turn);
    if (perToggle) results.CpuPerToggleUs.Add(*perToggle);
    if (perTurn) results.CpuPerTurnUs.Add(*perTurn);
    // Both bursts have the same number of keys, so the plain mean of the two is the mean over all
    // of them.
    if (perToggle && perTurn) results.CpuPerKeyUs.Add((*perToggle + *perTurn) / 2);
    // Read after the bursts, so the peak covers the start, the toggles and the page turns of this
    // run.
    if (auto peak = StatusKiB(term.Pid(), "VmHWM")) results.PeakKiB.Add(*peak);
    if (auto own = StatusKiB(term.Pid(), "RssAnon")) results.AnonKiB.Add(*own);

    term.Send(LoneEscape);
    term.WaitForText("Save them?");
    // Declines the save. The scratch directory is used again, and a saved startup file could
    // change the values that Catalogue::Reset expects at the next start.
    term.Send("n");
    support::ExitStatus status = term.WaitForExit();
    if (!status.IsExitCode(0)) Note(results, "after changes, ESC and N: " + status.Describe());
}

// One catalogue size: its files, its figures, the first screens seen.
struct SizeRun {
    explicit SizeRun(int count) : Files(count) { Results.Options = count; }
    Catalogue Files;
    SizeResults Results;
    std::optional<Screen> ReferenceScreen, ProgramScreen;
    int Failures = 0;
};

// Every run goes through the sizes and both programs in turn, so a slow
// moment of the machine falls on all of them alike.
std::vector<SizeResults> MeasureAll(const Settings& settings)
{
    // Held by pointer because a Catalogue can be neither copied nor moved, which a vector of
    // SizeRun itself would need in order to grow.
    std::vector<std::unique_ptr<SizeRun>> sizes;
    for (int count : settings.Sizes) sizes.push_back(std::make_unique<SizeRun>(count));
    for (int run = 0; run < settings.Runs; ++run) {
        std::cerr << "run " << run + 1 << " of " << settings.Runs << "\n";
        for (auto& size : sizes) {
            // Gives up on a size after six failed parts, added up over all runs, so that a program
            // that does not start costs a few timeouts and not one in every run.
            if (size->Failures >= 6) continue;
            for (int part = 0; part < 3; ++part) {
                // Each part has its own try, so a failure of the reference still lets both runs of
                // the editor take place, and figures already added before a failure are kept.
                try {
                    if (part == 0) RunReference(settings, size->Files, size->Results, size->ReferenceScreen);
                    if (part == 1) RunQuit(settings, size->Files, size->Results, size->ProgramScreen);
                    if (part == 2) RunKeys(settings, size->Files, size->Results);
                } catch (const std::exception& e) {
                    ++size->Failures;
                    Note(size->Results, std::string(part == 0 ? "reference" : "vnconfig") + " run failed: " + e.what());
                }
            }
            if (size->Failures >= 6) Note(size->Results, "stopped after 6 failed runs");
        }
    }
    std::vector<SizeResults> all;
    for (auto& size : sizes) {
        if (size->ReferenceScreen && size->ProgramScreen) {
            std::vector<std::string> differences = Differences(*size->ReferenceScreen, *size->ProgramScreen);
            if (!differences.empty())
                Note(size->Results, std::to_string(differences.size()) +
                                        " cells of the first screen differ between the reference and vnconfig, "
                                        "first: " +
                                        differences.front());
        }
        // Moves the figures out. The SizeRun objects go when this method returns, and their
        // scratch directories are removed with them.
        all.push_back(std::move(size->Results));
    }
    return all;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Spread(const Series& series, int decimals)
{
    // Has to come first, as Median, Min and Max need at least one value. A filled series reads
    // like "2.50 (2.10-3.40)".
    if (series.Empty()) return "n/a";
    return Fixed(series.Median(), decimals) + " (" + Fixed(series.Min(), decimals) + "-" +
           Fixed(series.Max(), decimals) + ")";
}

std::string Ratio(const Series& a, const Series& b)
{
    // Divides the two medians, so one slow run hardly moves the result. A median of 0 in the
    // second series gives "n/a" instead of a division by zero.
    if (a.Empty() || b.Empty() || b.Median() == 0) return "n/a";
    return Fixed(a.Median() / b.Median(), 2) + "x";
}

// No value means the figure could not be judged. It shows as "n/a", which Misses does not count.
std::string Verdict(std::optional<bool> pass) { return !pass ? "n/a" : *pass ? "PASS" : "MISS"; }

struct Row {
    std::string Figure, Options, Program, Reference, Ratio, Target, Result;
};

int Misses(const std::vector<Row>& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.Result == "MISS"; }));
}

std::vector<Row> Table(const std::vector<SizeResults>& all)
{
    std::vector<Row> rows;
    const SizeResults* base = nullptr;
    for (const SizeResults& r : all) {
        // The smallest catalogue becomes the base for the CPU figures. The strict comparison keeps
        // the first one when two sizes are equal.
        if (!base || r.Options < base->Options) base = &r;
    }
    for (const SizeResults& r : all) {
        std::string n = std::to_string(r.Options);
        // Runs the test on a series that has values, so the tests below may call Max or Median
        // without a check of their own.
        auto ok = [](const Series& s, auto test) -> std::optional<bool> {
            if (s.Empty()) return std::nullopt;
            return test(s);
        };
        std::optional<bool> startPass;
        if (!r.Start.Empty() && !r.RefStart.Empty()) startPass = r.Start.Median() <= 2.5 * r.RefStart.Median();
        rows.push_back({"First complete page, ms", n, Spread(r.Start, 2), Spread(r.RefStart, 2),
                        Ratio(r.Start, r.RefStart), "<= 2.5x reference", Verdict(startPass)});
        rows.push_back({"Bytes to the first page", n, Spread(r.StartBytes, 0), Spread(r.RefStartBytes, 0),
                        Ratio(r.StartBytes, r.RefStartBytes), "-", "-"});
        rows.push_back({"CPU to the first page, ms", n, Spread(r.StartCpuMs, 2), Spread(r.RefCpuMs, 2),
                        Ratio(r.StartCpuMs, r.RefCpuMs), "-", "-"});
        rows.push_back({"Toggle: key to value, ms", n, Spread(r.ToggleMs, 2), Spread(r.RefKeyMs, 2) + " (ref key)",
                        Ratio(r.ToggleMs, r.RefKeyMs), "-", "-"});
        // Judged by the largest value: a single toggle over 20 bytes misses the target, however
        // good the median is.
        rows.push_back({"Toggle: bytes written", n, Spread(r.ToggleBytes, 0), Spread(r.ToggleBound, 0) + " (bound)",
                        Ratio(r.ToggleBytes, r.ToggleBound), "<= 20 bytes, every toggle",
                        Verdict(ok(r.ToggleBytes, [](const Series& s) { return s.Max() <= 20; }))});
        rows.push_back({"Toggle: bytes against the cheapest moves", n, Spread(r.ToggleBytes, 0),
                        Spread(r.ToggleCheapest, 0) + " (cheapest)", Ratio(r.ToggleBytes, r.ToggleCheapest), "-", "-"});
        rows.push_back({"Page turn: key to page, ms", n, Spread(r.TurnMs, 2), Spread(r.RefKeyMs, 2) + " (ref key)",
                        Ratio(r.TurnMs, r.RefKeyMs), "-", "-"});
        // The ratio column shows the spread of the ratios worked out turn by turn, since each page
        // has its own bound. The verdict takes the worst of them.
        rows.push_back({"Page turn: bytes written", n, Spread(r.TurnBytes, 0), Spread(r.TurnBound, 0) + " (bound)",
                        r.TurnRatio.Empty() ? "n/a" : Spread(r.TurnRatio, 2), "<= 1.5x bound, every turn",
                        Verdict(ok(r.TurnRatio, [](const Series& s) { return s.Max() <= 1.5; }))});
        rows.push_back({"Page turn: bytes against the cheapest moves", n, Spread(r.TurnBytes, 0),
                        Spread(r.TurnCheapest, 0) + " (cheapest)",
                        r.TurnCheapestRatio.Empty() ? "n/a" : Spread(r.TurnCheapestRatio, 2), "-", "-"});
        rows.push_back({"Lone ESC to its effect, ms", n, Spread(r.EscapeMs, 2), Spread(r.RefKeyMs, 2) + " (ref key)",
                        Ratio(r.EscapeMs, r.RefKeyMs), "<= 30 ms (median)",
                        Verdict(ok(r.EscapeMs, [](const Series& s) { return s.Median() <= 30; }))});
        rows.push_back({"Lone ESC to the exit, ms", n, Spread(r.ExitMs, 2), "-", "-", "-", "-"});
        std::optional<bool> cpuPass;
        std::string cpuTarget = "base";
        std::string cpuRatio = "-";
        // The base has nothing to be compared with, so its row shows "base" and no verdict. For
        // the others, a base of 100 us a key allows up to 120.
        if (base && base != &r && !r.CpuPerKeyUs.Empty() && !base->CpuPerKeyUs.Empty()) {
            cpuPass = r.CpuPerKeyUs.Median() <= 1.2 * base->CpuPerKeyUs.Median();
            cpuTarget = "<= 1.2x at " + std::to_string(base->Options);
            cpuRatio = Ratio(r.CpuPerKeyUs, base->CpuPerKeyUs) + " of " + std::to_string(base->Options);
        }
        rows.push_back({"CPU per key (toggles and turns), us", n, Spread(r.CpuPerKeyUs, 1), "-", cpuRatio,
                        cpuTarget, cpuTarget == "base" ? "-" : Verdict(cpuPass)});
        // The pointer to member names which series of the base to set against mine, so one lambda
        // serves both CPU rows.
        auto against = [&](const Series& mine, const Series SizeResults::*field) -> std::string {
            if (!base || base == &r) return "-";
            return Ratio(mine, base->*field) + " of " + std::to_string(base->Options);
        };
        rows.push_back({"CPU per toggle, us", n, Spread(r.CpuPerToggleUs, 1), "-",
                        against(r.CpuPerToggleUs, &SizeResults::CpuPerToggleUs), "-", "-"});
        rows.push_back({"CPU per page turn, us", n, Spread(r.CpuPerTurnUs, 1), "-",
                        against(r.CpuPerTurnUs, &SizeResults::CpuPerTurnUs), "-", "-"});
        rows.push_back({"Peak resident memory, KiB", n, Spread(r.PeakKiB, 0), Spread(r.RefPeakKiB, 0),
                        Ratio(r.PeakKiB, r.RefPeakKiB), "<= 4096 KiB",
                        Verdict(ok(r.PeakKiB, [](const Series& s) { return s.Max() <= 4096; }))});
        rows.push_back({"Own (anonymous) resident memory, KiB", n, Spread(r.AnonKiB, 0), Spread(r.RefAnonKiB, 0),
                        Ratio(r.AnonKiB, r.RefAnonKiB), "-", "-"});
    }
    return rows;
}

void PrintTable(const std::vector<Row>& rows)
{
    std::cout << "| Figure | Options | vnconfig median (min-max) | Reference median (min-max) | Ratio | Target | "
                 "Result |\n|---|---:|---|---|---|---|---|\n";
    for (const Row& r : rows) {
        std::cout << "| " << r.Figure << " | " << r.Options << " | " << r.Program << " | " << r.Reference << " | "
                  << r.Ratio << " | " << r.Target << " | " << r.Result << " |\n";
    }
}

void PrintDetails(const std::vector<SizeResults>& all)
{
    const SizeResults* small = nullptr;
    const SizeResults* large = nullptr;
    for (const SizeResults& r : all) {
        if (!small || r.Options < small->Options) small = &r;
        if (!large || r.Options > large->Options) large = &r;
    }
    // With a single size, smallest and largest are the same element and there is no growth to
    // show. A missing reference figure is no obstacle, as Ratio then gives "n/a".
    if (small && large && small != large && !small->Start.Empty() && !large->Start.Empty())
        std::cout << "\nFirst complete page at " << large->Options << " options against " << small->Options << ": "
                  << Ratio(large->Start, small->Start) << " (reference: " << Ratio(large->RefStart, small->RefStart)
                  << ")\n";
    for (const SizeResults& r : all) {
        std::cout << "\n" << r.Options << " options:\n";
        for (const std::string& raw : r.ToggleRaws)
            std::cout << "  a toggle wrote " << raw.size() << " bytes: \"" << Escaped(raw) << "\"\n";
        if (!r.TurnRaw.empty()) {
            std::string shown = Escaped(r.TurnRaw);
            // The cut applies to the escaped text, which is longer than the raw bytes; the size
            // printed beside it is still that of the whole output.
            if (shown.size() > 1500) shown = shown.substr(0, 1500) + "...";
            std::cout << "  first page turn wrote " << r.TurnRaw.size() << " bytes (bound " << r.TurnRawBound
                      << ", cheapest moves " << r.TurnRawCheapest << "): \"" << shown << "\"\n";
        }
        for (const std::string& note : r.Notes) std::cout << "  note: " << note << "\n";
    }
}

// Splits at the commas and keeps the order given: "40,168" gives 40 and 168. That order is also
// the order of the rows in the table.
std::vector<int> ParseSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) sizes.push_back(std::stoi(item));
    return sizes;
}

void Usage(const char* program)
{
    std::cerr << "usage: " << program
              << " [--vnconfig PATH] [--reference PATH] [--runs N] [--burst KEYS] [--sizes 40,168,501]\n";
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
#ifdef VNCONFIG_BINARY
    settings.Vnconfig = VNCONFIG_BINARY;
#endif
    // Not guarded by an #ifdef, so the build has to define this macro; --reference can still
    // replace the path at run time.
    settings.Reference = REFERENCE_FRAME_BINARY;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a name in last place, such as a lone --help, prints the
        // usage and ends with 2.
        if (i + 1 >= argc) {
            Usage(argv[0]);
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--vnconfig") settings.Vnconfig = value;
        else if (arg == "--reference") settings.Reference = value;
        else if (arg == "--runs") settings.Runs = std::max(1, std::stoi(value));
        else if (arg == "--burst") settings.BurstKeys = std::max(0, std::stoi(value));
        else if (arg == "--sizes") settings.Sizes = ParseSizes(value);
        else {
            Usage(argv[0]);
            return 2;
        }
    }
    // Checked before anything is measured, so a missing program gives one clear message instead of
    // a failed part in each run.
    for (const fs::path& binary : {settings.Vnconfig, settings.Reference}) {
        if (binary.empty() || !fs::exists(binary)) {
            std::cerr << "terminal_bench: no program at \"" << binary.string() << "\" (build vnconfig first)\n";
            return 1;
        }
    }

    std::cout << "Terminal benchmark: " << settings.Vnconfig.string() << " in an 80x25 pty (xterm-256color, "
              << "C.UTF-8), " << settings.Runs << " runs per catalogue, " << settings.BurstKeys
              << " keys per CPU burst\n\n";
    std::vector<SizeResults> all = MeasureAll(settings);
    std::vector<Row> rows = Table(all);
    PrintTable(rows);
    PrintDetails(all);
    // Misses decide the closing sentence and nothing else; the exit code stays 0.
    int misses = Misses(rows);
    std::cout << "\n" << (misses == 0 ? "Every target met." : std::to_string(misses) + " target(s) missed.") << "\n";
    return 0;
}
