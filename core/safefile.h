#pragma once

#include "fileerrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLockFile>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The stock file is about 70 KB: anything far larger is no definitions file.
inline constexpr qint64 MaximumFileSize = qint64(512) * 1024 * 1024;

// How long an Add waits for another Velmora to finish with the same file.
inline constexpr std::chrono::milliseconds DefaultLockWait{10000};

// So that a test can act as another program would, at a fixed moment.
struct ReplaceHooks {
    std::function<void()> beforeReplace; // after the last check, just before the rename
};

// A file read whole under a lock against other Velmoras, stale once they die.
class LockedFile {
public:
    enum class Status {
        Opened,
        NotAFile, // missing, unreadable, not a regular file, or too large
        Busy,     // another Velmora kept it locked for the whole wait
    };

    // Reads path whole under the lock, only if it is a regular file (a FIFO
    // or a device is never opened). Links are followed: the target is replaced.
    static Status open(const QString &path, std::chrono::milliseconds wait, LockedFile &file);

    const QString &target() const { return path; } // the file itself, links resolved
    const QByteArray &content() const { return bytes; }

    // Replaces the whole content (see docs/writes.md): a temporary beside it,
    // flushed and checked, given the file's mode bits and (where the process
    // may) owner, renamed over the file if it still holds what was read. Refuses,
    // changing nothing, a read-only file or one changed since. Once per opening.
    WriteResult replace(QByteArrayView newContent, const ReplaceHooks &hooks = {});

    struct State { // which file was read, and what any write to it changes
        quint64 device = 0, index = 0;
        qint64 size = -1, modified = 0, changed = 0; // changed: POSIX's change time
        quint32 mode = 0, owner = 0, group = 0;
        bool operator==(const State &) const = default;
    };

private:
    QString path, folder;
    QByteArray bytes;
    State read;
    bool readOnly = false, replaced = false;
    std::unique_ptr<QLockFile> lock;
};

// Bytes as a new file at path by the same write, with the read and write
// bits and owner of likeFile if given. Never replaces anything: fails with Other.
WriteResult createNewFile(const QString &path, QByteArrayView bytes, const QString &likeFile = {});

// Removes a file this program made, so that the removal lasts a power cut.
void removeMadeFile(const QString &path);
// A regular file of at most MaximumFileSize read whole, without the lock.
std::optional<QByteArray> readWholeFile(const QString &path);

} // namespace velmora
