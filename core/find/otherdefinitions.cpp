/*
 * Works out which IDE files other than the game's own default.ide set vehicles and add to the
 * class counts. otherDefinitionsFor finds the game folder and its mods, then otherDefinitionsIn
 * gets the merged file list from ideFilesNamed and hands it to otherDefinitionsOf with a callback
 * that reads and scans one file. One GameFiles object serves the dat and the IDE lookups, and one
 * byte allowance is spent across the callback's calls. laterFilesFor answers from the finished
 * result and reads nothing.
 */
#include "find/otherdefinitions.h"

#include "gamedata/gamefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <string_view>

namespace velmora {

namespace {

// Far above any real dat file (a few kilobytes): what lies past it is not read.
constexpr qint64 LargestDatFile = 1024 * 1024;

// An IDE path as the game's file system compares it: any case, either slash.
QString comparable(const QString &ideFile)
{
    // Backslashes go first, since cleanPath takes them for ordinary characters outside Windows:
    // DATA\MAPS\..\DEFAULT.IDE ends as data/default.ide.
    QString path = QDir::cleanPath(QString(ideFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (path.startsWith(QLatin1String("./")))
        path = path.mid(2);
    return path.toLower();
}

// An IDE file's scan, its bytes read whole.
DefinitionsScan scanOfText(QByteArrayView text)
{
    // Most of the game's IDE files are its maps', with no vehicle: where the
    // word is nowhere in a file, no cars section opens.
    if (std::string_view(text.data(), std::size_t(text.size())).find("cars") ==
        std::string_view::npos)
        return DefinitionsScan();
    return scanDefinitions(text);
}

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
        // A CR LF pair leaves an empty line between its two bytes, which the "IDE" test below
        // drops.
        from = end + 1;
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);
        while (!line.isEmpty() && isBlankToTheLoader(line.front()))
            line = line.sliced(1);
        // Needs "IDE", one separator byte of whatever value, and at least one byte of path, so
        // sliced(4) is never empty.
        if (!line.startsWith("IDE") || line.size() <= 4)
            continue;
        QByteArray path = line.sliced(4).toByteArray();
        // Blanks at the ends must be spaces for trimmed to take them: "IDE data/a.ide,," gives
        // "data/a.ide". Bytes past ASCII become spaces too, so the conversion below meets ASCII
        // alone.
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
    // The game's own list is kept whole, repeats included, because a file named twice counts
    // twice.
    QStringList merged = game;
    QStringList seen;
    for (const QString &file : game)
        seen << comparable(file);
    for (const QStringList &mod : mods) {
        for (const QString &file : mod) {
            if (!seen.contains(comparable(file))) {
                // Noted at once, so a later mod naming the file again adds nothing: game
                // DATA\A.IDE with mods a.ide, data/a.ide and A.ide gives DATA\A.IDE, a.ide.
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
    // Stays -1 when the own file is not listed, and then each file counts as read after it.
    qsizetype own = -1;
    for (qsizetype f = 0; f < ideFiles.size(); ++f) {
        // No break here: the last mention wins. With the own file at 1 and 4, a file at 3 is not
        // later, as the own lines are read again after it.
        if (isOwnDefinitions(ideFiles[f]))
            own = f;
    }
    QMap<QString, std::optional<DefinitionsScan>> scans; // each file read once
    for (qsizetype f = 0; f < ideFiles.size(); ++f) {
        const QString &file = ideFiles[f];
        if (isOwnDefinitions(file))
            continue;
        const QString key = comparable(file);
        // A failed read is stored as an empty optional, so contains, not the value, tells whether
        // scanOf was already asked.
        if (!scans.contains(key))
            scans.insert(key, scanOf(file));
        const std::optional<DefinitionsScan> &scan = scans[key];
        if (!scan) {
            // The other files are still tallied, so the counts then hold only what could be read.
            others.unreadable = true;
            continue;
        }
        // Runs for each mention of a file, cached or not, which is how a file named twice adds its
        // lines twice.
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
    // The name is taken before moving up, so a match leaves folder at modloader's parent. From
    // /g/modloader/cars/default.ide the names are "cars", then "modloader", and /g is returned.
    // The innermost modloader wins.
    while (!folder.isRoot()) {
        const QString name = folder.dirName();
        if (!folder.cdUp())
            break;
        if (name.compare(QLatin1String("modloader"), Qt::CaseInsensitive) == 0)
            return folder.absolutePath();
    }
    return {};
}

namespace {

// The IDE files the dat files name, found in inGame, which keeps its folders
// for the IDE files' own lookups.
QStringList ideFilesNamed(const QString &gameFolder, GameFiles &inGame, const ModLoaderSetup &mods)
{
    if (gameFolder.isEmpty())
        return {};
    std::array<std::optional<QByteArray>, DatFiles.size()> dats;
    // Both are read before either is parsed, since one present dat file is enough for the folder
    // to count as the game's.
    for (std::size_t d = 0; d < DatFiles.size(); ++d)
        dats[d] =
            readFoundFile(inGame.find(QLatin1String(DatFiles[d]), EntryKind::File), LargestDatFile);
    // A folder without the game's dat files is no game's.
    if (std::none_of(dats.begin(), dats.end(), [](const auto &dat) { return dat.has_value(); }))
        return {};
    QStringList files;
    for (std::size_t d = 0; d < DatFiles.size(); ++d) {
        // A missing dat file counts as an empty list, so mods' files of that name still
        // contribute.
        const QStringList game = dats[d] ? ideFilesIn(*dats[d]) : QStringList();
        QList<QStringList> modded;
        const QString name = QFileInfo(QLatin1String(DatFiles[d])).fileName();
        for (const QString &modFile : mods.dataFiles) {
            // Only the last part of the path is compared, so a mod may keep its dat file in any
            // subfolder.
            if (modFile.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (const std::optional<QByteArray> mod =
                    readFileStart(QDir(gameFolder).filePath(modFile), LargestDatFile))
                modded << ideFilesIn(*mod);
        }
        // Merged per dat name, not across the two: a file named by both dat files stays in the
        // list twice.
        files << mergedIdeFiles(game, modded);
    }
    return files;
}

} // namespace

OtherDefinitions otherDefinitionsIn(const QString &gameFolder, const ModLoaderSetup &mods)
{
    GameFiles inGame(gameFolder);
    const QStringList files = ideFilesNamed(gameFolder, inGame, mods);
    if (files.isEmpty())
        return {};
    qint64 left = OtherFilesBound;
    QString stoppedAt;
    OtherDefinitions others =
        otherDefinitionsOf(files, [&](const QString &file) -> std::optional<DefinitionsScan> {
            // After the stop no smaller file is tried either. Each refusal also sets unreadable in
            // the result.
            if (!stoppedAt.isEmpty())
                return std::nullopt;
            // One byte past what is left tells a file that would pass the bound.
            const std::optional<QByteArray> text =
                readFoundFile(inGame.find(file, EntryKind::File), left + 1);
            if (!text)
                return std::nullopt;
            // With 100 bytes left, 101 are asked for: a file of 100 fits and leaves 0, while one
            // of 300 yields more than 100 and stops the reading.
            if (text->size() > left) {
                stoppedAt = file;
                return std::nullopt;
            }
            left -= text->size();
            return scanOfText(*text);
        });
    others.stoppedAt = stoppedAt;
    return others;
}

OtherDefinitions otherDefinitionsFor(const QString &definitionsFile)
{
    const QString game = gameFolderReading(definitionsFile);
    // An empty game folder passes through and ends in an empty result, as ideFilesNamed then names
    // no files.
    return otherDefinitionsIn(game, modLoaderSetupIn(game));
}

} // namespace velmora
