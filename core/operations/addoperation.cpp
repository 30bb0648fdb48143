#include "operations/addoperation.h"

#include "write/backuprecord.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>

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

namespace {

// Why a copy is no way back, once its record has judged it.
std::optional<RestoreOutcome::Status> refusalFor(CopyCheck check, const QByteArray &copy)
{
    switch (check) {
    case CopyCheck::Damaged:
        return RestoreOutcome::Status::BackupDamaged;
    case CopyCheck::RecordDamaged:
        return RestoreOutcome::Status::RecordDamaged;
    case CopyCheck::Unread:
        return RestoreOutcome::Status::BackupUnread;
    case CopyCheck::Whole:
    case CopyCheck::NoRecord:
        break;
    }
    return copyRefused(copy);
}

} // namespace

std::optional<RestoreOutcome::Status> copyRefusedAt(const QString &backup, const QByteArray &copy,
                                                    WriteResult *why)
{
    return refusalFor(checkCopy(backup, copy, why), copy);
}

namespace {

// The loader's section words (see definitionlines.h).
constexpr std::array<QLatin1StringView, 8> SectionWords{
    QLatin1StringView("objs"), QLatin1StringView("tobj"), QLatin1StringView("weap"),
    QLatin1StringView("hier"), QLatin1StringView("cars"), QLatin1StringView("peds"),
    QLatin1StringView("path"), QLatin1StringView("2dfx")};

// Each section's closings as the loader reads them: a cut file leaves its last one open, or
// lacks those after it.
struct Sections {
    std::array<int, SectionWords.size()> closed{};
    bool leftOpen = false;
};

Sections sectionsOf(QByteArrayView text)
{
    std::array<int, SectionWords.size()> closed{};
    constexpr std::size_t None = SectionWords.size();
    std::size_t open = None; // the section a line opened and no "end" closed yet
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = from;
        while (to < text.size() && text[to] != '\n' && text[to] != '\r')
            ++to;
        const QByteArrayView line = text.sliced(from, to - from);
        from = to + 1;
        qsizetype at = 0;
        const QByteArrayView first = nextWord(line, at);
        if (first.isEmpty() || first.front() == '#')
            continue;
        if (open != None && first.startsWith("end")) {
            ++closed[open];
            open = None;
        } else if (open == None) {
            for (std::size_t w = 0; w < SectionWords.size(); ++w) {
                if (first.startsWith(
                        QByteArrayView(SectionWords[w].data(), SectionWords[w].size())))
                    open = w;
            }
        }
    }
    return {closed, open != None};
}

// The game's files are plain text: control bytes, a section left open or one the copy closes
// that the file lacks mean the file is no longer what the copy was.
bool damagedAgainst(QByteArrayView file, QByteArrayView copy)
{
    if (file.isEmpty())
        return true;
    if (std::any_of(file.begin(), file.end(), [](char c) {
            return std::uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        }))
        return true;
    const Sections inFile = sectionsOf(file), inCopy = sectionsOf(copy);
    if (inFile.leftOpen)
        return true;
    // Whole sections of another game's file are that game's, not ours cut short.
    if (scanDefinitions(file).otherGame())
        return false;
    for (std::size_t w = 0; w < inCopy.closed.size(); ++w) {
        if (inFile.closed[w] < inCopy.closed[w])
            return true;
    }
    return false;
}

// Why the copy cannot become the whole file again: what any restore refuses
// of it, or no record to vouch for it where the player has not trusted it.
std::optional<RestoreOutcome> refusedAsTheFile(const QString &backup, const QByteArray &copy,
                                               const AddOptions &options, const QString &file)
{
    WriteResult why;
    const CopyCheck check = checkCopy(backup, copy, &why);
    std::optional<RestoreOutcome::Status> refused = refusalFor(check, copy);
    if (!refused && check == CopyCheck::NoRecord && !options.trustCopy)
        refused = RestoreOutcome::Status::CopyUnvouched;
    if (!refused)
        return std::nullopt;
    return RestoreOutcome{.status = *refused, .write = why, .file = file};
}

} // namespace

WholeBack wholeBackFor(const QString &path)
{
    if (!hasBackup(path))
        return {};
    return wholeBackFor(path, namesNothing(path) ? std::nullopt : readWholeFile(path));
}

WholeBack wholeBackFor(const QString &path, const std::optional<QByteArray> &content)
{
    if (!hasBackup(path))
        return {};
    const bool gone = namesNothing(path);
    if (!gone && !content)
        return {};
    const QString file =
        gone ? QFileInfo(path).absoluteFilePath() : QFileInfo(path).canonicalFilePath();
    const QString backup = backupPathOf(file);
    const std::optional<QByteArray> copy = readWholeFile(backup);
    if (!copy || (!gone && !damagedAgainst(*content, *copy)))
        return {};
    const CopyCheck check = checkCopy(backup, *copy);
    if (refusalFor(check, *copy))
        return {};
    return {.kind = gone ? WholeBack::Kind::Missing : WholeBack::Kind::Damaged,
            .vouched = check == CopyCheck::Whole};
}

bool wayBackFor(const QString &path)
{
    return namesNothing(path) && wholeBackFor(path).kind == WholeBack::Kind::Missing;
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

// The copy before its record: a kill between leaves at most a record, which the next Add
// replaces; a copy the drive keeps keeps the record that judges it.
void removeBackup(const QString &backup)
{
    removeMadeFile(backup);
    if (!namesNothing(backup))
        return;
    const QString record = recordPathOf(backup);
    if (QFileInfo(record).isFile())
        removeMadeFile(record);
}

// Read back and compared; on any failure nothing of it stays. The record first, so a copy an
// interrupted Add leaves is never without one, and a torn copy never matches it.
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
        // The copy may be there all the same (a folder flush that failed
        // after its rename): it goes first, its record after it.
        if (saved.file != FileAfter::Unseen)
            removeBackup(backup);
        return saved;
    }
    if (!holdsExactly(backup, bytes)) {
        removeBackup(backup);
        return {WriteFailure::BackupMismatch};
    }
    return {};
}

// Whether the backup an earlier Add made is one to send the player to.
// An Add's or a restore's outcome where the file could not be held.
template <typename Outcome>
Outcome notHeld(const Unheld &why, const QString &path, typename Outcome::Status notAFile)
{
    using Status = typename Outcome::Status;
    switch (why.kind) {
    case Unheld::Kind::NotAFile:
        return {.status = notAFile};
    case Unheld::Kind::Busy:
        return {.status = Status::NotWritten, .write = {WriteFailure::Busy}};
    case Unheld::Kind::Refused:
        break;
    }
    return {
        .status = Status::NotWritten, .write = why.why, .file = QFileInfo(path).absoluteFilePath()};
}

// Judged only when a report must name it: its hash on every Add was most of the Add's cost.
// A drive that died in the write cannot show it: as it was seen just before.
bool isWholeCopy(const QString &backup, const QFileInfo &before)
{
    WriteResult unread;
    const std::optional<QByteArray> copy = readWholeFile(backup, unread);
    const bool refused = copy && copyRefusedAt(backup, *copy, &unread);
    if (!unread.succeeded())
        return before.isFile() && before.size() > 0;
    return copy && !refused;
}

} // namespace

AddOutcome addVehicles(const QString &path, Selection selected, const AddOptions &options)
{
    using Status = AddOutcome::Status;
    // The game's other IDE files, looked at before the lock: other
    // Velmoras wait for the write only, not for a scan of the game's files.
    const QString game = gameFolderReading(path);
    const ModLoaderSetup mods = options.modLoader ? *options.modLoader : modLoaderSetupIn(game);
    const OtherDefinitions others = otherDefinitionsIn(game, mods);
    Expected<LockedFile, Unheld> opened = LockedFile::open(path, options.lockWait, options.hooks);
    if (!opened)
        return notHeld<AddOutcome>(opened.error(), path, Status::FileNotFound);
    LockedFile &file = *opened;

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
        // The way back. Anything but a regular file at its name (a folder, a FIFO, a link) is
        // no copy to trust, nor to replace.
        const QString backup = backupPathOf(file.target());
        const QFileInfo there(backup);
        bool madeBackup = false, copyWhole = false;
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
            madeBackup = copyWhole = true;
        }
        written = file.replace(patch.text, options.hooks);
        // The new bytes whole on the disk are an Add, whatever failed after.
        if (!written.succeeded() && written.file != FileAfter::Replaced) {
            // Where the file is not its old self, the backup is the way back.
            if (madeBackup) {
                // The drive took the backup a moment ago: a refusal now is its failure, and
                // what it shows is its memory, not its disk.
                written = afterOurOwnFile(written);
                if (written.failure == WriteFailure::DiskError &&
                    written.file == FileAfter::Unchanged)
                    written.file = FileAfter::Unseen;
            }
            if (madeBackup && written.file == FileAfter::Unchanged) {
                removeBackup(backup);
                copyWhole = false;
            }
            if (!madeBackup)
                copyWhole = isWholeCopy(backup, there);
            return {.status = Status::NotWritten,
                    .write = written,
                    .copyWhole = copyWhole,
                    .file = file.target()};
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
            .otherFilesStoppedAt = others.stoppedAt,
            .modLoader = modLoaderFilesFor(path, mods, patch.classes, selected),
            .file = target};
}

namespace {

// The backup put back where the path names no file.
RestoreOutcome bringBack(const QString &path, const AddOptions &options)
{
    using Status = RestoreOutcome::Status;
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString backup = backupPathOf(file);
    Expected<FolderLock, Unheld> taken =
        FolderLock::take(QFileInfo(file).absolutePath(), options.lockWait, options.hooks);
    if (!taken) {
        WriteResult why = taken.error().kind == Unheld::Kind::Busy ? WriteResult{WriteFailure::Busy}
                                                                   : taken.error().why;
        why.file = FileAfter::Missing;
        return {.status = Status::NotBroughtBack, .write = why, .file = file};
    }
    FolderLock lock = std::move(*taken);
    // Looked at again under the lock: another Velmora may have put it back.
    if (!namesNothing(file)) {
        lock = {};
        return restoreVehicles(file, options);
    }
    WriteResult unread;
    const std::optional<QByteArray> bytes =
        hasBackup(file) ? readWholeFile(backup, unread) : std::nullopt;
    if (!unread.succeeded())
        return {.status = Status::BackupUnread, .write = unread, .file = file};
    if (!bytes)
        return {.status = Status::NoBackup, .file = file};
    if (std::optional<RestoreOutcome> refused = refusedAsTheFile(backup, *bytes, options, file))
        return *refused;
    WriteResult written = createNewFile(file, *bytes, backup);
    if (!written.succeeded()) {
        written.file = fileAfter(file, {}, *bytes, written);
        if (written.file == FileAfter::Replaced)
            return {.status = Status::BroughtBack, .write = written, .file = file};
        // Taken since the look (a folder torn by a kill may give a name it just denied): what
        // is there is restored as any file.
        if (written.file != FileAfter::Missing && written.file != FileAfter::Unseen) {
            lock = {};
            return restoreVehicles(file, options);
        }
        const Status status =
            written.file == FileAfter::Missing ? Status::NotBroughtBack : Status::NotWritten;
        return {.status = status, .write = written, .file = file, .copyWhole = true};
    }
    return {.status = Status::BroughtBack, .file = file};
}

} // namespace

RestoreOutcome restoreVehicles(const QString &path, const AddOptions &options)
{
    using Status = RestoreOutcome::Status;
    if (namesNothing(path) && hasBackup(path))
        return bringBack(path, options);
    Expected<LockedFile, Unheld> opened = LockedFile::open(path, options.lockWait, options.hooks);
    if (!opened)
        return notHeld<RestoreOutcome>(opened.error(), path,
                                       QFileInfo(path).isFile() ? Status::FileUnreadable
                                                                : Status::FileNotFound);
    LockedFile &file = *opened;
    // Only the backup an Add made: never what a link in its place points to.
    const QString backupPath = backupPathOf(file.target());
    WriteResult unread;
    const std::optional<QByteArray> backup =
        hasBackup(file.target()) ? readWholeFile(backupPath, unread) : std::nullopt;
    if (!unread.succeeded())
        return {.status = Status::BackupUnread, .write = unread, .file = file.target()};
    // A file no longer the game's (emptied, cut, zero-filled by a failing
    // drive) takes no lines: the whole copy goes back, as for a gone file.
    if (backup && damagedAgainst(file.content(), *backup)) {
        if (std::optional<RestoreOutcome> refused =
                refusedAsTheFile(backupPath, *backup, options, file.target()))
            return *refused;
        const WriteResult written = file.replace(QByteArrayView(*backup), options.hooks);
        if (!written.succeeded() && written.file != FileAfter::Replaced)
            return {.status = Status::NotWritten,
                    .write = written,
                    .file = file.target(),
                    .copyWhole = true};
        return {.status = Status::Repaired, .write = written, .file = file.target()};
    }
    // Emptied by another program: lines put back into nothing would be no
    // game file either.
    if (file.content().isEmpty())
        return {.status = Status::FileEmpty, .file = file.target()};
    if (scanDefinitions(file.content()).otherGame())
        return {.status = Status::OtherGame, .file = file.target()};
    if (!backup)
        return {.status = Status::NoBackup, .file = file.target()};
    if (const std::optional<Status> refused = copyRefusedAt(backupPath, *backup, &unread))
        return {.status = *refused, .write = unread, .file = file.target()};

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
        return {.status = Status::NotWritten,
                .write = written,
                .file = file.target(),
                .copyWhole = true};
    RestoreOutcome restored{.status = Status::Restored,
                            .vehicles = restore.vehicles,
                            .write = written,
                            .file = file.target()};
    file.release(); // the scans of Mod Loader and the other IDE files hold no lock
    const Selection back = restored.vehiclesWith(LineRestore::LineBack) |
                           restored.vehiclesWith(LineRestore::ClassBack);
    const QString game = gameFolderReading(path);
    const ModLoaderSetup mods = options.modLoader ? *options.modLoader : modLoaderSetupIn(game);
    restored.modLoader = modLoaderFilesFor(path, mods, vehicleClassesIn(restore.text), back);
    restored.laterFiles = laterFilesFor(otherDefinitionsIn(game, mods), back);
    return restored;
}

} // namespace velmora
