/*
 * Reads startup lines into the option table through a trie of the option names. Each line is
 * trimmed and upper-cased, matched to an entry by its beginning, and the rest is handed to that
 * entry as its value; what fails is counted and, on request, recorded with its reason. The trie is
 * built once from the table and gives entry indexes, so it fits only tables with the same entries
 * in the same order.
 */
#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "options/OptionKind.h"
#include "options/OutOfMemory.h"
#include "options/Places.h"
#include "options/StartupFile.h"
#include "text/Text.h"

namespace options {
namespace {

constexpr std::size_t MaxReservedNodes = 1024;

// Called only after a line failed. The number is converted a second time to tell the reasons
// apart: if it converts, it was the range that refused it. Without a match the default
// NamesNoOption stands.
UnkeptLine Unkept(int lineNumber, std::string_view asWritten, int match, std::string_view afterName) {
    UnkeptLine unkept{lineNumber, std::string(text::TrimmedView(asWritten)), match};
    if (match >= 0) {
        const bool converts = text::ConvertNumber(afterName).Ok;
        unkept.Why = converts ? UnkeptLine::Reason::DoesNotFit : UnkeptLine::Reason::NotANumber;
    }
    return unkept;
}

// A read error ends the reading; the file's caller decides what it means.
int ApplyLines(OptionTable& table, const StartupNameIndex& index, LineSource& lines, LinesRead* read) {
    int notKept = 0;
    int lineNumber = 0;
    std::string line;
    std::string asWritten;
    std::string_view got;
    line.reserve(text::MaxTextLength);  // one allocation for the longest line
    while (lines.ReadLine(got, line)) {
        // Upper-cased in place: a line read where it lies is copied first.
        if (got.data() != line.data()) {
            line.assign(got.data(), got.size());
        }
        ++lineNumber;
        // Copied before the upper-casing below, so that a report shows the file's own letter case.
        if (read != nullptr) {
            asWritten = line;
        }
        for (char& c : line) {
            c = text::UpperCaseChar(c);
        }
        const std::string_view normalised = text::TrimmedView(line);
        if (normalised.empty()) {
            if (read != nullptr) {
                ++read->Blank;
            }
            continue;
        }
        const int match = index.Match(normalised);
        // A number is the whole rest of the line.
        const std::string_view afterName = match < 0 ? std::string_view() : normalised.substr(table[match].Name.size());
        if (match < 0 || !ApplyStartupLine(table[match], afterName)) {
            ++notKept;
            if (read != nullptr) {
                read->Unkept.push_back(Unkept(lineNumber, asWritten, match, afterName));
            }
        }
    }
    // Lines is set here while Blank and Unkept are added to, so the three agree only if read came
    // in fresh.
    if (read != nullptr) {
        read->Lines = lineNumber;
    }
    return notKept;
}

}  // namespace

StartupNameIndex::StartupNameIndex(const OptionTable& table) {
    // A node a letter at most: a small catalogue's trie takes one
    // allocation, a large one grows from there, as names share prefixes.
    std::size_t letters = 1;
    for (const OptionEntry& entry : table.Entries) {
        letters += entry.Name.size();
    }
    nodes_.reserve(std::min(letters, MaxReservedNodes));
    // Node 0 is the root; its children are found through firstLetters_, not through FirstChild.
    nodes_.emplace_back();
    for (int i = 0; i <= table.LastOption(); ++i) {
        const OptionEntry& entry = table[i];
        const ValueKind kind = KindOf(entry.Kind);
        const bool number = kind == ValueKind::Number;
        if (entry.Name.empty() || kind == ValueKind::None) {
            continue;
        }
        // The reference is taken after Insert has grown the array, and nothing is added while it
        // is held.
        Node& node = nodes_[Insert(entry.Name)];
        if (node.WholeLine < 0) {
            node.WholeLine = i;
        }
        if (number && node.Number < 0) {
            node.Number = i;
        }
    }
}

// Remembers the last number option passed and falls back to it when the walk ends. With a number
// option AB and a switch ABC, "ABC" gives the switch, "AB12" gives AB with "12" left over, and
// "ABCD" gives AB with "CD" left over.
int StartupNameIndex::Match(std::string_view line) const {
    int best = -1;
    int node = 0;
    // A walk by pointer: the fuzz build traces every comparison of two numbers.
    for (const char *c = line.data(), *end = c + line.size(); c != end; ++c) {
        node = Child(node, *c);
        if (node < 0) {
            break;
        }
        const Node& found = nodes_[static_cast<std::size_t>(node)];
        if (c + 1 == end && found.WholeLine >= 0) {
            return found.WholeLine;
        }
        if (found.Number >= 0) {
            best = found.Number;
        }
    }
    return best;
}

int StartupNameIndex::Child(int node, char c) const {
    if (node == 0) {
        // The cast keeps bytes above 127 from becoming negative indexes; taking 1 off turns an
        // empty slot's 0 into -1.
        return firstLetters_[static_cast<unsigned char>(c)] - 1;
    }
    for (int child = nodes_[static_cast<std::size_t>(node)].FirstChild; child >= 0;
         child = nodes_[static_cast<std::size_t>(child)].NextSibling) {
        if (nodes_[static_cast<std::size_t>(child)].Label == c) {
            return child;
        }
    }
    return -1;
}

std::size_t StartupNameIndex::Insert(std::string_view name) {
    int node = 0;
    for (char c : name) {
        int child = Child(node, c);
        if (child < 0) {
            child = static_cast<int>(nodes_.size());
            Node added;
            added.Label = c;
            if (node == 0) {
                firstLetters_[static_cast<unsigned char>(c)] = child + 1;
            } else {
                // The new node goes to the front of the sibling list, linked by index because
                // push_back may move the array.
                added.NextSibling = nodes_[static_cast<std::size_t>(node)].FirstChild;
                nodes_[static_cast<std::size_t>(node)].FirstChild = child;
            }
            nodes_.push_back(added);
        }
        node = child;
    }
    return static_cast<std::size_t>(node);
}

bool LinesRead::NoLineNamesAnOption() const {
    const auto namesNone = [](const UnkeptLine& line) { return line.Why == UnkeptLine::Reason::NamesNoOption; };
    // Of 5 lines with 2 blank, all 3 others must be unkept and nameless; a single line taken makes
    // the sizes differ. An empty or blank file gives false.
    return Lines > Blank && static_cast<int>(Unkept.size()) == Lines - Blank &&
           std::all_of(Unkept.begin(), Unkept.end(), namesNone);
}

int ReadStartupLines(OptionTable& table, LineSource& lines, const std::string& startupFileName, LinesRead* read) {
    try {
        // The index is built inside the try, so running out of memory there halts the same way.
        return ApplyLines(table, StartupNameIndex(table), lines, read);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryHalt(places::StartupMemory, "settings", startupFileName);
    }
}

int ReadStartupLines(OptionTable& table, const StartupNameIndex& index, LineSource& lines) {
    // No catch here: std::bad_alloc reaches the caller as it is.
    return ApplyLines(table, index, lines, nullptr);
}

}  // namespace options
