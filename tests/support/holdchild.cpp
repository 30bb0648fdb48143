// Holds a file as Windows' scanner and indexer do: shared for reading only, so others can
// neither write, replace nor delete it. Usage: velmora-hold-child PATH MS
// Prints "held" once open, lets go after MS; exits 1 if it cannot open the file.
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
