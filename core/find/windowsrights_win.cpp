// Windows' rights: its copies under VirtualStore, and asking for an
// administrator's rights.
#include "find/windowsrights.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace velmora {

QString fileTheGameReads(const QString &path, const QProcessEnvironment &environment)
{
    // The path is empty for places Windows does not redirect, and a redirected place counts only
    // if a copy exists there as a file.
    const QString copy = virtualStorePath(path, environment);
    if (!copy.isEmpty() && QFileInfo(copy).isFile())
        return copy;
    return path;
}

bool canStartElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool known =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    // When the token cannot be queried the answer is no, so elevation is offered only to a process
    // known to lack it.
    return known && !elevation.TokenIsElevated;
}

ElevatedLaunch startElevated(const QString &path, Selection ticks)
{
    // Both strings are named variables because info holds bare pointers into them, which must stay
    // valid until ShellExecuteExW returns.
    const std::wstring program =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
    const std::wstring parameters =
        windowsCommandLine(elevatedArguments(path, ticks)).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return ElevatedLaunch::Started;
    // Read before any other call can replace the error. ERROR_CANCELLED is what Windows reports
    // when the prompt is declined.
    return GetLastError() == ERROR_CANCELLED ? ElevatedLaunch::Refused : ElevatedLaunch::Failed;
}

} // namespace velmora
