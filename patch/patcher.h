#pragma once

#include "vehicletable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <bitset>

namespace velmora {

// Which vehicle entries an Add applies, by entry index.
using Selection = std::bitset<VehicleCount>;

struct PatchResult {
    enum class Status {
        Patched,     // every selected entry is in the text now
        KeyMissing,  // a selected key does not occur at all
        LineDiffers, // the first occurrence of a key is not a stock line
    };

    Status status = Status::Patched;
    // The patched text as consecutive pieces: views into the original (which
    // must outlive them) and into the replacement lines. Empty unless Patched.
    // Kept in pieces so that a large file is written without another copy.
    QList<QByteArrayView> pieces;
    bool changed = false; // whether the text differs from the original
    int failedIndex = -1; // the entry that stopped the patch, when not Patched

    QByteArray text() const; // the pieces joined
};

// Applies the selected entries, in index order, to the definitions file's
// bytes. An entry is applied at the first occurrence of its key, and only if
// that occurrence starts a line whose length (line break excluded) is the
// entry's span: that is the stock line, and it is replaced. A line that is
// already the entry's replacement is left alone and counts as applied. Any
// other shape stops the whole patch, so the text is either patched throughout
// or not at all.
PatchResult patchDefinitions(const QByteArray &original, Selection selected);
// The result points into the original: a temporary would leave it dangling.
PatchResult patchDefinitions(QByteArray &&original, Selection selected) = delete;

} // namespace velmora
