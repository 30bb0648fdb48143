/*
 * Works out which IDE files a game loads besides its own default.ide, and what their vehicle lines
 * add to each class. The path runs from a definitions file to its game folder, then through the
 * dat files, with mods' listings merged in, to an ordered list of IDE paths. Each listed path is
 * then found on disk, scanned in parts and summed. List order matters throughout, since a file
 * counts as later only by its place after default.ide. Nothing is cached between calls, so a new
 * call reads the disk again.
 */
#include "otherdefinitions.h"

#include "modloader.h"
#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>

namespace velmora {

namespace {

// Far above any real dat file (a few kilobytes): what lies past it is not read.
constexpr qint64 LargestDatFile = 1024 * 1024;
// The parts an IDE file is read in: the memory a scan holds whatever its size.
constexpr qint64 ReadPart = 256 * 1024;

// An IDE path as the game's file system compares it: any case, either slash.
QString comparable(const QString &ideFile)
{
    // Backslashes go first because cleanPath splits on forward slashes only: "DATA\Default.IDE"
    // ends as "data/default.ide", the form isOwnDefinitions compares with.
    QString path = QDir::cleanPath(QString(ideFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (path.startsWith(QLatin1String("./")))
        path = path.mid(2);
    return path.toLower();
}

bool isBlankToTheLoader(char c)
{
    // The cast makes bytes from 0x80 up compare the same whether char is signed or not; tabs and
    // other control characters count as blank too.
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
    // A failed read and an empty file both give empty bytes here, so only the error state tells
    // them apart.
    const QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// An IDE file scanned a part at a time, as far as MaximumFileSize.
std::optional<DefinitionsScan> scanFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DefinitionsReader reader;
    QByteArray buffer;
    qint64 total = 0;
    for (;;) {
        // The unfinished line left from the last round stays at the front, and the new part is
        // read in behind it, so a line split between two parts is still seen whole.
        const qsizetype kept = buffer.size();
        buffer.resize(kept + ReadPart);
        const qint64 got = file.read(buffer.data() + kept, ReadPart);
        if (got < 0)
            return std::nullopt;
        buffer.resize(kept + got);
        total += got;
        // A short read is not the end, only one of zero bytes is. At the size limit the reader is
        // likewise told that nothing follows, so it takes the remainder as final.
        const bool atEnd = got == 0 || total >= MaximumFileSize;
        const qsizetype taken = reader.read(buffer, atEnd);
        if (atEnd)
            return reader.scan();
        buffer.remove(0, taken); // what is left is less than a line the game reads
    }
}

} // namespace

// Entries come out in file order, duplicates included, with their slashes and case as written. The
// keyword must be upper case "IDE".
QStringList ideFilesIn(QByteArrayView datText)
{
    QStringList files;
    qsizetype from = 0;
    while (from < datText.size()) {
        qsizetype end = from;
        while (end < datText.size() && datText[end] != '\n' && datText[end] != '\r')
            ++end;
        QByteArrayView line = datText.sliced(from, end - from);
        // With CRLF endings the next round starts on the line feed and yields an empty line, which
        // the length test below drops.
        from = end + 1;
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);
        while (!line.isEmpty() && isBlankToTheLoader(line.front()))
            line = line.sliced(1);
        if (!line.startsWith("IDE") || line.size() <= 4)
            continue;
        // Skips the keyword and the one character after it, whatever that is: "IDE DATA\A.IDE,"
        // gives "DATA\A.IDE " once the comma is blanked, and trimming removes the last space.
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

// The game's entries keep their order and any repeats; a mod's entry is appended only if no
// earlier one names the same file. With "DATA\A.IDE" in the game, a mod's "data/a.ide" adds
// nothing.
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
    // Stays -1 where default.ide is not listed, so every other file then counts as later; where it
    // is listed twice, the last place decides.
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
        // Runs for each listing, not each file: a path listed twice is scanned once but adds its
        // counts twice.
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
    // The name is taken before moving up, so on a match folder is already the parent: from
    // /g/modloader/car/default.ide the climb passes "car", matches "modloader" and returns /g.
    while (!folder.isRoot()) {
        const QString name = folder.dirName();
        if (!folder.cdUp())
            break;
        if (name.compare(QLatin1String("modloader"), Qt::CaseInsensitive) == 0)
            return folder.absolutePath();
    }
    return {};
}

// Walks the path one part at a time so that a dat file's spelling also matches on a case-sensitive
// drive. Empty if a part is missing or the end is not a regular file.
QString fileInGame(const QString &gameFolder, const QString &relative)
{
    if (gameFolder.isEmpty())
        return {};
    QString path = gameFolder;
    for (const QString &part :
         QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        const QDir dir(path);
        if (part == QLatin1String("..")) {
            path = QFileInfo(path).absolutePath();
            continue;
        }
        // The exact spelling wins over another entry that differs only in case, and saves listing
        // the folder.
        if (QFileInfo::exists(dir.filePath(part))) {
            path = dir.filePath(part);
            continue;
        }
        QString found;
        for (const QString &entry :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = dir.filePath(entry);
                break;
            }
        }
        if (found.isEmpty())
            return {};
        path = found;
    }
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList gameIdeFiles(const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return {};
    const ModLoaderSetup setup = modLoaderSetupOf(gameFolder);
    QStringList files;
    for (const char *dat : DatFiles) {
        const std::optional<QByteArray> text =
            readStart(fileInGame(gameFolder, QLatin1String(dat)), LargestDatFile);
        // A missing or unreadable dat file counts as an empty list, so mods' files of that name
        // still contribute.
        const QStringList game = text ? ideFilesIn(*text) : QStringList();
        QList<QStringList> mods;
        const QString name = QFileInfo(QLatin1String(dat)).fileName();
        for (const QString &modFile : setup.dataFiles) {
            if (modFile.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (const std::optional<QByteArray> mod =
                    readStart(QDir(gameFolder).filePath(modFile), LargestDatFile))
                mods << ideFilesIn(*mod);
        }
        // Merging is done within one dat name, so a path named under two of them appears twice in
        // the result.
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
    // A listed file that is not on the disk gives an empty path, which scanFile turns into no
    // scan, and so sets unreadable.
    return otherDefinitionsOf(
        files, [&game](const QString &file) { return scanFile(fileInGame(game, file)); });
}

} // namespace velmora
