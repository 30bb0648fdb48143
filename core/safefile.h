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

// The stock file is about 70 KB. Anything far larger is not a definitions
// file, and reading it whole could exhaust memory.
inline constexpr qint64 MaximumFileSize = qint64(512) * 1024 * 1024;

// How long an Add waits for another Velmora to finish with the same file.
inline constexpr std::chrono::milliseconds DefaultLockWait{10000};

// Called at fixed moments of a replace, so that a test can act there as
// another program would.
struct ReplaceHooks {
    std::function<void()> beforeReplace; // after the last check, just before the rename
};

// A definitions file locked against every other Velmora and read whole. The
// lock lasts as long as the object; a killed program's lock is stale.
class LockedFile {
public:
    enum class Status {
        Opened,
        NotAFile, // missing, unreadable, not a regular file, or too large
        Busy,     // another Velmora kept it locked for the whole wait
    };

    // Opens path only if it is a regular file (a FIFO or a device is never
    // opened) and reads it whole under the lock. A symbolic link is followed,
    // so that its target is replaced and the link stays.
    static Status open(const QString &path, std::chrono::milliseconds wait, LockedFile &file);

    const QString &target() const { return path; } // the file itself, links resolved
    const QByteArray &content() const { return bytes; }

    // Replaces the whole content by a temporary file beside it, flushed to
    // the disk and checked, given the file's mode bits and (where the process
    // may) its owner, renamed over the file once it is seen to hold what was
    // read; then the folder is flushed. Refuses, changing nothing, when the
    // file is read-only or no longer holds what was read. Once per opening.
    WriteResult replace(QByteArrayView newContent, const ReplaceHooks &hooks = {});

    // Which file was read, and what any write to it changes.
    struct State {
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

// Writes bytes as a new file at path by the same flushed write, with the
// mode's read and write bits and (where the process may) the owner of
// likeFile if given. Never replaces anything at path: that fails with Other.
WriteResult createNewFile(const QString &path, QByteArrayView bytes, const QString &likeFile = {});

// Removes a file this program made, so that the removal lasts a power cut.
void removeMadeFile(const QString &path);

// A regular file of at most MaximumFileSize read whole, without the lock.
std::optional<QByteArray> readWholeFile(const QString &path);

} // namespace velmora
