#include "gamedata/gamefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace velmora {

namespace {

bool isKind(const QString &path, EntryKind kind)
{
    const QFileInfo info(path);
    switch (kind) {
    case EntryKind::File:
        return info.isFile();
    case EntryKind::Folder:
        return info.isDir();
    case EntryKind::Any:
        break;
    }
    return info.exists();
}

QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

QString GameFiles::find(const QString &relative, EntryKind kind)
{
    if (folder.isEmpty())
        return {}; // not the current folder
    QString path = folder;
    const QStringList parts = QString(relative)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QString &part = parts[p];
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            path = QFileInfo(path).absolutePath();
            continue;
        }
        const EntryKind wanted = p + 1 == parts.size() ? kind : EntryKind::Folder;
        // As spelt, a look at the name alone: most names are.
        if (const QString spelt = inFolder(path, part); isKind(spelt, wanted)) {
            path = spelt;
            continue;
        }
        auto listing = listings.find(path);
        if (listing == listings.end())
            listing =
                listings.insert(path, QDir(path).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot));
        const auto found = std::find_if(listing->cbegin(), listing->cend(), [&](const QString &e) {
            return e.compare(part, Qt::CaseInsensitive) == 0 && isKind(inFolder(path, e), wanted);
        });
        if (found == listing->cend())
            return {};
        path = inFolder(path, *found);
    }
    return path;
}

QString entryInAnyCase(const QString &folder, const QString &name, EntryKind kind)
{
    return GameFiles(folder).find(name, kind);
}

std::optional<QByteArray> readFileStart(const QString &path, qint64 limit)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The size it has now: a file that grows meanwhile is not waited for.
    QByteArray bytes = file.read(std::clamp<qint64>(file.size(), 0, limit));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace velmora
