// The terminfo database as a terminal description, kept apart because the
// curses headers define a macro for every capability name.
#pragma once

#include <memory>
#include <string>

#include "textui/terminal/TerminalDescription.h"

namespace textui {

class TerminfoDescription final : public TerminalDescription {
public:
    // The description of the terminal type for the terminal on fd, or of the
    // family a type this machine does not know belongs to; null when neither
    // is known here. One at a time: it is the library's current terminal.
    static std::shared_ptr<TerminfoDescription> Load(const std::string& type, int fd);

    TerminfoDescription() = default;
    ~TerminfoDescription() override;
    TerminfoDescription(const TerminfoDescription&) = delete;
    TerminfoDescription& operator=(const TerminfoDescription&) = delete;

    std::string String(const char* name) const override;
    int Number(const char* name) const override;
    bool Flag(const char* name) const override;
    std::string Expand(const std::string& capability, int first, int second = 0) const override;
};

}  // namespace textui
