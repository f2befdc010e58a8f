// The save of a startup file: the old one kept as the backup, the new one
// put in its place, every step on the handles the location holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/BackupPlan.h"
#include "files/StartupLocation.h"

namespace files {

// The backup's name as it stands in the current directory: "startup.bak",
// else that name in any other letter case, the first that sorts; as the
// program itself writes the two names where the directory cannot be listed.
std::string FindBackupName(const Handle& here, bool listable);

// Writes bytes as the new startup file. It is written whole and flushed
// beside the one it replaces before anything is renamed; every refusal is
// found before that, right after the name is resolved once more and found
// to lead where it led at the start (5 otherwise, nothing written). The
// new backup is made under a name of its own and takes the place of an
// older one only once it is complete. Throws halt::IoHalt on any failure. Returns
// the backup's name when an old startup file was kept as the backup: an
// older backup's, in the letters it was found in, or BackupRenameName. A
// check after the new file is in place that cannot be made is no halt: the
// settings are saved, and notChecked gets the system's reason. With
// progress, how far it came, so that a caller can tell a halt that left
// every file as it was from one after the first change.
struct SaveProgress {
    // The name led elsewhere than at the start, or nowhere a file can be
    // made: a save of this location again meets the same halt.
    bool WayChanged = false;
    // The backup was being put in place, or the new file: a halt from here on is final.
    bool FirstChange = false;
};
std::optional<std::string> ReplaceStartupFileBytes(const StartupLocation& location, std::string_view bytes,
                                                   std::string* notChecked = nullptr, SaveProgress* progress = nullptr);

}  // namespace files
