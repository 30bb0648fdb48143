#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora {

// Where the record of a backup lies: its name plus ".sha256".
QString recordPathOf(const QString &backup);

// The record of a backup whose name is backupName: its size and SHA-256, in
// sha256sum's own format, so that "sha256sum -c" checks it by hand. The size
// is a comment line, which sha256sum skips (see docs/writes.md).
QByteArray recordOf(const QString &backupName, QByteArrayView bytes);

// What the record beside a backup says of its bytes.
enum class CopyCheck {
    Whole,    // the size and SHA-256 it keeps
    Damaged,  // other than the record, or a record that cannot be read
    NoRecord, // made by a Velmora that kept none
};
CopyCheck checkCopy(const QString &backup, QByteArrayView bytes);

} // namespace velmora
