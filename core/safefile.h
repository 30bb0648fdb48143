#pragma once

#include "fileerrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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

// A definitions file opened, locked against every other Velmora and read
// whole. The lock lasts as long as the object; a killed program's lock goes
// with its process.
class LockedFile {
public:
    enum class Status {
        Opened,
        NotAFile, // missing, unreadable, not a regular file, or too large
        Busy,     // another Velmora kept it locked for the whole wait
    };

    LockedFile();
    ~LockedFile();
    LockedFile(LockedFile &&) noexcept;
    LockedFile &operator=(LockedFile &&) noexcept;
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // Opens path without blocking on odd files (a FIFO, a device). A symbolic
    // link is followed, so that its target is replaced and the link stays.
    static Status open(const QString &path, std::chrono::milliseconds wait, LockedFile &file);

    const QString &target() const; // the file itself, links resolved
    const QByteArray &content() const;

    // Replaces the whole content by pieces: a temporary file beside it,
    // flushed to the disk and checked, renamed over the file, and the folder
    // flushed. The file is always either the old content or the new, keeps
    // its mode bits and (where the process may) its owner. Refuses, changing
    // nothing, when the file is read-only or no longer holds what was read,
    // and gives another program's change back when it came in the last
    // moment. One replace per opening.
    WriteResult replace(const QList<QByteArrayView> &pieces, const ReplaceHooks &hooks = {});

private:
    struct State;
    std::unique_ptr<State> d;
};

// Writes bytes as a new file at path through the same flushed write as a
// replace. Never replaces a file that exists: that fails with Other.
WriteResult createNewFile(const QString &path, QByteArrayView bytes);

// A regular file of at most MaximumFileSize read whole, without taking the
// lock; nothing when there is no such file.
std::optional<QByteArray> readWholeFile(const QString &path);

} // namespace velmora
