// The running game on Windows: the system's list of processes.
#include "find/gameprocess.h"

// No min and max macros. MinGW's own headers may have asked for that already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>

namespace velmora {

namespace {

// The list still names an exited process whose handle another holds. One that cannot be
// asked (another user's) counts as running.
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

} // namespace velmora
