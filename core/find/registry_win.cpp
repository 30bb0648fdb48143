// Read only: RegOpenKeyExW with KEY_READ makes no key, where QSettings opens keys for writing and
// so creates them.
#include "find/registry.h"

#include <windows.h>

#include <string>

namespace velmora {

namespace {

// Splits the key at its first backslash into a root and a subkey, then tries both registry views
// and returns the first text that is not empty. An empty value in the 64-bit view therefore does
// not hide one in the 32-bit view.
QString readValue(const QString &key, const QString &name)
{
    const qsizetype slash = key.indexOf(QLatin1Char('\\'));
    const QString root = key.left(slash);
    HKEY top = nullptr;
    if (root.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0)
        top = HKEY_LOCAL_MACHINE;
    else if (root.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0)
        top = HKEY_CURRENT_USER;
    // Without a backslash, left(-1) returns the whole key, so a bare root name still sets top and
    // needs the second test.
    if (!top || slash < 0)
        return {};
    const std::wstring subKey = key.mid(slash + 1).toStdWString();
    const std::wstring value = name.toStdWString();
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(top, subKey.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
            continue;
        // Sized first; a value that grows meanwhile is asked for again.
        std::wstring text;
        // Starts as "more data" only to enter the loop, which gives up after four tries.
        LSTATUS status = ERROR_MORE_DATA;
        for (int tries = 0; status == ERROR_MORE_DATA && tries < 4; ++tries) {
            DWORD bytes = 0;
            status = RegGetValueW(opened, nullptr, value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                                  &bytes);
            if (status != ERROR_SUCCESS)
                break;
            // One character of spare room, then bytes goes in as the capacity and comes back as
            // the size used. For "C:\S" 10 bytes are reported, 6 characters allocated and 5 kept,
            // the last being the zero.
            text.resize(bytes / sizeof(wchar_t) + 1);
            bytes = DWORD(text.size() * sizeof(wchar_t));
            status = RegGetValueW(opened, nullptr, value.c_str(), RRF_RT_REG_SZ, nullptr,
                                  text.data(), &bytes);
            if (status == ERROR_SUCCESS)
                text.resize(bytes / sizeof(wchar_t));
        }
        RegCloseKey(opened);
        // The stored text ends in its terminating zero.
        const QString found = status == ERROR_SUCCESS
                                  ? QString::fromStdWString(text).section(QChar(0), 0, 0)
                                  : QString();
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

RegistryReader systemRegistry()
{
    return readValue;
}

} // namespace velmora
