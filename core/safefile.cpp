#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <QCryptographicHash>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned long PollMilliseconds = 20;
constexpr qsizetype ChunkSize = 64 * 1024;

// A fixed, short name that fits beside any name the system allows and says
// whose it is, should a crash ever leave one behind.
QString temporaryName()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".velmora-");
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(Letters[QRandomGenerator::system()->bounded(36)]);
    return name;
}

// Small pieces (the replacement lines and the stretches between them) are
// gathered into one write; large stretches go out as they are, uncopied.
template <typename WriteAll>
bool writePieces(const QList<QByteArrayView> &pieces, WriteAll writeAll)
{
    QByteArray gathered;
    auto flush = [&] {
        const bool written = gathered.isEmpty() || writeAll(QByteArrayView(gathered));
        gathered.clear();
        return written;
    };
    for (QByteArrayView piece : pieces) {
        if (gathered.size() + piece.size() > ChunkSize && !flush())
            return false;
        if (piece.size() < ChunkSize)
            gathered.append(piece);
        else if (!writeAll(piece))
            return false;
    }
    return flush();
}

// A file of size bytes read whole into into, and then its end seen, through
// readAt(offset, into, size), which returns how many it read, 0 at the end.
template <typename ReadAt> bool readWhole(qint64 size, QByteArray &into, ReadAt readAt)
{
    into.resize(size);
    qint64 at = 0;
    while (at < size) {
        const qint64 got = readAt(at, into.data() + at, size - at);
        if (got <= 0)
            return false;
        at += got;
    }
    char probe;
    return readAt(size, &probe, 1) == 0;
}

// Whether reading from a handle at successive offsets gives exactly expected
// and then the end of the file.
template <typename ReadAt> bool holdsExactly(QByteArrayView expected, ReadAt readAt)
{
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        const qint64 got = readAt(at, chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            return at == expected.size();
        if (at + got > expected.size() ||
            std::memcmp(expected.data() + at, chunk.constData(), std::size_t(got)) != 0)
            return false;
        at += got;
    }
}

} // namespace

#ifndef Q_OS_WIN

namespace {

// The parts of a file's state that any write to it changes (the change time
// cannot be set back by a program), and which file it is.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A rename changes the change time too; after one, size, time and bytes
// are what can tell.
bool sameContentState(const struct stat &a, const struct stat &b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool sameState(const struct stat &a, const struct stat &b)
{
    return sameContentState(a, b) && a.st_mode == b.st_mode &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        reset();
        fd = std::exchange(other.fd, -1);
        return *this;
    }
    void reset()
    {
        if (fd >= 0) {
            const int saved = errno; // a close must not hide the failure being reported
            ::close(fd);
            errno = saved;
        }
        fd = -1;
    }
    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

private:
    int fd;
};

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

qint64 readAt(int fd, qint64 offset, char *into, qint64 size)
{
    for (;;) {
        const ssize_t got = ::pread(fd, into, std::size_t(size), off_t(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool readWhole(int fd, qint64 size, QByteArray &into)
{
    return readWhole(size, into,
                     [fd](qint64 at, char *to, qint64 count) { return readAt(fd, at, to, count); });
}

// Opens only what can be read to an end without blocking: O_NONBLOCK keeps a
// FIFO swapped in at the last moment from hanging the window, and the check
// on the opened descriptor, not on the name, is the one that counts.
Descriptor openRegularFile(const QByteArray &name, struct stat &info)
{
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > MaximumFileSize)
        return Descriptor();
    return fd;
}

enum class LockResult { Locked, Unsupported, TimedOut };

LockResult lockExclusively(int fd, Clock::time_point deadline)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockResult::Locked;
        if (errno == EINTR)
            continue;
        // A file system without locks (some network shares): go on without.
        if (errno != EWOULDBLOCK)
            return LockResult::Unsupported;
        if (Clock::now() >= deadline)
            return LockResult::TimedOut;
        QThread::msleep(PollMilliseconds);
    }
}

// A new file in folder, unnamed where the system allows (a crash then leaves
// nothing behind), given a name only once it is complete.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder) : folder(folder) {}
    ~TemporaryFile()
    {
        if (!name.isEmpty()) {
            const int saved = errno;
            ::unlinkat(folder, name.constData(), 0);
            errno = saved;
        }
    }

    // mode is the new file's, less the umask.
    bool create(mode_t mode = 0600)
    {
#ifdef O_TMPFILE
        fd = Descriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return false;
#endif
        for (;;) {
            const QByteArray candidate = QFile::encodeName(temporaryName());
            fd = Descriptor(::openat(folder, candidate.constData(),
                                     O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
            if (fd) {
                name = candidate;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
    }

    // Links the complete file in under a temporary name: a rename needs one.
    bool giveName()
    {
        if (!name.isEmpty())
            return true;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        for (;;) {
            const QByteArray candidate = QFile::encodeName(temporaryName());
            int linked = ::linkat(AT_FDCWD, self.constData(), folder, candidate.constData(),
                                  AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
            if (linked != 0 && errno == ENOENT) // no /proc
                linked = ::linkat(fd.get(), "", folder, candidate.constData(), AT_EMPTY_PATH);
#endif
            if (linked == 0) {
                name = candidate;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
    }

    // The name is someone else's now (renamed over the file, or linked as it).
    void forgetName()
    {
        name.clear();
    }

    int folder;
    Descriptor fd;
    QByteArray name;
};

bool renameExchanging(int folder, const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_EXCHANGE
    return ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_EXCHANGE) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}

} // namespace

struct LockedFile::State {
    QString target;
    QByteArray content;
    Descriptor fd;
    struct stat info {};
    bool replaced = false;

    // Whether the file read still holds exactly what was read.
    bool unchanged() const
    {
        struct stat now {};
        return ::fstat(fd.get(), &now) == 0 && sameContentState(now, info) &&
               holdsExactly(content, [this](qint64 at, char *into, qint64 size) {
                   return readAt(fd.get(), at, into, size);
               });
    }
};

LockedFile::Status LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                    LockedFile &file)
{
    if (path.isEmpty())
        return Status::NotAFile;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        auto state = std::make_unique<State>();
        state->target = QFileInfo(path).canonicalFilePath();
        if (state->target.isEmpty())
            return Status::NotAFile;
        const QByteArray name = QFile::encodeName(state->target);
        state->fd = openRegularFile(name, state->info);
        if (!state->fd)
            return Status::NotAFile;
        if (lockExclusively(state->fd.get(), deadline) == LockResult::TimedOut)
            return Status::Busy;

        // While this waited, the Velmora before it replaced the file: the lock
        // is on the old one. Start again on the new one.
        struct stat now {};
        const bool current = ::stat(name.constData(), &now) == 0 && sameFile(now, state->info) &&
                             ::fstat(state->fd.get(), &state->info) == 0 &&
                             state->info.st_size <= MaximumFileSize;
        if (current && readWhole(state->fd.get(), state->info.st_size, state->content) &&
            ::fstat(state->fd.get(), &now) == 0 && sameState(now, state->info)) {
            file.d = std::move(state);
            return Status::Opened;
        }
        // Replaced, or written while it was read: read it again, for a while.
        if (Clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(PollMilliseconds);
    }
}

WriteResult LockedFile::replace(const QList<QByteArrayView> &pieces, const ReplaceHooks &hooks)
{
    State &s = *d;
    if (s.replaced)
        return {WriteFailure::ChangedMeanwhile, {}};
    // A file whose owner may not write it is read-only to the user, even when
    // the process (root) could replace it anyway.
    if ((s.info.st_mode & S_IWUSR) == 0)
        return {WriteFailure::ReadOnlyFile, {}};

    const QFileInfo where(s.target);
    const QByteArray fileName = QFile::encodeName(where.fileName());
    const Descriptor folder(::open(QFile::encodeName(where.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return lastSystemFailure();
    TemporaryFile temporary(folder.get());
    if (!temporary.create())
        return lastSystemFailure();

    const int fd = temporary.fd.get();
    struct stat fresh {};
    // Only a privileged process may give a file away; others keep what the
    // system gave the new file, as any editor's atomic save does. Owner
    // first: a change of owner clears the set-id bits.
    if (::fstat(fd, &fresh) == 0 &&
        (fresh.st_uid != s.info.st_uid || fresh.st_gid != s.info.st_gid) && ::geteuid() == 0 &&
        ::fchown(fd, s.info.st_uid, s.info.st_gid) != 0)
        return lastSystemFailure();
    if (::fchmod(fd, s.info.st_mode & 07777) != 0)
        return lastSystemFailure();
    if (!writePieces(pieces, [fd](QByteArrayView bytes) { return writeAll(fd, bytes); }))
        return lastSystemFailure();
    // The one check that the bytes are on the disk: a failed write-back (a
    // full thin disk, a pulled stick) shows only here. Nothing is renamed
    // before it has passed.
    if (::fsync(fd) != 0)
        return lastSystemFailure();
    if (!temporary.giveName())
        return lastSystemFailure();

    struct stat now {};
    // No longer there, or a folder or the like in its place.
    if (::stat(QFile::encodeName(s.target).constData(), &now) != 0 || !S_ISREG(now.st_mode))
        return {WriteFailure::Gone, {}};
    if (!sameState(now, s.info))
        return {WriteFailure::ChangedMeanwhile, {}};
    if (hooks.beforeReplace)
        hooks.beforeReplace();

    if (renameExchanging(folder.get(), temporary.name, fileName)) {
        // The temporary name holds what the file was an instant ago. Unless
        // that is exactly what was read, another program came in between:
        // give its file back.
        struct stat previous {};
        if (::fstatat(folder.get(), temporary.name.constData(), &previous, AT_SYMLINK_NOFOLLOW) !=
                0 ||
            !sameFile(previous, s.info) || !s.unchanged()) {
            // Should even that fail, their file must not be deleted with ours.
            if (!renameExchanging(folder.get(), temporary.name, fileName))
                temporary.forgetName();
            ::fsync(folder.get());
            return {WriteFailure::ChangedMeanwhile, {}};
        }
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // No exchange on this file system: a plain rename, and a look at the
        // replaced file afterwards.
        if (::renameat(folder.get(), temporary.name.constData(), folder.get(),
                       fileName.constData()) != 0)
            return lastSystemFailure();
        temporary.forgetName();
        if (!s.unchanged()) {
            QByteArray theirs;
            struct stat info {};
            if (::fstat(s.fd.get(), &info) == 0 && readWhole(s.fd.get(), info.st_size, theirs)) {
                s.replaced = true;
                s.content = theirs;
                s.info = info;
                TemporaryFile back(folder.get());
                if (back.create() && ::fchmod(back.fd.get(), info.st_mode & 07777) == 0 &&
                    writeAll(back.fd.get(), theirs) && ::fsync(back.fd.get()) == 0 &&
                    back.giveName() &&
                    ::renameat(folder.get(), back.name.constData(), folder.get(),
                               fileName.constData()) == 0)
                    back.forgetName();
            }
            ::fsync(folder.get());
            return {WriteFailure::ChangedMeanwhile, {}};
        }
    } else {
        return lastSystemFailure();
    }
    s.replaced = true;
    // So that the rename itself survives a power cut. The new content is in
    // place either way; a failure here changes nothing to report.
    ::fsync(folder.get());
    return {};
}

WriteResult createNewFile(const QString &path, QByteArrayView bytes)
{
    const QFileInfo where(path);
    const QByteArray fileName = QFile::encodeName(where.fileName());
    const Descriptor folder(::open(QFile::encodeName(where.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return lastSystemFailure();
    TemporaryFile temporary(folder.get());
    if (!temporary.create(0666) || !writeAll(temporary.fd.get(), bytes) ||
        ::fsync(temporary.fd.get()) != 0 || !temporary.giveName())
        return lastSystemFailure();
    // A link, unlike a rename, never replaces what is there.
    if (::linkat(folder.get(), temporary.name.constData(), folder.get(), fileName.constData(), 0) !=
        0)
        return lastSystemFailure();
    ::fsync(folder.get());
    return {};
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    struct stat info {};
    const Descriptor fd = openRegularFile(QFile::encodeName(path), info);
    QByteArray content;
    if (path.isEmpty() || !fd || !readWhole(fd.get(), info.st_size, content))
        return std::nullopt;
    return content;
}

#else // Windows

namespace {

// Windows' own spelling; past MAX_PATH in the form that lifts that limit.
std::wstring native(const QString &path)
{
    QString spelled = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (spelled.size() >= MAX_PATH - 12 && !spelled.startsWith(QLatin1String("\\\\?\\"))) {
        if (spelled.startsWith(QLatin1String("\\\\")))
            spelled = QStringLiteral("\\\\?\\UNC\\") + spelled.mid(2);
        else if (QDir::isAbsolutePath(path))
            spelled = QStringLiteral("\\\\?\\") + spelled;
    }
    return spelled.toStdWString();
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h(h) {}
    ~Handle() { reset(); }
    Handle(Handle &&other) noexcept : h(std::exchange(other.h, INVALID_HANDLE_VALUE)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        reset();
        h = std::exchange(other.h, INVALID_HANDLE_VALUE);
        return *this;
    }
    void reset()
    {
        if (h != INVALID_HANDLE_VALUE) {
            const DWORD saved = GetLastError(); // a close must not hide the failure
            CloseHandle(h);
            SetLastError(saved);
        }
        h = INVALID_HANDLE_VALUE;
    }
    HANDLE get() const { return h; }
    explicit operator bool() const { return h != INVALID_HANDLE_VALUE; }

private:
    HANDLE h;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

qint64 sizeOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool sameState(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return sameFile(a, b) && sizeOf(a) == sizeOf(b) &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

bool infoOf(HANDLE h, BY_HANDLE_FILE_INFORMATION &info)
{
    return GetFileInformationByHandle(h, &info) != 0;
}

// What the name stands for now, without keeping it open.
bool infoOfPath(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    const Handle h(CreateFileW(native(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && infoOf(h.get(), info);
}

bool writeAll(HANDLE h, QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(h, at, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

qint64 readAt(HANDLE h, qint64 offset, char *into, qint64 size)
{
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(h, into, DWORD(std::min<qint64>(size, 1 << 30)), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool readWhole(HANDLE h, qint64 size, QByteArray &into)
{
    return readWhole(size, into,
                     [h](qint64 at, char *to, qint64 count) { return readAt(h, at, to, count); });
}

Handle openRegularFile(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    // Shared for deleting too, so that the rename over it is not refused.
    Handle h(CreateFileW(native(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h || GetFileType(h.get()) != FILE_TYPE_DISK || !infoOf(h.get(), info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || sizeOf(info) > MaximumFileSize)
        return Handle();
    return h;
}

// Velmoras exclude each other through a lock file of their own in the
// user's temporary folder, one per definitions file. Holding the file itself
// open while waiting would make the first Velmora's move over it fail:
// Windows does not replace a file that is open.
Handle lockFileFor(const QString &target)
{
    const QByteArray key =
        QCryptographicHash::hash(target.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString path = QDir::tempPath() + QStringLiteral("/velmora-") +
                         QLatin1String(key.left(16)) + QStringLiteral(".lock");
    return Handle(CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

enum class LockResult { Locked, Unsupported, TimedOut };

LockResult lockExclusively(HANDLE h, Clock::time_point deadline)
{
    for (;;) {
        OVERLAPPED range{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
            return LockResult::Locked;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return LockResult::Unsupported;
        if (Clock::now() >= deadline)
            return LockResult::TimedOut;
        QThread::msleep(PollMilliseconds);
    }
}

// A new file in folder under a temporary name; deleted again unless it was
// moved to its place.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString &folder) : folder(folder) {}
    ~TemporaryFile()
    {
        handle.reset();
        if (!path.isEmpty()) {
            const DWORD saved = GetLastError();
            DeleteFileW(native(path).c_str());
            SetLastError(saved);
        }
    }

    bool create()
    {
        for (;;) {
            const QString candidate = folder + QLatin1Char('/') + temporaryName();
            handle = Handle(CreateFileW(native(candidate).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle) {
                path = candidate;
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
    }

    // Writes, flushes to the disk and closes: a failed flush shows only here.
    bool fill(const QList<QByteArrayView> &pieces)
    {
        const HANDLE h = handle.get();
        if (!writePieces(pieces, [h](QByteArrayView bytes) { return writeAll(h, bytes); }) ||
            !FlushFileBuffers(h))
            return false;
        handle.reset();
        return true;
    }

    bool moveTo(const QString &target, DWORD flags)
    {
        if (!MoveFileExW(native(path).c_str(), native(target).c_str(),
                         flags | MOVEFILE_WRITE_THROUGH))
            return false;
        path.clear();
        return true;
    }

    QString folder;
    Handle handle;
    QString path;
};

} // namespace

struct LockedFile::State {
    QString target;
    QByteArray content;
    Handle lock;
    Handle handle;
    BY_HANDLE_FILE_INFORMATION info{};
    bool replaced = false;
};

LockedFile::Status LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                    LockedFile &file)
{
    if (path.isEmpty())
        return Status::NotAFile;
    const Clock::time_point deadline = Clock::now() + wait;
    auto state = std::make_unique<State>();
    state->target = QFileInfo(path).canonicalFilePath();
    if (state->target.isEmpty())
        return Status::NotAFile;
    // Where no lock file can be had, go on without.
    state->lock = lockFileFor(state->target);
    if (state->lock && lockExclusively(state->lock.get(), deadline) == LockResult::TimedOut)
        return Status::Busy;
    for (;;) {
        state->handle = openRegularFile(state->target, state->info);
        if (!state->handle) {
            if (GetLastError() != ERROR_SHARING_VIOLATION)
                return Status::NotAFile;
        } else {
            BY_HANDLE_FILE_INFORMATION now{};
            if (readWhole(state->handle.get(), sizeOf(state->info), state->content) &&
                infoOf(state->handle.get(), now) && sameState(now, state->info)) {
                file.d = std::move(state);
                return Status::Opened;
            }
        }
        // Held by another program, or written while it was read: again, for a while.
        if (Clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(PollMilliseconds);
    }
}

WriteResult LockedFile::replace(const QList<QByteArrayView> &pieces, const ReplaceHooks &hooks)
{
    State &s = *d;
    if (s.replaced)
        return {WriteFailure::ChangedMeanwhile, {}};
    if (s.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return {WriteFailure::ReadOnlyFile, {}};

    TemporaryFile temporary(QFileInfo(s.target).absolutePath());
    if (!temporary.create() || !temporary.fill(pieces))
        return lastSystemFailure();

    BY_HANDLE_FILE_INFORMATION now{};
    if (!infoOfPath(s.target, now) || (now.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {WriteFailure::Gone, {}};
    BY_HANDLE_FILE_INFORMATION held{};
    if (!sameFile(now, s.info) || !infoOf(s.handle.get(), held) || !sameState(held, s.info) ||
        !holdsExactly(s.content, [&s](qint64 at, char *into, qint64 size) {
            return readAt(s.handle.get(), at, into, size);
        }))
        return {WriteFailure::ChangedMeanwhile, {}};
    if (hooks.beforeReplace)
        hooks.beforeReplace();

    // Windows does not replace a file that is open, ours included; the lock
    // file keeps other Velmoras out.
    s.handle.reset();
    if (!temporary.moveTo(s.target, MOVEFILE_REPLACE_EXISTING))
        return lastSystemFailure();
    s.replaced = true;
    return {};
}

WriteResult createNewFile(const QString &path, QByteArrayView bytes)
{
    // Windows' own answer to a name over its 255 units is a vague "path not
    // found"; say what it is.
    if (QFileInfo(path).fileName().size() > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return lastSystemFailure();
    }
    TemporaryFile temporary(QFileInfo(path).absolutePath());
    if (!temporary.create() || !temporary.fill({bytes}) || !temporary.moveTo(path, 0))
        return lastSystemFailure();
    return {};
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const Handle h = path.isEmpty() ? Handle() : openRegularFile(path, info);
    QByteArray content;
    if (!h || !readWhole(h.get(), sizeOf(info), content))
        return std::nullopt;
    return content;
}

#endif

LockedFile::LockedFile() = default;
LockedFile::~LockedFile() = default;
LockedFile::LockedFile(LockedFile &&) noexcept = default;
LockedFile &LockedFile::operator=(LockedFile &&) noexcept = default;

const QString &LockedFile::target() const
{
    return d->target;
}

const QByteArray &LockedFile::content() const
{
    return d->content;
}

} // namespace velmora
