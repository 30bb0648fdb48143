#include "find/windowsrights.h"

#include <QDir>

namespace velmora {

namespace {

const QString PathArgument = QStringLiteral("--velmora-elevated-path=");
const QString TicksArgument = QStringLiteral("--velmora-elevated-ticks=");

// A Windows path with forward slashes, cleaned, on any system: the mapping
// is Windows' and is tested everywhere.
QString forwardSlashed(QString path)
{
    return QDir::cleanPath(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

// The same folder, whatever the spelling: Windows names are case-blind.
bool isUnder(const QString &path, const QString &folder)
{
    return !folder.isEmpty() &&
           path.startsWith(forwardSlashed(folder) + QLatin1Char('/'), Qt::CaseInsensitive);
}

} // namespace

QString virtualStorePath(const QString &path, const QProcessEnvironment &environment)
{
    // A network path keeps its leading pair of slashes through the cleaning.
    const QString cleaned = forwardSlashed(path);
    const QString localAppData = environment.value(QStringLiteral("LOCALAPPDATA"));
    // A drive's path only: "C:/...". Network paths are never virtualised.
    if (localAppData.isEmpty() || cleaned.size() < 4 || cleaned.at(1) != QLatin1Char(':') ||
        cleaned.at(2) != QLatin1Char('/'))
        return {};
    const QStringList protectedFolders{environment.value(QStringLiteral("ProgramFiles")),
                                       environment.value(QStringLiteral("ProgramFiles(x86)")),
                                       environment.value(QStringLiteral("SystemRoot"))};
    for (const QString &folder : protectedFolders) {
        if (isUnder(cleaned, folder))
            return forwardSlashed(localAppData + QStringLiteral("/VirtualStore/") + cleaned.mid(3))
                .replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return {};
}

QStringList elevatedArguments(const QString &path, Selection ticks)
{
    return {PathArgument + path, TicksArgument + QString::number(ticks.to_ulong())};
}

std::optional<ElevatedStart> parseElevatedArguments(const QStringList &arguments)
{
    // The program's own name first, then exactly the two, in this order.
    if (arguments.size() != 3 || !arguments.at(1).startsWith(PathArgument) ||
        !arguments.at(2).startsWith(TicksArgument))
        return std::nullopt;
    bool number = false;
    const uint ticks = arguments.at(2).mid(TicksArgument.size()).toUInt(&number);
    if (!number || ticks >= (1u << VehicleCount))
        return std::nullopt;
    return ElevatedStart{arguments.at(1).mid(PathArgument.size()), Selection(ticks)};
}

QString windowsCommandLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments) {
        if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
            !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"'))) {
            quoted << argument;
            continue;
        }
        // Backslashes are literal except before a quote, where they must
        // be doubled: so before an inner quote and before the closing one.
        QString text = QStringLiteral("\"");
        int backslashes = 0;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            if (c == QLatin1Char('"'))
                text += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            else
                text += QString(backslashes, QLatin1Char('\\'));
            backslashes = 0;
            text += c;
        }
        text += QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
        quoted << text;
    }
    return quoted.join(QLatin1Char(' '));
}

} // namespace velmora
