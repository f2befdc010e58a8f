// The I/O-error halt: thrown where a checked step fails, caught only in driver/Ending.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace files {

// The error numbers a halt line shows, as the system the files come from
// numbered them.
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;      // also a read-only file, or a name somebody else took
constexpr int NotSameDevice = 17;    // a rename across file systems
constexpr int ReadFault = 100;       // the keyboard line could not be read
constexpr int DiskFull = 101;        // or the screen could not be written
constexpr int WriteProtected = 150;  // a read-only file system
constexpr int DriveNotReady = 152;
constexpr int GeneralFailure = 162;
constexpr int OutOfMemory = 203;

// Each failing step has its own place, shown as "SSSS:OOOO" in the halt line.
// The high word names the part of the program, the low word the step.
enum class HaltPlace : std::uint32_t {
    CatalogueOpen = 0x0001'0010,
    CatalogueRead = 0x0001'0020,
    CatalogueClose = 0x0001'0030,
    CatalogueMemory = 0x0001'0040,
    BackupDelete = 0x0002'0010,
    BackupRename = 0x0002'0020,
    StartupCreate = 0x0002'0030,
    StartupWrite = 0x0002'0040,
    StartupClose = 0x0002'0050,
    StartupFlush = 0x0002'0060,
    DirectoryFlush = 0x0002'0070,
    StartupInPlace = 0x0002'0080,
    InstructionsWrite = 0x0003'0010,
    NumberPromptWrite = 0x0003'0020,
    NumberLineRead = 0x0003'0030,
    SaveQuestionWrite = 0x0003'0040,
    FindPromptWrite = 0x0003'0050,
    FindLineRead = 0x0003'0060,
    ClosingLineWrite = 0x0004'0010,
    StartupLink = 0x0005'0010,
    StartupIsCatalogue = 0x0005'0020,
    StartupOpen = 0x0005'0030,
    StartupRead = 0x0005'0040,
    StartupMemory = 0x0005'0050,
};

struct IoHalt {
    int ErrorNumber = 0;
    HaltPlace Place{};
    std::string Detail;  // for a person: the file and the system's reason
};

// "Runtime error 002 at 0001:0010." without the line end.
std::string HaltLine(const IoHalt& halt);

}  // namespace files
