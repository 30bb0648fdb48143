#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "write/fileerrors.h"

namespace velmora {

// Where the record of a backup lies: its name plus ".sha256".
QString recordPathOf(const QString &backup);

// Size and SHA-256 in sha256sum's own format, so that "sha256sum -c" checks it by hand; the
// size is a comment line, which sha256sum skips (docs/writes.md).
QByteArray recordOf(const QString &backupName, QByteArrayView bytes);

// The most a record is: its two lines, with a name of 255 bytes spelled out.
inline constexpr qint64 MaximumRecordSize = 4096;

// What the record beside a backup says of its bytes.
enum class CopyCheck {
    Whole,         // the size and SHA-256 it keeps
    Damaged,       // a record read whole and well, of other bytes
    RecordDamaged, // a record that is empty, cut, not sha256sum's, too large or no file
    NoRecord,      // none: an older Velmora's copy, or one nothing vouches for
    Unread,        // the drive failed while the record was read: why says how
};
CopyCheck checkCopy(const QString &backup, QByteArrayView bytes, WriteResult *why = nullptr);

} // namespace velmora
