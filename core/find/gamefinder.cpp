/*
 * Gathers the folders where the game may be installed, from the registry, Steam's library lists,
 * Program Files and Wine prefixes, and picks the first that holds data/default.ide outside a
 * Definitive Edition. The hints are only guesses, built without asking whether the game is there;
 * findDefinitionsFile tests them in turn, so their order is the order of preference. startPaths
 * tries the given default path before any hint, then lets a Mod Loader replacement take the place
 * of the game's own file. Registry, environment and home folder come in through FinderInputs,
 * while folders and files are read from the disk itself.
 */
#include "find/gamefinder.h"

#include "find/modloader.h"
#include "gamedata/gamefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace velmora {

namespace {

// The retail installer's folder, then the Rockstar Games Launcher's.
const QStringList GameFolderNames{QStringLiteral("Grand Theft Auto Vice City"),
                                  QStringLiteral("GTA Vice City")};
const QString SteamGameFolder = QStringLiteral("Grand Theft Auto Vice City");
// Far above any real library list: a larger one is not Steam's.
constexpr qint64 MaxVdfSize = 1024 * 1024;
const QString SteamAppKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                   "Steam App 12110");

// Qt's own file names, whatever the system writes.
QString fromNative(const QString &path)
{
    return QDir::fromNativeSeparators(path.trimmed());
}

// An empty folder gives a path from the root, as "/drive_c" for "drive_c", so callers test the
// folder for emptiness themselves. Doubled slashes are cleaned away.
QString joined(const QString &folder, const QString &relative)
{
    return QDir::cleanPath(fromNative(folder) + QLatin1Char('/') + relative);
}

// A regular file's content, when it is at most limit bytes; else nothing.
QByteArray smallFileContent(const QString &path, qint64 limit)
{
    // One byte more than the limit is asked for, so that a file too large shows itself: with a
    // limit of 1048576, a result of 1048577 bytes is dropped whole instead of being parsed as a
    // cut text.
    const std::optional<QByteArray> bytes = readFileStart(path, limit + 1);
    return bytes && bytes->size() <= limit ? *bytes : QByteArray();
}

// Whether a folder is there and met for the first time, through whatever
// links; it is then recorded as met.
bool firstVisit(const QString &folder, QSet<QString> &seen)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so one test
    // covers both a missing folder and a second way to the same one.
    const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || seen.contains(canonical))
        return false;
    seen.insert(canonical);
    return true;
}

// Each "key" "value" pair of Valve's KeyValues (Steam's .vdf, .acf) with its brace depth; \\ and
// \" escapes. A damaged text gives what could be read.
template <typename Found> void forEachVdfValue(const QByteArray &vdf, Found found)
{
    int depth = 0;
    QString key;
    bool haveKey = false;
    for (qsizetype at = 0; at < vdf.size(); ++at) {
        const char c = vdf[at];
        if (c == '{') {
            ++depth;
            // A key followed by a brace was a section's name. If it were kept, the first string
            // inside the section would be taken for its value.
            haveKey = false;
        } else if (c == '}') {
            // A stray closing brace leaves the depth at 0; below that, every later pair would be
            // reported too shallow.
            depth = std::max(0, depth - 1);
            haveKey = false;
        } else if (c == '"') {
            QByteArray token;
            for (++at; at < vdf.size() && vdf[at] != '"'; ++at) {
                // The byte after a backslash is taken as it is, so an escaped quote does not end
                // the string, and C:\\Games in the file is read as C:\Games.
                if (vdf[at] == '\\' && at + 1 < vdf.size())
                    ++at;
                token += vdf[at];
            }
            if (at >= vdf.size())
                return; // cut short: what was read stands
            // Decoded only once the string is whole, since a letter may take several UTF-8 bytes.
            const QString text = QString::fromUtf8(token);
            if (!haveKey) {
                key = text;
                haveKey = true;
                continue;
            }
            haveKey = false;
            found(depth, key, text);
        }
    }
}

// The folder the game's manifest names, else Steam's own choice; a name that is not one folder's
// is not taken.
QString steamGameFolderIn(const QString &library)
{
    const QString manifest =
        entryInAnyCase(entryInAnyCase(library, QStringLiteral("steamapps"), EntryKind::Folder),
                       QStringLiteral("appmanifest_12110.acf"), EntryKind::File);
    QString name;
    forEachVdfValue(smallFileContent(manifest, MaxVdfSize), [&name](int depth, const QString &key,
                                                                    const QString &value) {
        // Depth 1 is directly inside the manifest's outer braces, so a key of the same name in a
        // nested section is not taken. Of several, the last stands.
        if (depth == 1 && key.compare(QLatin1String("installdir"), Qt::CaseInsensitive) == 0)
            name = value.trimmed();
    });
    // The name is empty where the manifest is missing, too large or without the key. One like ".."
    // would lead out of steamapps/common once the path is cleaned.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = SteamGameFolder;
    return joined(library, QStringLiteral("steamapps/common/") + name);
}

// The root and every library it lists in steamapps/ or config/ (Steam writes both), each looked
// at once however many links lead to it.
QStringList steamGameFolders(const QStringList &steamRoots)
{
    // Two sets, because a root is also a library. With one, addLibrary would find the root already
    // met and skip it, and a root listed earlier as another's library would never have its own
    // lists read.
    QSet<QString> roots;
    QSet<QString> seenLibraries;
    QStringList folders;
    const auto addLibrary = [&seenLibraries, &folders](const QString &library) {
        if (firstVisit(library, seenLibraries))
            folders << steamGameFolderIn(library);
    };
    for (const QString &rootText : steamRoots) {
        const QString root = fromNative(rootText);
        if (!firstVisit(root, roots))
            continue;
        addLibrary(root);
        for (const char *place : {"steamapps", "config"}) {
            const QString vdf =
                entryInAnyCase(entryInAnyCase(root, QString::fromLatin1(place), EntryKind::Folder),
                               QStringLiteral("libraryfolders.vdf"), EntryKind::File);
            for (const QString &library : steamLibraries(smallFileContent(vdf, MaxVdfSize)))
                addLibrary(library);
        }
    }
    return folders;
}

QStringList windowsHints(const FinderInputs &in)
{
    // Without a registry reader each value is empty; gameFolderHints drops empty hints, and
    // firstVisit turns down an empty Steam root.
    const auto read = [&in](const char *key, const char *value) {
        return in.registry ? in.registry(QString::fromLatin1(key), QString::fromLatin1(value))
                           : QString();
    };
    QStringList hints;
    hints << read(SteamAppKey.toLatin1().constData(), "InstallLocation");
    hints << steamGameFolders({read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Valve\\Steam", "InstallPath"),
                               read("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath")});
    hints << read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rockstar Games\\Grand Theft Auto: Vice City",
                  "InstallFolder");
    for (const char *value : {"Path", "InstallFolder"})
        hints << read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rockstar Games\\Grand Theft Auto Vice City",
                      value);
    for (const char *variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
        const QString programFiles = in.environment.value(QString::fromLatin1(variable));
        if (programFiles.isEmpty())
            continue;
        for (const QString &name : GameFolderNames)
            hints << joined(programFiles, QStringLiteral("Rockstar Games/") + name);
    }
    return hints;
}

QStringList linuxHints(const FinderInputs &in)
{
    const QString home = in.home;
    const QString flatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/");
    QStringList steamRoots;
    for (const QString &root :
         {QStringLiteral(".steam/steam"), QStringLiteral(".steam/root"),
          QStringLiteral(".steam/debian-installation"), QStringLiteral(".local/share/Steam"),
          flatpak + QStringLiteral(".local/share/Steam"), flatpak + QStringLiteral(".steam/steam"),
          QStringLiteral("snap/steam/common/.local/share/Steam")})
        steamRoots << joined(home, root);
    QStringList hints = steamGameFolders(steamRoots);

    // Wine's own prefixes, then Lutris', one per game under ~/Games.
    QStringList prefixes{in.environment.value(QStringLiteral("WINEPREFIX")),
                         joined(home, QStringLiteral(".wine"))};
    const QDir lutris(joined(home, QStringLiteral("Games")));
    // A folder here need not be a Wine prefix: one without drive_c is dropped by firstVisit below.
    for (const QString &game : lutris.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        prefixes << lutris.filePath(game);
    QSet<QString> seenPrefixes;
    for (const QString &prefix : prefixes) {
        const QString driveC = joined(prefix, QStringLiteral("drive_c"));
        // The prefix itself is tested, since an unset WINEPREFIX still gives "/drive_c". A
        // WINEPREFIX that points to ~/.wine is looked at once.
        if (prefix.isEmpty() || !firstVisit(driveC, seenPrefixes))
            continue;
        for (const char *programFiles : {"Program Files (x86)", "Program Files"}) {
            for (const QString &name : GameFolderNames)
                hints << joined(driveC, QString::fromLatin1(programFiles) +
                                            QStringLiteral("/Rockstar Games/") + name);
        }
        hints << joined(driveC, QStringLiteral("Program Files/GTA - Vice City"));
    }
    return hints;
}

} // namespace

FinderInputs systemInputs()
{
    FinderInputs inputs;
    // Only Windows has a registry.
    inputs.registry = systemRegistry();
    // Whether there is a registry reader decides the system, and with it which set of hints
    // gameFolderHints builds.
    if (inputs.registry)
        inputs.system = FinderInputs::System::Windows;
    inputs.environment = QProcessEnvironment::systemEnvironment();
    inputs.home = QDir::homePath();
    return inputs;
}

QStringList gameFolderHints(const FinderInputs &inputs)
{
    QStringList hints =
        inputs.system == FinderInputs::System::Windows ? windowsHints(inputs) : linuxHints(inputs);
    hints.removeAll(QString());
    for (QString &hint : hints)
        hint = QDir::cleanPath(fromNative(hint));
    // Only after cleaning do two spellings of one folder compare equal, such as with and without a
    // trailing slash. The first of them stays, which keeps the order of preference.
    hints.removeDuplicates();
    return hints;
}

QString definitionsFileIn(const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return {};
    const QString data = entryInAnyCase(gameFolder, QStringLiteral("data"), EntryKind::Folder);
    return data.isEmpty() ? QString()
                          : entryInAnyCase(data, QStringLiteral("default.ide"), EntryKind::File);
}

QString definitionsFileForFolder(const QString &folder)
{
    // The folder may be the game's or its data folder: data/default.ide is looked for first, and a
    // default.ide directly inside only when that is not there.
    const QString inGame = definitionsFileIn(folder);
    return inGame.isEmpty() && !folder.isEmpty()
               ? entryInAnyCase(folder, QStringLiteral("default.ide"), EntryKind::File)
               : inGame;
}

QString findDefinitionsFile(const FinderInputs &inputs)
{
    for (const QString &folder : gameFolderHints(inputs)) {
        const QString file = definitionsFileIn(folder);
        // A hint inside a Definitive Edition does not end the search; the next hint is tried.
        if (!file.isEmpty() && definitiveEditionFolder(file).isEmpty())
            return file;
    }
    return {};
}

QString gameProgramIn(const QString &gameFolder)
{
    return entryInAnyCase(gameFolder, QStringLiteral("gta-vc.exe"), EntryKind::File);
}

QString definitiveEditionFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // Made absolute so that a relative path too has parents to climb. From /g/VC/Gameface/Binaries
    // the loop tests that folder, then /g/VC/Gameface, then /g/VC, where the program's relative
    // path fits.
    QString folder = QDir::cleanPath(QFileInfo(fromNative(path)).absoluteFilePath());
    for (;;) {
        if (!GameFiles(folder)
                 .find(QStringLiteral("Gameface/Binaries/Win64/ViceCity.exe"), EntryKind::File)
                 .isEmpty())
            return folder;
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, which is what ends the loop when nothing was found.
        if (parent == folder || parent.isEmpty())
            return {};
        folder = parent;
    }
}

QStringList steamLibraries(const QByteArray &vdf)
{
    // The current format: "path" inside each numbered library. The old one:
    // a numbered key with the folder as its value.
    QStringList libraries;
    // In the current format "0" { "path" "D:\\Games" } gives path at depth 2, while "0" itself
    // opens a section and is never reported as a pair. In the old one "1" "D:\\Games" is a pair at
    // depth 1. Numbered keys deeper down are not libraries and match neither test.
    forEachVdfValue(vdf, [&libraries](int depth, const QString &key, const QString &value) {
        bool numbered = false;
        key.toUInt(&numbered);
        if ((depth == 2 && key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0) ||
            (depth == 1 && numbered))
            libraries << QDir::fromNativeSeparators(value);
    });
    return libraries;
}

QString defaultDefinitionsPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Program Files\\GTA - Vice City\\data\\default.ide");
#else
    // No installer puts the game at a path of its own here: an empty box, and
    // its hint says what to do.
    return {};
#endif
}

namespace {

// Where games are installed on Windows, for the player to look; the home
// folder elsewhere.
QString noGameBrowseFolder(const FinderInputs &inputs)
{
    if (inputs.system != FinderInputs::System::Windows)
        return {};
    for (const char *variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
        const QString folder = inputs.environment.value(QString::fromLatin1(variable));
        if (!folder.trimmed().isEmpty())
            return QDir::cleanPath(fromNative(folder));
    }
    return {};
}

// The game's own file, Mod Loader's mods aside.
StartPaths gameStartPaths(const FinderInputs &inputs, const QString &defaultPath)
{
    // A default path that holds the file wins at once, and no hint is gathered. An empty default,
    // as outside Windows, is no file and goes on to the search.
    if (QFileInfo(defaultPath).isFile() && definitiveEditionFolder(defaultPath).isEmpty())
        return {defaultPath, {}};
    const QString found = findDefinitionsFile(inputs);
    // The default path is handed back even though the search found nothing, so a caller cannot
    // take the path alone as proof of a file.
    if (found.isEmpty())
        return {defaultPath, noGameBrowseFolder(inputs), false};
    return {QDir::toNativeSeparators(found), QFileInfo(found).absolutePath()};
}

} // namespace

StartPaths startPaths(const FinderInputs &inputs, const QString &defaultPath)
{
    StartPaths paths = gameStartPaths(inputs, defaultPath);
    // Worked out before the path may be replaced below, since Mod Loader's setup is looked up from
    // the game's folder.
    const QString game = gameFolderOf(paths.definitionsFile);
    if (game.isEmpty())
        return paths;
    const ModLoaderSetup setup = modLoaderSetupIn(game);
    const QString modFile = modLoaderReplacement(game, setup);
    if (!modFile.isEmpty()) {
        // Only the file changes here: the browse folder stays as gameStartPaths set it.
        paths.definitionsFile = QDir::toNativeSeparators(modFile);
        paths.modLoaderFile = true;
    }
    // Passed on whether or not a replacement was found.
    paths.modLoaderNotRunning = setup.notRunning;
    return paths;
}

} // namespace velmora
