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
    // With NotWritten: a whole copy lies beside the file (read back when made, or checked after
    // the failure), so the report may send the player to it.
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
// A regular file as Velmora's backup beside path, also where path names no file.
bool hasBackup(const QString &path);
// Whether path names nothing at all, not even a link that points nowhere.
bool namesNothing(const QString &path);
// BackupEmpty or BackupNoLines: an Add's copy of a game file has vehicles' lines.
std::optional<RestoreOutcome::Status> copyRefused(const QByteArray &copy);
// Also judged by its record: BackupDamaged, RecordDamaged, or BackupUnread (why says how).
// A backup without a record is judged by its bytes alone.
std::optional<RestoreOutcome::Status> copyRefusedAt(const QString &backup, const QByteArray &copy,
                                                    WriteResult *why = nullptr);

// Where a restore puts the whole copy back: no file, or one damaged against the copy.
// vouched: its record says so; else it has none and goes back only if the player trusts it.
struct WholeBack {
    enum class Kind { None, Missing, Damaged };
    Kind kind = Kind::None;
    bool vouched = false;
};
WholeBack wholeBackFor(const QString &path);
// The same, the file's bytes already read as content (none: unreadable).
WholeBack wholeBackFor(const QString &path, const std::optional<QByteArray> &content);
// Whether a look at a path that names no file may promise its copy as the way back.
bool wayBackFor(const QString &path);

// Patched under the lock and replaced safely, unless another game's or past a class's limit over
// all its IDE files. The first change writes the backup for good; a failed Add removes its own.
AddOutcome addVehicles(const QString &path, Selection selected, const AddOptions &options = {});

// Velmora's changes to each line undone from the backup; a missing or damaged file gets the
// whole backup back (one without a record only with trustCopy). The backup stays.
RestoreOutcome restoreVehicles(const QString &path, const AddOptions &options = {});

} // namespace velmora
