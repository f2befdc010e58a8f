/*
 * Turns the program's arguments into either a startup file name or an option with its words, and
 * runs the option. ReadCommandLine peels off a leading directory choice, then hands back a
 * CommandLine that holds StartupFile or Option, not both. RunOption takes one that holds an
 * Option, enters the directory through InBoardDirectory and lets RunNamedOption pick the handler.
 * The handlers are given one shared Ending, which Finish turns into the exit code once the run is
 * over. Bad usage is thrown as UsageError from reading and from running alike, so the code that
 * calls ReadCommandLine must be ready for it too.
 */
#include "driver/CommandLine.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "driver/Ending.h"
#include "driver/Settings.h"
#include "files/Places.h"
#include "halt/Halt.h"
#include "files/WorkingDirectory.h"
#include "options/OptionCatalogue.h"
#include "screens/Screens.h"
#include "text/PrintableName.h"

namespace driver {

namespace {

// VNCONFIG_VERSION must be a string literal: the assertion below joins it to " " by literal
// concatenation, which a constant such as Version could not do.
constexpr std::string_view Version = VNCONFIG_VERSION;
static_assert(screens::TitleLine.ends_with(" " VNCONFIG_VERSION), "the title shows the version");

// Kept as a const char* so that it can be appended to a std::string with +. Where a message starts
// with a literal, that literal is wrapped in std::string first, since two pointers cannot be
// added.
constexpr const char* SeeHelp = " (see vnconfig --help)";

// Printed as it stands by --help, so a change to the option rules below, such as where -q may
// stand or how -C is read, has to be made here as well. The raw string ends at the first closing
// parenthesis directly followed by a double quote, so the text must not contain that pair.
constexpr std::string_view HelpText =
    R"(Usage: vnconfig [-C DIR] [STARTUPFILE]
       vnconfig [-C DIR] [-q | --quiet] --set KEYWORD=VALUE... [STARTUPFILE]
       vnconfig [-C DIR] --list [STARTUPFILE]
       vnconfig [-C DIR] --get KEYWORD [STARTUPFILE]
       vnconfig [-C DIR] --diff [[OLD] NEW]
       vnconfig -h | --help | -V | --version

Edits the startup file of the VANTO bulletin-board system on an 80x25 text
screen. The options come from Vnconfig.dat in the current directory, or in
DIR; the startup file is STARTUPFILE, or Startup.bbs. A STARTUPFILE that
leads to no file, or to a read-only one, is replaced by Startup.BBs, and the
title row says so; otherwise it names the file edited. Only the first word
counts (the one after -C DIR, where it is given); one that begins with "-" is
an option, so a file whose name begins with "-" is given as ./-name. -q goes
with --set only, just before it or just after it (--set -q).

Keys:
  A to N              change the option of that letter: a switch flips,
                      a number opens the number entry window
  F10, Right, PgDn    next page (after the last comes the first)
  F9, Left, PgUp      previous page
  Home, End           first page, last page
  /                   Find: a text in the keywords and descriptions, letter
                      case aside, from the option after the last one found;
                      Enter alone finds the next
  ?                   Help: the keys, and what --set takes on this page
                      (the options window's lower frame shows the keys)
  U                   undo: the option changed last gets back the value it
                      had before; again, the change before that
  *                   marks, left of its letter, a value that differs from
                      what the startup file gave
  ESC                 end; when anything changed, what the save writes
                      otherwise than the file had it is listed under the
                      question (PgDn, PgUp page it): Y saves, N does not,
                      ESC goes back to the pages. A save that stops before
                      it changes a file shows why ("Not Saved") and asks
                      again: Y retries, N ends with that halt
  Ctrl+C              end at once wherever pressed, saving nothing (exit
                      code 255)
In the number entry window: a number (decimal, or $ and hex digits, an
optional sign) from -32768 to 32767 and Enter; Enter alone is Default (0);
ESC clears the line, and on an empty line closes the window keeping the
value. Its fourth row shows the value now and the range, or why the line
before was refused.

Terminal: at least 80x24 (row 25 holds only the lower edge of the
Instructions frame). On a smaller one a notice waits for a resize; Ctrl+C
there ends at once with "^C" and exit code 255.

Files:
  Vnconfig.dat        the option catalogue
  Startup.bbs         the startup file, unless STARTUPFILE names another
  Startup.bak         the startup file as it was before the last save
  .vnconfig-lock      what the editor and --set lock against a second one;
                      made where missing and left in place (it holds nothing)

Environment:
  ESCDELAY            milliseconds (1 to 1000; anything else is ignored)
                      that a lone ESC waits for the rest of a key; default 20

Exit status:
  0                   ended normally, saved or not
  1                   no terminal to run on; nothing was read or written;
                      for --diff: the two files differ
  64                  unknown option or bad use of one; nothing was written
  75                  another vnconfig (the editor or --set) is editing in
                      that directory; nothing was written; try again later
  254                 Vnconfig.dat lists more than 501 options
  255                 Ctrl+C
  other               a file or screen step failed: the line "Runtime error
                      NNN at XXXX:XXXX." names the error number NNN

Options (none of them needs a terminal):
  --list              print every switch and number option, one a line, as
                      NAME=VALUE: Yes or No for a switch, the number for a
                      number (0 is its default); names in UTF-8 (to a
                      terminal that is not UTF-8, bytes from 80h on as
                      \ooo). A name that is empty or holds a NUL or = is
                      left out, with a line on standard error naming its
                      catalogue line
  --get KEYWORD       print the value of one option, in the same form; the
                      word after --get is always a KEYWORD
  --set [-q] KEYWORD=VALUE ...
                      set options and save as the editor does on Y, with
                      the same backup and closing lines; when no value
                      changes, nothing is written or printed. A switch takes
                      Yes, No, Y, N, On, Off, 1 or 0; a number takes what
                      the number entry window takes, from -32768 to 32767
                      ($7FFF, -$8000), and an empty VALUE is Default (0).
                      All assignments are checked before anything is saved;
                      a word with = is always one, even if it begins with -.
  --diff [[OLD] NEW]  compare two startup files through the catalogue: a
                      line "KEYWORD  OLD-VALUE -> NEW-VALUE" for each option
                      whose value differs, in catalogue order, with values
                      as --list prints them, then "OLD line 7 not kept: ..."
                      and "NEW line 7 not kept: ..." for the lines either
                      file holds that name no option; ends with 0 when it
                      prints nothing, 1 when it prints anything. OLD is
                      Startup.bak, which every node saved in the directory
                      shares, and NEW, without a name, the startup file.
                      Changes nothing and takes no lock
  -q, --quiet         (just before or just after --set) print no closing
                      lines; errors and the note on lines not kept still go
                      to standard error
  -C DIR, --directory=DIR
                      work in DIR as if started there, for the editor and
                      every option: the catalogue, the startup file, the
                      backup and the lock are all DIR's. DIR is settled
                      first: one that is missing, no directory or not
                      searchable ends with 64, a link to it that is not
                      followed with the halt (005), before anything is read
  -h, --help          show this text and end
  -V, --version       show the version and end
A KEYWORD is an option's whole name in any letter case; a name with blanks
needs quotes in the shell. An unknown KEYWORD is named with the closest one
when one is at most two letters apart. A STARTUPFILE named for these options
must exist (an empty file starts a new node) and, for --set, be writable;
without one, Startup.bbs is used and --set creates it; --set refuses a file
of which no line names an option (error 5). Their errors go to
standard error: a usage error ends with 64, a file step failing with its halt
line and code. --list and --get also say there, a line each, which startup
file lines name no option or hold a number that does not convert or fit, and
still end with 0. --list, --get, --diff, --help and --version end quietly
when the reader of their output has gone.
)";

// A fixed text for an option that takes no further words.
void PrintText(const OptionWords& words, std::string_view text, Ending& ending) {
    // Checked before the text is appended, so a refused call leaves ending.Out untouched. The
    // message names just the first surplus word: "--version a b" complains about a.
    if (!words.Rest.empty()) {
        throw UsageError{words.Option + " takes no further words: " + words.Rest.front() + SeeHelp};
    }
    ending.Out += text;
}

// Blanks, tabs and the other control characters all separate. The cast matters where char is
// signed: a byte from 80h on would be negative there, count as <= 32, and split a UTF-8 file name
// in the middle of a letter.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

// Takes a word already cut at its first separator. Forms such as -Cboards or --directory without =
// do not match; they begin with "-" and so end up as unknown options.
bool IsDirectoryWord(std::string_view word) { return word == "-C" || word.starts_with("--directory="); }

bool IsQuietWord(std::string_view word) { return word == "-q" || word == "--quiet"; }

// The option the first word names, with the words after it.
void RunNamedOption(const OptionWords& words, Ending& ending) {
    // Names are matched whole and in exact case, with no abbreviations. A quiet word cannot arrive
    // here as the option, because ReadCommandLine has either swapped it behind --set or refused
    // it.
    if (words.Option == "--help" || words.Option == "-h") {
        PrintText(words, HelpText, ending);
    } else if (words.Option == "--version" || words.Option == "-V") {
        PrintText(words, "vnconfig " + std::string(Version) + "\n", ending);
    } else if (words.Option == "--list") {
        ListSettings(words.Rest, ending);
    } else if (words.Option == "--get") {
        GetSetting(words.Rest, ending);
    } else if (words.Option == "--set") {
        SetSettings(words.Rest, ending);
    } else if (words.Option == "--diff") {
        DiffSettings(words.Rest, ending);
    } else {
        // Reached only when the option runs, after the directory has been entered, so with both a
        // bad DIR and a misspelt option it is the DIR that gets reported.
        throw UsageError{"unknown option " + words.Option + SeeHelp};
    }
}

}  // namespace

// Finds the first word at or after argv[from], skipping arguments that are empty or all
// separators. One quoted argument may hold several words: " -C  my dir " gives Word "-C" and Rest
// "my dir", trimmed at both ends but with inner blanks kept. Next is the index after the argument
// the word came from, so Rest has to be used before going on there.
FirstWord FindFirstWord(int argc, const char* const* argv, int from) {
    FirstWord first;
    for (int i = from; i < argc; ++i) {
        std::string_view argument = argv[i];
        while (!argument.empty() && IsSeparator(argument.front())) argument.remove_prefix(1);
        if (argument.empty()) continue;
        std::size_t end = 0;
        while (end < argument.size() && !IsSeparator(argument[end])) ++end;
        first.Word = argument.substr(0, end);
        first.Rest = argument.substr(end);
        while (!first.Rest.empty() && IsSeparator(first.Rest.front())) first.Rest.remove_prefix(1);
        while (!first.Rest.empty() && IsSeparator(first.Rest.back())) first.Rest.remove_suffix(1);
        first.Next = i + 1;
        return first;
    }
    // With no word found, Word stays empty and Next is argc, so a loop that starts at Next does
    // nothing.
    first.Next = argc;
    return first;
}

// A lone "-" counts as an option too. The empty word does not, which is how a command line without
// words becomes an empty StartupFile.
bool IsOptionWord(std::string_view word) { return word.starts_with("-"); }

// Reads in a fixed order: the directory first, then the first word after it, which decides between
// startup file and option. Throws UsageError for a directory that is missing or given twice and
// for a misplaced -q; whether the option itself exists is not checked here.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    FirstWord first = FindFirstWord(argc, argv);
    if (IsDirectoryWord(first.Word)) {
        int next = first.Next;
        if (first.Word == "-C") {
            if (!first.Rest.empty()) {
                // "-C DIR" arrived as one quoted argument, so the directory is already in Rest and
                // the next argument is left for the word that follows.
                line.Directory = std::string(first.Rest);
            } else if (next < argc) {
                // The argument is taken whole, blanks included, and next moves past it so that the
                // search below does not read the directory as the first word.
                line.Directory = argv[next++];
            }
        } else {
            // The whole argument after the =, blanks and all.
            const std::string_view argument = argv[first.Next - 1];
            // first.Word stops at a blank, so "--directory=my board" would give only "my"; going
            // back to the argument itself, at Next - 1, gives "my board".
            line.Directory = std::string(argument.substr(argument.find('=') + 1));
        }
        // A -C at the very end leaves Directory unset, while "--directory=" or an empty argument
        // after -C leaves it empty. The unset case is tested first because the second test
        // dereferences.
        if (!line.Directory || line.Directory->empty()) throw UsageError{std::string("-C needs a DIR") + SeeHelp};
        first = FindFirstWord(argc, argv, next);
        // Catches a second directory only directly after the first. Further on, as in "--list -C
        // x", the -C is passed to the option as an ordinary word.
        if (IsDirectoryWord(first.Word)) throw UsageError{std::string("-C DIR is given once") + SeeHelp};
    }
    if (!IsOptionWord(first.Word)) {
        // Only the first word is kept: an argument "my file.bbs" gives "my", and later arguments
        // are not looked at.
        line.StartupFile = std::string(first.Word);
        return line;
    }
    // The option comes first, then the rest of its own argument as a single word, then the later
    // arguments unchanged, even empty ones. So the one argument "--get TWO WORDS" gives the same
    // list as --get followed by a quoted "TWO WORDS".
    std::vector<std::string> words;
    words.emplace_back(first.Word);
    if (!first.Rest.empty()) words.emplace_back(first.Rest);
    for (int i = first.Next; i < argc; ++i) words.emplace_back(argv[i]);
    // -q before --set is the -q after it.
    if (IsQuietWord(words.front()) && words.size() > 1 && words[1] == "--set") std::swap(words[0], words[1]);
    // Right after --set it is --set's; right after --get it is a keyword.
    const bool takesIt = words.front() == "--set" || words.front() == "--get";
    // Runs after the swap, so "-q --set A=1" is seen as "--set -q A=1" and passes with -q at index
    // 1. "--set A=1 -q", "--list -q", a lone -q and a doubled -q after --set are refused.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (IsQuietWord(words[i]) && !(i == 1 && takesIt)) throw UsageError{"-q goes with --set"};
    }
    line.Option = OptionWords{words.front(), std::vector<std::string>(words.begin() + 1, words.end())};
    return line;
}

// Runs body with the chosen directory entered, or in the current one when none was given. board is
// declared ahead of the try block so that it outlives both body and the handler.
void InBoardDirectory(const CommandLine& line, const std::function<void()>& body) {
    files::WorkingDirectory board;
    if (line.Directory) {
        const files::EnteredDirectory entered = board.Enter(*line.Directory);
        // The refusal is checked before the general failure, so a link that is not followed ends
        // as a file halt, while a missing or unsearchable directory becomes a usage error with the
        // system's own message.
        files::CheckFileStep(entered.Refused, files::places::StartupLink);
        if (!entered.Entered()) {
            throw UsageError{"-C " + *line.Directory + ": " +
                             std::error_code(entered.Error, std::generic_category()).message()};
        }
    }
    // Entering the directory stays outside the try, so its halts are not touched by the handler
    // below.
    try {
        body();
    } catch (halt::IoHalt& halt) {
        // Only a catalogue that was not found gets the longer explanation; other halts pass
        // through unchanged.
        if (halt.Place != files::places::CatalogueOpen || halt.ErrorNumber != halt::FileNotFound) throw;
        // Caught by non-const reference and passed on with a bare throw, so the Detail set here
        // travels with the same halt. For "-C boards" it reads like "Cannot open Vnconfig.dat in
        // boards: No such file or directory"; the hint about -C is added only when no directory
        // was named.
        halt.Detail = "Cannot open " + std::string(options::CatalogueFileName) + " in " +
                      text::PrintableName(line.Directory ? *line.Directory : files::CurrentDirectoryName()) +
                      ": No such file or directory";
        if (!line.Directory) halt.Detail += "; run vnconfig in the board's directory, or name it with -C DIR";
        throw;
    }
}

// line.Option must be set, as it is dereferenced without a test; a line that holds a StartupFile
// does not belong here. The directory is entered even for --help and --version, so these fail as
// well when DIR is bad.
int RunOption(const CommandLine& line, text::Sink& out, text::Sink& err) {
    const OptionWords& words = *line.Option;
    const Ending ending = RunToEnd(HaltLineTo::StandardError, out, err, [&](Ending& ending) {
        InBoardDirectory(line, [&] { RunNamedOption(words, ending); });
    });
    // Only --set changes anything; the others print, and end with their reader.
    return Finish(ending, words.Option == "--set" ? ClosedPipe::IsAFault : ClosedPipe::EndsQuietly, out, err);
}

}  // namespace driver
