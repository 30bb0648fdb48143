// A small program that the process tests copy under the game's name and its
// look-alikes. Usage: velmora-process-child sleep [ARG...] | ask
//   sleep  prints "ready" and waits (two minutes at most, should the test
//          that started it die); ARGs only lengthen the command line
//   ask    prints its own id, then the ids of the game's processes it sees
#include "gameprocess.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        std::puts("ready");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(2));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "ask") == 0) {
        std::printf("%lld", static_cast<long long>(QCoreApplication::applicationPid()));
        for (const qint64 id : velmora::gameProcessIds())
            std::printf(" %lld", static_cast<long long>(id));
        std::puts("");
        return 0;
    }
    std::fputs("usage: velmora-process-child sleep [ARG...] | ask\n", stderr);
    return 2;
}
