#include "options/DosFiles.h"
#include "options/OptionKind.h"
#include "options/StartupFile.h"

namespace options {
namespace {

std::string DirectoryOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
}

}  // namespace

bool WriteStartupFile(const OptionTable& table, const std::string& startupFileName) {
    // The new file keeps the spelling the old one has on disk.
    const std::string startupOnDisk = ResolveFileName(startupFileName);
    const bool keepOld = NameTaken(startupOnDisk);
    if (keepOld) {
        // Deleting the backup would delete the only copy of the settings.
        if (SameFile(startupOnDisk, BackupRenameName)) {
            throw IoHalt{5, HaltPlace::BackupRename,
                         "Cannot keep " + startupOnDisk + " as its own backup " + BackupRenameName};
        }
        // A startup file that cannot be renamed (read-only) fails the save
        // before the old backup is deleted for nothing.
        CheckFileStep(RenameRefused(startupOnDisk), HaltPlace::BackupRename);
        const std::string backupOnDisk = ResolveFileName(BackupExistenceName);
        if (FileExists(backupOnDisk)) {
            // A second backup in other letters would still take the name.
            if (NameTakenBesides(backupOnDisk)) {
                throw IoHalt{5, HaltPlace::BackupRename,
                             "Cannot rename " + startupOnDisk + " to " + BackupRenameName +
                                 ": more than one backup of that name in other letters is there"};
            }
            CheckFileStep(DeleteFile(backupOnDisk), HaltPlace::BackupDelete);
        }
        CheckFileStep(RenameFile(startupOnDisk, BackupRenameName), HaltPlace::BackupRename);
    }

    TextWriter writer;
    CheckFileStep(writer.Create(startupOnDisk), HaltPlace::StartupCreate);
    std::string line;
    for (int i = 0; i <= table.LastOption(); ++i) {
        if (StartupLine(table[i], line)) {
            CheckFileStep(writer.WriteLine(line), HaltPlace::StartupWrite);
        }
    }
    CheckFileStep(writer.Flush(), HaltPlace::StartupFlush);
    CheckFileStep(writer.Close(), HaltPlace::StartupClose);

    // The new file's entry, and the backup's in the current directory.
    const std::string directory = DirectoryOf(writer.Name());
    CheckFileStep(FlushDirectory(directory), HaltPlace::DirectoryFlush);
    if (keepOld && !SameFile(directory, ".")) {
        CheckFileStep(FlushDirectory("."), HaltPlace::DirectoryFlush);
    }
    return keepOld;
}

}  // namespace options
