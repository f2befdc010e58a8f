#include "textui/curses/Terminfo.h"

#include <curses.h>
#include <term.h>

namespace textui::terminfo {

namespace {

// We write the strings ourselves, so delays like "$<5>" (for terminals that
// needed padding) must not reach the screen.
std::string WithoutPadding(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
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

}  // namespace

bool Load(const std::string& type, int fd) {
    int status = 0;
    return setupterm(type.c_str(), fd, &status) == OK && status == 1;
}

void Unload() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

std::string String(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return WithoutPadding(value);
}

int Number(const char* name) {
    const int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

std::string Expand(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    const char* value = tiparm(capability.c_str(), first, second);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace textui::terminfo
