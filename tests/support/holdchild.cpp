// Holds a file open for a while as Windows' real-time scanner and its indexer
// hold a file they look at: for reading, sharing it for reading only, so that
// others may read it but neither write, replace nor delete it.
// Usage: velmora-hold-child PATH MS
// Prints "held" once the file is open and lets it go after MS milliseconds;
// exits 0, or 1 when the file cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include <windows.h>

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3)
        return 2;
    const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::printf("not opened: %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(held);
    return 0;
}
