// The terminal input decoder on arbitrary byte streams: every key it gives is
// one a PC keyboard can give, it never holds more than a sequence's worth of
// bytes, how the stream is cut into reads does not matter, and a flush at the
// end leaves nothing waiting.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "textui/KeyCodes.h"
#include "textui/terminal/KeyDecoder.h"

namespace {

using textui::KeyCode;
namespace scan = textui::scan;

// The decoder holds at most one sequence in waiting (32 bytes, some prefix
// bytes and a string's slack) plus its key queue; far more means it buffers
// whatever comes.
constexpr std::size_t MaxHeldBytes = 2048;

// Keys a terminal's own sequences may be told to give.
constexpr KeyCode OwnSequenceKeys[] = {
    {0, scan::F9}, {0, scan::F10}, {0, scan::Left}, {0, scan::Right}, {0x1B, scan::Esc}, {0x0D, scan::Enter},
};

[[noreturn]] void Broken(const char* what, KeyCode key) {
    std::fprintf(stderr, "%s: character 0x%02X, scan 0x%02X\n", what, key.Char, key.Scan);
    std::abort();
}

bool KeypadScanOf(std::uint8_t c, std::uint8_t code) {
    switch (c) {
        case '*': return code == scan::KeypadStar;
        case '+': return code == scan::KeypadPlus;
        case '-': return code == scan::KeypadMinus;
        case '.': return code == scan::KeypadPoint;
        case '0': return code == scan::Keypad0;
        case '1': return code == scan::Keypad1;
        case '2': return code == scan::Keypad2;
        case '3': return code == scan::Keypad3;
        case '4': return code == scan::Keypad4;
        case '5': return code == scan::Keypad5;
        case '6': return code == scan::Keypad6;
        case '7': return code == scan::Keypad7;
        case '8': return code == scan::Keypad8;
        case '9': return code == scan::Keypad9;
        default: return false;
    }
}

// Text beyond ASCII comes as code page 437 characters with scan code 0, as the
// PC gives a character typed on the keypad with Alt; that includes the glyphs
// below 20h and 7Fh. A key with a scan code must be that key's.
void CheckKey(KeyCode key) {
    const std::uint8_t c = key.Char;
    if (c == 0) {
        // An extended key: a scan code of the PC keyboard, the highest being Alt+Tab.
        if (key.Scan == 0 || key.Scan > scan::AltTab) Broken("no such extended key", key);
        return;
    }
    if (key.Scan == 0) return;
    bool right = false;
    switch (c) {
        case 0x1B: right = key.Scan == scan::Esc; break;
        case 0x0D: right = key.Scan == scan::Enter; break;
        case 0x08: right = key.Scan == scan::Backspace; break;
        case 0x09: right = key.Scan == scan::Tab; break;
        default:
            if (c <= 0x1A) {
                right = key.Scan == scan::OfAscii(static_cast<unsigned char>('a' + c - 1));  // Ctrl with a letter
            } else if (c < 0x20) {
                right = true;  // Ctrl with \ ] 6 -
            } else if (c < 0x7F) {
                right = key.Scan == scan::OfAscii(c) || KeypadScanOf(c, key.Scan);
            }
            break;
    }
    if (!right) Broken("a character with another key's scan code", key);
}

struct Outcome {
    std::vector<KeyCode> Keys;
    bool Break = false;
};

void Drain(textui::KeyDecoder& decoder, Outcome& out) {
    while (const auto key = decoder.TakeKey()) {
        CheckKey(*key);
        out.Keys.push_back(*key);
    }
    out.Break = decoder.TakeBreak() || out.Break;
}

void CheckFlushed(const textui::KeyDecoder& decoder) {
    if (decoder.Waiting()) {
        std::fprintf(stderr, "still waiting after the flush\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto encoding = provider.ConsumeBool() ? textui::InputEncoding::Latin1 : textui::InputEncoding::Utf8;
    textui::KeyDecoder prototype(encoding);
    const int ownSequences = provider.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < ownSequences; ++i) {
        const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(0, 40);
        const std::vector<std::uint8_t> bytes = provider.ConsumeBytes<std::uint8_t>(length);
        const KeyCode key = provider.PickValueInArray(OwnSequenceKeys);
        prototype.AddSequence(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), key);
    }
    // The stream, cut into reads of the sizes the first bytes of the rest give.
    const std::size_t cuts = provider.ConsumeIntegralInRange<std::size_t>(0, 16);
    std::vector<std::size_t> readSizes;
    for (std::size_t i = 0; i < cuts; ++i) readSizes.push_back(provider.ConsumeIntegralInRange<std::size_t>(1, 40));
    const std::vector<std::uint8_t> stream = provider.ConsumeRemainingBytes<std::uint8_t>();
    const std::string_view bytes(reinterpret_cast<const char*>(stream.data()), stream.size());

    Outcome whole;
    {
        textui::KeyDecoder decoder = prototype;
        decoder.Feed(bytes);
        decoder.Flush();
        Drain(decoder, whole);
        CheckFlushed(decoder);
    }

    // Byte by byte or in the given reads, watching what the decoder keeps.
    Outcome pieces;
    pieces.Keys.reserve(2 * stream.size() + 16);  // so the harness allocates nothing while measuring
    {
        textui::KeyDecoder decoder = prototype;
        const std::size_t held = __sanitizer_get_current_allocated_bytes();
        std::size_t position = 0;
        for (std::size_t read = 0; position < bytes.size(); ++read) {
            const std::size_t length = readSizes.empty() ? 1 : readSizes[read % readSizes.size()];
            decoder.Feed(bytes.substr(position, length));
            position += std::min(length, bytes.size() - position);
            Drain(decoder, pieces);
            const std::size_t now = __sanitizer_get_current_allocated_bytes();
            if (now > held + MaxHeldBytes) {
                std::fprintf(stderr, "the decoder holds %zu bytes more after %zu bytes of input\n", now - held,
                             position);
                std::abort();
            }
        }
        decoder.Flush();
        Drain(decoder, pieces);
        CheckFlushed(decoder);
    }

    if (pieces.Keys != whole.Keys || pieces.Break != whole.Break) {
        std::fprintf(stderr, "cut into reads: %zu keys%s; in one read: %zu keys%s\n", pieces.Keys.size(),
                     pieces.Break ? " and a break" : "", whole.Keys.size(), whole.Break ? " and a break" : "");
        for (std::size_t i = 0; i < pieces.Keys.size() || i < whole.Keys.size(); ++i) {
            const auto show = [](const std::vector<KeyCode>& keys, std::size_t k) {
                if (k < keys.size()) std::fprintf(stderr, " %02X/%02X", keys[k].Char, keys[k].Scan);
                else std::fprintf(stderr, "   -   ");
            };
            show(pieces.Keys, i);
            show(whole.Keys, i);
            std::fprintf(stderr, "\n");
        }
        std::abort();
    }
    return 0;
}
