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
// How often a waiting Velmora tries the lock and the read again.
constexpr std::chrono::milliseconds RetryEvery{20};

// The refusal for what a look by name found other than a regular file. A
// folder is told as such where it has a definitions file's name; any other
// (the game's own folder typed in) holds no file of that name.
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

enum class Read {
    Whole,
    Absent,   // no name there
    Refused,  // no regular file to read, or the drive does not answer: why says
    Unopened, // a file, which could not be opened: why says
    Changing,
};

// Looked at by name before it is opened, so that a FIFO's writer is never
// released nor a device read; read to its end, its state the same
// throughout. From the drive: what the system keeps in memory of it is let
// go first.
Read readRegular(const QString &path, State &state, QByteArray &into, WriteResult &why,
                 bool fromDrive = false)
{
    if (path.isEmpty())
        return Read::Absent;
    const system::Seen seen = system::lookAt(path);
    if (const std::optional<WriteResult> refused = refusalFor(path, seen)) {
        why = *refused;
        return Read::Refused;
    }
    if (seen.kind != Kind::File)
        return Read::Absent;
    QFile file;
    if (WriteResult opened = system::openToRead(path, file); !opened.succeeded()) {
        why = opened;
        return opened.failure == WriteFailure::Gone ? Read::Absent : Read::Unopened;
    }
    if (fromDrive)
        system::forgetCached(file);
    bool regular = false;
    if (WriteResult looked = system::stateOf(file, state, regular); !looked.succeeded()) {
        why = looked;
        return Read::Unopened;
    }
    if (!regular)
        return Read::Changing; // a folder put there since the look
    if (state.size > MaximumFileSize) {
        why = {.failure = WriteFailure::TooLarge, .measure = state.size};
        return Read::Refused;
    }
    into.resize(state.size);
    qint64 at = 0;
    while (at < state.size) {
        const qint64 got = system::readSome(file, into.data() + at, state.size - at, why);
        if (got < 0)
            return driveFails(why) ? Read::Unopened : Read::Changing;
        if (got == 0)
            return Read::Changing; // cut since
        at += got;
    }
    char probe;
    State after;
    const qint64 beyond = system::readSome(file, &probe, 1, why);
    const WriteResult looked = beyond == 0 ? system::stateOf(file, after, regular) : why;
    if (!looked.succeeded() && driveFails(looked)) {
        why = looked;
        return Read::Unopened;
    }
    return beyond == 0 && looked.succeeded() && after == state ? Read::Whole : Read::Changing;
}

// Whether path still names the file that was read, holding exactly its
// bytes. A rename moves the change time, so after one that is not compared.
WriteResult compareWith(const QString &path, State read, const QByteArray &content, bool renamed)
{
    State now;
    QByteArray bytes;
    WriteResult why;
    const Read got = readRegular(path, now, bytes, why);
    if (got == Read::Absent || (got == Read::Refused && !driveFails(why)))
        return {WriteFailure::Gone};
    if (got == Read::Unopened || got == Read::Refused)
        return why;
    if (renamed)
        read.changed = now.changed;
    if (got == Read::Whole && now == read && bytes == content)
        return {};
    return {WriteFailure::ChangedMeanwhile};
}

// A drive that went away in the middle of a write is never believed, even
// before the rename: a driver killed while it names a new file can tear the
// folder's own records (NTFS's index), and the file's name with them.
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

LockedFile::Status LockedFile::open(const QString &path, std::chrono::milliseconds wait,
                                    LockedFile &file, WriteResult *refused,
                                    const ReplaceHooks &hooks)
{
    WriteResult why;
    const auto refuse = [&] {
        if (refused)
            *refused = why;
        return Status::Refused;
    };
    if (path.isEmpty())
        return Status::NotAFile;
    // Looked at before the lock, which a folder without rights refuses: what
    // is there is told as it is; a file that cannot be read is not found, as
    // it was; a drive that does not answer says so.
    if (const std::optional<WriteResult> there = whatIsThere(path)) {
        why = *there;
        return refuse();
    }
    LockedFile s;
    if (WriteResult resolved = system::canonicalPath(path, s.path); !resolved.succeeded()) {
        why = resolved;
        return driveFails(why) ? refuse() : Status::NotAFile;
    }
    if (WriteResult readable = system::readable(s.path); !readable.succeeded()) {
        why = readable;
        return driveFails(why) ? refuse() : Status::NotAFile;
    }
    s.folder = QFileInfo(s.path).absolutePath();

    const auto deadline = std::chrono::steady_clock::now() + wait;
    switch (FolderLock::take(s.folder, wait, s.lock, why, hooks)) {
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
        // Held without sharing by another program (Windows says so): waited for too.
        if (got == Read::Unopened && why.failure == WriteFailure::Busy)
            got = Read::Changing;
        if (got == Read::Whole)
            break;
        if (got == Read::Refused || (got == Read::Unopened && driveFails(why)))
            return refuse();
        if (got != Read::Changing)
            return Status::NotAFile;
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Busy;
        QThread::msleep(ulong(RetryEvery.count()));
    }
    if (const int unit = wideTextUnit(s.bytes)) {
        why = {.failure = WriteFailure::WideText, .measure = unit};
        return refuse();
    }
    // Read-only to the user (the owner's write bit, or Windows' attribute), even to root.
    s.readOnly = system::markedReadOnly(s.path, s.read);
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

    const std::optional<WriteResult> exchanged =
        system::rename(temporary, path, system::Rename::Exchanging);
    if (exchanged && exchanged->succeeded()) {
        // The temporary's name holds what the file was an instant ago. Unless
        // exactly what was read, another program came in between: swapped
        // back, the file it writes to keeps all its bytes. Should that fail,
        // theirs is not deleted as ours.
        if (!compareWith(temporary, read, bytes, true).succeeded()) {
            const auto back = system::rename(temporary, path, system::Rename::Exchanging);
            if (back && back->succeeded())
                removeMadeFile(temporary);
            return {WriteFailure::ChangedMeanwhile};
        }
        QFile::remove(temporary);
    } else if (exchanged) {
        return discarding(temporary, afterOurOwnFile(*exchanged)); // one step, not taken
    } else if (WriteResult moved = *system::rename(temporary, path, system::Rename::Replacing);
               !moved.succeeded()) {
        // Without exchange, a plain rename: what another program writes in
        // place between the compare and this goes to the replaced file. A
        // driver may have removed the file before it failed: where the file
        // is not whole, the temporary with the new bytes stays.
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
    const WriteResult moved = *system::rename(temporary, path, system::Rename::NeverReplacing);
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
    State state;
    QByteArray now;
    WriteResult why;
    switch (readRegular(path, state, now, why, true)) {
    case Read::Whole:
        if (now == made)
            return FileAfter::Replaced;
        if (now == before)
            return FileAfter::Unchanged;
        return FileAfter::Damaged; // neither: cut, padded, or torn by the drive
    case Read::Absent:
        return FileAfter::Missing;
    case Read::Unopened:
    case Read::Refused:
    case Read::Changing:
        break;
    }
    return FileAfter::Unseen;
}

void removeMadeFile(const QString &path)
{
    system::removeFile(path);
    system::flushFolder(QFileInfo(path).absolutePath());
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    State state;
    QByteArray content;
    WriteResult why;
    if (readRegular(path, state, content, why) != Read::Whole)
        return std::nullopt;
    return content;
}

std::optional<QByteArray> readWholeFile(const QString &path, WriteResult &why)
{
    State state;
    QByteArray content;
    WriteResult failed;
    if (readRegular(path, state, content, failed) == Read::Whole)
        return content;
    if (driveFails(failed))
        why = failed;
    return std::nullopt;
}

bool holdsExactly(const QString &path, QByteArrayView bytes)
{
    State state;
    QByteArray content;
    WriteResult why;
    return readRegular(path, state, content, why, true) == Read::Whole && content == bytes;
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
