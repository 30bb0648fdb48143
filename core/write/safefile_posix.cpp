// The write layer's calls on Linux and other POSIX systems.
#include "write/safefile_system.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace velmora::system {

namespace {

#ifdef Q_OS_LINUX
// What statfs says of every FUSE drive: their drivers may ignore rename flags.
constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;
#endif
constexpr mode_t TemporaryMode = 0600;

// The failure for errno, read at once.
WriteResult failed()
{
    return systemFailure(std::uint32_t(errno));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A refusal of rights that access() on checked does not confirm, or a name said missing that is
// there, is the drive failing (fusefat and ntfs-3g answer a failed write with EPERM or ENOENT).
WriteResult failedAt(int error, const QByteArray &checked, int mode)
{
    WriteResult why = systemFailure(std::uint32_t(error));
    if ((why.failure == WriteFailure::NoPermission &&
         ::faccessat(AT_FDCWD, checked.constData(), mode, AT_EACCESS) == 0) ||
        (error == ENOENT && ::faccessat(AT_FDCWD, checked.constData(), F_OK, AT_EACCESS) == 0))
        why.failure = WriteFailure::DiskError;
    return why;
}

State stateFrom(const struct stat &i)
{
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {i.st_dev,      i.st_ino,           i.st_size, ns(i.st_mtim),
            ns(i.st_ctim), i.st_mode & 07777u, i.st_uid,  i.st_gid};
}

QString temporaryName(const QString &folder)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = folder + QStringLiteral("/.velmora-");
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

// Owner (as root) then mode bits, only what differs: after the write and the chown, since both
// clear set-id bits.
WriteResult giveModeOf(int fd, const State &like)
{
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0)
        return failed();
    const State now = stateFrom(fresh);
    if ((now.owner != like.owner || now.group != like.group) && ::geteuid() == 0 &&
        ::fchown(fd, like.owner, like.group) != 0)
        return failed();
    if (now.mode != like.mode && ::fchmod(fd, mode_t(like.mode)) != 0) {
        const int error = errno;
        // FAT's drivers give every file one mode, whatever was asked when
        // this one was made, and refuse a change: no mode is lost there.
        const bool refused = error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
        if (!refused || now.mode == TemporaryMode)
            return systemFailure(std::uint32_t(error));
    }
    return {};
}

} // namespace

Seen lookAt(const QString &path)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ELOOP)
            return {Kind::LinkLoop};
        const WriteResult why = systemFailure(std::uint32_t(error));
        if (why.failure == WriteFailure::Gone || why.failure == WriteFailure::NoPermission)
            return {Kind::Absent};
        return {Kind::Absent, 0, why};
    }
    if (S_ISREG(info.st_mode))
        return {Kind::File, qint64(info.st_size)};
    return {S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Special};
}

WriteResult canonicalPath(const QString &path, QString &canonical)
{
    char *resolved = ::realpath(encoded(path).constData(), nullptr);
    if (!resolved)
        return failed();
    canonical = QFile::decodeName(resolved);
    std::free(resolved);
    return {};
}

bool markedReadOnly(const QString &, const State &read)
{
    return !(read.mode & S_IWUSR);
}

WriteResult readable(const QString &path)
{
    if (::access(encoded(path).constData(), R_OK) != 0)
        return failed();
    return {};
}

bool noEntryAt(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) != 0 && errno == ENOENT;
}

WriteResult openToRead(const QString &path, QFile &file)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return failedAt(error, encoded(path), R_OK);
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {WriteFailure::Other};
    }
    return {};
}

WriteResult stateOf(QFile &file, State &state, bool &regular)
{
    struct stat i {};
    if (::fstat(file.handle(), &i) != 0)
        return failed();
    state = stateFrom(i);
    regular = S_ISREG(i.st_mode);
    return {};
}

qint64 readSome(QFile &file, char *into, qint64 size, WriteResult &why)
{
    while (true) {
        const ssize_t got = ::read(file.handle(), into, size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            why = failed();
            return -1;
        }
    }
}

void forgetCached(QFile &file)
{
#ifdef POSIX_FADV_DONTNEED
    ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
#else
    Q_UNUSED(file);
#endif
}

namespace {

// A file in folder: without a name where the system allows it (unnamed is
// set then), so that a crash during the write leaves nothing behind.
int makeTemporary(const QString &folder, QString &name, bool &unnamed, WriteResult &why)
{
#ifdef O_TMPFILE
    int fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, TemporaryMode);
    if (fd >= 0) {
        unnamed = true;
        return fd;
    }
    // Only a drive without unnamed files goes on to a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        const int error = errno;
        why = failedAt(error, encoded(folder), W_OK | X_OK);
        return -1;
    }
#endif
    unnamed = false;
    for (int tries = 0;; ++tries) {
        name = temporaryName(folder);
        const int named = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                 TemporaryMode);
        if (named >= 0)
            return named;
        if (errno != EEXIST || tries == 100) {
            // The folder's own reason: nothing of ours is there yet.
            const int error = errno;
            why = failedAt(error, encoded(folder), W_OK | X_OK);
            name.clear();
            return -1;
        }
    }
}

// The unnamed file given a free name, once complete.
WriteResult nameTemporary(int fd, const QString &folder, QString &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int tries = 0;; ++tries) {
        name = temporaryName(folder);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(name).constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return {};
        if (errno != EEXIST || tries == 100) {
            name.clear();
            return failed();
        }
    }
}

} // namespace

WriteResult writeTemporary(const QString &folder, QByteArrayView bytes, const State *like,
                           QString &name)
{
    WriteResult why;
    bool unnamed = false;
    const int fd = makeTemporary(folder, name, unnamed, why);
    if (fd < 0)
        return why;
    for (qsizetype at = 0; at < bytes.size() && why.succeeded();) {
        const ssize_t written = ::write(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            why = written < 0 ? failed() : WriteResult{WriteFailure::DiskError};
        else
            at += written;
    }
    if (why.succeeded() && like)
        why = giveModeOf(fd, *like);
    // A disk that fails only at write-back (full thin storage, a pulled
    // stick) says so here.
    if (why.succeeded() && ::fsync(fd) != 0)
        why = failed();
    if (why.succeeded() && unnamed)
        why = nameTemporary(fd, folder, name);
    if (::close(fd) != 0 && why.succeeded())
        why = failed();
    if (why.succeeded())
        return {};
    why = afterOurOwnFile(why);
    if (!name.isEmpty()) {
        ::unlink(encoded(name).constData());
        flushFolder(folder);
    }
    name.clear();
    return why;
}

WriteResult nameAllowed(const QString &)
{
    return {}; // the system's own call says
}

#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
namespace {

// renameat2 with flag, where the drive takes it: none where it does not.
std::optional<WriteResult> renameWithFlag(const QByteArray &a, const QByteArray &b, unsigned flag)
{
    struct statfs info {};
    if (::statfs(a.constData(), &info) != 0 || info.f_type == FuseMagic)
        return std::nullopt;
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flag) == 0)
        return WriteResult{};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed();
    return std::nullopt;
}

} // namespace
#endif

WriteResult rename(const QString &from, const QString &to, Rename kind)
{
    const QByteArray a = encoded(from);
    const QByteArray b = encoded(to);
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    if (kind == Rename::NeverReplacing) {
        if (const std::optional<WriteResult> renamed = renameWithFlag(a, b, RENAME_NOREPLACE))
            return *renamed;
    }
#endif
    // Without the flag: under the lock, the name is seen to be free first.
    struct stat there {};
    if (kind == Rename::NeverReplacing && ::lstat(b.constData(), &there) == 0)
        return systemFailure(EEXIST);
    if (::rename(a.constData(), b.constData()) != 0)
        return failed();
    return WriteResult{};
}

std::optional<WriteResult> exchange(const QString &from, const QString &to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    return renameWithFlag(encoded(from), encoded(to), RENAME_EXCHANGE);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return std::nullopt;
#endif
}

WriteResult flushFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return failed();
    WriteResult why;
    if (::fsync(fd) != 0)
        why = failed();
    ::close(fd);
    // Many drives refuse a folder's flush, having none: only a failing one counts.
    switch (why.failure) {
    case WriteFailure::DriveGone:
    case WriteFailure::DiskError:
    case WriteFailure::NoSpace:
        return why;
    default:
        return {};
    }
}

WriteResult removeFile(const QString &path)
{
    if (::unlink(encoded(path).constData()) != 0)
        return failed();
    return {};
}

Locking openLock(const QString &path, Handle &handle, WriteResult &why)
{
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        const bool there = ::access(name.constData(), F_OK) == 0;
        why = there ? failedAt(error, name, R_OK | W_OK)
                    : failedAt(error, encoded(QFileInfo(path).absolutePath()), W_OK | X_OK);
        return Locking::Refused;
    }
    handle = fd;
    return Locking::Taken;
}

Locking lockFirstByte(Handle handle, WriteResult &why)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
#ifdef F_OFD_SETLK
    // The open file's own lock: threads of one process exclude each other too.
    const int locking = F_OFD_SETLK;
#else
    const int locking = F_SETLK;
#endif
    if (::fcntl(int(handle), locking, &range) == 0)
        return Locking::Taken;
    const int error = errno;
    if (error == EAGAIN || error == EACCES)
        return Locking::Held;
    why = systemFailure(std::uint32_t(error));
    return Locking::Refused;
}

WriteResult idOf(Handle handle, FileId &id)
{
    struct stat info {};
    if (::fstat(int(handle), &info) != 0)
        return failed();
    id = {quint64(info.st_dev), quint64(info.st_ino)};
    return {};
}

WriteResult idAt(const QString &path, FileId &id)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return failed();
    id = {quint64(info.st_dev), quint64(info.st_ino)};
    return {};
}

void removeAndClose(const QString &path, Handle handle)
{
    ::unlink(encoded(path).constData());
    close(handle);
}

void close(Handle handle)
{
    if (handle != NoHandle)
        ::close(int(handle));
}

} // namespace velmora::system
