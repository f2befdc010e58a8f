// The terminal description, kept apart because the curses headers define a
// macro for every capability name.
#pragma once

#include <string>

namespace textui::terminfo {

// Loads the description of the terminal type for the terminal on fd. False
// when the type is not known here.
bool Load(const std::string& type, int fd);
void Unload();

// A string capability without its padding marks; empty when absent.
std::string String(const char* name);
int Number(const char* name);  // -1 when absent
bool Flag(const char* name);

// A parameterised string with its parameters filled in; empty for an empty one.
std::string Expand(const std::string& capability, int first, int second = 0);

}  // namespace textui::terminfo
