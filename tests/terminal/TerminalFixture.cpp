/*
 * Gives the terminal tests a private directory and whole-file reads and writes. Failures surface
 * as std::runtime_error, except while the directory is being removed.
 */
#include "tests/terminal/TerminalFixture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace support {

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vnconfig-terminal-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the final name can be read from
    // pattern only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here reports late write errors, which the stream's destructor would swallow; a
    // failed open ends up here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace support
