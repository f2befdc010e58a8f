// Test fixture: a fresh temporary directory that is the current directory for
// the test's lifetime, and whole-file helpers relative to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

class TempDirectory : public ::testing::Test {
public:
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    static void WriteFile(const std::string& name, std::string_view bytes);
    static std::string ReadFile(const std::string& name);
    // True when a directory entry of exactly that name is there.
    static bool Exists(const std::string& name);

    const std::filesystem::path& Path() const { return path_; }

protected:
    // In the constructor and destructor, so fixtures that override SetUp need not chain.
    TempDirectory();
    ~TempDirectory() override;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace support
