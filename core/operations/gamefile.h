#pragma once

#include "operations/addoperation.h"

#include <QProcessEnvironment>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace velmora {

// Whether the game runs now: gameIsRunning() for the program, a stand-in
// where a test decides.
using GameLookup = std::function<bool()>;

// What a look at the file that the path box's text names found.
struct Look {
    QString text; // the box's text it looked at
    bool backup = false;
    std::optional<std::array<LineState, VehicleCount>> states; // none: no readable file
    QString file;                                              // links resolved; empty for none
    QString missing; // the path, where it names no file but its backup lies beside it
    QString path;    // the file looked for, named as the box does (or Windows' copy)
    // The path lies in the Definitive Edition: nothing of it is looked at.
    bool definitiveEdition = false;
    VehicleClasses classes; // each vehicle's class in the file, read with states
    QString damaged;        // the file, where it is damaged and its backup can bring it back whole
    bool unvouched = false; // that backup has no record: it goes back only where trusted
};

// How an Add from the path box's text ended.
struct AddDone {
    QString text;
    Selection selected;
    QString file;      // the file patched
    bool copy = false; // Windows' copy of the box's file, which the game reads
    AddOutcome outcome;
    bool backup = false;
    bool gameRuns = false; // looked up once the write was over
};

// How a restore from the path box's text ended.
struct RestoreDone {
    QString text;
    QString file;
    bool copy = false;
    RestoreOutcome outcome;
    bool gameRuns = false;
    Look look; // the file as the restore left it
};

// The file that the look, Add and restore work on: the one the box's text
// names, or Windows' copy of it, which the game reads instead.
QString fileToPatch(const QString &text, const QProcessEnvironment &environment);

// Each of these may wait on a slow drive or another program's lock: the
// window runs them off its thread. None of them reads or writes anything in
// the Definitive Edition.
Look lookAt(const QString &text, const QProcessEnvironment &environment);
// The running game is looked up only after an Add that reached the file:
// a game started during the Add counts.
AddDone addAt(const QString &text, Selection selected, const QProcessEnvironment &environment,
              const GameLookup &gameRuns);
// trustCopy: the player said to put back a copy no record vouches for.
RestoreDone restoreAt(const QString &text, const QProcessEnvironment &environment,
                      const GameLookup &gameRuns, bool trustCopy = false);

} // namespace velmora
