#include "safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#ifdef Q_OS_WIN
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

using Clock = std::chrono::steady_clock;
using State = LockedFile::State;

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

// Looked at by name before it is opened, so that a FIFO's writer is never
// released nor a device read.
bool openRegular(const QString &path, QFile &file)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > MaximumFileSize)
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// The whole file to its end, its state the same before and after.
bool readWhole(QFile &file, State &state, QByteArray &into)
{
    State after;
    if (!stateOf(file, state) || state.size > MaximumFileSize)
        return false;
    into.resize(state.size);
    for (qint64 at = 0, got = 0; at < state.size; at += got) {
        if ((got = file.read(into.data() + at, state.size - at)) <= 0)
            return false;
    }
    char probe;
    return file.read(&probe, 1) == 0 && stateOf(file, after) && after == state;
}

// Whether path still names the file that was read, holding exactly its
// bytes. A rename moves the change time, so after one that is not compared.
WriteResult compareWith(const QString &path, State read, const QByteArray &content, bool renamed)
{
    QFile file;
    State now;
    QByteArray bytes;
    if (!QFileInfo(path).isFile())
        return {WriteFailure::Gone};
    if (!openRegular(path, file))
        return lastSystemFailure();
    const bool whole = readWhole(file, now, bytes);
    if (renamed)
        read.changed = now.changed;
    if (whole && now == read && bytes == content)
        return {};
    return {WriteFailure::ChangedMeanwhile};
}

void flushFolder([[maybe_unused]] const QString &folder)
{
#ifndef Q_OS_WIN             // Windows' moves are written through; its folders have no flush
    const int saved = errno; // must not hide the failure being reported
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0 && ::fsync(fd) <= 0)
        ::close(fd);
    errno = saved;
#endif
}

// The new bytes in a new file in folder, flushed to the disk and checked:
// a failed write-back (a full thin disk, a pulled stick) shows only in the
// flush, which QSaveFile::commit and QFile::flush do not reach. Named only
// once complete where the system allows, so that a crash leaves nothing.
WriteResult writeTemporary(const QString &folder, QByteArrayView bytes,
                           [[maybe_unused]] const State *like, QString &name)
{
    QTemporaryFile file(folder + QStringLiteral("/.velmora-XXXXXXXX"));
    const auto failed = [&](WriteResult result) {
        file.remove();
        flushFolder(folder);
        return result;
    };
    if (!file.open())
        return lastSystemFailure();
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return failed(lastSystemFailure());
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))))
        return failed(lastSystemFailure());
#else
    // Mode and owner after the write: a write by a process that is not root
    // clears the set-id bits. Only root may give a file away; owner first,
    // as that clears them too. Only what differs: FAT's fixed modes refuse
    // any change.
    State fresh;
    const int fd = file.handle();
    if (like && stateOf(file, fresh)) {
        if ((fresh.owner != like->owner || fresh.group != like->group) && ::geteuid() == 0 &&
            ::fchown(fd, like->owner, like->group) != 0)
            return failed(lastSystemFailure());
        if (fresh.mode != like->mode && ::fchmod(fd, mode_t(like->mode)) != 0)
            return failed(lastSystemFailure());
    }
    if (::fsync(fd) != 0)
        return failed(lastSystemFailure());
#endif
    name = file.fileName(); // names an unnamed file
    if (name.isEmpty() || !QFileInfo::exists(name))
        return failed(lastSystemFailure());
    file.setAutoRemove(false);
    return {};
}

enum class Rename { Replacing, NeverReplacing, Exchanging };

// Empty where that kind of rename cannot be had here.
std::optional<bool> renameAs(const QString &from, const QString &to, Rename kind)
{
#ifdef Q_OS_WIN
    // Windows' own spelling; past MAX_PATH in the form that lifts that limit.
    const auto native = [](const QString &path) {
        QString spelled = QDir::toNativeSeparators(QDir::cleanPath(path));
        if (spelled.size() >= MAX_PATH - 12 && !spelled.startsWith(QLatin1String("\\\\?\\")))
            spelled = spelled.startsWith(QLatin1String("\\\\"))
                          ? QStringLiteral("\\\\?\\UNC\\") + spelled.mid(2)
                          : QStringLiteral("\\\\?\\") + spelled;
        return spelled.toStdWString();
    };
    if (kind == Rename::Exchanging)
        return std::nullopt;
    const DWORD flags = kind == Rename::Replacing ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), flags | MOVEFILE_WRITE_THROUGH))
        return true;
    // The folder took the temporary, so a refusal to replace is the file's
    // own: another program holds it open.
    if (kind == Rename::Replacing && GetLastError() == ERROR_ACCESS_DENIED)
        SetLastError(ERROR_SHARING_VIOLATION);
    return false;
#else
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    // FUSE hands the flags to drivers that may ignore them (exfat-fuse
    // does): there none is trusted.
    struct statfs info {};
    const bool flags = kind != Rename::Replacing && ::statfs(a.constData(), &info) == 0 &&
                       info.f_type != 0x65735546;
    const unsigned flag = kind == Rename::Exchanging ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (flags && ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flag) == 0)
        return true;
    if (flags && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (kind == Rename::Exchanging)
        return std::nullopt;
    // Never replacing without the flag: under the lock, the name is seen to
    // be free first.
    if (kind == Rename::NeverReplacing && (QFileInfo::exists(to) || QFileInfo(to).isSymLink())) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.constData(), b.constData()) == 0;
#endif
}

// In the temporary folder, where a lock file can be made and a crash leaves
// nothing beside the game's file. By folder: under the lock, no temporary
// file there is another Velmora's work in progress.
QString lockPathFor(const QString &folder)
{
#ifdef Q_OS_WIN
    const QByteArray key = folder.toLower().toUtf8();
#else
    const QByteArray key = QFile::encodeName(folder);
#endif
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QStringLiteral("/velmora-%1.lock").arg(QLatin1String(hash.left(16)));
}

} // namespace

LockedFile::Status LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                    LockedFile &file)
{
    LockedFile s;
    s.path = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    if (!QFileInfo(s.path).isFile())
        return Status::NotAFile;
    s.folder = QFileInfo(s.path).absolutePath();

    // Only a dead holder's lock is stale, however long an Add takes.
    const Clock::time_point deadline = Clock::now() + wait;
    s.lock = std::make_unique<QLockFile>(lockPathFor(s.folder));
    s.lock->setStaleLockTime(std::chrono::milliseconds::zero());
    while (!s.lock->tryLock(std::chrono::milliseconds::zero())) {
        if (s.lock->error() != QLockFile::LockFailedError)
            break; // no lock to be had here: go on without
        if (Clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(20);
    }

    // Read only under the lock: the Velmora before may have replaced it.
    for (QFile handle;; handle.close()) {
        if (!openRegular(s.path, handle)) {
#ifdef Q_OS_WIN
            // Held without sharing by another program: wait for it too.
            if (!QFileInfo(s.path).isFile() || GetLastError() != ERROR_SHARING_VIOLATION)
#endif
                return Status::NotAFile;
        } else if (readWhole(handle, s.read, s.bytes)) {
            break;
        }
        // Written while it was read: again, for a while.
        if (Clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(20);
    }
    // A file whose owner may not write it (or, on Windows, with the
    // read-only attribute) is read-only to the user, even to root.
    s.readOnly = !(QFile::permissions(s.path) & QFileDevice::WriteOwner);
    // Whatever a killed Velmora left.
    QDir dir(s.folder);
    bool removed = false;
    for (const QString &name :
         dir.entryList({QStringLiteral(".velmora-????????")}, QDir::Files | QDir::Hidden))
        removed = dir.remove(name) || removed;
    if (removed)
        flushFolder(s.folder);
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
    if (WriteResult written = writeTemporary(folder, newContent, &read, temporary);
        !written.succeeded())
        return written;
    const auto failed = [&](WriteResult result) {
        removeMadeFile(temporary);
        return result;
    };
    if (WriteResult same = compareWith(path, read, bytes, false); !same.succeeded())
        return failed(same);
    if (hooks.beforeReplace)
        hooks.beforeReplace();

    const std::optional<bool> exchanged = renameAs(temporary, path, Rename::Exchanging);
    if (exchanged == true) {
        // The temporary's name holds what the file was an instant ago. Unless
        // that is exactly what was read, another program came in between;
        // as it is the file that program writes to, swapping back gives it
        // all of its bytes. Should that fail, theirs is not deleted as ours.
        if (!compareWith(temporary, read, bytes, true).succeeded()) {
            if (renameAs(temporary, path, Rename::Exchanging) == true)
                removeMadeFile(temporary);
            return {WriteFailure::ChangedMeanwhile};
        }
        QFile::remove(temporary);
    } else if (exchanged == false) {
        return failed(lastSystemFailure());
    } else if (!renameAs(temporary, path, Rename::Replacing).value_or(false)) {
        // No exchange here: a plain rename. What another program writes in
        // place between the compare and this goes to the replaced file.
        return failed(lastSystemFailure());
    }
    replaced = true;
    // So that the rename itself survives a power cut. The new content is in
    // place either way; a failure here changes nothing to report.
    flushFolder(folder);
    return {};
}

WriteResult createNewFile(const QString &path, QByteArrayView bytes, const QString &likeFile)
{
    QFile original;
    State state;
    const bool like = openRegular(likeFile, original) && stateOf(original, state);
    state.mode &= 0666; // a copy runs nothing
#ifdef Q_OS_WIN
    // Windows' own answer to a name over its 255 units is a vague "path not
    // found"; say what it is.
    if (QFileInfo(path).fileName().size() > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return lastSystemFailure();
    }
#endif
    QString temporary;
    const QString folder = QFileInfo(path).absolutePath();
    if (WriteResult written = writeTemporary(folder, bytes, like ? &state : nullptr, temporary);
        !written.succeeded())
        return written;
    if (!renameAs(temporary, path, Rename::NeverReplacing).value_or(false)) {
        const WriteResult result = lastSystemFailure();
        removeMadeFile(temporary);
        return result;
    }
    flushFolder(folder);
    return {};
}

void removeMadeFile(const QString &path)
{
    QFile::remove(path);
    flushFolder(QFileInfo(path).absolutePath());
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file;
    State state;
    QByteArray content;
    if (!openRegular(path, file) || !readWhole(file, state, content))
        return std::nullopt;
    return content;
}

} // namespace velmora
