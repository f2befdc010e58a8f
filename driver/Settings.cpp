#include "driver/Settings.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "driver/CommandLine.h"
#include "driver/NamedFile.h"
#include "driver/Places.h"
#include "driver/Save.h"
#include "edit/CatalogueFile.h"
#include "edit/StartupFile.h"
#include "files/Places.h"
#include "files/Resolution.h"
#include "files/StartupLocation.h"
#include "files/StartupSave.h"
#include "files/WorkingDirectory.h"
#include "options/OptionCatalogue.h"
#include "options/OptionKind.h"
#include "options/StartupFile.h"
#include "text/Cp437.h"
#include "text/PrintableName.h"
#include "text/Text.h"
#include "textui/Errors.h"

namespace driver {

namespace {

// Letters to change, add, drop or swap to turn one text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The closest keyword at most two letters from a mistyped one, the first in
// the catalogue of equally close ones; none when none is that near, or when
// the nearest shares no letter with it.
const options::OptionEntry* NearMiss(const options::OptionTable& table, const std::string& keyword) {
    constexpr std::size_t MostLettersApart = 2;
    const std::optional<std::string> cp437 = text::Utf8ToCp437(keyword);
    if (!cp437 || cp437->empty()) return nullptr;
    const std::string typed = text::UpperCaseText(*cp437);
    const options::OptionEntry* nearest = nullptr;
    std::size_t nearestDistance = MostLettersApart + 1;
    const std::vector<bool> reached = options::KeywordsReach(table);
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const options::OptionEntry& entry = table.Entries[i];
        if (!reached[i]) continue;
        const std::size_t distance = EditDistance(typed, entry.Name);
        if (distance < nearestDistance && distance < std::max(typed.size(), entry.Name.size())) {
            nearest = &entry;
            nearestDistance = distance;
        }
    }
    return nearest;
}

const options::OptionEntry& NamedOption(const options::OptionTable& table, const std::string& keyword) {
    const options::OptionEntry* entry = options::FindByKeyword(table, keyword);
    if (entry != nullptr) return *entry;
    if (const options::OptionEntry* near = NearMiss(table, keyword)) {
        throw UsageError{"no option " + keyword + " (did you mean " + text::Cp437ToUtf8(near->Name) + "?)"};
    }
    throw UsageError{"no switch or number option is named " + keyword};
}

// One line on standard error for each startup line the reading could not
// take as written; the run goes on with what the reading made of it.
void SayUnkeptLines(const std::string& startupFileName, const options::OptionTable& table,
                    const std::vector<options::UnkeptLine>& unkept, Ending& ending) {
    for (const options::UnkeptLine& line : unkept) {
        std::string said = "vnconfig: " + text::PrintableName(startupFileName) + " line " +
                           std::to_string(line.LineNumber) + ": " + text::ShownCp437(line.Text, ending.ErrForm);
        if (line.Why == options::UnkeptLine::Reason::NamesNoOption) {
            said += " names no option";
        } else {
            said += line.Why == options::UnkeptLine::Reason::NotANumber ? " is not a number"
                                                                        : " does not fit in 16 bits";
            said += "; shown as " + options::PlainValueText(table[line.Entry]);
        }
        ending.Err += said + '\n';
    }
}

// Reads the settings of --list and --get; only reads, so takes no lock.
void ReadSettings(options::OptionTable& table, const files::StartupLocation& startup, Ending& ending) {
    options::LinesRead read;
    edit::ReadStartupFile(table, startup, &read);
    SayUnkeptLines(startup.Name, table, read.Unkept, ending);
}

// A startup file named on the command line must be there: a mistyped node
// name must not configure another node. A link the rule refuses halts as
// the editor does; nothing but a plain file is opened. The resolution is the
// one an edit holds on to.
files::Resolution NamedStartupFile(const std::string& name, bool forWriting) {
    if (name.size() > text::MaxTextLength) {
        throw UsageError{"the startup file's name is longer than " + std::to_string(text::MaxTextLength) +
                         " characters"};
    }
    NamedStartup named = LookUpNamedStartup(name);
    files::Resolution& found = named.Found;
    files::CheckStartupLinks(found);
    const auto mustExist = [&name](const std::string& reason) {
        return UsageError{"Cannot open " + name + ": " + reason +
                          "; a named startup file must exist (an empty one starts a new node)"};
    };
    if (!found.Found()) throw mustExist(std::error_code(found.UnreachableError, std::generic_category()).message());
    if (found.Status.Directory) throw mustExist("Is a directory");
    if (!found.Status.Regular) throw mustExist("it is not a plain file");
    if (forWriting && !named.Edited()) throw UsageError{"the startup file " + name + " is read-only"};
    return std::move(found);
}

// Startup.bbs, located once and its links checked before anything is read.
files::StartupLocation DefaultStartupFile() {
    files::StartupLocation startup = edit::LocateStartupFile(DefaultStartupFileName);
    files::CheckStartupLinks(startup.Startup);
    return startup;
}

// The startup file of --list and --get, located once and its links checked
// before anything is read.
files::StartupLocation StartupFileOf(const std::vector<std::string>& words, std::size_t at, bool forWriting) {
    if (words.size() <= at) return DefaultStartupFile();
    for (std::size_t i = at; i < words.size(); ++i) {
        if (IsOptionWord(words[i])) throw UsageError{"an option cannot follow here: " + words[i]};
    }
    if (words.size() > at + 1) throw UsageError{"one startup file at most, not " + words[at + 1]};
    return edit::LocateStartupFile(NamedStartupFile(words[at], forWriting));
}

// The value a switch takes, in any letter case.
std::optional<bool> SwitchValue(std::string_view text) {
    for (const char* on : {"yes", "y", "on", "1"}) {
        if (text::EqualIgnoringAsciiCase(text, on)) return true;
    }
    for (const char* off : {"no", "n", "off", "0"}) {
        if (text::EqualIgnoringAsciiCase(text, off)) return false;
    }
    return std::nullopt;
}

struct Assignment {
    std::size_t Index = 0;  // of the entry in the table
    std::int16_t Value = 0;
};

Assignment ParseAssignment(const options::OptionTable& table, const std::string& word) {
    const std::size_t equals = word.rfind('=');
    const std::string keyword = word.substr(0, equals);
    const std::string text = word.substr(equals + 1);
    if (keyword.empty()) throw UsageError{word + ": an assignment is KEYWORD=VALUE"};
    const options::OptionEntry& entry = NamedOption(table, keyword);
    options::OptionEntry changed = entry;
    if (options::KindOf(entry.Kind) == options::ValueKind::Switch) {
        const std::optional<bool> on = SwitchValue(text);
        if (!on) throw UsageError{word + ": a switch takes Yes, No, Y, N, On, Off, 1 or 0"};
        options::SetSwitch(changed, *on);
    } else {
        const options::TypedNumber number = options::CheckTypedNumber(text);
        if (number.Verdict != options::NumberVerdict::Taken) {
            throw UsageError{word + ": ", text,
                             options::RefusalReason(number.Verdict) + "; a number takes " +
                                 std::string(options::NumberRangeText) + ", in decimal or as $ and hex digits"};
        }
        changed.Value = number.Value;
    }
    return {static_cast<std::size_t>(&entry - table.Entries.data()), changed.Value};
}

}  // namespace

void ListSettings(const std::vector<std::string>& words, Ending& ending) {
    const files::StartupLocation startup = StartupFileOf(words, 0, false);
    options::OptionTable table;
    std::vector<int> catalogueLines;
    edit::LoadOptionCatalogue(table, &catalogueLines);
    ReadSettings(table, startup, ending);
    const std::vector<bool> reached = options::KeywordsReach(table);
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const options::OptionEntry& entry = table.Entries[i];
        if (options::KindOf(entry.Kind) != options::ValueKind::None && options::NameOutOfReach(entry.Name)) {
            ending.Err += "vnconfig: " + std::string(options::CatalogueFileName) + " line " +
                          std::to_string(catalogueLines[i]) +
                          ": a name that is empty or holds a NUL or = cannot be given back; not listed\n";
        }
        // Listing an entry no keyword reaches would set another when the list is given back.
        if (!reached[i]) continue;
        ending.Out += text::ShownCp437(entry.Name, ending.OutForm) + '=' + options::PlainValueText(entry) + '\n';
    }
}

// After --get the next word is always a keyword, whatever it begins with.
void GetSetting(const std::vector<std::string>& words, Ending& ending) {
    if (words.empty() || words.front().empty()) throw UsageError{"--get needs a KEYWORD"};
    const files::StartupLocation startup = StartupFileOf(words, 1, false);
    options::OptionTable table;
    edit::LoadOptionCatalogue(table);
    const options::OptionEntry& entry = NamedOption(table, words.front());
    ReadSettings(table, startup, ending);
    ending.Out += options::PlainValueText(entry) + '\n';
}

// After --set and its -q, a word with "=" is always an assignment, whatever
// it begins with; the last word may be the startup file.
void SetSettings(const std::vector<std::string>& words, Ending& ending) {
    const bool quiet = !words.empty() && (words.front() == "-q" || words.front() == "--quiet");
    std::vector<std::string> assignments;
    std::optional<std::string> lastWord;  // a startup file, unless it names an option
    for (std::size_t i = quiet ? 1 : 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.find('=') != std::string::npos) {
            assignments.push_back(word);
        } else if (IsOptionWord(word)) {
            throw UsageError{"an option cannot follow here: " + word};
        } else if (i + 1 == words.size()) {
            lastWord = word;
        } else {
            throw UsageError{word + ": an assignment is KEYWORD=VALUE"};
        }
    }
    if (assignments.empty()) {
        throw UsageError{lastWord ? *lastWord + ": an assignment is KEYWORD=VALUE" : "--set needs KEYWORD=VALUE"};
    }

    options::OptionTable table;
    edit::LoadOptionCatalogue(table);
    if (lastWord && options::FindByKeyword(table, *lastWord) != nullptr) {
        throw UsageError{*lastWord + ": an assignment is KEYWORD=VALUE"};
    }
    // Every assignment is checked before anything is read or written.
    std::vector<Assignment> parsed;
    for (const std::string& word : assignments) parsed.push_back(ParseAssignment(table, word));
    // The editor's lock and save: a script and the screen never save over each other.
    edit::StartupFileEdit startupFile(lastWord ? NamedStartupFile(*lastWord, true)
                                                  : files::Resolve(DefaultStartupFileName, "edit"));
    for (const std::string& notice : startupFile.UnlockedNotices()) ending.Err += "vnconfig: " + notice + '\n';
    startupFile.Read(table);
    // A file mistaken for a startup file (a system file typed by mistake) would lose every line.
    if (startupFile.Lines().NoLineNamesAnOption()) {
        throw halt::IoHalt{halt::AccessDenied, places::StartupHoldsNoOption,
                            text::PrintableName(startupFile.Location().Name) +
                                " holds no line of this catalogue: not saved"};
    }
    const options::OptionTable before = table;
    for (const Assignment& assignment : parsed) table.Entries[assignment.Index].Value = assignment.Value;
    const bool changed = !std::equal(before.Entries.begin(), before.Entries.end(), table.Entries.begin(),
                                     [](const auto& a, const auto& b) { return a.Value == b.Value; });
    if (!changed) return;
    const SavedFile saved = SaveEditedStartupFile(table, startupFile);
    if (!quiet) {
        for (const std::string& line : saved.ClosingLines) ending.Out += line + "\r\n";
    }
    if (!saved.Notice.empty()) ending.Err += saved.Notice + '\n';
    if (saved.EndSignal != 0) throw textui::Terminated{saved.EndSignal};
}

// Reads both files through one catalogue; only reads, so takes no lock.
void DiffSettings(const std::vector<std::string>& words, Ending& ending) {
    for (const std::string& word : words) {
        if (IsOptionWord(word)) throw UsageError{"an option cannot follow here: " + word};
    }
    if (words.size() > 2) throw UsageError{"--diff compares two startup files, not " + words[2]};
    // Each file is read where its name led when it was checked.
    const files::StartupLocation newFile =
        words.empty() ? DefaultStartupFile() : edit::LocateStartupFile(NamedStartupFile(words.back(), false));
    std::string oldName;
    if (words.size() == 2) {
        oldName = words.front();
    } else {
        // The backup the last save in this directory made, whichever node it saved.
        const files::Handle here = files::CurrentDirectory();
        const std::string backup = files::FindBackupName(here, files::CanList(here));
        if (!files::StatusAt(here.Get(), backup).Present) {
            throw UsageError{"--diff: no " + std::string(files::BackupRenameName) + " in " +
                             files::CurrentDirectoryName() + "; name two files"};
        }
        oldName = backup;
    }
    const files::StartupLocation oldFile = edit::LocateStartupFile(NamedStartupFile(oldName, false));

    options::OptionTable oldTable;
    edit::LoadOptionCatalogue(oldTable);
    options::OptionTable newTable = oldTable;
    options::LinesRead oldRead;
    options::LinesRead newRead;
    edit::ReadStartupFile(oldTable, oldFile, &oldRead);
    edit::ReadStartupFile(newTable, newFile, &newRead);
    const std::vector<bool> reached = options::KeywordsReach(newTable);
    for (std::size_t i = 0; i < newTable.Entries.size(); ++i) {
        const options::OptionEntry& was = oldTable.Entries[i];
        const options::OptionEntry& is = newTable.Entries[i];
        if (was.Value == is.Value || !reached[i]) continue;
        ending.Out += text::ShownCp437(is.Name, ending.OutForm) + "  " + options::PlainValueText(was) + " -> " +
                      options::PlainValueText(is) + '\n';
    }
    for (const auto& [side, unkept] : {std::pair{"OLD", &oldRead}, std::pair{"NEW", &newRead}}) {
        for (const options::UnkeptLine& line : unkept->Unkept) {
            if (line.Why != options::UnkeptLine::Reason::NamesNoOption) continue;
            ending.Out += std::string(side) + " line " + std::to_string(line.LineNumber) +
                          " not kept: " + text::ShownCp437(line.Text, ending.OutForm) + '\n';
        }
    }
    // As diff and cmp: 1 when anything differs.
    if (!ending.Out.empty()) {
        ending.ExitCode = ExitDifferent;
        ending.ExitCodeSaysOut = true;
    }
}

}  // namespace driver
