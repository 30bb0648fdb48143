// The small reads of the game's files on Windows, which has no FIFO or
// device in a folder: Qt's file calls.
#include "gamedata/gamefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace velmora {

std::optional<QByteArray> readFileStart(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The size it had when looked at: a file that grows meanwhile is not waited for.
    QByteArray bytes = file.read(std::clamp<qint64>(info.size(), 0, limit));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readFoundFile(const QString &path, qint64 limit)
{
    return readFileStart(path, limit);
}

QList<ListedEntry> listFolder(const QString &folder)
{
    QList<ListedEntry> entries;
    for (const QFileInfo &info : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const EntryKind kind = info.isSymLink() ? EntryKind::Any
                               : info.isFile()  ? EntryKind::File
                               : info.isDir()   ? EntryKind::Folder
                                                : EntryKind::Any;
        entries.append({info.fileName(), kind});
    }
    return entries;
}

} // namespace velmora
