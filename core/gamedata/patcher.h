#pragma once

#include "gamedata/definitionlines.h"
#include "gamedata/vehicletable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <bitset>

namespace velmora {

// Which vehicle entries an Add applies, by entry index.
using Selection = std::bitset<VehicleCount>;

// What a vehicle's definition line in a file is, for one entry.
enum class LineState {
    Missing,   // no line defines the vehicle
    InTraffic, // its class already is the entry's: nothing to do
    Stock,     // the stock line, of its length: replaced by the entry's line
    Modded,    // 13 fields otherwise: only its class is replaced
    Unusable,  // anything else (fields missing or extra, a line damaged by an old tool)
    OtherGame, // the file is another game's (see DefinitionsScan::otherGame)
};

struct PatchResult {
    enum class Status {
        Patched,     // every selected entry is in the text now
        KeyMissing,  // a selected vehicle has no line
        LineDiffers, // a selected vehicle's line cannot be patched
        OtherGame,   // the text is another game's definitions file: nothing is patched
    };

    Status status = Status::Patched;
    QByteArray text;      // the patched text; empty unless Patched
    bool changed = false; // whether the text differs from the original
    int failedIndex = -1; // the entry that stopped the patch, when not Patched
    // Every vehicle's line as the original had it, selected or not.
    std::array<LineState, VehicleCount> states{};
    // Models per class before and after (the original's where nothing was patched) and each
    // vehicle's class after, counted in the one pass that finds the lines.
    ClassTally classesBefore{}, classesAfter{};
    VehicleClasses classes;
};

// All or nothing: the first selected line by index that is missing or unusable stops it. A stock
// line becomes the entry's; any other keeps every byte but its class (a mod's values, spacing).
PatchResult patchDefinitions(const QByteArray &original, Selection selected);

// The state of every vehicle's line in the text, by entry index.
std::array<LineState, VehicleCount> lineStates(const QByteArray &text);

// What a restore does to one vehicle's line, the backup's line against the
// file's, both found as the patcher finds them.
enum class LineRestore {
    Unchanged,     // nothing to undo: the backup's class, or a line in neither
    LineBack,      // the file's line is what an Add makes of the backup's: it goes back whole
    ClassBack,     // changed since by someone else: only the backup's class goes back
    OtherClass,    // another program set another class since: it stays
    NotInBackup,   // the file has a line for the vehicle, the backup none
    CutInBackup,   // the backup's line is not a whole vehicle line (cut or damaged)
    NotInFile,     // the file has no line for the vehicle
    DamagedInFile, // the file's line is not a whole vehicle line
    TooLong,       // the backup's class would grow the line past what the game reads
};

struct RestoreResult {
    QByteArray text;        // current with the lines put back
    bool changed = false;   // whether text differs from current
    bool otherGame = false; // current is another game's file: nothing was put back
    std::array<LineRestore, VehicleCount> vehicles{};
};

// Undoes only an Add's change: a line as the Add wrote it gets the backup's back whole; one edited
// since that keeps the Add's class gets the backup's class alone. Everything else stays.
RestoreResult restoreLines(const QByteArray &current, const QByteArray &backup);

} // namespace velmora
