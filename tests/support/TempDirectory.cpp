/*
 * Gives a test its own directory by making the process's current directory a new one, then
 * restoring and removing on destruction. The file helpers use names as given, so they reach the
 * fixture's files only while that directory is current.
 */
#include "tests/support/TempDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace support {

TempDirectory::TempDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vnconfig-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Leaves the directory before deleting it; the error codes keep the destructor from throwing.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a late write error also shows in the test below.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write test file " + name);
    }
}

std::string TempDirectory::ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read test file " + name);
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool TempDirectory::Exists(const std::string& name) {
    std::error_code ignored;
    // A link is not followed, so a dangling one still counts as there.
    return std::filesystem::symlink_status(name, ignored).type() != std::filesystem::file_type::not_found;
}

}  // namespace support
