#include "write/fileerrors.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace velmora {

WriteFailure failureOfWindowsError(std::uint32_t code)
{
    // The codes by number: MinGW's headers lack some, and other systems all.
    switch (code) {
    case 0:
        return WriteFailure::None;
    case 5:    // ERROR_ACCESS_DENIED
    case 1314: // ERROR_PRIVILEGE_NOT_HELD
        return WriteFailure::NoPermission;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
    case 223:  // ERROR_FILE_TOO_LARGE
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED
        return WriteFailure::NoSpace;
    case 19: // ERROR_WRITE_PROTECT
        return WriteFailure::ReadOnlyMedium;
    // Only these say another program holds the file; ERROR_BUSY is a
    // device's, told in the system's words.
    case 32: // ERROR_SHARING_VIOLATION
    case 33: // ERROR_LOCK_VIOLATION
        return WriteFailure::Busy;
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 267: // ERROR_DIRECTORY
        return WriteFailure::Gone;
    case 206: // ERROR_FILENAME_EXCED_RANGE
        return WriteFailure::NameTooLong;
    case 21:   // ERROR_NOT_READY
    case 55:   // ERROR_DEV_NOT_EXIST
    case 1167: // ERROR_DEVICE_NOT_CONNECTED
        return WriteFailure::DriveGone;
    case 1117: // ERROR_IO_DEVICE
        return WriteFailure::DiskError;
    case 4: // ERROR_TOO_MANY_OPEN_FILES
        return WriteFailure::TooManyFiles;
    default:
        return WriteFailure::Other;
    }
}

#ifndef Q_OS_WIN

WriteFailure failureOfErrno(int code)
{
    switch (code) {
    case 0:
        return WriteFailure::None;
    case EACCES:
    case EPERM:
        return WriteFailure::NoPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::NoSpace;
    case EROFS:
        return WriteFailure::ReadOnlyMedium;
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return WriteFailure::Gone;
    case ENAMETOOLONG:
        return WriteFailure::NameTooLong;
    // EBUSY (a mount point) and ETXTBSY are no other program's hold on the
    // file, which POSIX never reports: told in the system's words.
    case ENOTCONN:     // a FUSE driver that ended
    case ECONNABORTED: // one aborted in the middle of a call
    case ENODEV:
    case ESHUTDOWN:
        return WriteFailure::DriveGone;
    case EIO:
        return WriteFailure::DiskError;
    case EMFILE:
    case ENFILE:
        return WriteFailure::TooManyFiles;
    case ENOLCK:
        return WriteFailure::NoLock;
    default:
        return WriteFailure::Other;
    }
}

#endif

namespace {

#ifndef Q_OS_WIN
// The GNU strerror_r returns its text, the POSIX one fills the buffer.
[[maybe_unused]] QString strerrorText(const char *returned, const char *)
{
    return QString::fromLocal8Bit(returned);
}
[[maybe_unused]] QString strerrorText(int returned, const char *buffer)
{
    return returned == 0 ? QString::fromLocal8Bit(buffer) : QString();
}
#endif

// Never Qt's "Unknown error": once Qt's Russian is loaded it no longer reads
// as such, and it says nothing. The system's text is in the user's language.
QString systemText(std::uint32_t code)
{
    QString text;
#ifdef Q_OS_WIN
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    if (length > 0 && buffer)
        text = QString::fromWCharArray(buffer, int(length));
    LocalFree(buffer);
#else
    char buffer[256] = {};
    text = strerrorText(strerror_r(int(code), buffer, sizeof buffer), buffer);
#endif
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

WriteResult systemFailure(std::uint32_t code)
{
#ifdef Q_OS_WIN
    WriteFailure failure = failureOfWindowsError(code);
#else
    WriteFailure failure = failureOfErrno(int(code));
#endif
    // A call that failed without saying why failed all the same.
    if (failure == WriteFailure::None)
        failure = WriteFailure::Other;
    if (failure != WriteFailure::Other)
        return {failure};
    return {failure, systemText(code), code};
}

WriteResult lastSystemFailure()
{
#ifdef Q_OS_WIN
    return systemFailure(std::uint32_t(GetLastError()));
#else
    return systemFailure(std::uint32_t(errno));
#endif
}

} // namespace velmora
