// Why a call failed on Windows: GetLastError and the system's words.
#include "write/fileerrors.h"

#include <windows.h>

namespace velmora {

namespace {

// In the user's language; never Qt's "Unknown error", which says nothing.
QString systemText(std::uint32_t code)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text;
    if (length > 0 && buffer)
        text = QString::fromWCharArray(buffer, int(length));
    LocalFree(buffer);
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

WriteResult systemFailure(std::uint32_t code)
{
    WriteFailure failure = failureOfWindowsError(code);
    // A call that failed without saying why failed all the same.
    if (failure == WriteFailure::None)
        failure = WriteFailure::Other;
    if (failure != WriteFailure::Other)
        return {failure};
    return {failure, systemText(code), code};
}

WriteResult lastSystemFailure()
{
    return systemFailure(std::uint32_t(GetLastError()));
}

} // namespace velmora
