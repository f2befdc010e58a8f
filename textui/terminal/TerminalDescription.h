// What the profile asks of a terminal's description: its capabilities by
// name, and the expansion of a parameterised one. The curses edge answers
// from the terminfo database; tests answer from tables.
#pragma once

#include <string>

namespace textui {

class TerminalDescription {
public:
    virtual ~TerminalDescription() = default;

    // A string capability without its padding marks; empty when absent.
    virtual std::string String(const char* name) const = 0;
    virtual int Number(const char* name) const = 0;  // -1 when absent
    virtual bool Flag(const char* name) const = 0;

    // A parameterised string with its parameters filled in; empty for an empty one.
    virtual std::string Expand(const std::string& capability, int first, int second = 0) const = 0;
};

}  // namespace textui
