#include "operations/definitionspath.h"

#include "find/gamefinder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

QString definitionsPath(const QString &boxText)
{
    QString path = boxText.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2).trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(path);
        if (url.isValid() && url.isLocalFile())
            path = url.toLocalFile();
    }
    // Players paste the game's folder as often as the file.
    if (QFileInfo(path).isDir()) {
        const QString file = definitionsFileForFolder(path);
        if (!file.isEmpty())
            return QDir::toNativeSeparators(file);
    }
    return path;
}

} // namespace velmora
