#include "operations/addoperation.h"

#include "write/backuprecord.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace velmora {

QString backupPathOf(const QString &file)
{
    return file + QStringLiteral(".velmora.bak");
}

bool namesNothing(const QString &path)
{
    // A drive that does not answer is no proof that nothing is there.
    return !path.isEmpty() && nothingAt(path);
}

std::optional<RestoreOutcome::Status> copyRefused(const QByteArray &copy)
{
    if (copy.isEmpty())
        return RestoreOutcome::Status::BackupEmpty;
    const std::array<LineState, VehicleCount> lines = lineStates(copy);
    if (std::all_of(lines.begin(), lines.end(), [](LineState line) {
            return line == LineState::Missing || line == LineState::OtherGame;
        }))
        return RestoreOutcome::Status::BackupNoLines;
    return std::nullopt;
}

std::optional<RestoreOutcome::Status> copyRefusedAt(const QString &backup, const QByteArray &copy)
{
    if (checkCopy(backup, copy) == CopyCheck::Damaged)
        return RestoreOutcome::Status::BackupDamaged;
    return copyRefused(copy);
}

bool wayBackFor(const QString &path)
{
    if (!namesNothing(path) || !hasBackup(path))
        return false;
    const QString backup = backupPathOf(QFileInfo(path).absoluteFilePath());
    const std::optional<QByteArray> copy = readWholeFile(backup);
    return copy && !copyRefusedAt(backup, *copy);
}

bool hasBackup(const QString &path)
{
    const QString target = namesNothing(path) ? QFileInfo(path).absoluteFilePath()
                                              : QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo backup(backupPathOf(target));
    return backup.isFile() && !backup.isSymLink();
}

namespace {

void removeBackup(const QString &backup)
{
    removeMadeFile(backup);
    const QString record = recordPathOf(backup);
    if (QFileInfo(record).isFile())
        removeMadeFile(record);
}

// The backup made, read back from the drive and compared, and its record
// beside it; where any of it fails, nothing of it stays. The record comes
// first, so that a backup an interrupted Add leaves is never without one: a
// torn copy never matches it.
WriteResult saveBackup(const QString &backup, const QByteArray &bytes, const QString &file)
{
    // A record without its backup (removed by hand) speaks of another copy.
    const QString record = recordPathOf(backup);
    if (QFileInfo(record).isFile())
        removeMadeFile(record);
    const WriteResult kept =
        createNewFile(record, recordOf(QFileInfo(backup).fileName(), bytes), file);
    // A backup whose name leaves no room for the record's is judged by its
    // bytes alone, as an older Velmora's.
    if (!kept.succeeded() && kept.failure != WriteFailure::NameTooLong)
        return kept;
    if (const WriteResult saved = createNewFile(backup, bytes, file); !saved.succeeded()) {
        if (kept.succeeded())
            removeMadeFile(record);
        return saved;
    }
    if (!holdsExactly(backup, bytes)) {
        removeBackup(backup);
        return {WriteFailure::BackupMismatch};
    }
    return {};
}

} // namespace

AddOutcome addVehicles(const QString &path, Selection selected, const AddOptions &options)
{
    using Status = AddOutcome::Status;
    // The game's other IDE files, looked at before the lock: other
    // Velmoras wait for the write only, not for a scan of the game's files.
    const OtherDefinitions others = otherDefinitionsFor(path);
    LockedFile file;
    WriteResult refused;
    switch (LockedFile::open(path, options.lockWait, file, &refused, options.hooks)) {
    case LockedFile::Status::NotAFile:
        return {.status = Status::FileNotFound};
    case LockedFile::Status::Busy:
        return {.status = Status::NotWritten, .write = {WriteFailure::Busy}};
    case LockedFile::Status::Refused:
        return {.status = Status::NotWritten,
                .write = refused,
                .file = QFileInfo(path).absoluteFilePath()};
    case LockedFile::Status::Opened:
        break;
    }

    const PatchResult patch = patchDefinitions(file.content(), selected);
    switch (patch.status) {
    case PatchResult::Status::KeyMissing:
        return {.status = Status::LineMissing, .failedIndex = patch.failedIndex};
    case PatchResult::Status::LineDiffers:
        return {.status = Status::LineDiffers, .failedIndex = patch.failedIndex};
    case PatchResult::Status::OtherGame:
        return {.status = Status::OtherGame};
    case PatchResult::Status::Patched:
        break;
    }
    // The game counts the models of every IDE file it reads: it would write
    // past the array of a class the Add grows, so nothing goes in.
    ClassTally before = patch.classesBefore, after = patch.classesAfter;
    for (std::size_t c = 0; c < before.size(); ++c) {
        before[c] += others.classes[c];
        after[c] += others.classes[c];
    }
    Selection changed;
    for (std::size_t i = 0; i < VehicleCount; ++i)
        changed.set(i, selected.test(i) && (patch.states[i] == LineState::Stock ||
                                            patch.states[i] == LineState::Modded));
    ClassLimit limit = classLimitOf(before, after, changed);
    if (!limit.grownPast.isEmpty())
        return {.status = Status::ClassesFull, .overLimit = std::move(limit.grownPast)};

    // Nothing to change (no box ticked, or every vehicle already in): leave the
    // file untouched rather than rewrite the same bytes.
    WriteResult written;
    if (patch.changed) {
        // The way back: the file as it was, before Velmora first changes it.
        // A regular file at its name is that copy; anything else there (a
        // folder, a FIFO, a link) is no copy to trust, nor to replace.
        const QString backup = backupPathOf(file.target());
        const QFileInfo there(backup);
        bool madeBackup = false;
        if (there.isSymLink() || (there.exists() && !there.isFile())) {
            return {.status = Status::NotWritten,
                    .write = {WriteFailure::BackupNotAFile},
                    .backupNotWritten = true,
                    .file = file.target()};
        }
        if (!there.exists()) {
            if (const WriteResult saved = saveBackup(backup, file.content(), file.target());
                !saved.succeeded()) {
                // A drive gone while the backup was made beside it may have
                // torn the folder: the file is not known to be as it was.
                return {.status = Status::NotWritten,
                        .write = saved,
                        .backupNotWritten = saved.file != FileAfter::Unseen,
                        .file = file.target()};
            }
            madeBackup = true;
        }
        written = file.replace(patch.text, options.hooks);
        // The new bytes whole on the disk are an Add, whatever failed after.
        if (!written.succeeded() && written.file != FileAfter::Replaced) {
            // Where the file is not its old self, the backup is the way back.
            if (madeBackup) {
                // The drive took the backup a moment ago: a refusal of rights
                // now is its failure, and a drive that fails writes shows its
                // memory, not its disk.
                written = afterOurOwnFile(written);
                if (written.failure == WriteFailure::DiskError &&
                    written.file == FileAfter::Unchanged)
                    written.file = FileAfter::Unseen;
            }
            if (madeBackup && written.file == FileAfter::Unchanged)
                removeBackup(backup);
            return {.status = Status::NotWritten, .write = written, .file = file.target()};
        }
    }
    // Mod Loader's scan reads no file of the folder's: other Velmoras go on.
    const QString target = file.target();
    file.release();
    return {.status = Status::Added,
            .write = written,
            .states = patch.states,
            .pastTheLimit = std::move(limit.alreadyPast),
            .laterFiles = laterFilesFor(others, selected),
            .modLoader = modLoaderFilesFor(path, patch.classes, selected),
            .file = target};
}

namespace {

// The backup put back where the path names no file.
RestoreOutcome bringBack(const QString &path, const AddOptions &options)
{
    using Status = RestoreOutcome::Status;
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString backup = backupPathOf(file);
    FolderLock lock;
    WriteResult why;
    switch (FolderLock::take(QFileInfo(file).absolutePath(), options.lockWait, lock, why,
                             options.hooks)) {
    case FolderLock::Status::Locked:
        break;
    case FolderLock::Status::Busy:
        return {.status = Status::NotBroughtBack,
                .write = {.failure = WriteFailure::Busy, .file = FileAfter::Missing},
                .file = file};
    case FolderLock::Status::Refused:
        why.file = FileAfter::Missing;
        return {.status = Status::NotBroughtBack, .write = why, .file = file};
    }
    // Looked at again under the lock: another Velmora may have put it back.
    if (!namesNothing(file)) {
        lock = {};
        return restoreVehicles(file, options);
    }
    const std::optional<QByteArray> bytes = hasBackup(file) ? readWholeFile(backup) : std::nullopt;
    if (!bytes)
        return {.status = Status::NoBackup, .file = file};
    if (const std::optional<Status> refused = copyRefusedAt(backup, *bytes))
        return {.status = *refused, .file = file};
    WriteResult written = createNewFile(file, *bytes, backup);
    if (!written.succeeded()) {
        written.file = fileAfter(file, {}, *bytes, written);
        if (written.file == FileAfter::Replaced)
            return {.status = Status::BroughtBack, .write = written, .file = file};
        // The name taken since the look (a drive whose folder records a
        // kill tore may give a name it denied a moment ago): what is there
        // is restored and told of, as any file that is there.
        if (written.file != FileAfter::Missing && written.file != FileAfter::Unseen) {
            lock = {};
            return restoreVehicles(file, options);
        }
        const Status status =
            written.file == FileAfter::Missing ? Status::NotBroughtBack : Status::NotWritten;
        return {.status = status, .write = written, .file = file};
    }
    return {.status = Status::BroughtBack, .file = file};
}

} // namespace

RestoreOutcome restoreVehicles(const QString &path, const AddOptions &options)
{
    using Status = RestoreOutcome::Status;
    if (namesNothing(path) && hasBackup(path))
        return bringBack(path, options);
    LockedFile file;
    WriteResult refused;
    switch (LockedFile::open(path, options.lockWait, file, &refused, options.hooks)) {
    case LockedFile::Status::NotAFile:
        return {.status = QFileInfo(path).isFile() ? Status::FileUnreadable : Status::FileNotFound};
    case LockedFile::Status::Busy:
        return {.status = Status::NotWritten, .write = {WriteFailure::Busy}};
    case LockedFile::Status::Refused:
        return {.status = Status::NotWritten,
                .write = refused,
                .file = QFileInfo(path).absoluteFilePath()};
    case LockedFile::Status::Opened:
        break;
    }
    // Emptied by another program: lines put back into nothing would be no
    // game file either.
    if (file.content().isEmpty())
        return {.status = Status::FileEmpty};
    if (scanDefinitions(file.content()).otherGame())
        return {.status = Status::OtherGame};
    // Only the backup an Add made: never what a link in its place points to.
    const QString backupPath = backupPathOf(file.target());
    const std::optional<QByteArray> backup =
        hasBackup(file.target()) ? readWholeFile(backupPath) : std::nullopt;
    if (!backup)
        return {.status = Status::NoBackup};
    if (const std::optional<Status> refused = copyRefusedAt(backupPath, *backup))
        return {.status = *refused};

    const RestoreResult restore = restoreLines(file.content(), *backup);
    if (!restore.changed) {
        // A line only the file has was never the backup's to give back, nor
        // is a class another program set.
        const bool nothingHeldBack =
            std::all_of(restore.vehicles.begin(), restore.vehicles.end(), [](LineRestore r) {
                return r == LineRestore::Unchanged || r == LineRestore::NotInBackup ||
                       r == LineRestore::OtherClass;
            });
        return {.status = nothingHeldBack ? Status::NothingToRestore : Status::NothingRestorable,
                .vehicles = restore.vehicles};
    }
    const WriteResult written = file.replace({QByteArrayView(restore.text)}, options.hooks);
    if (!written.succeeded() && written.file != FileAfter::Replaced)
        return {.status = Status::NotWritten, .write = written, .file = file.target()};
    RestoreOutcome restored{.status = Status::Restored,
                            .vehicles = restore.vehicles,
                            .write = written,
                            .file = file.target()};
    file.release(); // the scans of Mod Loader and the other IDE files hold no lock
    const Selection back = restored.vehiclesWith(LineRestore::LineBack) |
                           restored.vehiclesWith(LineRestore::ClassBack);
    restored.modLoader = modLoaderFilesFor(path, restore.text, back);
    restored.laterFiles = laterFilesFor(otherDefinitionsFor(path), back);
    return restored;
}

} // namespace velmora
