#include "gameprocess.h"

#include <QCoreApplication>
#include <algorithm>

#ifdef Q_OS_WIN
// No min and max macros: std::max is used below. MinGW's own headers may
// have asked for that already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>
#else
#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

namespace velmora {

bool namesGame(QStringView text)
{
    const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return text.mid(slash + 1).compare(u"gta-vc.exe", Qt::CaseInsensitive) == 0;
}

#ifdef Q_OS_WIN

namespace {

// A process that has exited while another still holds its handle is one the
// list may still name: it runs no more. One that cannot be asked (another
// user's) counts as running.
bool hasExited(DWORD id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return false;
    DWORD code = 0;
    const bool exited = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return exited;
}

} // namespace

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
        if (entry.th32ProcessID != self && namesGame(QString::fromWCharArray(entry.szExeFile)) &&
            !hasExited(entry.th32ProcessID))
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

// The game's own process, running: its program or its kernel name is the game's, or,
// under Wine and Proton, whose program is Wine's loader, its first argument
// is (Wine sets it to the game's path; the kernel's name of at most 15 bytes
// fits gta-vc.exe too). A program that names the game only among its later
// arguments (a launcher, a viewer) is not the game.
bool processIsGame(const QString &folder)
{
    // A game that has exited but was never reaped (a zombie) runs no more:
    // the kernel keeps only its name and its exit status. The state follows
    // the name in parentheses, which may itself hold ") ".
    const QByteArray stat = readProcFile(folder + QLatin1String("/stat"));
    const qsizetype nameEnd = stat.lastIndexOf(") ");
    if (nameEnd >= 0 && nameEnd + 2 < stat.size() &&
        (stat[nameEnd + 2] == 'Z' || stat[nameEnd + 2] == 'X'))
        return false;
    if (namesGame(QFileInfo(folder + QLatin1String("/exe")).symLinkTarget()))
        return true;
    if (namesGame(QString::fromLocal8Bit(readProcFile(folder + QLatin1String("/comm")).trimmed())))
        return true;
    const QByteArray arguments = readProcFile(folder + QLatin1String("/cmdline"));
    return namesGame(QString::fromLocal8Bit(arguments.left(arguments.indexOf('\0'))));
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
        if (numeric && id != self && processIsGame(proc.filePath(entry)))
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
