#include "gameprocess.h"

#include <QCoreApplication>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>
#else
#include <QDir>
#include <QFile>
#endif

namespace velmora {

bool namesGame(QStringView text)
{
    const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return text.mid(slash + 1).compare(u"gta-vc.exe", Qt::CaseInsensitive) == 0;
}

#ifdef Q_OS_WIN

QList<qint64> gameProcessIds()
{
    QList<qint64> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != self && namesGame(QString::fromWCharArray(entry.szExeFile)))
            ids << entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return ids;
}

#else

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Wine and Proton give the game's process its Windows name (the kernel's
// name of at most 15 bytes fits gta-vc.exe) and its command line the game's
// Windows path; launchers such as Proton's hold the path as an argument.
bool processNamesGame(const QString &folder)
{
    if (namesGame(QString::fromLocal8Bit(readProcFile(folder + QLatin1String("/comm")).trimmed())))
        return true;
    const QList<QByteArray> arguments =
        readProcFile(folder + QLatin1String("/cmdline")).split('\0');
    return std::any_of(arguments.begin(), arguments.end(), [](const QByteArray &argument) {
        return namesGame(QString::fromLocal8Bit(argument));
    });
}

} // namespace

QList<qint64> gameProcessIds()
{
    QList<qint64> ids;
    const qint64 self = QCoreApplication::applicationPid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (numeric && id != self && processNamesGame(proc.filePath(entry)))
            ids << id;
    }
    return ids;
}

#endif

bool gameIsRunning()
{
    return !gameProcessIds().isEmpty();
}

} // namespace velmora
