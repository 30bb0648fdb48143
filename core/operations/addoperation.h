#pragma once

#include "find/modloader.h"
#include "find/otherdefinitions.h"
#include "gamedata/patcher.h"
#include "gamedata/trafficclasses.h"
#include "write/safefile.h"

#include <QString>
#include <array>
#include <optional>

namespace velmora {

// How an Add ended. The window turns it into the text it shows.
struct AddOutcome {
    enum class Status {
        Added,        // the file holds every selected vehicle now
        FileNotFound, // no readable regular file at the path
        LineMissing,  // failedIndex names a selected entry that has no line in the file
        LineDiffers,  // failedIndex names the entry whose line cannot be patched
        NotWritten,   // write says why, and what the file holds now
        ClassesFull,  // overLimit names the classes the Add would push past the game's limit
        OtherGame,    // the file is another game's definitions file
        // The path lies in the Definitive Edition, which has no such file.
        DefinitiveEdition,
    };

    Status status = Status::Added;
    int failedIndex = -1;
    // With Added, a failure here came after the new bytes were whole on the
    // disk (write.file is Replaced).
    WriteResult write;
    bool backupNotWritten = false; // with NotWritten: the backup failed, the file was never touched
    // With NotWritten: a whole copy lies beside the file (read back when
    // made, or checked before the write), so the report may send the player
    // to it.
    bool copyWhole = false;
    // Every vehicle's line as the file had it before the Add, selected or not.
    std::array<LineState, VehicleCount> states{};
    // With ClassesFull: each class the Add would grow past the limit, with
    // the models it would have and the ticked vehicles that go into it.
    QList<ClassCount> overLimit;
    // With Added: the classes past the limit already, which the Add did not
    // grow, with the models they have in every file the game reads.
    QList<ClassCount> pastTheLimit;
    // With Added: the game's IDE files, as its dat files name them, read
    // after this one and holding lines of some of the selected vehicles.
    QStringList laterFiles;
    // With Added: the other IDE file, as its dat file names it, at which the
    // look stopped (OtherFilesBound reached): it and those after it uncounted.
    QString otherFilesStoppedAt;
    // With Added, where Mod Loader makes the game read some of the selected
    // vehicles from its mods instead.
    ModLoaderFiles modLoader;
    QString file; // the file itself, links resolved, once found

    bool succeeded() const { return status == Status::Added; }
};

// How a restore from the backup ended.
struct RestoreOutcome {
    enum class Status {
        Restored,          // vehicles says, for each vehicle, what came back
        NothingToRestore,  // nothing of Velmora's left to undo (vehicles may name lines the
                           // backup lacks, or classes other programs set)
        NothingRestorable, // lines differ, but vehicles names why none could come back
        FileNotFound,
        FileUnreadable, // a file is there, but it cannot be read
        FileEmpty,      // the file holds nothing: nothing to restore lines into
        NoBackup,       // the file has no backup, or it cannot be read
        BackupEmpty,    // the backup holds nothing
        BackupNoLines,  // the backup has no line for any vehicle: no copy an Add made
        BackupDamaged,  // the backup is not what its record says Velmora saved
        RecordDamaged,  // the backup's record cannot be read or parsed: nothing vouches for it
        BackupUnread,   // the drive failed while the backup or its record was read: write says why
        // The whole file would come back from a copy no record vouches for,
        // and the player has not said to trust it (AddOptions::trustCopy).
        CopyUnvouched,
        NotWritten,     // write says why, and what the file holds now
        BroughtBack,    // the path named no file: the backup is the file again
        Repaired,       // the file was damaged (see wholeBackFor): the backup is the file again
        NotBroughtBack, // the path names no file still: write says why; the backup is whole
        OtherGame,      // the file is another game's definitions file
        // The path lies in the Definitive Edition, which has no such file.
        DefinitiveEdition,
    };

    Status status = Status::Restored;
    // What became of each vehicle's line (for the first three).
    std::array<LineRestore, VehicleCount> vehicles{};
    // With Restored or BroughtBack, a failure here came after the bytes
    // were whole on the disk (write.file is Replaced).
    WriteResult write;
    // With Restored, where Mod Loader makes the game read some of the
    // vehicles put back from its mods instead.
    ModLoaderFiles modLoader;
    // With Restored: the game's IDE files read after this one that hold
    // lines of some of the vehicles put back.
    QStringList laterFiles;
    QString file; // the file itself, links resolved, once found
    // With NotWritten: the copy was checked whole, so the report may send
    // the player to it.
    bool copyWhole = false;

    // The file holds what the restore meant to put back (or needed nothing).
    bool succeeded() const
    {
        return status == Status::Restored || status == Status::NothingToRestore ||
               status == Status::BroughtBack || status == Status::Repaired;
    }
    Selection vehiclesWith(LineRestore what) const
    {
        Selection these;
        for (std::size_t i = 0; i < VehicleCount; ++i)
            these.set(i, vehicles[i] == what);
        return these;
    }
};

// What an Add that reached the file did to the vehicles: what its report
// tells, in the window and on the command line alike.
struct AddedVehicles {
    Selection added;            // put in traffic by this Add: the file changed for them
    Selection alreadyInTraffic; // selected, but in traffic before it
};

inline AddedVehicles addedVehicles(Selection selected, const AddOutcome &outcome)
{
    AddedVehicles vehicles;
    if (!outcome.succeeded())
        return vehicles;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        const bool before = outcome.states[i] == LineState::InTraffic;
        vehicles.added.set(i, selected.test(i) && !before);
        vehicles.alreadyInTraffic.set(i, selected.test(i) && before);
    }
    return vehicles;
}

struct AddOptions {
    std::chrono::milliseconds lockWait = DefaultLockWait;
    ReplaceHooks hooks;
    // A restore puts a copy without a record back as the whole file only
    // where the player said so: nothing else vouches for its bytes.
    bool trustCopy = false;
    // Mod Loader's setup in the game that reads the file, where the caller
    // has read it already: the same files are read once for each action.
    std::optional<ModLoaderSetup> modLoader;
};

// Where the copy of a file as it was before Velmora first changed it lies:
// beside it, its name plus ".velmora.bak".
QString backupPathOf(const QString &file);
// Whether Velmora's backup of the file at path lies beside it, a regular
// file; also where the path names no file at all (the way back, see
// restoreVehicles).
bool hasBackup(const QString &path);
// Whether path names nothing at all, not even a link that points nowhere.
bool namesNothing(const QString &path);
// Why a backup's bytes are no way back (BackupEmpty, BackupNoLines): an
// Add's copy of a game file is neither empty nor without every vehicle's
// line. Nothing where they are one.
std::optional<RestoreOutcome::Status> copyRefused(const QByteArray &copy);
// The same for the backup at its path, read as copy: also BackupDamaged
// where its record (see backuprecord.h) says other bytes, RecordDamaged
// where the record cannot be read as one, and BackupUnread (why says how)
// where the drive failed while it was read. A backup without a record is
// judged by its bytes alone.
std::optional<RestoreOutcome::Status> copyRefusedAt(const QString &backup, const QByteArray &copy,
                                                    WriteResult *why = nullptr);

// Where a restore puts the whole copy back rather than lines: the path names
// no file (Missing), or a file that is damaged against the copy (empty, cut,
// zero-filled, not text, or without a section the copy closes), and the
// copy is one to bring back. vouched: its record says so; else it has none,
// and it goes back only where the player trusts it.
struct WholeBack {
    enum class Kind { None, Missing, Damaged };
    Kind kind = Kind::None;
    bool vouched = false;
};
WholeBack wholeBackFor(const QString &path);
// The same, the file's bytes already read as content (none: unreadable).
WholeBack wholeBackFor(const QString &path, const std::optional<QByteArray> &content);
// Whether the backup of the file at path, which names no file, is a whole
// copy to bring it back from: what a look at the path may promise.
bool wayBackFor(const QString &path);

// Reads the definitions file at path under the lock, applies the selected
// entries and replaces the file, unless it is another game's file or the
// Add grows a class past what the game keeps, counted over every IDE file
// the game reads. The first Add that changes a file first
// writes its backup (never overwritten after that); where it cannot, the
// file is not touched, and an Add that fails removes the backup it made.
// Added only once the new content is safely on disk; on any failure the
// file is left as it was.
AddOutcome addVehicles(const QString &path, Selection selected, const AddOptions &options = {});

// Undoes, from the backup of the file at path, what Velmora changed in each
// vehicle's line (see restoreLines), through the same locked, safe replace.
// Where the path names no file but the backup lies beside it (a drive that
// died mid-write may leave that), or names a damaged one (see wholeBackFor),
// the backup becomes the file again, whole and flushed, under the lock; a
// backup without a record only with options.trustCopy. The backup stays.
RestoreOutcome restoreVehicles(const QString &path, const AddOptions &options = {});

} // namespace velmora
