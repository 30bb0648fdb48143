// Copied under the game's name and look-alikes for the process tests.
// Usage: velmora-process-child sleep [ARG...] | ask | zombie | exit
// sleep waits two minutes at most, should its test die; zombie leaves an unreaped exited
// copy (on Windows an open handle) and prints its id; ask prints its id and the game's.
#include "find/gameprocess.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void waitForTheTest()
{
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

// The exited copy's id, its exit never collected; -1 where it could not start.
long long exitedChild()
{
#ifdef Q_OS_WIN
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return -1;
    wchar_t commandLine[MAX_PATH + 16];
    std::swprintf(commandLine, MAX_PATH + 16, L"\"%ls\" exit", self);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child))
        return -1;
    CloseHandle(child.hThread);
    // The process handle stays open for as long as this one lives.
    WaitForSingleObject(child.hProcess, 30000);
    return static_cast<long long>(child.dwProcessId);
#else
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    return child; // never waited for: a zombie once it has exited
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        std::puts("ready");
        waitForTheTest();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "ask") == 0) {
        std::printf("%lld", static_cast<long long>(QCoreApplication::applicationPid()));
        for (const qint64 id : velmora::gameProcessIds())
            std::printf(" %lld", static_cast<long long>(id));
        std::puts("");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "zombie") == 0) {
        std::printf("%lld\n", exitedChild());
        waitForTheTest();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "exit") == 0)
        return 0;
    std::fputs("usage: velmora-process-child sleep [ARG...] | ask | zombie | exit\n", stderr);
    return 2;
}
