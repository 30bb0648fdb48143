#include "write/backuprecord.h"

#include "write/safefile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <optional>

namespace velmora {

namespace {

const QByteArray SizeLine = "# size ";

// sha256sum's own spelling of a name with a backslash or a line break in it.
QByteArray spelledName(const QString &name)
{
    QByteArray spelled = QFile::encodeName(name);
    if (!spelled.contains('\\') && !spelled.contains('\n'))
        return spelled;
    spelled.replace("\\", "\\\\").replace("\n", "\\n");
    return spelled;
}

} // namespace

QString recordPathOf(const QString &backup)
{
    return backup + QStringLiteral(".sha256");
}

QByteArray recordOf(const QString &backupName, QByteArrayView bytes)
{
    const QByteArray name = spelledName(backupName);
    const QByteArray escaped = name != QFile::encodeName(backupName) ? "\\" : "";
    return SizeLine + QByteArray::number(bytes.size()) + " bytes\n" + escaped +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name + "\n";
}

namespace {

// The size and SHA-256 a record keeps, read as recordOf writes them and as
// sha256sum -c reads them: comment lines, and one checksum line.
struct Kept {
    qint64 size = -1;
    QByteArray hash;
};

std::optional<Kept> parsedRecord(const QByteArray &text)
{
    // A record cut anywhere lacks its last line break.
    if (!text.endsWith('\n'))
        return std::nullopt;
    Kept kept;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) // saved again by a Windows editor
            line.chop(1);
        if (line.startsWith(SizeLine)) {
            const QList<QByteArray> words = line.mid(SizeLine.size()).split(' ');
            bool number = false;
            const qint64 size = words.constFirst().toLongLong(&number);
            if (!number || size < 0 || words.size() != 2 || words.constLast() != "bytes" ||
                kept.size >= 0)
                return std::nullopt;
            kept.size = size;
        } else if (line.startsWith('#')) {
            continue;
        } else {
            // "HASH  NAME" or "HASH *NAME", a leading backslash where the name is spelled out.
            const QByteArray entry = line.mid(line.startsWith('\\') ? 1 : 0);
            const QByteArray hash = entry.left(64).toLower();
            const bool hex = hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
                                 return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                             });
            const QByteArray gap = entry.mid(64, 2);
            if (!hex || (gap != "  " && gap != " *") || entry.size() <= 66 || !kept.hash.isEmpty())
                return std::nullopt;
            kept.hash = hash;
        }
    }
    if (kept.size < 0 || kept.hash.isEmpty())
        return std::nullopt;
    return kept;
}

} // namespace

CopyCheck checkCopy(const QString &backup, QByteArrayView bytes, WriteResult *why)
{
    const QString record = recordPathOf(backup);
    if (nothingAt(record))
        return CopyCheck::NoRecord;
    // Never read far: a record is a few lines.
    if (QFileInfo(record).size() > MaximumRecordSize)
        return CopyCheck::RecordDamaged;
    WriteResult failed;
    const std::optional<QByteArray> text = readWholeFile(record, failed);
    if (!failed.succeeded()) {
        if (why)
            *why = failed;
        return CopyCheck::Unread;
    }
    const std::optional<Kept> kept =
        text && text->size() <= MaximumRecordSize ? parsedRecord(*text) : std::nullopt;
    if (!kept)
        return CopyCheck::RecordDamaged;
    const QByteArray actual = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return kept->size == bytes.size() && kept->hash == actual ? CopyCheck::Whole
                                                              : CopyCheck::Damaged;
}

} // namespace velmora
