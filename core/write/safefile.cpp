// The write layer's steps, the same on every system; each system's calls are
// in safefile_posix.cpp and safefile_win.cpp.
#include "write/safefile.h"

#include "write/safefile_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <utility>

namespace velmora {

namespace {

using State = LockedFile::State;
using system::driveFails;
using system::Kind;

// What a killed Velmora may leave: its temporary files.
const QLatin1String LeftoverPattern(".velmora-????????");
constexpr std::chrono::milliseconds RetryEvery{20};

// A folder is told as such only under a definitions file's name; any other (the game's own
// folder typed in) just holds no file of that name.
std::optional<WriteResult> refusalFor(const QString &path, const system::Seen &seen)
{
    if (!seen.failure.succeeded())
        return seen.failure;
    switch (seen.kind) {
    case Kind::Absent:
        return std::nullopt;
    case Kind::Folder:
        if (!path.endsWith(QLatin1String(".ide"), Qt::CaseInsensitive))
            return std::nullopt;
        return WriteResult{WriteFailure::IsFolder};
    case Kind::Special:
        return WriteResult{WriteFailure::NotRegularFile};
    case Kind::LinkLoop:
        return WriteResult{WriteFailure::LinkLoop};
    case Kind::File:
        break;
    }
    if (seen.size > MaximumFileSize)
        return WriteResult{.failure = WriteFailure::TooLarge, .measure = seen.size};
    return std::nullopt;
}

// A regular file read whole, and its state throughout.
struct Content {
    State state;
    QByteArray bytes;
};

struct Unread {
    enum class Kind {
        Absent,   // no name there
        Refused,  // no regular file to read, or the drive does not answer: why says
        Unopened, // a file, which could not be opened: why says
        Changing,
    };
    Kind kind = Kind::Absent;
    WriteResult why;
};
using Read = Unread::Kind;

// Looked at by name before it is opened, so that a FIFO's writer is never released nor a device
// read; its state must hold throughout. fromDrive lets the system's cache of it go first.
Expected<Content, Unread> readRegular(const QString &path, bool fromDrive = false)
{
    if (path.isEmpty())
        return Unread{Read::Absent, {}};
    const system::Seen seen = system::lookAt(path);
    if (const std::optional<WriteResult> refused = refusalFor(path, seen))
        return Unread{Read::Refused, *refused};
    if (seen.kind != Kind::File)
        return Unread{Read::Absent, {}};
    QFile file;
    if (WriteResult opened = system::openToRead(path, file); !opened.succeeded())
        return Unread{opened.failure == WriteFailure::Gone ? Read::Absent : Read::Unopened, opened};
    if (fromDrive)
        system::forgetCached(file);
    Content read;
    bool regular = false;
    if (WriteResult looked = system::stateOf(file, read.state, regular); !looked.succeeded())
        return Unread{Read::Unopened, looked};
    if (!regular)
        return Unread{Read::Changing, {}}; // a folder put there since the look
    const State &state = read.state;
    if (state.size > MaximumFileSize)
        return Unread{Read::Refused, {.failure = WriteFailure::TooLarge, .measure = state.size}};
    read.bytes.resize(state.size);
    qint64 at = 0;
    WriteResult why;
    while (at < state.size) {
        const qint64 got = system::readSome(file, read.bytes.data() + at, state.size - at, why);
        if (got < 0)
            return Unread{driveFails(why) ? Read::Unopened : Read::Changing, why};
        if (got == 0)
            return Unread{Read::Changing, {}}; // cut since
        at += got;
    }
    char probe;
    State after;
    const qint64 beyond = system::readSome(file, &probe, 1, why);
    const WriteResult looked = beyond == 0 ? system::stateOf(file, after, regular) : why;
    if (!looked.succeeded() && driveFails(looked))
        return Unread{Read::Unopened, looked};
    if (beyond == 0 && looked.succeeded() && after == state)
        return read;
    return Unread{Read::Changing, why};
}

// Whether path still names the file that was read, holding exactly its
// bytes. A rename moves the change time, so after one that is not compared.
WriteResult compareWith(const QString &path, State read, const QByteArray &content, bool renamed)
{
    const Expected<Content, Unread> now = readRegular(path);
    if (!now) {
        const Unread &unread = now.error();
        if (unread.kind == Read::Absent ||
            (unread.kind == Read::Refused && !driveFails(unread.why)))
            return {WriteFailure::Gone};
        if (unread.kind == Read::Unopened || unread.kind == Read::Refused)
            return unread.why;
        return {WriteFailure::ChangedMeanwhile};
    }
    if (renamed)
        read.changed = now->state.changed;
    if (now->state == read && now->bytes == content)
        return {};
    return {WriteFailure::ChangedMeanwhile};
}

// Never believed, even before the rename: a driver killed while it names a new file can tear
// the folder's records (NTFS's index), and the file's name with them.
WriteResult believed(WriteResult failure)
{
    if (failure.failure == WriteFailure::DriveGone)
        failure.file = FileAfter::Unseen;
    return failure;
}

// The failure, and the temporary removed for good.
WriteResult discarding(const QString &temporary, const WriteResult &failure)
{
    removeMadeFile(temporary);
    return believed(failure);
}

} // namespace

LockedFile::LockedFile() = default;
LockedFile::LockedFile(LockedFile &&) noexcept = default;
LockedFile &LockedFile::operator=(LockedFile &&) noexcept = default;
LockedFile::~LockedFile() = default;

Expected<LockedFile, Unheld> LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                              const ReplaceHooks &hooks)
{
    using Status = Unheld::Kind;
    const auto refused = [](const WriteResult &why) { return Unheld{Status::Refused, why}; };
    const Unheld notAFile{Status::NotAFile, {}};
    if (path.isEmpty())
        return notAFile;
    // Before the lock, which a folder without rights refuses: a folder or FIFO is told as such,
    // an unreadable file is not found, a drive that does not answer says so.
    if (const std::optional<WriteResult> there = whatIsThere(path))
        return refused(*there);
    LockedFile s;
    if (WriteResult resolved = system::canonicalPath(path, s.path); !resolved.succeeded())
        return driveFails(resolved) ? refused(resolved) : notAFile;
    if (WriteResult readable = system::readable(s.path); !readable.succeeded())
        return driveFails(readable) ? refused(readable) : notAFile;
    s.folder = QFileInfo(s.path).absolutePath();

    const auto deadline = std::chrono::steady_clock::now() + wait;
    Expected<FolderLock, Unheld> lock = FolderLock::take(s.folder, wait, hooks);
    if (!lock)
        return lock.error();
    s.lock = std::move(*lock);
    // Read under the lock: the last Velmora may have replaced the file.
    while (true) {
        Expected<Content, Unread> got = readRegular(s.path);
        if (got) {
            s.read = got->state;
            s.bytes = std::move(got->bytes);
            break;
        }
        const Unread &unread = got.error();
        // Held without sharing by another program (Windows says so): waited for too.
        const bool held = unread.kind == Read::Unopened && unread.why.failure == WriteFailure::Busy;
        if (!held && (unread.kind == Read::Refused ||
                      (unread.kind == Read::Unopened && driveFails(unread.why))))
            return refused(unread.why);
        if (!held && unread.kind != Read::Changing)
            return notAFile;
        if (std::chrono::steady_clock::now() >= deadline)
            return Unheld{Status::Busy, {}};
        QThread::msleep(ulong(RetryEvery.count()));
    }
    if (const int unit = wideTextUnit(s.bytes))
        return refused({.failure = WriteFailure::WideText, .measure = unit});
    // Read-only to the user (the owner's write bit, or Windows' attribute), even to root.
    s.readOnly = system::markedReadOnly(s.path, s.read);
    // Under the lock, so no Velmora's work in progress, and only with the file there: a driver
    // that removes before it replaces may leave the new bytes in a temporary alone.
    QDir dir(s.folder);
    for (const QString &name : dir.entryList({LeftoverPattern}, QDir::Files | QDir::Hidden))
        removeMadeFile(dir.filePath(name));
    return s;
}

WriteResult LockedFile::replace(QByteArrayView newContent, const ReplaceHooks &hooks)
{
    if (replaced)
        return {WriteFailure::ChangedMeanwhile};
    if (readOnly)
        return {WriteFailure::ReadOnlyFile};
    QString temporary;
    const WriteResult written = system::writeTemporary(folder, newContent, &read, temporary);
    if (!written.succeeded())
        return believed(written);
    // Read back from the drive: one that loses or pads what it was given
    // must not have that put in the file's place.
    if (!holdsExactly(temporary, newContent))
        return discarding(temporary, {WriteFailure::DiskError});
    const WriteResult same = compareWith(path, read, bytes, false);
    if (!same.succeeded())
        return discarding(temporary, same);
    if (hooks.beforeReplace)
        hooks.beforeReplace();

    const std::optional<WriteResult> exchanged = system::exchange(temporary, path);
    if (exchanged && exchanged->succeeded()) {
        // The temporary's name now holds what the file was: unless it is what was read, another
        // program came in between, so swap back; should that fail, theirs is not deleted as ours.
        if (!compareWith(temporary, read, bytes, true).succeeded()) {
            const std::optional<WriteResult> back = system::exchange(temporary, path);
            if (back && back->succeeded())
                removeMadeFile(temporary);
            return {WriteFailure::ChangedMeanwhile};
        }
        QFile::remove(temporary);
    } else if (exchanged) {
        return discarding(temporary, afterOurOwnFile(*exchanged)); // one step, not taken
    } else if (WriteResult moved = system::rename(temporary, path, system::Rename::Replacing);
               !moved.succeeded()) {
        // A plain rename: another program's write after the compare goes to the replaced file. A
        // driver may remove the file before failing: unless it is whole, the temporary stays.
        moved = afterOurOwnFile(moved);
        moved.file = fileAfter(path, bytes, newContent, moved);
        if (moved.file == FileAfter::Unchanged || moved.file == FileAfter::Replaced)
            removeMadeFile(temporary);
        return moved;
    }
    replaced = true;
    if (WriteResult flushed = system::flushFolder(folder); !flushed.succeeded()) {
        flushed = afterOurOwnFile(flushed);
        flushed.file = fileAfter(path, bytes, newContent, flushed);
        return flushed;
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
    if (WriteResult allowed = system::nameAllowed(path); !allowed.succeeded())
        return allowed;
    QString temporary;
    const QString folder = QFileInfo(path).absolutePath();
    const WriteResult written =
        system::writeTemporary(folder, bytes, original.isFile() ? &like : nullptr, temporary);
    if (!written.succeeded())
        return believed(written);
    const WriteResult moved = system::rename(temporary, path, system::Rename::NeverReplacing);
    if (!moved.succeeded())
        return discarding(temporary, afterOurOwnFile(moved));
    if (WriteResult flushed = system::flushFolder(folder); !flushed.succeeded())
        return believed(flushed);
    return {};
}

FileAfter fileAfter(const QString &path, QByteArrayView before, QByteArrayView made,
                    const WriteResult &failure)
{
    // What a driver that has gone shows is the system's memory of the
    // drive, not the drive: a file it shows removed may be whole there.
    if (failure.failure == WriteFailure::DriveGone)
        return FileAfter::Unseen;
    const Expected<Content, Unread> now = readRegular(path, true);
    if (now) {
        if (now->bytes == made)
            return FileAfter::Replaced;
        if (now->bytes == before)
            return FileAfter::Unchanged;
        return FileAfter::Damaged; // neither: cut, padded, or torn by the drive
    }
    return now.error().kind == Read::Absent ? FileAfter::Missing : FileAfter::Unseen;
}

void removeMadeFile(const QString &path)
{
    system::removeFile(path);
    system::flushFolder(QFileInfo(path).absolutePath());
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    Expected<Content, Unread> read = readRegular(path);
    if (!read)
        return std::nullopt;
    return std::move(read->bytes);
}

std::optional<QByteArray> readWholeFile(const QString &path, WriteResult &why)
{
    Expected<Content, Unread> read = readRegular(path);
    if (read)
        return std::move(read->bytes);
    if (driveFails(read.error().why))
        why = read.error().why;
    return std::nullopt;
}

bool holdsExactly(const QString &path, QByteArrayView bytes)
{
    const Expected<Content, Unread> read = readRegular(path, true);
    return read && read->bytes == bytes;
}

bool nothingAt(const QString &path)
{
    const system::Seen seen = system::lookAt(path);
    return seen.failure.succeeded() && seen.kind == Kind::Absent && system::noEntryAt(path);
}

std::optional<WriteResult> whatIsThere(const QString &path)
{
    return refusalFor(path, system::lookAt(path));
}

} // namespace velmora
