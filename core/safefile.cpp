#include "safefile.h"

#include <QCryptographicHash>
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

enum class Read { Whole, NotAFile, NotOpened, Changing };

// Looked at by name before it is opened, so that a FIFO's writer is never
// released nor a device read; read to its end, its state the same throughout.
Read readRegular(const QString &path, State &state, QByteArray &into)
{
    const QFileInfo info(path);
    QFile file(path);
    State after;
    if (path.isEmpty() || !info.isFile() || info.size() > MaximumFileSize)
        return Read::NotAFile;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Read::NotOpened;
    if (!stateOf(file, state) || state.size > MaximumFileSize)
        return Read::NotAFile;
    into.resize(state.size);
    for (qint64 at = 0, got = 0; at < state.size; at += got) {
        if ((got = file.read(into.data() + at, state.size - at)) <= 0)
            return Read::Changing;
    }
    char probe;
    const bool same = file.read(&probe, 1) == 0 && stateOf(file, after) && after == state;
    return same ? Read::Whole : Read::Changing;
}

// Whether path still names the file that was read, holding exactly its
// bytes. A rename moves the change time, so after one that is not compared.
WriteResult compareWith(const QString &path, State read, const QByteArray &content, bool renamed)
{
    State now;
    QByteArray bytes;
    const Read got = readRegular(path, now, bytes);
    if (got == Read::NotAFile)
        return {WriteFailure::Gone};
    if (got == Read::NotOpened)
        return lastSystemFailure();
    if (renamed)
        read.changed = now.changed;
    if (got == Read::Whole && now == read && bytes == content)
        return {};
    return {WriteFailure::ChangedMeanwhile};
}

void flushFolder([[maybe_unused]] const QString &folder)
{
#ifndef Q_OS_WIN             // Windows' moves are written through; its folders have no flush
    const int saved = errno; // must not hide the failure being reported
    if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY); fd >= 0)
        ::fsync(fd), ::close(fd);
    errno = saved;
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
    // first, which does too. Only what differs: FAT's fixed modes refuse change.
    State fresh;
    const int fd = file.handle();
    if (done && like && stateOf(file, fresh)) {
        const bool owned = fresh.owner == like->owner && fresh.group == like->group;
        done = (owned || ::geteuid() != 0 || ::fchown(fd, like->owner, like->group) == 0) &&
               (fresh.mode == like->mode || ::fchmod(fd, mode_t(like->mode)) == 0);
    }
    done = done && ::fsync(fd) == 0;
    if (done && !(name = file.fileName()).isEmpty() && QFileInfo::exists(name)) { // named now
        file.setAutoRemove(false);
        return {};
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
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    // FUSE hands them to drivers that may ignore them: not trusted there.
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
    // Without the flag: under the lock, the name is seen to be free first.
    if (kind == Rename::NeverReplacing && (QFileInfo::exists(to) || QFileInfo(to).isSymLink())) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.constData(), b.constData()) == 0;
#endif
}

// In the temporary folder: a crash leaves nothing beside the game's file. By
// folder: so no temporary file there is another Velmora's work in progress.
QString lockPathFor(QString folder)
{
#ifdef Q_OS_WIN
    folder = folder.toLower(); // one folder, however its name is spelled
#endif
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1);
    return QDir::tempPath() +
           QStringLiteral("/velmora-%1.lock").arg(QLatin1String(hash.toHex().left(16)));
}

// The failure, and the temporary removed for good.
WriteResult discarding(const QString &temporary, WriteResult failure = lastSystemFailure())
{
    removeMadeFile(temporary);
    return failure;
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

    // Stale: a dead holder's, or past 30 s (one a kill left empty). Where none
    // can be had, go on without. Read under it: the last Velmora may have replaced it.
    s.lock = std::make_unique<QLockFile>(lockPathFor(s.folder));
    s.lock->setStaleLockTime(std::chrono::seconds(30));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (bool locked = false;; QThread::msleep(20)) {
        locked = locked || s.lock->tryLock(std::chrono::milliseconds::zero()) ||
                 s.lock->error() != QLockFile::LockFailedError;
        Read got = locked ? readRegular(s.path, s.read, s.bytes) : Read::Changing;
#ifdef Q_OS_WIN
        // Held without sharing by another program: wait for it too.
        if (got == Read::NotOpened && GetLastError() == ERROR_SHARING_VIOLATION)
            got = Read::Changing;
#endif
        if (got == Read::Whole)
            break;
        if (got != Read::Changing)
            return Status::NotAFile;
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Busy;
    }
    // Read-only to the user (the owner's write bit, or Windows' attribute), even to root.
    s.readOnly = !(QFile::permissions(s.path) & QFileDevice::WriteOwner);
    // Whatever a killed Velmora left.
    QDir dir(s.folder);
    for (const QString &name :
         dir.entryList({QStringLiteral(".velmora-????????")}, QDir::Files | QDir::Hidden))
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
    if (WriteResult written = writeTemporary(folder, newContent, &read, temporary);
        !written.succeeded())
        return written;
    if (WriteResult same = compareWith(path, read, bytes, false); !same.succeeded())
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
    } else if (exchanged == false ||
               !renameAs(temporary, path, Rename::Replacing).value_or(false)) {
        // Without exchange, a plain rename: what another program writes in
        // place between the compare and this goes to the replaced file.
        return discarding(temporary);
    }
    replaced = true;
    flushFolder(folder); // so that the rename survives a power cut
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
    if (WriteResult written =
            writeTemporary(folder, bytes, original.isFile() ? &like : nullptr, temporary);
        !written.succeeded())
        return written;
    if (!renameAs(temporary, path, Rename::NeverReplacing).value_or(false))
        return discarding(temporary);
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
    State state;
    QByteArray content;
    if (readRegular(path, state, content) != Read::Whole)
        return std::nullopt;
    return content;
}

} // namespace velmora
