#include "fileplatform.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

namespace {

WriteFailure kindOf(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return WriteFailure::NoPermission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
        return WriteFailure::NoSpace;
    case ERROR_WRITE_PROTECT:
        return WriteFailure::ReadOnlyMedium;
    default:
        return WriteFailure::Other;
    }
}

} // namespace

SystemError lastError()
{
    const DWORD code = GetLastError();
    return {kindOf(code), code == 0 ? QString() : qt_error_string(int(code))};
}

// Windows gives a new file the folder's inherited owner; nothing to restore.
void keepOwner(int, const QString &) {}

#else

namespace {

WriteFailure kindOf(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return WriteFailure::NoPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::NoSpace;
    case EROFS:
        return WriteFailure::ReadOnlyMedium;
    default:
        return WriteFailure::Other;
    }
}

} // namespace

SystemError lastError()
{
    const int code = errno;
    return {kindOf(code), code == 0 ? QString() : qt_error_string(code)};
}

void keepOwner(int handle, const QString &target)
{
    struct stat old {};
    struct stat fresh {};
    if (::stat(QFile::encodeName(target).constData(), &old) != 0 || ::fstat(handle, &fresh) != 0)
        return;
    if (old.st_uid == fresh.st_uid && old.st_gid == fresh.st_gid)
        return;
    // Only a privileged process may give a file away; others keep what the
    // system gave the new file, as any editor's atomic save does.
    const int saved = errno;
    if (::fchown(handle, old.st_uid, old.st_gid) != 0)
        errno = saved;
}

#endif

} // namespace velmora::platform
