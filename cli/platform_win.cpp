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

namespace {

// Every unit of text through write, in parts of at most chunk: a call may take fewer.
template <typename Unit, typename Write>
WriteResult writeAll(const Unit *at, qsizetype left, qsizetype chunk, Write write)
{
    while (left > 0) {
        DWORD written = 0;
        if (!write(at, DWORD(std::min(left, chunk)), &written))
            return lastSystemFailure();
        if (written == 0)
            return systemFailure(ERROR_WRITE_FAULT);
        at += written;
        left -= written;
    }
    return {};
}

} // namespace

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
    // The console's letters, whatever its code page: UTF-8 bytes show as the
    // code page reads them.
    if (GetConsoleMode(handle, &mode)) {
        return writeAll(reinterpret_cast<const wchar_t *>(lines.utf16()), lines.size(), 8192,
                        [handle](const wchar_t *at, DWORD part, DWORD *written) {
                            return WriteConsoleW(handle, at, part, written, nullptr);
                        });
    }
    const QByteArray bytes = lines.toUtf8();
    return writeAll(bytes.constData(), bytes.size(), 1 << 20,
                    [handle](const char *at, DWORD part, DWORD *written) {
                        return WriteFile(handle, at, part, written, nullptr);
                    });
}

} // namespace velmora::cli
