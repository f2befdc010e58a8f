// The halt: thrown where a checked step fails, caught only in driver/Ending.cpp.
// Every layer may throw it; each defines the places of its own steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halt {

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
// The high word names the part of the program, the low word the step; the
// layer that carries out the step names its place (files/Places.h,
// options/Places.h, screens/Places.h, driver/Places.h).
enum class HaltPlace : std::uint32_t {};

struct IoHalt {
    int ErrorNumber = 0;
    HaltPlace Place{};
    std::string Detail;  // for a person: the file and the system's reason
};

// "Runtime error 002 at 0001:0010." without the line end.
std::string HaltLine(const IoHalt& halt);

// The same line made where no memory may be asked for.
struct HaltLineText {
    char Text[40];
    std::size_t Size = 0;
    std::string_view View() const { return {Text, Size}; }
};
HaltLineText MakeHaltLine(int errorNumber, HaltPlace place);

}  // namespace halt
