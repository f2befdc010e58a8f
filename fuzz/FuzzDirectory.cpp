/*
 * Gives file-based fuzz targets a working directory and whole-file helpers. The first
 * EnterScratchDirectory call creates the directory and changes into it, so relative names passed
 * to the helpers afterwards land there; before that call they resolve against the directory the
 * process started in. Failures in setup, writing and removal abort through Fail with the errno
 * text, while a file that cannot be opened for reading only gives false.
 */
#include "fuzz/FuzzDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "fuzz harness: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::abort();
}

// tmpfs when there is one: the startup file writer syncs to disk on every run.
std::string MakeDirectory() {
    const char* base = std::filesystem::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(base) + "/vnconfig-fuzz-XXXXXX";
    // mkdtemp replaces the six X's inside path itself, so path holds the real name from here on.
    if (mkdtemp(path.data()) == nullptr) Fail("cannot create", path);
    if (chdir(path.c_str()) != 0) Fail("cannot enter", path);
    return path;
}

struct ScratchDirectory {
    std::string Path = MakeDirectory();
    ~ScratchDirectory() {
        // With an error_code, a failed removal is not thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

}  // namespace

const std::string& EnterScratchDirectory() {
    // The harness's one piece of process-wide state: libFuzzer gives no context object.
    static const ScratchDirectory directory;
    return directory.Path;
}

void WriteWholeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the stream's buffer, so the check below also catches a write that fails only
    // then.
    out.close();
    if (!out) Fail("cannot write", name);
}

bool ReadWholeFile(const std::string& name, std::string& content) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void RemoveIfThere(const std::string& name) {
    if (std::remove(name.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", name);
}

}  // namespace fuzz
