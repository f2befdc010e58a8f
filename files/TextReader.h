// Text files read line by line, by the rules of the system they come from.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/DosFiles.h"
#include "files/Resolution.h"
#include "options/LineSource.h"
#include "text/Text.h"

namespace files {

// Only the first MaxLineLength characters of a text line count.
constexpr std::size_t MaxLineLength = 255;
static_assert(MaxLineLength == text::MaxTextLength, "the lines a line source gives are the text's");

// The most a text file is read to, and what it is for the reason line. A
// file beyond it is no real one and would hold the run (and its lock) for
// minutes, or for ever where somebody keeps it growing.
struct SizeLimit {
    unsigned long long Bytes = ~0ull;
    const char* Kind = "file";  // "which no <Kind> comes near"
};

// A million startup lines are 12 MB.
constexpr SizeLimit MaxStartupFileSize{64ull * 1024 * 1024, "such file"};
// 501 options of 255-byte lines are 130 KB.
constexpr SizeLimit MaxCatalogueSize{1024ull * 1024, "catalogue"};

// A text file read line by line: a line ends at CR, CR LF or LF; Ctrl-Z ends
// the text; only the first MaxLineLength characters of a line are kept. The
// same lines can come from bytes in memory, as if they were the file's.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    // The file of that name, found by Resolve (a link the rule refuses is
    // access denied, 5), never opened unless it is a plain file.
    FileResult Open(const std::string& name, SizeLimit limit = {});
    // The plain file a resolution found; one larger than the limit is refused
    // (5), and so is its reading once it has grown beyond it since.
    FileResult Open(const Resolution& found, const std::string& shownName, SizeLimit limit = {});
    // Reads these bytes as the whole file; they must outlive the reading.
    // Only the readings from memory use it, which the fuzz targets and the
    // tests call.
    void OpenBytes(std::string_view bytes);
    // False at the end of the text or on a read error (then Failure() tells).
    bool ReadLine(std::string& line);
    // The same line as a view: into the bytes in memory, which stay where
    // they are, or else into line, which holds it. Most lines end, their
    // CR LF whole, before the last byte in memory: such a line is taken
    // where it lies, and nothing more is read.
    bool ReadLine(std::string_view& text, std::string& line);
    const FileResult& Failure() const { return failure_; }
    FileResult Close();

private:
    static constexpr char CtrlZ = 26;

    // A line that runs to the last byte in memory, or on into the next chunk,
    // or the end of the text.
    bool ReadLineAtEdge(std::string_view& text, std::string& line);
    bool Fill();  // false at the physical end of the file or on a failure
    bool AtLineEnd(std::string& line);
    const char* NextStop() const;

    Handle descriptor_;
    std::string name_;
    std::unique_ptr<char[]> buffer_;  // ReadChunk bytes, left unset: every read fills what it gives
    const char* data_ = nullptr;  // buffer_, or the bytes in memory
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    SizeLimit limit_;
    unsigned long long readSoFar_ = 0;
    bool ended_ = false;
    FileResult failure_;
};

// A reader as the line source the option model reads the catalogue and the
// startup file from.
class ReaderLines final : public options::LineSource {
public:
    explicit ReaderLines(TextReader& reader) : reader_(reader) {}
    bool ReadLine(std::string_view& text, std::string& held) override;

private:
    TextReader& reader_;
};

}  // namespace files
