// The startup file reader on arbitrary bytes against a fixed catalogue, and the
// round trip through the writer's lines: what was read, written and read again
// stays. All in memory, through the files' line reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "edit/StartupFile.h"
#include "options/OptionCatalogue.h"
#include "options/OptionKind.h"
#include "options/OptionTable.h"
#include "options/StartupFile.h"
#include "text/Text.h"

namespace {

// The harness's own checks carry no coverage instrumentation: they tell the
// fuzzer nothing about the reader.
#define UNTRACED [[clang::no_sanitize("coverage")]]

// Names that begin other names, a switch before a longer number name, blanks
// and case to trim, an accented keyword, a cut keyword, entries with no value,
// and a number option with an empty Name. No Name holds a blank, so a written
// line can only be taken by the entry it was written for.
constexpr const char* CatalogueLines[] = {
    "COMPORT,#,Serial port number,",
    "MODEMINIT,Y,Send the modem initialisation string,",
    "FIFOBUFFER,n,Use the FIFO buffer,",
    "NODE,#,Node number,",
    "NODES,#,Number of nodes,",
    "LOG,Y,Keep a log,",
    "LOGLEVEL,#,Detail of the log,",
    "--------,-,------ separator ------,",
    " \tmaxusers \t,#,Size of the user file,",
    ("\x82" "cran,y,Accented keyword,"),
    "SWITCHWITHAVERYLONGKEYWORD_ABCDEFGHIJKLMNOPQRSTUVWXYZ,N,Keyword cut to forty,",
    "TIMELIMIT,#minutes,Kind taken from a word,",
    "ASKPHONE, Y,A blank kind: no value,",
    "#",
};

options::OptionTable MakeCatalogue() {
    options::OptionTable table;
    for (const char* line : CatalogueLines) options::ParseOptionLine(line, table.Entries.emplace_back());
    return table;
}

std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && c != '\\') {
            out += c;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
            out += buffer;
        }
    }
    return out;
}

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

UNTRACED bool IsSwitch(char kind) { return kind == 'Y' || kind == 'N'; }

// The writer's lines for the table, each ending in CR LF as its file does.
void WriteFile(const options::OptionTable& table, std::string& file) {
    static std::string line;
    file.clear();
    for (const options::OptionEntry& e : table.Entries) {
        if (options::StartupLine(e, line)) {
            file += line;
            file += "\r\n";
        }
    }
}

// The lines the writer owes the table, each ending in CR LF.
UNTRACED void ExpectFile(const options::OptionTable& table, std::string& file) {
    file.clear();
    for (const options::OptionEntry& e : table.Entries) {
        if ((e.Kind == 'Y' && e.Value == 0) || (e.Kind == 'N' && e.Value != 0)) {
            file += e.Name;
            file += "\r\n";
        } else if (e.Kind == '#' && e.Value != 0) {
            char number[16];
            std::snprintf(number, sizeof number, " %d\r\n", e.Value);
            file += e.Name;
            file += number;
        }
    }
}

UNTRACED void ResetValues(const options::OptionTable& catalogue, options::OptionTable& table) {
    for (std::size_t i = 0; i < table.Entries.size(); ++i) table.Entries[i].Value = catalogue.Entries[i].Value;
}

UNTRACED void CheckShape(const options::OptionTable& catalogue, const options::OptionTable& table, const char* when) {
    if (table.Entries.size() != catalogue.Entries.size()) Broken(std::string(when) + ": entries added or removed");
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const options::OptionEntry& e = table.Entries[i];
        const options::OptionEntry& c = catalogue.Entries[i];
        if (e.Name != c.Name || e.Description != c.Description || e.Kind != c.Kind) {
            Broken(std::string(when) + ": entry " + std::to_string(i) + " changed beyond its Value");
        }
        if (IsSwitch(e.Kind) && e.Value != 0 && e.Value != 1) {
            Broken(std::string(when) + ": switch " + Printable(e.Name) + " holds " + std::to_string(e.Value));
        }
        if (e.Kind != '#' && !IsSwitch(e.Kind) && e.Value != c.Value) {
            Broken(std::string(when) + ": entry " + std::to_string(i) + " without a value was changed");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once: the catalogue is the same for every input, and the tables
    // read into only go back to its values. A reader that changed more stops
    // the run at the shape check.
    static const options::OptionTable catalogue = MakeCatalogue();
    static options::OptionTable first = catalogue;
    static options::OptionTable second = catalogue;
    static const options::StartupNameIndex names(catalogue);
    ResetValues(catalogue, first);
    ResetValues(catalogue, second);

    edit::ReadStartupBytes(first, names, std::string_view(reinterpret_cast<const char*>(data), size));
    CheckShape(catalogue, first, "first read");

    // Kept from input to input, as the tables are, so their storage is too.
    static std::string written;
    static std::string expected;
    WriteFile(first, written);
    ExpectFile(first, expected);
    if (written != expected) Broken("written \"" + Printable(written) + "\", expected \"" + Printable(expected) + "\"");

    edit::ReadStartupBytes(second, names, written);
    CheckShape(catalogue, second, "second read");
    for (std::size_t i = 0; i < first.Entries.size(); ++i) {
        const options::OptionEntry& e = first.Entries[i];
        if (second.Entries[i].Value != e.Value) {
            Broken("round trip of " + Printable(e.Name) + ": read " + std::to_string(e.Value) + ", read back " +
                   std::to_string(second.Entries[i].Value));
        }
    }
    return 0;
}
