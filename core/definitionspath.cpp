/*
 * Turns the text of a path box into a plain path: outer spaces, one pair of quotes and the form of
 * a local file: URL come off.
 */
#include "definitionspath.h"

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
    return path;
}

} // namespace velmora
