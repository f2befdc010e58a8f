#include "textui/curses/Terminfo.h"

#include <curses.h>
#include <term.h>

#include <iterator>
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

// The entry alone: given no terminal, the library neither reads nor keeps
// its modes and size, which the backend looks after itself (the size, where
// the terminal cannot tell it, is then the entry's or what LINES and COLUMNS
// say, as it would be either way). Nor does it read the entry's extended
// capabilities, none of which is asked for.
bool SetUp(const std::string& type) {
    use_extended_names(FALSE);
    int status = 0;
    return setupterm(type.c_str(), -1, &status) == OK && status == 1;
}

// A capability cancelled in the entry (by "name@") is as absent.
const char* Present(const char* value) { return value == reinterpret_cast<const char*>(-1) ? nullptr : value; }

}  // namespace

std::shared_ptr<TerminfoDescription> TerminfoDescription::Load(const std::string& type) {
    bool loaded = SetUp(type);
    constexpr std::pair<std::string_view, const char*> families[] = {
        {"xterm", "xterm"}, {"tmux", "screen"}, {"screen", "screen"}, {"rxvt", "rxvt"},   {"linux", "linux"},
        {"vt2", "vt220"},   {"vt1", "vt100"},   {"putty", "xterm"},   {"konsole", "xterm"}, {"gnome", "xterm"},
    };
    // A type not known falls back to the first family its name starts with, if any.
    for (const auto& [prefix, family] : families) {
        if (!type.starts_with(prefix)) continue;
        if (!loaded && type != family) loaded = SetUp(family);
        break;
    }
    return loaded ? std::make_shared<TerminfoDescription>(cur_term) : nullptr;
}

// Read once from the entry just loaded, the library's current one, by their
// places in it (term.h's names for them).
TerminfoDescription::TerminfoDescription(term* loaded) : terminal_(loaded) {
    const char* const standard[] = {
        cursor_address, parm_right_cursor, clear_screen, exit_attribute_mode, enter_bold_mode, enter_blink_mode,
        enter_reverse_mode, set_a_foreground, set_a_background, enter_alt_charset_mode, exit_alt_charset_mode,
        acs_chars, ena_acs, enter_ca_mode, exit_ca_mode, keypad_xmit, keypad_local, cursor_normal,
        key_up, key_down, key_left, key_right, key_home, key_end, key_ppage, key_npage, key_ic, key_dc, key_b2,
        key_btab, key_enter,
    };
    static_assert(std::size(standard) == static_cast<std::size_t>(StringCap::KeyF1));
    const char* const functionKeys[] = {
        key_f1,  key_f2,  key_f3,  key_f4,  key_f5,  key_f6,  key_f7,  key_f8,  key_f9,  key_f10,
        key_f11, key_f12, key_f13, key_f14, key_f15, key_f16, key_f17, key_f18, key_f19, key_f20,
        key_f21, key_f22, key_f23, key_f24, key_f25, key_f26, key_f27, key_f28, key_f29, key_f30,
        key_f31, key_f32, key_f33, key_f34, key_f35, key_f36, key_f37, key_f38, key_f39, key_f40,
        key_f41, key_f42, key_f43, key_f44, key_f45, key_f46, key_f47, key_f48, key_f49, key_f50,
        key_f51, key_f52, key_f53, key_f54, key_f55, key_f56, key_f57, key_f58, key_f59, key_f60,
    };
    static_assert(std::size(functionKeys) == FunctionKeyCount);
    std::size_t at = 0;
    for (const char* value : standard) strings_[at++] = Present(value);
    for (const char* value : functionKeys) strings_[at++] = Present(value);

    numbers_ = {max_colors, columns, lines};
    flags_ = {auto_right_margin > 0, eat_newline_glitch > 0, back_color_erase > 0};
}

TerminfoDescription::~TerminfoDescription() { del_curterm(terminal_); }

std::string TerminfoDescription::String(StringCap cap) const {
    const char* value = strings_[static_cast<std::size_t>(cap)];
    return value == nullptr ? std::string() : WithoutPadding(value);
}

int TerminfoDescription::Number(NumberCap cap) const {
    const int value = numbers_[static_cast<std::size_t>(cap)];
    return value < 0 ? -1 : value;
}

bool TerminfoDescription::Flag(FlagCap cap) const { return flags_[static_cast<std::size_t>(cap)]; }

std::string TerminfoDescription::Expand(const std::string& capability, int first, int second) const {
    if (capability.empty()) return {};
    // The result lies in the library's own buffer, which later calls reuse, hence the copy.
    const char* value = tiparm(capability.c_str(), first, second);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace textui
