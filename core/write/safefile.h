#pragma once

#include "write/expected.h"
#include "write/fileerrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The stock file is about 70 KB: anything far larger is no definitions file.
// Well above 64 MiB all the same, which a heavily modded file may reach.
inline constexpr qint64 MaximumFileSize = qint64(512) * 1024 * 1024;

// How long an Add waits for another Velmora to finish with the same file.
inline constexpr std::chrono::milliseconds DefaultLockWait{10000};

// So that a test can act as another program would, at a fixed moment.
struct ReplaceHooks {
    std::function<void()> beforeReplace; // after the last check, just before the rename
    std::function<void()> lockOpened;    // the lock's file opened, not yet locked
};

// Why a lock or a file was not had.
struct Unheld {
    enum class Kind {
        NotAFile, // (a file only) nothing there, or a file that cannot be read
        Busy,     // another Velmora kept it for the whole wait
        // No lock, no file Velmora reads (a folder, FIFO, link loop, too large,
        // UTF-16 text), or a drive that does not answer: why says.
        Refused,
    };
    Kind kind = Kind::Refused;
    WriteResult why; // for Refused
};

// Keeps other Velmoras out of a folder's files, whatever their system or temporary folder:
// the system's lock on a file there goes when its holder ends, however (docs/writes.md).
class FolderLock {
public:
    static Expected<FolderLock, Unheld> take(const QString &folder, std::chrono::milliseconds wait,
                                             const ReplaceHooks &hooks = {});

    FolderLock();
    FolderLock(FolderLock &&) noexcept;
    FolderLock &operator=(FolderLock &&) noexcept;
    ~FolderLock(); // lets go, leaving nothing of the lock behind

    struct Held;

private:
    std::unique_ptr<Held> held;
};

// A file read whole under its folder's lock.
class LockedFile {
public:
    // A regular file only (a FIFO or a device is never opened); links are followed, so the
    // target is what gets replaced. Clears what killed Velmoras left in the folder.
    static Expected<LockedFile, Unheld> open(const QString &path, std::chrono::milliseconds wait,
                                             const ReplaceHooks &hooks = {});

    LockedFile();
    LockedFile(LockedFile &&) noexcept;
    LockedFile &operator=(LockedFile &&) noexcept;
    ~LockedFile(); // lets the lock go

    const QString &target() const { return path; } // the file itself, links resolved
    const QByteArray &content() const { return bytes; }

    // A checked temporary over what was read, or nothing for a read-only or changed file; once per
    // opening. From the rename on, a failure says what the path holds (docs/writes.md).
    WriteResult replace(QByteArrayView newContent, const ReplaceHooks &hooks = {});
    // Lets the lock go: what is left to do reads no file of the folder's.
    void release() { lock = {}; }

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
    bool readOnly = false;
    bool replaced = false;
    FolderLock lock;
};

// A new file by the same write, with likeFile's read and write bits and owner if given; never
// replaces anything (fails with Other). Call it under the folder's lock.
WriteResult createNewFile(const QString &path, QByteArrayView bytes, const QString &likeFile = {});

// What path holds after a write that failed once it reached the disk, read from the drive, not
// the system's memory of it; a drive that went away is never believed (Unseen).
FileAfter fileAfter(const QString &path, QByteArrayView before, QByteArrayView made,
                    const WriteResult &failure);

// Removes a file this program made, so that the removal lasts a power cut.
void removeMadeFile(const QString &path);
// A regular file of at most MaximumFileSize read whole, without the lock.
std::optional<QByteArray> readWholeFile(const QString &path);
// The same, and where the drive failed in the read (it does not answer, or
// a block would not read), why says so; otherwise why is left as it was.
std::optional<QByteArray> readWholeFile(const QString &path, WriteResult &why);
// Whether path holds exactly bytes, read back from the drive.
bool holdsExactly(const QString &path, QByteArrayView bytes);
// Why path is no regular file to read (a folder, FIFO, link loop, too large, a drive that does
// not answer); none where nothing is there or a file to read is.
std::optional<WriteResult> whatIsThere(const QString &path);
// Whether path names nothing at all, not even a link that points nowhere,
// by calls that tell a drive that does not answer from a free name.
bool nothingAt(const QString &path);
// UTF-16 or UTF-32 text, by its byte order mark or its pattern of NUL bytes:
// the unit's bits (16, 32), or 0 for single-byte text.
int wideTextUnit(QByteArrayView bytes);

} // namespace velmora
