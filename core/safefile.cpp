#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#ifdef Q_OS_WIN
#include "safefile_win.h"

#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace velmora {

namespace {

using State = LockedFile::State;

// The lock's file, one per folder, in the folder itself: every Velmora on a
// file finds the same one, whatever its temporary folder and its system.
const QLatin1String LockName(".velmora-lock");
// What a killed Velmora may leave: its temporary files.
const QLatin1String LeftoverPattern(".velmora-????????");
// How often a waiting Velmora tries the lock and the read again.
constexpr std::chrono::milliseconds RetryEvery{20};

#ifdef Q_OS_LINUX
// What statfs says of every FUSE drive: their drivers may ignore rename flags.
constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;
#endif
#ifndef Q_OS_WIN
// The mode QTemporaryFile asks for its files.
constexpr quint32 TemporaryMode = 0600;
#endif

bool stateOf(QFile &file, State &state)
{
#ifdef Q_OS_WIN
    BY_HANDLE_FILE_INFORMATION i{};
    const auto wide = [](DWORD high, DWORD low) { return qint64((quint64(high) << 32) | low); };
    if (!GetFileInformationByHandle(HANDLE(_get_osfhandle(file.handle())), &i))
        return false;
    state = {i.dwVolumeSerialNumber, quint64(wide(i.nFileIndexHigh, i.nFileIndexLow)),
             wide(i.nFileSizeHigh, i.nFileSizeLow),
             wide(i.ftLastWriteTime.dwHighDateTime, i.ftLastWriteTime.dwLowDateTime)};
    return !(i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat i {};
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    if (::fstat(file.handle(), &i) != 0)
        return false;
    state = {i.st_dev,      i.st_ino,           i.st_size, ns(i.st_mtim),
             ns(i.st_ctim), i.st_mode & 07777u, i.st_uid,  i.st_gid};
    return S_ISREG(i.st_mode);
#endif
}

// A failure that says the drive itself cannot be reached or read, rather
// than that the file is not there.
bool driveFails(const WriteResult &result)
{
    switch (result.failure) {
    case WriteFailure::DriveGone:
    case WriteFailure::DiskError:
    case WriteFailure::TooManyFiles:
        return true;
    default:
        return false;
    }
}

enum class Look { Absent, Present, Unseen };

// Whether path names anything, by the system's own call; where the drive
// rather than the name is at fault, why says so.
Look lookAtName(const QString &path, WriteResult &why)
{
#ifdef Q_OS_WIN
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(windows::longPath(path).c_str(), GetFileExInfoStandard, &data))
        return Look::Present;
#else
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return Look::Present;
#endif
    const WriteResult failure = lastSystemFailure();
    if (!driveFails(failure))
        return Look::Absent;
    why = failure;
    return Look::Unseen;
}

enum class Read { Whole, NotAFile, NotOpened, Changing };

// Looked at by name before it is opened, so that a FIFO's writer is never
// released nor a device read; read to its end, its state the same throughout.
// Where it cannot be opened, or the drive does not answer, why says so.
Read readRegular(const QString &path, State &state, QByteArray &into, WriteResult &why)
{
    if (path.isEmpty())
        return Read::NotAFile;
    const QFileInfo info(path);
    if (!info.exists()) {
        switch (lookAtName(path, why)) {
        case Look::Absent:
            return Read::NotAFile;
        case Look::Unseen:
            return Read::NotOpened;
        case Look::Present: // there a moment later: changing
            break;
        }
        return Read::Changing;
    }
    if (!info.isFile() || info.size() > MaximumFileSize)
        return Read::NotAFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        why = lastSystemFailure();
        return Read::NotOpened;
    }
    if (!stateOf(file, state)) {
        why = lastSystemFailure();
        return driveFails(why) ? Read::NotOpened : Read::NotAFile;
    }
    if (state.size > MaximumFileSize)
        return Read::NotAFile;
    into.resize(state.size);
    qint64 at = 0;
    while (at < state.size) {
        const qint64 got = file.read(into.data() + at, state.size - at);
        if (got <= 0) {
            why = lastSystemFailure();
            return driveFails(why) ? Read::NotOpened : Read::Changing;
        }
        at += got;
    }
    char probe;
    State after;
    const bool atEnd = file.read(&probe, 1) == 0;
    const bool same = atEnd && stateOf(file, after) && after == state;
    return same ? Read::Whole : Read::Changing;
}

Read readRegular(const QString &path, State &state, QByteArray &into)
{
    WriteResult why;
    return readRegular(path, state, into, why);
}

// Whether path still names the file that was read, holding exactly its
// bytes. A rename moves the change time, so after one that is not compared.
WriteResult compareWith(const QString &path, State read, const QByteArray &content, bool renamed)
{
    State now;
    QByteArray bytes;
    WriteResult why;
    const Read got = readRegular(path, now, bytes, why);
    if (got == Read::NotAFile)
        return {WriteFailure::Gone};
    if (got == Read::NotOpened)
        return why;
    if (renamed)
        read.changed = now.changed;
    if (got == Read::Whole && now == read && bytes == content)
        return {};
    return {WriteFailure::ChangedMeanwhile};
}

// So that what was renamed or removed there survives a power cut. Only a
// drive that fails counts: many refuse a folder's flush, having none.
bool flushFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_WIN
    return true; // Windows' moves are written through; its folders have no flush
#else
    const int saved = errno; // must not hide a failure being reported
    bool flushed = true;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const WriteResult failure = lastSystemFailure();
        flushed = !driveFails(failure) && failure.failure != WriteFailure::NoSpace;
    }
    if (fd >= 0)
        ::close(fd);
    if (flushed)
        errno = saved;
    return flushed;
#endif
}

// The bytes in a new file in folder, flushed to the disk and checked: a
// failed write-back (a full thin disk, a pulled stick) shows only there, and
// QSaveFile::commit ignores it. Named once complete where the system allows.
WriteResult writeTemporary(const QString &folder, QByteArrayView bytes,
                           [[maybe_unused]] const State *like, QString &name)
{
#ifdef Q_OS_WIN
    // By hand: QTemporaryFile's later calls overwrite the code of a refusal.
    return windows::writeNewTemporary(folder, bytes, name);
#else
    QTemporaryFile file(folder + QStringLiteral("/.velmora-XXXXXXXX"));
    if (!file.open())
        return lastSystemFailure();
    bool done = file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush();
    // After the write, which clears set-id bits unless root writes; owner
    // first, which does too. Only what differs.
    State fresh;
    const int fd = file.handle();
    if (done && like && stateOf(file, fresh)) {
        const bool owned = fresh.owner == like->owner && fresh.group == like->group;
        if (!owned && ::geteuid() == 0)
            done = ::fchown(fd, like->owner, like->group) == 0;
        if (done && fresh.mode != like->mode && ::fchmod(fd, mode_t(like->mode)) != 0) {
            // FAT's drivers give every file one mode, whatever was asked when
            // this one was made, and refuse a change: no mode is lost there.
            const bool refused = errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP;
            done = refused && fresh.mode != TemporaryMode;
        }
    }
    done = done && ::fsync(fd) == 0;
    if (done) {
        name = file.fileName();
        if (!name.isEmpty() && QFileInfo::exists(name)) { // named now
            file.setAutoRemove(false);
            return {};
        }
    }
    const WriteResult failure = lastSystemFailure();
    file.remove();
    flushFolder(folder);
    return failure;
#endif
}

// Empty where that kind of rename cannot be had here.
enum class Rename { Replacing, NeverReplacing, Exchanging };
std::optional<bool> renameAs(const QString &from, const QString &to, Rename kind)
{
#ifdef Q_OS_WIN
    if (kind == Rename::Exchanging)
        return std::nullopt;
    return windows::moveFile(from, to, kind == Rename::Replacing);
#else
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    struct statfs info {};
    const bool flags = kind != Rename::Replacing && ::statfs(a.constData(), &info) == 0 &&
                       info.f_type != FuseMagic;
    const unsigned flag = kind == Rename::Exchanging ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (flags && ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flag) == 0)
        return true;
    if (flags && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (kind == Rename::Exchanging)
        return std::nullopt;
    // Without the flag: under the lock, the name is seen to be free first.
    if (kind == Rename::NeverReplacing && (QFileInfo::exists(to) || QFileInfo(to).isSymLink())) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.constData(), b.constData()) == 0;
#endif
}

// The failure, and the temporary removed for good.
WriteResult discarding(const QString &temporary, WriteResult failure = lastSystemFailure())
{
    removeMadeFile(temporary);
    return failure;
}

// The failure of the lock's own call: a drive without locks has no reason of
// its own in the table.
WriteResult lockFailure()
{
    WriteResult failure = lastSystemFailure();
    if (failure.failure == WriteFailure::Other)
        failure = {WriteFailure::NoLock};
    return failure;
}

enum class Taking { Taken, Held, Refused };

} // namespace

// An exclusive lock on the lock file's first byte: on POSIX an fcntl lock
// (of the open file, where the system has those), on Windows LockFileEx,
// which Wine makes an fcntl lock on the same file, so that the two kinds
// exclude each other.
struct FolderLock::Held {
    QString path;
#ifdef Q_OS_WIN
    HANDLE handle = INVALID_HANDLE_VALUE;
#else
    int fd = -1;
#endif

    // One try. Held also where the file locked is no longer the one the name
    // gives (its last holder removed it meanwhile): that lock keeps out nobody.
    Taking take(WriteResult &why);
    void close();
    ~Held();
};

#ifdef Q_OS_WIN

Taking FolderLock::Held::take(WriteResult &why)
{
    const std::wstring name = windows::longPath(path);
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = lastSystemFailure();
        // A lock file its holder is removing refuses every open until its
        // last handle closes, a moment later; a folder without rights refuses
        // it where no file is there.
        const bool removing = why.failure == WriteFailure::NoPermission &&
                              (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES ||
                               GetLastError() != ERROR_FILE_NOT_FOUND);
        return removing ? Taking::Held : Taking::Refused;
    }
    OVERLAPPED start{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        const DWORD error = GetLastError();
        close();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Taking::Held;
        SetLastError(error);
        why = lockFailure();
        return Taking::Refused;
    }
    const HANDLE named = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, sharing, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    const bool same = named != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &mine) &&
                      GetFileInformationByHandle(named, &theirs) &&
                      mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                      mine.nFileIndexHigh == theirs.nFileIndexHigh &&
                      mine.nFileIndexLow == theirs.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    if (!same) {
        close();
        return Taking::Held;
    }
    return Taking::Taken;
}

void FolderLock::Held::close()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

FolderLock::Held::~Held()
{
    // Removed while still held, so that nobody locks it after this: the next
    // one makes a new file.
    if (handle != INVALID_HANDLE_VALUE)
        DeleteFileW(windows::longPath(path).c_str());
    close();
}

#else

Taking FolderLock::Held::take(WriteResult &why)
{
    const QByteArray name = QFile::encodeName(path);
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = lastSystemFailure();
        return Taking::Refused;
    }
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
    if (::fcntl(fd, locking, &range) != 0) {
        const int error = errno;
        close();
        if (error == EAGAIN || error == EACCES)
            return Taking::Held;
        errno = error;
        why = lockFailure();
        return Taking::Refused;
    }
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) != 0 || ::stat(name.constData(), &named) != 0) {
        const WriteResult failure = lastSystemFailure();
        close();
        if (!driveFails(failure))
            return Taking::Held;
        why = failure;
        return Taking::Refused;
    }
    if (mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) {
        close();
        return Taking::Held;
    }
    return Taking::Taken;
}

void FolderLock::Held::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

FolderLock::Held::~Held()
{
    // Removed while still held, so that nobody locks it after this: the next
    // one makes a new file.
    if (fd >= 0)
        ::unlink(QFile::encodeName(path).constData());
    close();
}

#endif

FolderLock::FolderLock() = default;
FolderLock::FolderLock(FolderLock &&) noexcept = default;
FolderLock &FolderLock::operator=(FolderLock &&) noexcept = default;
FolderLock::~FolderLock() = default;

FolderLock::Status FolderLock::take(const QString &folder, std::chrono::milliseconds wait,
                                    FolderLock &lock, WriteResult &why)
{
    auto held = std::make_unique<Held>();
    held->path = folder + QLatin1Char('/') + LockName;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        switch (held->take(why)) {
        case Taking::Taken:
            lock.held = std::move(held);
            return Status::Locked;
        case Taking::Refused:
            return Status::Refused;
        case Taking::Held:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(ulong(RetryEvery.count()));
    }
}

LockedFile::LockedFile() = default;
LockedFile::LockedFile(LockedFile &&) noexcept = default;
LockedFile &LockedFile::operator=(LockedFile &&) noexcept = default;
LockedFile::~LockedFile() = default;

LockedFile::Status LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                    LockedFile &file, WriteResult *refused)
{
    WriteResult why;
    const auto refuse = [&] {
        if (refused)
            *refused = why;
        return Status::Refused;
    };
    if (path.isEmpty())
        return Status::NotAFile;
    LockedFile s;
    s.path = QFileInfo(path).canonicalFilePath();
    // Looked at before the lock, which a folder without rights refuses: a
    // file that cannot be read is not found, as it was; a drive that does
    // not answer says so.
    const QFileInfo info(s.path);
    if (s.path.isEmpty() || !info.isFile() || !info.isReadable()) {
        if (lookAtName(path, why) == Look::Unseen)
            return refuse();
        return Status::NotAFile;
    }
    s.folder = info.absolutePath();

    const auto deadline = std::chrono::steady_clock::now() + wait;
    switch (FolderLock::take(s.folder, wait, s.lock, why)) {
    case FolderLock::Status::Locked:
        break;
    case FolderLock::Status::Busy:
        return Status::Busy;
    case FolderLock::Status::Refused:
        return refuse();
    }
    // Read under the lock: the last Velmora may have replaced the file.
    while (true) {
        Read got = readRegular(s.path, s.read, s.bytes, why);
#ifdef Q_OS_WIN
        // Held without sharing by another program: wait for it too.
        if (got == Read::NotOpened && why.failure == WriteFailure::Busy)
            got = Read::Changing;
#endif
        if (got == Read::Whole)
            break;
        if (got == Read::NotOpened && driveFails(why))
            return refuse();
        if (got != Read::Changing)
            return Status::NotAFile;
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(ulong(RetryEvery.count()));
    }
    // Read-only to the user (the owner's write bit, or Windows' attribute), even to root.
    s.readOnly = !(QFile::permissions(s.path) & QFileDevice::WriteOwner);
    // Whatever a killed Velmora left: under the lock, no other Velmora's
    // work in progress, and only with the file there (where a driver
    // replaces by removing the file first, a kill may leave the new bytes
    // in a temporary alone).
    QDir dir(s.folder);
    for (const QString &name : dir.entryList({LeftoverPattern}, QDir::Files | QDir::Hidden))
        removeMadeFile(dir.filePath(name));
    file = std::move(s);
    return Status::Opened;
}

WriteResult LockedFile::replace(QByteArrayView newContent, const ReplaceHooks &hooks)
{
    if (replaced)
        return {WriteFailure::ChangedMeanwhile};
    if (readOnly)
        return {WriteFailure::ReadOnlyFile};
    QString temporary;
    const WriteResult written = writeTemporary(folder, newContent, &read, temporary);
    if (!written.succeeded())
        return written;
    const WriteResult same = compareWith(path, read, bytes, false);
    if (!same.succeeded())
        return discarding(temporary, same);
    if (hooks.beforeReplace)
        hooks.beforeReplace();

    const std::optional<bool> exchanged = renameAs(temporary, path, Rename::Exchanging);
    if (exchanged == true) {
        // The temporary's name holds what the file was an instant ago. Unless
        // exactly what was read, another program came in between: swapped
        // back, the file it writes to keeps all its bytes. Should that fail,
        // theirs is not deleted as ours.
        if (!compareWith(temporary, read, bytes, true).succeeded()) {
            if (renameAs(temporary, path, Rename::Exchanging) == true)
                removeMadeFile(temporary);
            return {WriteFailure::ChangedMeanwhile};
        }
        QFile::remove(temporary);
    } else if (exchanged == false) {
        return discarding(temporary); // one step, and it did not happen
    } else if (!renameAs(temporary, path, Rename::Replacing).value_or(false)) {
        // Without exchange, a plain rename: what another program writes in
        // place between the compare and this goes to the replaced file. A
        // driver may have removed the file before it failed: where the file
        // is not whole, the temporary with the new bytes stays.
        WriteResult failure = lastSystemFailure();
        failure.file = fileAfter(path, bytes, newContent, failure);
        if (failure.file == FileAfter::Unchanged || failure.file == FileAfter::Replaced)
            removeMadeFile(temporary);
        return failure;
    }
    replaced = true;
    if (!flushFolder(folder)) {
        WriteResult failure = lastSystemFailure();
        failure.file = fileAfter(path, bytes, newContent, failure);
        return failure;
    }
    return {};
}

WriteResult createNewFile(const QString &path, QByteArrayView bytes, const QString &likeFile)
{
    // The read and write bits only: a copy runs nothing.
    const QFileInfo original(likeFile);
    const uint p = original.permissions();
    const State like{.mode = ((p >> 6) & 0600) | ((p >> 1) & 060) | (p & 06),
                     .owner = original.ownerId(),
                     .group = original.groupId()};
#ifdef Q_OS_WIN
    // Windows' own answer to a name over 255 units is a vague "path not found".
    if (QFileInfo(path).fileName().size() > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return lastSystemFailure();
    }
#endif
    QString temporary;
    const QString folder = QFileInfo(path).absolutePath();
    const WriteResult written =
        writeTemporary(folder, bytes, original.isFile() ? &like : nullptr, temporary);
    if (!written.succeeded())
        return written;
    if (!renameAs(temporary, path, Rename::NeverReplacing).value_or(false))
        return discarding(temporary);
    if (!flushFolder(folder))
        return lastSystemFailure();
    return {};
}

FileAfter fileAfter(const QString &path, QByteArrayView before, QByteArrayView made,
                    const WriteResult &failure)
{
    // What a driver that has gone shows is the system's memory of the
    // drive, not the drive: a file it shows removed may be whole there.
    if (failure.failure == WriteFailure::DriveGone)
        return FileAfter::Unseen;
    State state;
    QByteArray now;
    WriteResult why;
    switch (readRegular(path, state, now, why)) {
    case Read::Whole:
        if (now == made)
            return FileAfter::Replaced;
        if (now == before)
            return FileAfter::Unchanged;
        return FileAfter::Unseen; // neither: another program's
    case Read::NotAFile:
        return FileAfter::Missing;
    case Read::NotOpened:
        // Named a moment ago, not there when opened.
        if (why.failure == WriteFailure::Gone)
            return FileAfter::Missing;
        break;
    case Read::Changing:
        break;
    }
    return FileAfter::Unseen;
}

void removeMadeFile(const QString &path)
{
    QFile::remove(path);
    flushFolder(QFileInfo(path).absolutePath());
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    State state;
    QByteArray content;
    if (readRegular(path, state, content) != Read::Whole)
        return std::nullopt;
    return content;
}

} // namespace velmora
