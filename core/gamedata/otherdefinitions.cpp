#include "gamedata/otherdefinitions.h"

#include "find/modloader.h"
#include "write/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <cstring>
#include <string_view>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// Far above any real dat file (a few kilobytes): what lies past it is not read.
constexpr qint64 LargestDatFile = 1024 * 1024;
// The parts an IDE file is read in: the memory a scan holds whatever its size.
constexpr qint64 ReadPart = 256 * 1024;

// An IDE path as the game's file system compares it: any case, either slash.
QString comparable(const QString &ideFile)
{
    QString path = QDir::cleanPath(QString(ideFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (path.startsWith(QLatin1String("./")))
        path = path.mid(2);
    return path.toLower();
}

bool isBlankToTheLoader(char c)
{
    return c == ',' || quint8(c) <= ' ' || quint8(c) >= 0x80;
}

// The first bytes of a regular file, at most limit of them; nothing where it
// is not one or cannot be read.
std::optional<QByteArray> readStart(const QString &path, qint64 limit)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt; // a FIFO would block
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(std::min(limit, file.size() + 1));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A regular file opened for reading. Most Adds read a few dozen of these:
// on POSIX systems, the fewest calls; a FIFO or a device is never waited on.
class PartFile {
public:
    ~PartFile()
    {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
    }
    bool open(const QString &path)
    {
#ifdef Q_OS_UNIX
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        length = qint64(status.st_size);
        return true;
#else
        file.setFileName(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        length = file.size();
        return true;
#endif
    }
    qint64 size() const
    {
        return length;
    }
    // Up to count bytes, fewer only at the file's end; -1 on an error.
    qint64 read(char *into, qint64 count)
    {
#ifdef Q_OS_UNIX
        qint64 got = 0;
        while (got < count) {
            const ssize_t n = ::read(fd, into + got, std::size_t(count - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += n;
        }
        return got;
#else
        return file.read(into, count);
#endif
    }

private:
#ifdef Q_OS_UNIX
    int fd = -1;
#else
    QFile file;
#endif
    qint64 length = 0;
};

// An IDE file scanned a part at a time, as far as MaximumFileSize, in one
// buffer kept for all the files: a small file is one read.
std::optional<DefinitionsScan> scanFile(const QString &path, QByteArray &buffer)
{
    PartFile file;
    if (path.isEmpty() || !file.open(path))
        return std::nullopt;
    const qint64 part = std::clamp<qint64>(file.size(), 1, ReadPart);
    // What a read leaves is less than a line the game reads, and its CR.
    if (buffer.size() < part + LongestLine + 1)
        buffer.resize(part + LongestLine + 1);
    DefinitionsReader reader;
    qsizetype kept = 0;
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data() + kept, part);
        if (got < 0)
            return std::nullopt;
        total += got;
        // The size the file had when opened ends it: what another program
        // adds meanwhile is not waited for.
        const bool atEnd = got < part || total >= file.size() || total >= MaximumFileSize;
        const QByteArrayView text(buffer.constData(), kept + qsizetype(got));
        // Most of the game's IDE files are its maps', with no vehicle: where
        // the word is nowhere in a file, no cars section opens, and its
        // lines need no reading.
        if (atEnd && total == got &&
            std::string_view(text.data(), std::size_t(text.size())).find("cars") ==
                std::string_view::npos)
            return DefinitionsScan();
        const qsizetype taken = reader.read(text, atEnd);
        if (atEnd)
            return reader.scan();
        kept = text.size() - taken;
        std::memmove(buffer.data(), buffer.constData() + taken, std::size_t(kept));
    }
}

// A game folder's files looked up as the game's file system finds them, each
// folder listed once.
class GameFiles {
public:
    explicit GameFiles(const QString &folder) : folder(folder) {}

    QString find(const QString &relative)
    {
        if (folder.isEmpty())
            return {};
        QString path = folder;
        for (const QString &part : QString(relative)
                                       .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                       .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String("."))
                continue;
            if (part == QLatin1String("..")) {
                path = QFileInfo(path).absolutePath();
                continue;
            }
            // Named as it is spelt, a look at the name alone: a folder is
            // listed only where the game's spelling differs from the disk's,
            // and then once.
            auto listing = listings.find(path);
            if (listing == listings.end() && QFileInfo::exists(path + QLatin1Char('/') + part)) {
                path += QLatin1Char('/') + part;
                continue;
            }
            if (listing == listings.end())
                listing = listings.insert(path, QDir(path).entryList(QDir::AllEntries |
                                                                     QDir::Hidden | QDir::System |
                                                                     QDir::NoDotAndDotDot));
            QString found;
            for (const QString &entry : std::as_const(*listing)) {
                if (entry == part) {
                    found = entry;
                    break;
                }
                if (found.isEmpty() && entry.compare(part, Qt::CaseInsensitive) == 0)
                    found = entry;
            }
            if (found.isEmpty())
                return {};
            path += QLatin1Char('/') + found;
        }
        return path; // the reader checks what it is, as it must just before it opens it
    }

private:
    QString folder;
    QHash<QString, QStringList> listings;
};

} // namespace

QStringList ideFilesIn(QByteArrayView datText)
{
    QStringList files;
    qsizetype from = 0;
    while (from < datText.size()) {
        qsizetype end = from;
        while (end < datText.size() && datText[end] != '\n' && datText[end] != '\r')
            ++end;
        QByteArrayView line = datText.sliced(from, end - from);
        from = end + 1;
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);
        while (!line.isEmpty() && isBlankToTheLoader(line.front()))
            line = line.sliced(1);
        if (!line.startsWith("IDE") || line.size() <= 4)
            continue;
        QByteArray path = line.sliced(4).toByteArray();
        for (char &c : path) {
            if (isBlankToTheLoader(c))
                c = ' ';
        }
        path = path.trimmed();
        if (!path.isEmpty())
            files << QString::fromLatin1(path);
    }
    return files;
}

QStringList mergedIdeFiles(const QStringList &game, const QList<QStringList> &mods)
{
    QStringList merged = game;
    QStringList seen;
    for (const QString &file : game)
        seen << comparable(file);
    for (const QStringList &mod : mods) {
        for (const QString &file : mod) {
            if (!seen.contains(comparable(file))) {
                seen << comparable(file);
                merged << file;
            }
        }
    }
    return merged;
}

bool isOwnDefinitions(const QString &ideFile)
{
    return comparable(ideFile) == QLatin1String("data/default.ide");
}

OtherDefinitions otherDefinitionsOf(const QStringList &ideFiles, const ScanOf &scanOf)
{
    OtherDefinitions others;
    qsizetype own = -1;
    for (qsizetype f = 0; f < ideFiles.size(); ++f) {
        if (isOwnDefinitions(ideFiles[f]))
            own = f;
    }
    QMap<QString, std::optional<DefinitionsScan>> scans; // each file read once
    for (qsizetype f = 0; f < ideFiles.size(); ++f) {
        const QString &file = ideFiles[f];
        if (isOwnDefinitions(file))
            continue;
        const QString key = comparable(file);
        if (!scans.contains(key))
            scans.insert(key, scanOf(file));
        const std::optional<DefinitionsScan> &scan = scans[key];
        if (!scan) {
            others.unreadable = true;
            continue;
        }
        for (std::size_t c = 0; c < others.classes.size(); ++c)
            others.classes[c] += scan->classes[c];
        Selection vehicles;
        for (std::size_t i = 0; i < VehicleCount; ++i)
            vehicles.set(i, scan->vehicles[i].found());
        const bool listed =
            std::any_of(others.later.begin(), others.later.end(),
                        [&key](const auto &l) { return comparable(l.first) == key; });
        if (f > own && vehicles.any() && !listed)
            others.later.append({file, vehicles});
    }
    return others;
}

QStringList laterFilesFor(const OtherDefinitions &others, Selection vehicles)
{
    QStringList files;
    for (const auto &[file, setting] : others.later) {
        if ((setting & vehicles).any())
            files << file;
    }
    return files;
}

QString gameFolderReading(const QString &definitionsFile)
{
    if (const QString game = gameFolderOf(definitionsFile); !game.isEmpty())
        return game;
    if (definitionsFile.isEmpty())
        return {};
    // A mod's file: modloader/<mod>/.../default.ide.
    QDir folder = QFileInfo(definitionsFile).absoluteDir();
    while (!folder.isRoot()) {
        const QString name = folder.dirName();
        if (!folder.cdUp())
            break;
        if (name.compare(QLatin1String("modloader"), Qt::CaseInsensitive) == 0)
            return folder.absolutePath();
    }
    return {};
}

QString fileInGame(const QString &gameFolder, const QString &relative)
{
    const QString path = GameFiles(gameFolder).find(relative);
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList gameIdeFiles(const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return {};
    GameFiles inGame(gameFolder);
    std::array<std::optional<QByteArray>, DatFiles.size()> dats;
    for (std::size_t d = 0; d < DatFiles.size(); ++d)
        dats[d] = readStart(inGame.find(QLatin1String(DatFiles[d])), LargestDatFile);
    // A folder without the game's dat files is no game's.
    if (std::none_of(dats.begin(), dats.end(), [](const auto &dat) { return dat.has_value(); }))
        return {};
    // Mod Loader's mods are looked for only where its folder is.
    const ModLoaderSetup setup = inGame.find(QStringLiteral("modloader")).isEmpty()
                                     ? ModLoaderSetup()
                                     : modLoaderSetupOf(gameFolder);
    QStringList files;
    for (std::size_t d = 0; d < DatFiles.size(); ++d) {
        const QStringList game = dats[d] ? ideFilesIn(*dats[d]) : QStringList();
        QList<QStringList> mods;
        const QString name = QFileInfo(QLatin1String(DatFiles[d])).fileName();
        for (const QString &modFile : setup.dataFiles) {
            if (modFile.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (const std::optional<QByteArray> mod =
                    readStart(QDir(gameFolder).filePath(modFile), LargestDatFile))
                mods << ideFilesIn(*mod);
        }
        files << mergedIdeFiles(game, mods);
    }
    return files;
}

OtherDefinitions otherDefinitionsFor(const QString &definitionsFile)
{
    const QString game = gameFolderReading(definitionsFile);
    const QStringList files = gameIdeFiles(game);
    if (files.isEmpty())
        return {};
    GameFiles inGame(game);
    QByteArray buffer;
    return otherDefinitionsOf(files, [&inGame, &buffer](const QString &file) {
        return scanFile(inGame.find(file), buffer);
    });
}

} // namespace velmora
