// Names from outside (an argument, a link target, a directory entry), and
// code page 437 text, as they may be shown on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The name with every control byte (0x00-0x1F, 0x7F, 0x80-0x9F) written as
// a backslash and three octal digits, and a backslash doubled, so no name can
// move the cursor, retitle or recolour the terminal it is printed on. Other
// names come back as they are.
std::string PrintableName(std::string_view name);

// How code page 437 text reaches a reader: as UTF-8, or, for a terminal whose
// character set is not UTF-8 (where the bytes of a UTF-8 letter may be C1
// controls), with every character beyond printable ASCII as its byte in
// \ooo and a backslash doubled.
enum class TextForm { Utf8, Escaped };

std::string ShownCp437(std::string_view cp437, TextForm form);

// A line of UTF-8 text holding words as typed and names as UTF-8: every
// control byte escaped as in a name; well-formed letters from U+00A0 on kept
// as UTF-8. In the escaped form nothing beyond ASCII is left: such a letter
// is its code page 437 byte in \ooo, and each other byte from 80h on is itself
// in \ooo.
std::string ShownUtf8(std::string_view line, TextForm form);
// Typed UTF-8 text as ShownUtf8 shows it, in double quotes, a " inside as \"
// (a backslash is doubled already), as Quoted quotes code page 437 text.
std::string QuotedUtf8(std::string_view typed, TextForm form);

}  // namespace text
