// The small reads of the game's files on POSIX systems: a few system calls
// for each of the dozens of files one look reads.
#include "gamedata/gamefiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The open cannot block on a FIFO put there since the file was looked at.
std::optional<QByteArray> readRegular(const QByteArray &name, qint64 limit)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // The size it had when opened: a file that grows meanwhile is not waited for.
        QByteArray read(qsizetype(std::clamp<qint64>(status.st_size, 0, limit)), Qt::Uninitialized);
        qsizetype got = 0;
        ssize_t n = 1;
        while (got < read.size() && n > 0) {
            n = ::read(fd, read.data() + got, std::size_t(read.size() - got));
            if (n < 0 && errno == EINTR)
                n = 1;
            else if (n > 0)
                got += n;
        }
        if (n >= 0) {
            read.truncate(got);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::optional<QByteArray> readFileStart(const QString &path, qint64 limit)
{
    if (path.isEmpty())
        return std::nullopt;
    // Its type looked at before the open, as opening a FIFO releases its writer.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return readRegular(name, limit);
}

std::optional<QByteArray> readFoundFile(const QString &path, qint64 limit)
{
    if (path.isEmpty())
        return std::nullopt;
    return readRegular(QFile::encodeName(path), limit);
}

QList<ListedEntry> listFolder(const QString &folder)
{
    // readdir's own types: no stat, nor Qt's file information, for each name.
    QList<ListedEntry> entries;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const EntryKind kind = entry->d_type == DT_REG   ? EntryKind::File
                               : entry->d_type == DT_DIR ? EntryKind::Folder
                                                         : EntryKind::Any;
        entries.append({QFile::decodeName(name), kind});
    }
    ::closedir(dir);
    return entries;
}

} // namespace velmora
