// The terminfo database as a terminal description, kept apart because the
// curses headers define a macro for every capability name.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "textui/terminal/TerminalDescription.h"

struct term;

namespace textui {

class TerminfoDescription final : public TerminalDescription {
public:
    // The description of the terminal type, or of the family a type this
    // machine does not know belongs to; null when neither is known here.
    static std::shared_ptr<TerminfoDescription> Load(const std::string& type);

    explicit TerminfoDescription(term* loaded);
    ~TerminfoDescription() override;
    TerminfoDescription(const TerminfoDescription&) = delete;
    TerminfoDescription& operator=(const TerminfoDescription&) = delete;

    std::string String(StringCap cap) const override;
    int Number(NumberCap cap) const override;
    bool Flag(FlagCap cap) const override;
    std::string Expand(const std::string& capability, int first, int second = 0) const override;

private:
    term* terminal_;  // the library's entry, which holds the strings below
    std::array<const char*, StringCapCount> strings_{};  // null where absent
    std::array<int, 3> numbers_{};
    std::array<bool, 3> flags_{};
};

}  // namespace textui
