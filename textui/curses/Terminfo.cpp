/*
 * Answers capability queries from the curses library's current terminal, which Load sets up and
 * the destructor frees. The object itself holds no data, so its methods depend on that global
 * state staying as Load left it. Missing capabilities come back in one form for each kind: an
 * empty string, -1 or false.
 */
#include "textui/curses/Terminfo.h"

#include <curses.h>
#include <term.h>

#include <string_view>
#include <utility>

namespace textui {

namespace {

// We write the strings ourselves, so delays like "$<5>" (for terminals that
// needed padding) must not reach the screen.
std::string WithoutPadding(const char* text) {
    const std::string_view whole(text);
    if (whole.find("$<") == std::string_view::npos) return std::string(whole);
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            // With "ab$<5>c", q stops at the '>' and p jumps to it, so the loop goes on at 'c' and
            // "abc" is left. "$<>" and "$<x>" hold no delay and are copied as text.
            const char* q = p + 2;
            while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
            if (*q == '>' && q > p + 2) {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool SetUp(const std::string& type, int fd) {
    int status = 0;
    // Given a status pointer, setupterm returns an error; with a null one it would print a message
    // and exit the program.
    return setupterm(type.c_str(), fd, &status) == OK && status == 1;
}

}  // namespace

std::shared_ptr<TerminfoDescription> TerminfoDescription::Load(const std::string& type, int fd) {
    bool loaded = SetUp(type, fd);
    constexpr std::pair<std::string_view, const char*> families[] = {
        {"xterm", "xterm"}, {"tmux", "screen"}, {"screen", "screen"}, {"rxvt", "rxvt"},   {"linux", "linux"},
        {"vt2", "vt220"},   {"vt1", "vt100"},   {"putty", "xterm"},   {"konsole", "xterm"}, {"gnome", "xterm"},
    };
    // A type not known falls back to the first family its name starts with, if any.
    for (const auto& [prefix, family] : families) {
        // An unknown "tmux-256color" is tried as "screen". The search ends at the first matching
        // prefix even if that family is unknown too, and a type that is itself the family is not
        // tried twice.
        if (!type.starts_with(prefix)) continue;
        if (!loaded && type != family) loaded = SetUp(family, fd);
        break;
    }
    return loaded ? std::make_shared<TerminfoDescription>() : nullptr;
}

TerminfoDescription::~TerminfoDescription() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

std::string TerminfoDescription::String(const char* name) const {
    const char* value = tigetstr(name);
    // Null means the terminal lacks the capability, -1 that the name is no string capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return WithoutPadding(value);
}

int TerminfoDescription::Number(const char* name) const {
    const int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

bool TerminfoDescription::Flag(const char* name) const { return tigetflag(name) > 0; }

std::string TerminfoDescription::Expand(const std::string& capability, int first, int second) const {
    if (capability.empty()) return {};
    // The result lies in the library's own buffer, which later calls reuse, hence the copy.
    const char* value = tiparm(capability.c_str(), first, second);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace textui
