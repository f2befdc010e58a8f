// Option catalogues of any size, made up the same way on every run, so the
// benchmarks and the reference frame agree on what page 1 shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

struct GeneratedOption {
    std::string Name;         // nine characters: six letters and the index, so no name begins another
    char Kind = 'N';          // every fourteenth option, the letter A of each page, is a switch
    std::string Description;  // 20 to 50 characters, never the words a value shows
};

inline std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline GeneratedOption MakeOption(int index)
{
    static constexpr std::array<std::string_view, 32> words = {
        "number", "of", "nodes", "the", "board", "runs", "caller", "message", "area", "time", "limit",
        "per", "day", "upload", "download", "ratio", "security", "level", "screen", "colour", "modem",
        "port", "speed", "after", "before", "logon", "mail", "file", "transfer", "queue", "bulletin", "menu"};
    const auto i = static_cast<std::uint32_t>(index);
    std::uint32_t h = Mix(i + 1);
    GeneratedOption option;
    for (int k = 0; k < 6; ++k) {
        option.Name += static_cast<char>('A' + h % 26);
        h = Mix(h);
    }
    std::string digits = std::to_string(index % 1000);
    option.Name += std::string(3 - digits.size(), '0') + digits;

    if (index % 14 == 0) {
        option.Kind = 'N';
    } else if (index % 14 == 7) {
        option.Kind = 'Y';
    } else {
        std::uint32_t pick = Mix(h) % 10;
        option.Kind = pick < 4 ? '#' : pick < 7 ? 'Y' : 'N';
    }

    std::size_t length = 20 + Mix(h + 7) % 31;
    option.Description = "Setting " + std::to_string(index + 1) + ":";
    std::uint32_t w = Mix(h + 13);
    while (option.Description.size() < length) {
        option.Description += ' ';
        option.Description += words[w % words.size()];
        w = Mix(w);
    }
    option.Description.resize(length);
    if (option.Description.back() == ' ') option.Description.back() = '.';
    return option;
}

// "Vnconfig.dat" with that many options, CR LF line ends.
inline std::string CatalogueText(int count)
{
    std::string text = "* Generated catalogue of " + std::to_string(count) + " options\r\n";
    for (int i = 0; i < count; ++i) {
        GeneratedOption option = MakeOption(i);
        text += option.Name + "," + option.Kind + "," + option.Description + ",\r\n";
    }
    return text;
}

// The line of page position k (letter 'A' + k) as the option page draws it,
// a number option at its default and a switch as given.
inline std::string OptionLine(const GeneratedOption& option, int k, bool switchOn)
{
    std::string line = "       ";
    line += static_cast<char>('A' + k);
    line += " - ";
    line += option.Description;
    if (line.size() < 61) line.resize(61, ' ');
    if (option.Kind == '#') line += "  Default";
    else line += switchOn ? "  Yes" : "  No";
    return line;
}

inline bool SwitchOnByDefault(const GeneratedOption& option) { return option.Kind == 'Y'; }

}  // namespace bench
