#include "operations/definitionspath.h"

#include "find/gamefinder.h"
#include "find/modloader.h"
#include "find/windowsrights.h"
#include "operations/addoperation.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

namespace {

const QString BackupSuffix = QStringLiteral(".velmora.bak");

// The gone default.ide whose backup lies in folder (names in any case), or
// empty: where the drive died mid-write the backup may be all that is left.
QString goneFileIn(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &copy : dir.entryList({QStringLiteral("default.ide") + BackupSuffix},
                                             QDir::Files | QDir::Hidden)) {
        const QString file = dir.filePath(copy.chopped(BackupSuffix.size()));
        if (namesNothing(file))
            return file;
    }
    return {};
}

QString goneFileForFolder(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &data : dir.entryList({QStringLiteral("data")}, QDir::Dirs)) {
        const QString file = goneFileIn(dir.filePath(data));
        if (!file.isEmpty())
            return file;
    }
    return goneFileIn(folder);
}

// The mod's default.ide that the game of definitionsFile, its own file,
// surely reads instead; empty for none.
QString replacementOf(const QString &definitionsFile)
{
    const QString game = gameFolderOf(definitionsFile);
    return game.isEmpty() ? QString() : modLoaderReplacement(game, modLoaderSetupIn(game));
}

// Whether file is the one mod's default.ide that Mod Loader makes the game
// whose modloader folder holds it read in place of its own.
bool isModLoadersFile(const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (QDir up = QFileInfo(canonical).dir(); up.cdUp();) {
        if (up.dirName().compare(QLatin1String("modloader"), Qt::CaseInsensitive) != 0)
            continue;
        up.cdUp();
        const QString replacement = replacementOf(definitionsFileIn(up.path()));
        return !replacement.isEmpty() && QFileInfo(replacement).canonicalFilePath() == canonical;
    }
    return false;
}

// The path itself, as pasted.
QString pathIn(const QString &text)
{
    QString path = text.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2).trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(path);
        if (url.isValid() && url.isLocalFile())
            path = url.toLocalFile();
    }
    return path;
}

} // namespace

QString definitionsPath(const QString &text)
{
    const QString path = pathIn(text);
    // Players paste the game's folder as often as the file.
    if (QFileInfo(path).isDir()) {
        QString file = definitionsFileForFolder(path);
        if (file.isEmpty())
            file = goneFileForFolder(path);
        if (!file.isEmpty())
            return QDir::toNativeSeparators(file);
    }
    return path;
}

GameFile gameFileFor(const QString &text, const QProcessEnvironment &environment,
                     const std::optional<ModLoaderSetup> &known)
{
    GameFile given;
    given.named = definitionsPath(text);
    given.file = given.named;
    // Looked at before Windows' copy: the Definitive Edition under Program
    // Files is no game of Velmora's either.
    if (!definitiveEditionFolder(given.named).isEmpty()) {
        given.definitiveEdition = true;
        return given;
    }
    // As the start does: a folder goes to the mod's file the game reads; a
    // file's own path stays, and only its hint says Mod Loader's.
    const QString game = gameFolderOf(given.named);
    if (QFileInfo(pathIn(text)).isDir() && QFileInfo(given.named).isFile() && !game.isEmpty()) {
        given.setup = known ? known : modLoaderSetupIn(game);
        const QString replacement = modLoaderReplacement(game, *given.setup);
        if (!replacement.isEmpty()) {
            given.file = QDir::toNativeSeparators(replacement);
            given.modLoaderFile = true;
        }
    }
    const QString read = fileTheGameReads(given.file, environment);
    given.copy = read != given.file;
    given.file = read;
    return given;
}

GameFile gameFileWithHintFor(const QString &text, const QProcessEnvironment &environment,
                             const std::optional<ModLoaderSetup> &known)
{
    GameFile given = gameFileFor(text, environment, known);
    if (given.definitiveEdition || given.modLoaderFile)
        return given;
    const QString game = gameFolderOf(given.named);
    if (isModLoadersFile(given.named)) {
        given.modLoaderFile = true;
    } else if (!game.isEmpty()) {
        if (!given.setup)
            given.setup = known ? known : modLoaderSetupIn(game);
        given.modLoaderNotRunning = given.setup->notRunning;
    }
    return given;
}

} // namespace velmora
