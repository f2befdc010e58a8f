#include "files/TextReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "files/SystemCalls.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace files {
namespace {

// Cleared at every open, and the editor's files are a few kilobytes.
constexpr std::size_t ReadChunk = 16 * 1024;

FileResult TooLarge(const std::string& name, SizeLimit limit) {
    return Denied("read", name, "it is larger than " + std::to_string(limit.Bytes >> 20) + " MiB, which no " +
                                    limit.Kind + " comes near");
}

}  // namespace

// The first CR, LF or Ctrl-Z from the position on, or the end of what is
// filled. Each byte is looked at once, sixteen at a time (four or two such
// looks together) where the machine compares them so (the bytes of 26 and below, which the three are, then
// each of those); the last few by a look that ends at the end and may start
// before the position.
[[gnu::always_inline]] inline const char* TextReader::NextStop() const {
    const char* from = data_ + position_;
    const char* const end = data_ + filled_;
    // Bit c set for each stop c: CR 13, LF 10 and Ctrl-Z 26.
    constexpr std::uint32_t StopBits = (1u << '\r') | (1u << '\n') | (1u << CtrlZ);
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi8(CtrlZ);
    const auto low = [&highest](const char* at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, highest), highest)));
    };
    const auto first = [](const char* at, std::uint64_t found) -> const char* {
        for (; found != 0; found &= found - 1) {
            const char* const c = at + std::countr_zero(found);
            if ((StopBits >> static_cast<unsigned char>(*c)) & 1u) return c;
        }
        return nullptr;
    };
    for (; end - from >= 64; from += 64) {
        const std::uint64_t found = std::uint64_t{low(from)} | std::uint64_t{low(from + 16)} << 16 |
                                    std::uint64_t{low(from + 32)} << 32 | std::uint64_t{low(from + 48)} << 48;
        if (found != 0) {
            if (const char* stop = first(from, found)) return stop;
        }
    }
    for (; end - from >= 32; from += 32) {
        if (const unsigned found = low(from) | (low(from + 16) << 16); found != 0) {
            if (const char* stop = first(from, found)) return stop;
        }
    }
    if (end - from >= 16) {
        if (const char* stop = first(from, low(from))) return stop;
        from += 16;
    }
    if (from != end && filled_ >= 16) {
        const char* const stop = first(from, low(end - 16) >> (16 - (end - from)));
        return stop != nullptr ? stop : end;
    }
#endif
    for (; from != end; ++from) {
        const auto c = static_cast<unsigned char>(*from);
        if (c <= CtrlZ && ((StopBits >> c) & 1u)) return from;
    }
    return end;
}

TextReader::~TextReader() = default;

FileResult TextReader::Open(const std::string& name, SizeLimit limit) {
    const Resolution found = Resolve(name, "read");
    if (found.Refused.Failed()) {
        return found.Refused;
    }
    if (!found.Found()) {
        return found.Unreachable();
    }
    return Open(found, name, limit);
}

FileResult TextReader::Open(const Resolution& found, const std::string& shownName, SizeLimit limit) {
    name_ = shownName;
    // Without waiting: nothing but a plain file is opened, and that through its handle.
    if (FileResult opened = OpenRegularFile(found.File, found.Status, found.Directory, found.Entry,
                                            O_RDONLY | O_NONBLOCK, shownName, descriptor_);
        opened.Failed()) {
        return opened;
    }
    if (found.Status.Size > limit.Bytes) {
        descriptor_.Reset();
        return TooLarge(shownName, limit);
    }
    limit_ = limit;
    readSoFar_ = 0;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(ReadChunk);
    data_ = buffer_.get();
    position_ = filled_ = 0;
    ended_ = false;
    failure_ = {};
    return {};
}

void TextReader::OpenBytes(std::string_view bytes) {
    assert(!descriptor_.Valid());
    // Without a descriptor the first fill is the last: the bytes are all there is.
    data_ = bytes.data();
    position_ = 0;
    filled_ = bytes.size();
    ended_ = false;
    failure_ = {};
}

bool TextReader::Fill() {
    if (position_ < filled_) {
        return true;
    }
    if (ended_ || !descriptor_.Valid()) {
        return false;
    }
    const ssize_t count = Retry([&] { return ::read(descriptor_.Get(), buffer_.get(), ReadChunk); });
    if (count <= 0) {
        if (count < 0) {
            failure_ = SystemFailure(errno, FileStep::Read, "read", name_);
        }
        ended_ = true;
        return false;
    }
    // A file that grows while it is read is held to the size it was let in with.
    readSoFar_ += static_cast<unsigned long long>(count);
    if (readSoFar_ > limit_.Bytes) {
        failure_ = TooLarge(name_, limit_);
        ended_ = true;
        return false;
    }
    position_ = 0;
    filled_ = static_cast<std::size_t>(count);
    return true;
}

bool TextReader::ReadLine(std::string& line) {
    line.clear();
    if (!Fill() || data_[position_] == CtrlZ) {
        ended_ = true;
        return false;
    }
    for (;;) {
        if (!Fill()) {
            // The physical end closes the last line; a read error loses it.
            return !failure_.Failed();
        }
        const char* begin = data_ + position_;
        const char* end = data_ + filled_;
        const char* stop = NextStop();
        const std::size_t room = MaxLineLength - std::min(line.size(), MaxLineLength);
        line.append(begin, std::min(static_cast<std::size_t>(stop - begin), room));
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop != end) {
            return AtLineEnd(line);
        }
    }
}

// In this file, so that the reading of a line that lies in memory, the
// scan for its end among it, makes no call.
bool TextReader::ReadLine(std::string_view& text, std::string& line) {
    if (position_ < filled_) {
        const char* const begin = data_ + position_;
        const char* const stop = NextStop();
        if (data_ + filled_ - stop >= 2 && *stop != CtrlZ) {
            text = std::string_view(begin, std::min(static_cast<std::size_t>(stop - begin), MaxLineLength));
            position_ = static_cast<std::size_t>(stop - data_) + (*stop == '\r' && stop[1] == '\n' ? 2 : 1);
            return true;
        }
    }
    return ReadLineAtEdge(text, line);
}

bool ReaderLines::ReadLine(std::string_view& text, std::string& held) { return reader_.ReadLine(text, held); }

bool TextReader::ReadLineAtEdge(std::string_view& text, std::string& line) {
    if (ended_ || !descriptor_.Valid()) {
        // All there is to read is in memory: the line is read where it stands.
        if (position_ >= filled_ || data_[position_] == CtrlZ) {
            ended_ = true;
            return false;
        }
        const char* begin = data_ + position_;
        const char* stop = NextStop();
        const char* const end = data_ + filled_;
        text = std::string_view(begin, std::min(static_cast<std::size_t>(stop - begin), MaxLineLength));
        if (stop == end || *stop == CtrlZ) {
            position_ = filled_;
            ended_ = stop != end;
        } else {
            position_ = static_cast<std::size_t>(stop - data_) + (*stop == '\r' && stop + 1 != end && stop[1] == '\n' ? 2 : 1);
        }
        return true;
    }
    if (!Fill() || data_[position_] == CtrlZ) {
        ended_ = true;
        return false;
    }
    const char* begin = data_ + position_;
    const char* stop = NextStop();
    if (descriptor_.Valid() && !ended_ && (stop == data_ + filled_ || stop + 1 == data_ + filled_)) {
        // The line, or its CR LF, runs on into the next chunk of the file.
        const bool read = ReadLine(line);
        text = line;
        return read;
    }
    // A line that ends before the last byte of what is in memory is read
    // where it stands: taking its end reads nothing more.
    text = std::string_view(begin, std::min(static_cast<std::size_t>(stop - begin), MaxLineLength));
    position_ += static_cast<std::size_t>(stop - begin);
    // The end of the bytes closes the last line; nothing after it can fail.
    return stop == data_ + filled_ || AtLineEnd(line);
}

// At a CR, LF or Ctrl-Z: takes the line end (CR LF as one) and gives the line.
bool TextReader::AtLineEnd(std::string& line) {
    const char c = data_[position_];
    if (c == CtrlZ) {
        ended_ = true;
        position_ = filled_;
        return true;
    }
    ++position_;
    if (c == '\r' && Fill() && data_[position_] == '\n') {
        ++position_;
    }
    if (failure_.Failed()) {
        line.clear();
        return false;
    }
    return true;
}

FileResult TextReader::Close() {
    if (!descriptor_.Valid()) {
        return {};
    }
    // After EINTR the descriptor is gone on this system.
    if (::close(descriptor_.Release()) != 0 && errno != EINTR) {
        return SystemFailure(errno, FileStep::Close, "close", name_);
    }
    return {};
}

}  // namespace files
