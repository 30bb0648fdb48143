#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace velmora {

// Why a file could not be replaced (or, for Busy, not even read).
enum class WriteFailure {
    None,
    ReadOnlyFile,     // the file's own read-only mark (the owner's write bit, or the attribute)
    NoPermission,     // the system refuses access to the file or its folder
    NoSpace,          // disk or quota full, or a file-size limit
    ReadOnlyMedium,   // read-only mount or write-protected medium
    ChangedMeanwhile, // another program changed the file after it was read
    Busy,             // another program holds the file (Windows says so), or the lock wait ran out
    Gone,             // deleted or moved, or a folder put in its place, after the read
    NameTooLong,      // the path or a name in it is longer than the system allows
    BackupNotAFile,   // something other than a regular file lies where the backup goes
    DriveGone,        // the drive was unplugged, or its driver ended or stopped answering
    DiskError,        // the drive could not read or write its blocks
    TooManyFiles,     // the process or the system has no file handle left
    NoLock,           // the drive gives no lock against other Velmoras on the file
    BackupMismatch,   // the backup read back from the disk is not the bytes written
    IsFolder,         // a folder at the path
    NotRegularFile,   // a FIFO, a device or a socket at the path
    LinkLoop,         // a symbolic link at the path that leads back to itself
    TooLarge,         // larger than MaximumFileSize: measure holds its size
    WideText,         // UTF-16 or UTF-32 text: measure holds the unit's bits (16 or 32)
    LockIsFolder,     // a folder where the lock's file goes
    SystemBusy,       // the system itself holds the name: a mount point, a device in use
    RunningProgram,   // the file is a program that runs now (ETXTBSY)
    InvalidName,      // a name the drive does not accept
    AlreadyExists,    // a new file's name taken by another program meanwhile
    NoMemory,         // the system has no memory or resources left for the call
    NotSupported,     // the drive or its driver has no such call
    Other,            // no text of ours names it: see the system's own text
};

// What the file held after a failed write, looked at once its rename was
// tried: up to then it is the old file, whatever the drive did later.
enum class FileAfter {
    Unchanged, // the old bytes, whole
    Replaced,  // the new bytes, whole: the failure came after the write
    Missing,   // no file at the path
    Damaged,   // a file that holds neither the old bytes nor the new ones
    Unseen,    // the drive answers no more: it may hold any of the three
};

struct WriteResult {
    WriteFailure failure = WriteFailure::None;
    QString systemError;          // the system's own words, for Other; may be empty
    std::uint32_t systemCode = 0; // errno or GetLastError, for Other
    FileAfter file = FileAfter::Unchanged;
    qint64 measure = 0; // for TooLarge and WideText
    bool succeeded() const { return failure == WriteFailure::None; }
};

// What GetLastError's code means for a write after a successful read; built everywhere so its table
// is tested on every system.
WriteFailure failureOfWindowsError(std::uint32_t code);

// The same for an errno value (fileerrors_posix.cpp: POSIX systems only).
WriteFailure failureOfErrno(int code);

// For errno, or GetLastError's code on Windows; the system's own text where no reason of ours fits.
WriteResult systemFailure(std::uint32_t code);

// The same for the last call's error: call it straight after the failed call.
WriteResult lastSystemFailure();

// On our own just-written file or its folder entry, a refusal of rights is the drive failing
// (fusefat and ntfs-3g answer a failed write with EPERM or EACCES).
WriteResult afterOurOwnFile(WriteResult failure);

} // namespace velmora
