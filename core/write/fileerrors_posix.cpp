// Why a call failed on Linux and other POSIX systems: errno and its words.
#include "write/fileerrors.h"

#include <cerrno>
#include <cstring>

namespace velmora {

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
    // POSIX never reports another program's hold on a file: EBUSY is the
    // system's own (a mount point), ETXTBSY a program that runs.
    case EBUSY:
        return WriteFailure::SystemBusy;
    case ETXTBSY:
        return WriteFailure::RunningProgram;
    case EILSEQ: // a name not in the drive's encoding
        return WriteFailure::InvalidName;
    case EEXIST:
        return WriteFailure::AlreadyExists;
    case ENOTCONN:     // a FUSE driver that ended
    case ECONNABORTED: // one aborted in the middle of a call
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
    case ENOMEDIUM:
    case ESTALE: // a network drive's file handle its server no longer knows
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
        return WriteFailure::DriveGone;
    case EIO:
    case EUCLEAN: // the file system's records are damaged
    case EBADMSG: // a checksum that does not match
        return WriteFailure::DiskError;
    case EMFILE:
    case ENFILE:
        return WriteFailure::TooManyFiles;
    case ENOMEM:
    case ENOBUFS:
        return WriteFailure::NoMemory;
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return WriteFailure::NotSupported;
    case ELOOP:
        return WriteFailure::LinkLoop;
    case ENOLCK:
        return WriteFailure::NoLock;
    default:
        return WriteFailure::Other;
    }
}

namespace {

// The GNU strerror_r returns its text, the POSIX one fills the buffer.
[[maybe_unused]] QString strerrorText(const char *returned, const char *)
{
    return QString::fromLocal8Bit(returned);
}
[[maybe_unused]] QString strerrorText(int returned, const char *buffer)
{
    return returned == 0 ? QString::fromLocal8Bit(buffer) : QString();
}

// Never Qt's "Unknown error": once Qt's Russian is loaded it no longer reads
// as such, and it says nothing.
QString systemText(int code)
{
    char buffer[256] = {};
    QString text = strerrorText(strerror_r(code, buffer, sizeof buffer), buffer).trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

WriteResult systemFailure(std::uint32_t code)
{
    WriteFailure failure = failureOfErrno(int(code));
    // A call that failed without saying why failed all the same.
    if (failure == WriteFailure::None)
        failure = WriteFailure::Other;
    if (failure != WriteFailure::Other)
        return {failure};
    return {failure, systemText(int(code)), code};
}

WriteResult lastSystemFailure()
{
    return systemFailure(std::uint32_t(errno));
}

} // namespace velmora
