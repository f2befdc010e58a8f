// A private scratch directory for the file targets, made once per process and
// made the current directory; removed with its files when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Creates the directory and changes into it on the first call.
const std::string& EnterScratchDirectory();

// Writes the bytes as the file's whole content; aborts when that fails.
void WriteWholeFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// The file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& content);

// Removes the file when it is there; aborts on any other failure.
void RemoveIfThere(const std::string& name);

}  // namespace fuzz
