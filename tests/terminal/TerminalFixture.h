// What the terminal tests share: a scratch directory for each run and
// whole-file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace support {

// A fresh directory under the system's temp directory, removed with all it
// holds at the end of the test. Unlike the unit tests' fixture it leaves the
// test's own working directory alone: the program runs in it, not we.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace support
