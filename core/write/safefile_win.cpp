// The write layer's calls on Windows.
#include "write/safefile_system.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <string>

#include <io.h>
#include <windows.h>

namespace velmora::system {

namespace {

// In the form that lifts MAX_PATH's limit.
std::wstring longPath(const QString &path)
{
    QString spelled = QDir::toNativeSeparators(QDir::cleanPath(path));
    spelled = spelled.startsWith(QLatin1String("\\\\"))
                  ? QStringLiteral("\\\\?\\UNC") + spelled.mid(1)
                  : QStringLiteral("\\\\?\\") + spelled;
    return spelled.toStdWString();
}

// The failure for the thread's last error, read at once.
WriteResult failed()
{
    return systemFailure(std::uint32_t(GetLastError()));
}

qint64 wide(DWORD high, DWORD low)
{
    return qint64((quint64(high) << 32) | low);
}

HANDLE handleOf(QFile &file)
{
    return HANDLE(_get_osfhandle(file.handle()));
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
// editor) makes a move over it or of it fail with, for a moment.
bool heldElsewhere(DWORD code)
{
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION;
}

const DWORD SharingAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

Seen lookAt(const QString &path)
{
    // Links followed, as the file's own opening does.
    const HANDLE file = CreateFileW(longPath(path).c_str(), FILE_READ_ATTRIBUTES, SharingAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_CANT_RESOLVE_FILENAME)
            return {Kind::LinkLoop};
        const WriteResult why = systemFailure(code);
        // Held without any sharing: it is there, and its kind is asked by name.
        if (why.failure == WriteFailure::Busy) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW(longPath(path).c_str(), GetFileExInfoStandard, &data)) {
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    return {Kind::Folder};
                return {Kind::File, wide(data.nFileSizeHigh, data.nFileSizeLow)};
            }
        }
        if (why.failure == WriteFailure::Gone || why.failure == WriteFailure::NoPermission)
            return {Kind::Absent};
        return {Kind::Absent, 0, why};
    }
    BY_HANDLE_FILE_INFORMATION i{};
    const bool known = GetFileInformationByHandle(file, &i);
    const DWORD type = GetFileType(file);
    const Seen seen = !known ? Seen{Kind::Absent, 0, failed()}
                      : (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Seen{Kind::Folder}
                      : type != FILE_TYPE_DISK
                          ? Seen{Kind::Special}
                          : Seen{Kind::File, wide(i.nFileSizeHigh, i.nFileSizeLow)};
    CloseHandle(file);
    return seen;
}

WriteResult canonicalPath(const QString &path, QString &canonical)
{
    canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return lookAt(path).failure.succeeded() ? WriteResult{WriteFailure::Gone}
                                                : lookAt(path).failure;
    return {};
}

bool markedReadOnly(const QString &path, const State &)
{
    const DWORD attributes = GetFileAttributesW(longPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

WriteResult readable(const QString &)
{
    return {}; // Windows' one mark is read-only: any file it shows may be read
}

bool noEntryAt(const QString &path)
{
    if (GetFileAttributesW(longPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

WriteResult openToRead(const QString &path, QFile &file)
{
    const HANDLE handle = CreateFileW(longPath(path).c_str(), GENERIC_READ, SharingAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    const int fd = _open_osfhandle(intptr_t(handle), 0);
    if (fd < 0) {
        CloseHandle(handle);
        return {WriteFailure::TooManyFiles};
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return {WriteFailure::Other};
    }
    return {};
}

WriteResult stateOf(QFile &file, State &state, bool &regular)
{
    BY_HANDLE_FILE_INFORMATION i{};
    if (!GetFileInformationByHandle(handleOf(file), &i))
        return failed();
    state = {i.dwVolumeSerialNumber, quint64(wide(i.nFileIndexHigh, i.nFileIndexLow)),
             wide(i.nFileSizeHigh, i.nFileSizeLow),
             wide(i.ftLastWriteTime.dwHighDateTime, i.ftLastWriteTime.dwLowDateTime)};
    regular = !(i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return {};
}

qint64 readSome(QFile &file, char *into, qint64 size, WriteResult &why)
{
    DWORD got = 0;
    if (!ReadFile(handleOf(file), into, DWORD(qMin<qint64>(size, 1 << 30)), &got, nullptr)) {
        why = failed();
        return -1;
    }
    return qint64(got);
}

void forgetCached(QFile &)
{
    // Windows has no call to let a file's cached pages go; a look after a
    // failure reads what its cache manager holds.
}

WriteResult writeTemporary(const QString &folder, QByteArrayView bytes, const State *,
                           QString &name)
{
    // A new file takes its folder's rights, as the file's own did.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; file == INVALID_HANDLE_VALUE; ++tries) {
        name = folder + QLatin1Char('/') + temporaryName();
        file = CreateFileW(longPath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD code = GetLastError();
        if (file == INVALID_HANDLE_VALUE && (code != ERROR_FILE_EXISTS || tries == 100)) {
            name.clear();
            return systemFailure(code); // a folder without rights: access denied, kept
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
    return afterOurOwnFile(systemFailure(code));
}

WriteResult nameAllowed(const QString &path)
{
    // Windows' own answer to a name over 255 units is a vague "path not found".
    if (QFileInfo(path).fileName().size() > 255)
        return systemFailure(ERROR_FILENAME_EXCED_RANGE);
    return {};
}

std::optional<WriteResult> exchange(const QString &, const QString &)
{
    return std::nullopt; // Windows has no exchange
}

WriteResult rename(const QString &from, const QString &to, Rename kind)
{
    // Tried again with growing pauses, about a second in all: Windows'
    // real-time scanner and its indexer hold a fresh file for a moment.
    using namespace std::chrono_literals;
    static constexpr std::chrono::milliseconds pauses[] = {30ms,  60ms,  100ms, 150ms,
                                                           200ms, 220ms, 240ms};
    const std::wstring a = longPath(from), b = longPath(to);
    const DWORD flags =
        (kind == Rename::Replacing ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    DWORD code = ERROR_SUCCESS;
    for (std::size_t attempt = 0;; ++attempt) {
        if (MoveFileExW(a.c_str(), b.c_str(), flags))
            return WriteResult{};
        code = GetLastError();
        if (!heldElsewhere(code) || attempt == std::size(pauses))
            break;
        Sleep(DWORD(pauses[attempt].count()));
    }
    // Refused still: Windows says whether another program holds the file.
    if (code == ERROR_ACCESS_DENIED) {
        for (const std::wstring &name : {b, a}) {
            const HANDLE held = CreateFileW(name.c_str(), DELETE, SharingAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            else if (GetLastError() == ERROR_SHARING_VIOLATION)
                code = ERROR_SHARING_VIOLATION;
        }
    }
    return systemFailure(code);
}

WriteResult flushFolder(const QString &)
{
    return {}; // Windows' moves are written through; its folders have no flush
}

WriteResult removeFile(const QString &path)
{
    if (!DeleteFileW(longPath(path).c_str()))
        return failed();
    return {};
}

Locking openLock(const QString &path, Handle &handle, WriteResult &why)
{
    const std::wstring name = longPath(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, SharingAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        handle = Handle(file);
        return Locking::Taken;
    }
    const DWORD code = GetLastError();
    why = systemFailure(code);
    // A lock file being removed refuses every open until its last handle closes; a folder
    // without rights refuses it where no file is there.
    if (why.failure != WriteFailure::NoPermission)
        return Locking::Refused;
    const bool there = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool removing = there || GetLastError() != ERROR_FILE_NOT_FOUND;
    return removing ? Locking::Held : Locking::Refused;
}

Locking lockFirstByte(Handle handle, WriteResult &why)
{
    OVERLAPPED start{};
    if (LockFileEx(HANDLE(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &start))
        return Locking::Taken;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Locking::Held;
    why = systemFailure(code);
    return Locking::Refused;
}

WriteResult idOf(Handle handle, FileId &id)
{
    BY_HANDLE_FILE_INFORMATION i{};
    if (!GetFileInformationByHandle(HANDLE(handle), &i))
        return failed();
    id = {i.dwVolumeSerialNumber, quint64(wide(i.nFileIndexHigh, i.nFileIndexLow))};
    return {};
}

WriteResult idAt(const QString &path, FileId &id)
{
    const HANDLE named = CreateFileW(longPath(path).c_str(), FILE_READ_ATTRIBUTES, SharingAll,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return failed();
    const WriteResult why = idOf(Handle(named), id);
    CloseHandle(named);
    return why;
}

void removeAndClose(const QString &path, Handle handle)
{
    DeleteFileW(longPath(path).c_str());
    close(handle);
}

void close(Handle handle)
{
    if (handle != NoHandle)
        CloseHandle(HANDLE(handle));
}

} // namespace velmora::system
