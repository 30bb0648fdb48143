#include "safefile_win.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <chrono>
#include <string>

#include <windows.h>

namespace velmora::windows {

std::wstring longPath(const QString &path)
{
    QString spelled = QDir::toNativeSeparators(QDir::cleanPath(path));
    spelled = spelled.startsWith(QLatin1String("\\\\"))
                  ? QStringLiteral("\\\\?\\UNC") + spelled.mid(1)
                  : QStringLiteral("\\\\?\\") + spelled;
    return spelled.toStdWString();
}

namespace {

// The failure for a code kept from the call that failed: Qt's and the
// runtime's later calls may set the thread's last error to something else.
WriteResult failureOf(DWORD code)
{
    SetLastError(code);
    return lastSystemFailure();
}

QString temporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".velmora-");
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

// What another program holding a file open (a scanner, an indexer, an
// editor) makes a move over it or of it fail with, where the folder itself
// took our own new file a moment ago.
bool heldElsewhere(DWORD code)
{
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION;
}

} // namespace

WriteResult writeNewTemporary(const QString &folder, QByteArrayView bytes, QString &name)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; file == INVALID_HANDLE_VALUE; ++tries) {
        name = folder + QLatin1Char('/') + temporaryName();
        file = CreateFileW(longPath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD code = GetLastError();
        if (file == INVALID_HANDLE_VALUE && (code != ERROR_FILE_EXISTS || tries == 100)) {
            name.clear();
            return failureOf(code); // a folder without rights: access denied, kept
        }
    }

    DWORD code = ERROR_SUCCESS;
    for (qsizetype at = 0; at < bytes.size() && code == ERROR_SUCCESS;) {
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - at, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + at, chunk, &written, nullptr))
            code = GetLastError();
        else if (written == 0)
            code = ERROR_WRITE_FAULT; // a file does not take nothing and succeed
        at += written;
    }
    // A disk that fails only at write-back says so here.
    if (code == ERROR_SUCCESS && !FlushFileBuffers(file))
        code = GetLastError();
    if (!CloseHandle(file) && code == ERROR_SUCCESS)
        code = GetLastError();
    if (code == ERROR_SUCCESS)
        return {};
    DeleteFileW(longPath(name).c_str());
    name.clear();
    return failureOf(code);
}

bool moveFile(const QString &from, const QString &to, bool replacing)
{
    // Tried again with growing pauses, about a second in all: Windows'
    // real-time scanner and its indexer hold a fresh file for a moment.
    using namespace std::chrono_literals;
    static constexpr std::chrono::milliseconds pauses[] = {30ms,  60ms,  100ms, 150ms,
                                                           200ms, 220ms, 240ms};
    const std::wstring a = longPath(from), b = longPath(to);
    const DWORD flags = (replacing ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    DWORD code = ERROR_SUCCESS;
    for (std::size_t attempt = 0;; ++attempt) {
        if (MoveFileExW(a.c_str(), b.c_str(), flags))
            return true;
        code = GetLastError();
        if (!heldElsewhere(code) || attempt == std::size(pauses))
            break;
        Sleep(DWORD(pauses[attempt].count()));
    }
    // The folder took the temporary: a refusal now is the file held, not
    // a matter of rights.
    if (heldElsewhere(code))
        code = ERROR_SHARING_VIOLATION;
    SetLastError(code);
    return false;
}

} // namespace velmora::windows
