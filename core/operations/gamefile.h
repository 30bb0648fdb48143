#pragma once

#include "operations/addoperation.h"
#include "operations/definitionspath.h"

#include <QDateTime>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace velmora {

// Whether the game runs now: gameIsRunning() for the program, a stand-in
// where a test decides.
using GameLookup = std::function<bool()>;

// What a look at a file tells of a later change: a file rewritten in
// place, or replaced, has another time; one on a dead drive is not there.
struct FileState {
    bool there = false;
    qint64 size = 0;
    QDateTime modified;
    QDateTime metadataChanged;
    bool operator==(const FileState &) const = default;
};
FileState fileStateOf(const QString &file);

// What the window follows of a look, absolute: the path's file, its links' target
// (file, where not empty), and the copy beside the path with its record.
QStringList followedFiles(const QString &path, const QString &file);

// What a look at the file that a path names found.
struct Look {
    QString text; // the path it looked at, as given
    bool backup = false;
    std::optional<std::array<LineState, VehicleCount>> states; // none: no readable file
    QString file;                                              // links resolved; empty for none
    QString missing; // the path, where it names no file but its backup lies beside it
    QString path;    // the file looked for (see gameFileFor), named as given
    // The path lies in the Definitive Edition: nothing of it is looked at.
    bool definitiveEdition = false;
    bool modLoaderFile = false;       // see GameFile
    bool modLoaderNotRunning = false; // see GameFile
    // Mod Loader in the game of the file looked at, where the look read it.
    std::optional<ModLoaderSetup> modLoaderSetup;
    VehicleClasses classes; // each vehicle's class in the file, read with states
    QString damaged;        // the file, where it is damaged and its backup can bring it back whole
    bool unvouched = false; // that backup has no record: it goes back only where trusted
    // Each of followedFiles as the look saw it before reading anything: a
    // watch set up after the look compares against it.
    QHash<QString, FileState> seen;
};

// How an Add at a path ended.
struct AddDone {
    QString text;
    Selection selected;
    QString file;      // the file patched
    bool copy = false; // Windows' copy of the named file, which the game reads
    AddOutcome outcome;
    AddedVehicles vehicles;
    bool backup = false;
    bool gameRuns = false; // looked up once the write was over, where it changed the file
    std::optional<ModLoaderSetup> setup; // Mod Loader in the named file's game, where read
};

// How a restore at a path ended.
struct RestoreDone {
    QString text;
    QString file;
    bool copy = false;
    RestoreOutcome outcome;
    bool gameRuns = false;
    Look look; // the file as the restore left it
};

// Each may wait on a slow drive or another program's lock: the window runs them
// off its thread. None touches the Definitive Edition. known: see gameFileFor.
Look lookAt(const QString &text, const QProcessEnvironment &environment,
            const std::optional<ModLoaderSetup> &known = std::nullopt);
// The running game is looked up only after an Add that changed the file:
// a game started during the Add counts.
AddDone addAt(const QString &text, Selection selected, const QProcessEnvironment &environment,
              const GameLookup &gameRuns);
// trustCopy: the player said to put back a copy no record vouches for.
RestoreDone restoreAt(const QString &text, const QProcessEnvironment &environment,
                      const GameLookup &gameRuns, bool trustCopy = false);

} // namespace velmora
