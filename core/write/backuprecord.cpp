#include "write/backuprecord.h"

#include "write/safefile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QList>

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

CopyCheck checkCopy(const QString &backup, QByteArrayView bytes)
{
    const QString record = recordPathOf(backup);
    const QFileInfo there(record);
    if (!there.exists() && !there.isSymLink())
        return CopyCheck::NoRecord;
    const std::optional<QByteArray> text = readWholeFile(record);
    if (!text)
        return CopyCheck::Damaged;
    qint64 size = -1;
    QByteArray hash;
    for (QByteArray line : text->split('\n')) {
        line = line.trimmed();
        if (line.startsWith(SizeLine)) {
            bool number = false;
            size = line.mid(SizeLine.size()).split(' ').constFirst().toLongLong(&number);
            if (!number)
                size = -1;
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            hash = line.mid(line.startsWith('\\') ? 1 : 0, 64).toLower();
        }
    }
    const QByteArray actual = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return size == bytes.size() && hash == actual ? CopyCheck::Whole : CopyCheck::Damaged;
}

} // namespace velmora
