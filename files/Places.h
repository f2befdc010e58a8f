// Where the file layer's steps halt ("SSSS:OOOO" in the halt line).
#pragma once

#include "halt/Halt.h"

namespace files::places {

using halt::HaltPlace;

// The catalogue
constexpr HaltPlace CatalogueOpen{0x0001'0010};
constexpr HaltPlace CatalogueRead{0x0001'0020};
constexpr HaltPlace CatalogueClose{0x0001'0030};
// The save
constexpr HaltPlace BackupDelete{0x0002'0010};
constexpr HaltPlace BackupRename{0x0002'0020};
constexpr HaltPlace StartupCreate{0x0002'0030};
constexpr HaltPlace StartupWrite{0x0002'0040};
constexpr HaltPlace StartupClose{0x0002'0050};
constexpr HaltPlace StartupFlush{0x0002'0060};
constexpr HaltPlace DirectoryFlush{0x0002'0070};
constexpr HaltPlace StartupInPlace{0x0002'0080};
// The startup file as it is read
constexpr HaltPlace StartupLink{0x0005'0010};
constexpr HaltPlace StartupIsCatalogue{0x0005'0020};
constexpr HaltPlace StartupOpen{0x0005'0030};
constexpr HaltPlace StartupRead{0x0005'0040};
// One editor at a time
constexpr HaltPlace LockTake{0x0006'0010};

}  // namespace files::places
