// Where the option model takes a file's lines from, one at a time, so that no
// file is ever held whole: the file layer's reader of a file or of bytes in
// memory, or anything else that splits text into lines by the same rules.
#pragma once

#include <string>
#include <string_view>

namespace options {

class LineSource {
public:
    virtual ~LineSource() = default;

    // The next line without its end, at most text::MaxTextLength characters:
    // text views either bytes that stay where they are or held, which then
    // holds the line. False at the end of the text or where the reading
    // failed; the source's owner tells which.
    virtual bool ReadLine(std::string_view& text, std::string& held) = 0;
};

}  // namespace options
