#pragma once

// The write layer's calls to the system (safefile_posix.cpp, safefile_win.cpp). Each returns the
// failing call's own failure, so that no later call (Qt's, a cleanup's) can hide it.

#include "write/safefile.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::system {

using State = LockedFile::State;

// A failure that says the drive itself cannot be reached or read, rather
// than that the file is not there.
inline bool driveFails(const WriteResult &result)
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

// What a name gives, links followed.
enum class Kind { Absent, File, Folder, Special, LinkLoop };
struct Seen {
    Kind kind = Kind::Absent;
    qint64 size = 0;
    WriteResult failure; // the name could not be looked at: the drive's reason
};

// Looked at by name: nothing is opened, so a FIFO's writer is never released.
Seen lookAt(const QString &path);

// The file path names, every link resolved; the drive's reason where the
// name cannot be followed.
WriteResult canonicalPath(const QString &path, QString &canonical);

// The file's own read-only mark (the owner's write bit in read's mode, or
// Windows' attribute), which holds even for root.
bool markedReadOnly(const QString &path, const State &read);
// Whether the file may be read by this process: its reason where not.
WriteResult readable(const QString &path);
// Whether no entry of that name lies there, not even a link pointing nowhere.
bool noEntryAt(const QString &path);

// Opened for reading only, sharing everything with other programs.
WriteResult openToRead(const QString &path, QFile &file);
// Which file it is, and what any write to it changes; regular says whether
// it is a regular file.
WriteResult stateOf(QFile &file, State &state, bool &regular);
// Up to size bytes at the current position; 0 at the end.
qint64 readSome(QFile &file, char *into, qint64 size, WriteResult &why);
// What the system keeps in memory of the file's bytes is let go, so that the
// next read asks the drive itself.
void forgetCached(QFile &file);

// bytes in a new ".velmora-" file (eight letters or digits) in folder, flushed and checked, with
// like's mode bits and, where the process may, its owner; its path goes to name.
WriteResult writeTemporary(const QString &folder, QByteArrayView bytes, const State *like,
                           QString &name);
// Whether a file of that name may be made at all (Windows' 255 units).
WriteResult nameAllowed(const QString &path);

enum class Rename { Replacing, NeverReplacing };
WriteResult rename(const QString &from, const QString &to, Rename kind);
// The two names' files swapped in one step; none where the system or the
// drive has no such step (the caller renames instead).
std::optional<WriteResult> exchange(const QString &from, const QString &to);
// So that what was renamed or removed there survives a power cut. A drive
// that has no flush for folders succeeds.
WriteResult flushFolder(const QString &folder);
WriteResult removeFile(const QString &path);

// The lock's file: an open handle, and its exclusive lock on the first byte.
using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;
enum class Locking { Taken, Held, Refused };
struct FileId {
    quint64 device = 0, index = 0;
    bool operator==(const FileId &) const = default;
};
// Opened, made where missing. Held where the file is being removed by its
// last holder and refuses openers for a moment.
Locking openLock(const QString &path, Handle &handle, WriteResult &why);
Locking lockFirstByte(Handle handle, WriteResult &why);
WriteResult idOf(Handle handle, FileId &id);
WriteResult idAt(const QString &path, FileId &id);
// Removed while still held, so that nobody locks it after this; then closed.
void removeAndClose(const QString &path, Handle handle);
void close(Handle handle);

} // namespace velmora::system
