#pragma once

#include "vehicletable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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
};

struct PatchResult {
    enum class Status {
        Patched,     // every selected entry is in the text now
        KeyMissing,  // a selected vehicle has no line
        LineDiffers, // a selected vehicle's line cannot be patched
    };

    Status status = Status::Patched;
    // The patched text as consecutive pieces: views into the original (which
    // must outlive them) and into the vehicle table. Empty unless Patched.
    // Kept in pieces so that a large file is written without another copy.
    QList<QByteArrayView> pieces;
    bool changed = false; // whether the text differs from the original
    int failedIndex = -1; // the entry that stopped the patch, when not Patched
    // Every vehicle's line as the original had it, selected or not.
    std::array<LineState, VehicleCount> states{};

    QByteArray text() const; // the pieces joined
};

// A vehicle's line is the first line (ended by CR LF, LF or CR) whose first
// field, the text before its first comma with blanks trimmed, is the key. No
// other line is ever touched. The line must have 13 fields; then a line whose
// class is the entry's already is left alone, the stock line (its length,
// and the entry's values in every other field) is replaced by the entry's
// line, and any other has only its class field's text replaced, keeping
// every other byte: a mod's values and a player's spacing stay. A selected vehicle whose
// line is missing or unusable stops the whole patch (the first by index
// decides which), so the text is either patched throughout or not at all.
PatchResult patchDefinitions(const QByteArray &original, Selection selected);
// The result points into the original: a temporary would leave it dangling.
PatchResult patchDefinitions(QByteArray &&original, Selection selected) = delete;

struct RestoreResult {
    // current with the restored lines, in pieces that point into both texts.
    QList<QByteArrayView> pieces;
    Selection restored;  // lines put back as the backup has them
    Selection leftAlone; // no line of the vehicle in the backup (or in current)
};

// Puts back, from backup, the line of each vehicle that differs there, and
// leaves every other line of current as it is: mods installed since keep
// their changes. A vehicle without a line in either is left alone.
RestoreResult restoreLines(const QByteArray &current, const QByteArray &backup);
RestoreResult restoreLines(QByteArray &&, const QByteArray &) = delete;
RestoreResult restoreLines(const QByteArray &, QByteArray &&) = delete;

// The state of every vehicle's line in the text, by entry index.
std::array<LineState, VehicleCount> lineStates(const QByteArray &text);

} // namespace velmora
