// Why a call failed, the same on every system; each system's own codes and
// words are in fileerrors_posix.cpp and fileerrors_win.cpp.
#include "write/fileerrors.h"

namespace velmora {

WriteFailure failureOfWindowsError(std::uint32_t code)
{
    // The codes by number: MinGW's headers lack some, and other systems all.
    switch (code) {
    case 0:
        return WriteFailure::None;
    case 5:    // ERROR_ACCESS_DENIED
    case 65:   // ERROR_NETWORK_ACCESS_DENIED
    case 1314: // ERROR_PRIVILEGE_NOT_HELD
        return WriteFailure::NoPermission;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
    case 223:  // ERROR_FILE_TOO_LARGE
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED
        return WriteFailure::NoSpace;
    case 19: // ERROR_WRITE_PROTECT
        return WriteFailure::ReadOnlyMedium;
    // Only these say another program holds the file; ERROR_BUSY is the
    // system's own hold.
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 1224: // ERROR_USER_MAPPED_FILE: another program maps it into its memory
        return WriteFailure::Busy;
    case 170: // ERROR_BUSY
        return WriteFailure::SystemBusy;
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 267: // ERROR_DIRECTORY
    case 303: // ERROR_DELETE_PENDING
        return WriteFailure::Gone;
    case 206: // ERROR_FILENAME_EXCED_RANGE
        return WriteFailure::NameTooLong;
    case 123: // ERROR_INVALID_NAME
    case 161: // ERROR_BAD_PATHNAME
        return WriteFailure::InvalidName;
    case 80:  // ERROR_FILE_EXISTS
    case 183: // ERROR_ALREADY_EXISTS
        return WriteFailure::AlreadyExists;
    case 15:   // ERROR_INVALID_DRIVE
    case 21:   // ERROR_NOT_READY
    case 53:   // ERROR_BAD_NETPATH
    case 55:   // ERROR_DEV_NOT_EXIST
    case 59:   // ERROR_UNEXP_NET_ERR
    case 64:   // ERROR_NETNAME_DELETED
    case 67:   // ERROR_BAD_NET_NAME
    case 121:  // ERROR_SEM_TIMEOUT: a network drive that stopped answering
    case 1006: // ERROR_FILE_INVALID: the volume went away under an open file
    case 1112: // ERROR_NO_MEDIA_IN_DRIVE
    case 1167: // ERROR_DEVICE_NOT_CONNECTED
    case 1617: // ERROR_DEVICE_REMOVED
        return WriteFailure::DriveGone;
    case 23:   // ERROR_CRC
    case 25:   // ERROR_SEEK
    case 27:   // ERROR_SECTOR_NOT_FOUND
    case 29:   // ERROR_WRITE_FAULT
    case 30:   // ERROR_READ_FAULT
    case 31:   // ERROR_GEN_FAILURE
    case 483:  // ERROR_DEVICE_HARDWARE_ERROR
    case 1117: // ERROR_IO_DEVICE
    case 1392: // ERROR_FILE_CORRUPT
    case 1393: // ERROR_DISK_CORRUPT
        return WriteFailure::DiskError;
    case 4: // ERROR_TOO_MANY_OPEN_FILES
        return WriteFailure::TooManyFiles;
    case 8:    // ERROR_NOT_ENOUGH_MEMORY
    case 14:   // ERROR_OUTOFMEMORY
    case 1450: // ERROR_NO_SYSTEM_RESOURCES
        return WriteFailure::NoMemory;
    case 1:  // ERROR_INVALID_FUNCTION: what a network or FUSE drive has no call for
    case 50: // ERROR_NOT_SUPPORTED
        return WriteFailure::NotSupported;
    case 1921: // ERROR_CANT_RESOLVE_FILENAME: a link that leads back to itself
        return WriteFailure::LinkLoop;
    default:
        return WriteFailure::Other;
    }
}

WriteResult afterOurOwnFile(WriteResult failure)
{
    if (failure.failure == WriteFailure::NoPermission)
        failure.failure = WriteFailure::DiskError;
    return failure;
}

} // namespace velmora
