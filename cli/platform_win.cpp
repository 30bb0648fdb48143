#include "platform.h"

#include <QCoreApplication>

#include <windows.h>

#include <algorithm>

namespace velmora::cli {

void prepareProcess()
{
    // Setup waits for every Velmora to end before it touches its files.
    CreateMutexW(nullptr, FALSE, L"VelmoraRunning");
}

ProgramArguments programArguments(int, char *[])
{
    // Qt reads them from Windows' own UTF-16 command line, which keeps every
    // name whole.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Windows' own programs answer /? with their help.
    for (QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("/?"))
            argument = QStringLiteral("--help");
    }
    return {arguments};
}

WriteResult writeText(Stream stream, const QString &text)
{
    const HANDLE handle =
        GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE)
        return lastSystemFailure();
    if (handle == nullptr)
        return systemFailure(ERROR_INVALID_HANDLE); // started without the stream
    // Line ends as Windows' own programs write them, to a file as to the
    // console.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // The console's letters, whatever its code page: UTF-8 bytes show
        // as the code page reads them.
        const auto *at = reinterpret_cast<const wchar_t *>(lines.utf16());
        qsizetype left = lines.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD part = DWORD(std::min<qsizetype>(left, 8192));
            if (!WriteConsoleW(handle, at, part, &written, nullptr))
                return lastSystemFailure();
            if (written == 0)
                return systemFailure(ERROR_WRITE_FAULT);
            at += written;
            left -= written;
        }
        return {};
    }
    const QByteArray bytes = lines.toUtf8();
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD part = DWORD(std::min<qsizetype>(left, 1 << 20));
        if (!WriteFile(handle, at, part, &written, nullptr))
            return lastSystemFailure();
        if (written == 0)
            return systemFailure(ERROR_WRITE_FAULT);
        at += written;
        left -= written;
    }
    return {};
}

} // namespace velmora::cli
