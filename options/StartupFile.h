// Reading and writing the startup file.
#pragma once

#include <string>

#include "options/OptionTable.h"

namespace options {

constexpr const char* BackupExistenceName = "startup.bak";
constexpr const char* BackupRenameName = "Startup.bak";

// Applies the startup file's lines to the table. Never fails: a file that
// cannot be read leaves the values as they are.
void ReadStartupFile(OptionTable& table, const std::string& startupFileName);

// Keeps the old startup file as the backup and writes the non-default
// settings. Throws IoHalt on any failure. Returns true when an old startup
// file was renamed to the backup, false when there was none to keep.
bool WriteStartupFile(const OptionTable& table, const std::string& startupFileName);

}  // namespace options
