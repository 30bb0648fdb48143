/*
 * Checks the search for the game's data/default.ide on disks, environments and registries made up
 * in a temporary folder. A row describes them as a Layout; lay() writes it out, puts the real root
 * in place of ROOT and returns the FinderInputs for findDefinitionsFile, gameFolderHints and
 * startPaths, so rows for Windows run elsewhere too. The temporary folder must outlive the search,
 * as the inputs hold paths into it. Steam's library list is also parsed straight from bytes, one
 * test uses the machine's own registry, and the Definitive Edition's test writes its files itself
 * before it tries to look, add and restore.
 */
#include "find/gamefinder.h"
#include "fixture.h"
#include "operations/gamefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

// The folder's name both under steamapps/common and under Rockstar Games in the rows below.
const QString Game = QStringLiteral("Grand Theft Auto Vice City");
// Differs from RetailKey by the colon alone. The folder is in the value InstallFolder here but in
// Path there, so a key paired with the other's value finds nothing.
const QString LauncherKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rockstar Games\\Grand Theft Auto: Vice City");
const QString RetailKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rockstar Games\\Grand Theft Auto Vice City");
// This key's InstallLocation names the game's folder itself, while InstallPath in SteamKey names
// Steam's root, from where the libraries still have to be searched.
const QString SteamAppKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                   "Steam App 12110");
const QString SteamKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Valve\\Steam");

// One case of the search under a folder standing for the disk, ROOT in the texts below.
struct Layout {
    // Rows fill these members by position, so a new one belongs at the end; members a row leaves
    // out stay empty.
    FinderInputs::System system = FinderInputs::System::Linux;
    QStringList files;                  // under ROOT; home is ROOT/home
    // A file without an entry here gets the single byte x, enough where its being there is what
    // counts.
    QMap<QString, QByteArray> contents; // of some of those files
    QMap<QString, QString> environment;
    QMap<QString, QString> registry; // "KEY|VALUE" -> text
    QMap<QString, qint64> paddedTo;  // files grown by line breaks to that size
    QMap<QString, QString> links;    // symbolic links under ROOT -> their targets
    QStringList fifos;               // under ROOT
};

// Takes the text by value because replace works in place; a text without ROOT comes back
// unchanged.
QString rooted(QString text, const QString &root)
{
    return text.replace(QLatin1String("ROOT"), root);
}

// Writes the files first, then links and FIFOs, each with its parent folders, and builds the
// inputs last. The inputs keep copies, so the layout may be gone by the time they are used.
FinderInputs lay(const Layout &layout, const QString &root)
{
    for (const QString &file : layout.files) {
        const QString path = root + '/' + file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Goes through QString so that ROOT is replaced in contents too. A byte that is not valid
        // UTF-8, such as 0xFF in the damaged list, therefore reaches the disk as U+FFFD.
        QByteArray bytes =
            rooted(QString::fromUtf8(layout.contents.value(file, "x")), root).toUtf8();
        // Padded after ROOT is replaced, so the size is exact however long the temporary folder's
        // path is. Line breaks are white space in a VDF and leave the list readable.
        if (layout.paddedTo.contains(file))
            bytes.append(layout.paddedTo.value(file) - bytes.size(), '\n');
        writeBytes(path, bytes);
    }
#ifdef Q_OS_UNIX
    for (auto it = layout.links.begin(); it != layout.links.end(); ++it) {
        QDir().mkpath(QFileInfo(root + '/' + it.key()).absolutePath());
        // QFile::link works on the target and takes the link's name second. The target need not
        // exist yet, so a row can point at a FIFO made further down.
        QFile::link(rooted(it.value(), root), root + '/' + it.key());
    }
    for (const QString &fifo : layout.fifos) {
        QDir().mkpath(QFileInfo(root + '/' + fifo).absolutePath());
        // mkfifo is a C function and needs the name in the file system's own encoding, which
        // encodeName gives.
        mkfifo(QFile::encodeName(root + '/' + fifo).constData(), 0644);
    }
#endif
    FinderInputs inputs;
    inputs.system = layout.system;
    inputs.home = root + QStringLiteral("/home");
    // The home folder is there even in a row without files, so an empty result never comes from a
    // missing home.
    QDir().mkpath(inputs.home);
    for (auto it = layout.environment.begin(); it != layout.environment.end(); ++it)
        inputs.environment.insert(it.key(), rooted(it.value(), root));
    QMap<QString, QString> registry;
    for (auto it = layout.registry.begin(); it != layout.registry.end(); ++it)
        registry.insert(it.key(), rooted(it.value(), root));
    // Holds its own copy of the map, as the inputs outlive this function. An unknown key or value
    // gives an empty string.
    inputs.registry = [registry](const QString &key, const QString &value) {
        return registry.value(key + '|' + value);
    };
    return inputs;
}

// The form with a numbered block for each library, counted from 0. Paths go in unescaped, so a
// caller must not pass backslashes or quotes. The apps block pairs a number with a text, "12110"
// with "2090000000", just as the old form lists a library, and must not be read as one.
QByteArray currentVdf(const QStringList &libraries)
{
    QByteArray vdf = "\"libraryfolders\"\n{\n";
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        vdf += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" +
               libraries[i].toUtf8() +
               "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"4711\"\n"
               "\t\t\"apps\"\n\t\t{\n\t\t\t\"12110\"\t\t\"2090000000\"\n\t\t}\n\t}\n";
    }
    return vdf + "}\n";
}

// The form with each path straight after its number, here counted from 1. The two entries with
// names instead of numbers come first, so a reader that took any text for a path would fail.
QByteArray oldVdf(const QStringList &libraries)
{
    QByteArray vdf = "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                     "\t\"ContentStatsID\"\t\t\"-123\"\n";
    for (qsizetype i = 0; i < libraries.size(); ++i)
        vdf += "\t\"" + QByteArray::number(i + 1) + "\"\t\t\"" + libraries[i].toUtf8() + "\"\n";
    return vdf + "}\n";
}

// Starts with a slash, so it is joined to a folder that has none at its end.
const QString InGame = QStringLiteral("/data/default.ide");

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestGameFinder : public QObject {
    Q_OBJECT

private slots:
    void findsTheGame_data();
    void findsTheGame();
    void looksAtEachFolderOnce_data();
    void looksAtEachFolderOnce();
    void readsSteamsLibraryList_data();
    void readsSteamsLibraryList();
    void startPathsPreferTheDefault_data();
    void startPathsPreferTheDefault();
    void browseOpensWhereGamesAreWithNoGame_data();
    void browseOpensWhereGamesAreWithNoGame();
    void findsARealRegistryKey();
    void definitiveEditionIsNoGame_data();
    void definitiveEditionIsNoGame();
    void startPassesOverTheDefinitiveEdition();
};

// Each row gives the one file the search must return, or nothing. Where several candidates are
// laid, the row shows their order or a reason to pass one over. The braces follow Layout's
// members: system, files, contents, environment, registry and, where needed, paddedTo, links and
// fifos.
void TestGameFinder::findsTheGame_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("found"); // under ROOT; empty: nothing

    using System = FinderInputs::System;
    const QString steamGame = "steamapps/common/" + Game + InGame;
    // With the parameter's type given here, the rows can write a layout as plain braces.
    auto row = [](const char *name, const Layout &layout, const QString &found) {
        QTest::newRow(name) << layout << found;
    };

    row("Steam's default library",
        {System::Linux, {"home/.local/share/Steam/" + steamGame}, {}, {}, {}},
        "home/.local/share/Steam/" + steamGame);
    // The list names Steam's own root first, and that library has no game, so the search has to go
    // on to the second.
    row("a second library, current libraryfolders.vdf",
        {System::Linux,
         {"home/.steam/steam/steamapps/libraryfolders.vdf", "games/steam/" + steamGame},
         {{"home/.steam/steam/steamapps/libraryfolders.vdf",
           currentVdf({"ROOT/home/.steam/steam", "ROOT/games/steam"})}},
         {},
         {}},
        "games/steam/" + steamGame);
    row("a second library, old libraryfolders.vdf",
        {System::Linux,
         {"home/.steam/steam/steamapps/libraryfolders.vdf", "games/steam/" + steamGame},
         {{"home/.steam/steam/steamapps/libraryfolders.vdf", oldVdf({"ROOT/games/steam"})}},
         {},
         {}},
        "games/steam/" + steamGame);
    // The first 140 bytes, counted before ROOT is replaced, hold the first library's whole block
    // and end inside the second one's number. What follows is noise with an unclosed string, and
    // the first library must still be found.
    row("a damaged libraryfolders.vdf gives what it could",
        {System::Linux,
         {"home/.steam/steam/steamapps/libraryfolders.vdf", "games/steam/" + steamGame},
         {{"home/.steam/steam/steamapps/libraryfolders.vdf",
           currentVdf({"ROOT/games/steam", "ROOT/other"}).left(140) + "\x01\xff{{\"pa"}},
         {},
         {}},
        "games/steam/" + steamGame);
    row("Flatpak Steam",
        {System::Linux,
         {"home/.var/app/com.valvesoftware.Steam/.local/share/Steam/" + steamGame},
         {},
         {},
         {}},
        "home/.var/app/com.valvesoftware.Steam/.local/share/Steam/" + steamGame);
    row("a Wine prefix, retail folder",
        {System::Linux,
         {"prefix/drive_c/Program Files (x86)/Rockstar Games/" + Game + InGame},
         {},
         {{"WINEPREFIX", "ROOT/prefix"}},
         {}},
        "prefix/drive_c/Program Files (x86)/Rockstar Games/" + Game + InGame);
    // No WINEPREFIX is set, so ~/.wine has to be looked at without being named.
    row("~/.wine, the default path's folder",
        {System::Linux,
         {"home/.wine/drive_c/Program Files/GTA - Vice City/data/default.ide"},
         {},
         {},
         {}},
        "home/.wine/drive_c/Program Files/GTA - Vice City/data/default.ide");
    // Steam's roots on Linux: its installer's, Debian's package's, Flatpak's and Snap's.
    for (const char *steamRoot : {".steam/root", ".steam/debian-installation",
                                  ".var/app/com.valvesoftware.Steam/.steam/steam",
                                  "snap/steam/common/.local/share/Steam"}) {
        const QString game = "home/" + QString::fromLatin1(steamRoot) + '/' + steamGame;
        // Each root gets a row of its own with no other game laid, so a root dropped from the
        // search fails under its own name.
        row(steamRoot, {System::Linux, {game}, {}, {}, {}}, game);
    }
    // The same kind of list, kept in config instead of steamapps. No list is laid in steamapps
    // here, so this one has to be read.
    const QString configVdf = QStringLiteral("home/.local/share/Steam/config/libraryfolders.vdf");
    row("a library listed in config/libraryfolders.vdf",
        {System::Linux,
         {configVdf, "games/steam/" + steamGame},
         {{configVdf, currentVdf({"ROOT/home/.local/share/Steam", "ROOT/games/steam"})}},
         {},
         {}},
        "games/steam/" + steamGame);
    const QString deckVdf = QStringLiteral("home/.local/share/Steam/steamapps/libraryfolders.vdf");
    // The name has Cyrillic letters, a space and a slash at its end, and the list gives it like
    // that. The found path is compared as text, so the slash must not be doubled before steamapps.
    const QString sdCard = QStringLiteral("run/media/deck/Игры SD/");
    row("a Steam Deck's SD card, listed in libraryfolders.vdf",
        {System::Linux,
         {deckVdf, sdCard + steamGame},
         {{deckVdf, currentVdf({"ROOT/home/.local/share/Steam", "ROOT/" + sdCard})}},
         {},
         {}},
        sdCard + steamGame);
    const QString manifest = QStringLiteral("games/steam/steamapps/appmanifest_12110.acf");
    // The installdir inside UserConfig is a decoy: the folder's name is the one directly in
    // AppState. A reader that took the last match would look for Nested and miss the folder.
    const auto manifestNaming = [](const QByteArray &installDir) {
        return "\"AppState\"\n{\n\t\"appid\"\t\t\"12110\"\n\t\"name\"\t\t\"Grand Theft Auto: "
               "Vice City\"\n\t\"installdir\"\t\t\"" +
               installDir + "\"\n\t\"UserConfig\"\n\t{\n\t\t\"installdir\"\t\t\"Nested\"\n\t}\n}\n";
    };
    const QString usual = "games/steam/" + steamGame;
    const QString named = "games/steam/steamapps/common/Vice City (Steam)" + InGame;
    const QMap<QString, QByteArray> listsGames{{deckVdf, currentVdf({"ROOT/games/steam"})}};
    // Each call works on a copy of the map, so one row's manifest does not reach the next.
    const auto withManifest = [&listsGames, &manifest](const QByteArray &acf) {
        QMap<QString, QByteArray> contents = listsGames;
        contents.insert(manifest, acf);
        return contents;
    };
    // Both folders hold the file, so the result shows which of them goes first.
    row("the folder the game's manifest names, over the usual one",
        {System::Linux,
         {deckVdf, manifest, usual, named},
         withManifest(manifestNaming("Vice City (Steam)")),
         {},
         {}},
        named);
    // The other folder is on the disk too, but nothing names it, so it must not be picked up by
    // looking through common.
    row("a manifest without installdir: the usual folder",
        {System::Linux,
         {deckVdf, manifest, usual, named},
         withManifest("\"AppState\"\n{\n\t\"appid\"\t\"12110\"\n}\n"),
         {},
         {}},
        usual);
    // A game file does lie at steamapps/outside, where ../outside leads from steamapps/common. The
    // usual folder as the result therefore shows that the name was refused, not that it led
    // nowhere.
    row("a manifest whose installdir leaves the library: the usual folder",
        {System::Linux,
         {deckVdf, manifest, usual, "games/steam/steamapps/outside" + InGame},
         withManifest(manifestNaming("../outside")),
         {},
         {}},
        usual);
    row("no manifest: the usual folder",
        {System::Linux, {deckVdf, usual, named}, listsGames, {}, {}}, usual);
    row("Lutris' prefix under ~/Games",
        {System::Linux,
         {"home/Games/gta-vice-city/drive_c/Program Files (x86)/Rockstar Games/" + Game + InGame},
         {},
         {},
         {}},
        "home/Games/gta-vice-city/drive_c/Program Files (x86)/Rockstar Games/" + Game + InGame);
#ifndef Q_OS_WIN
    // The result has the spelling found on the disk. Left out on Windows, where the asked spelling
    // opens the file as well.
    row("names in another case",
        {System::Linux,
         {"home/.local/share/Steam/steamapps/common/" + Game + "/Data/DEFAULT.IDE"},
         {},
         {},
         {}},
        "home/.local/share/Steam/steamapps/common/" + Game + "/Data/DEFAULT.IDE");
#endif
    row("the launcher's key",
        {System::Windows,
         {"Games/VC" + InGame},
         {},
         {},
         {{LauncherKey + "|InstallFolder", "ROOT/Games/VC"}}},
        "Games/VC" + InGame);
    row("the retail key",
        {System::Windows,
         {"Old/GTA VC" + InGame},
         {},
         {},
         {{RetailKey + "|Path", "ROOT/Old/GTA VC"}}},
        "Old/GTA VC" + InGame);
    row("Steam's uninstall key",
        {System::Windows,
         {"S/steamapps/common/" + Game + InGame},
         {},
         {},
         {{SteamAppKey + "|InstallLocation", "ROOT/S/steamapps/common/" + Game}}},
        "S/steamapps/common/" + Game + InGame);
    // Takes two steps: the key gives Steam's root, and the list in it leads to the library. The
    // root has no game of its own, so following the key alone is not enough.
    row("Steam's folder and a library it lists",
        {System::Windows,
         {"Steam/steamapps/libraryfolders.vdf", "Lib/" + steamGame},
         {{"Steam/steamapps/libraryfolders.vdf", currentVdf({"ROOT/Steam", "ROOT/Lib"})}},
         {},
         {{SteamKey + "|InstallPath", "ROOT/Steam"}}},
        "Lib/" + steamGame);
    // ROOT/PF is named in the environment but never made, so a missing Program Files folder must
    // not end the search.
    row("the retail folders",
        {System::Windows,
         {"PF86/Rockstar Games/" + Game + InGame},
         {},
         {{"ProgramFiles(x86)", "ROOT/PF86"}, {"ProgramFiles", "ROOT/PF"}},
         {}},
        "PF86/Rockstar Games/" + Game + InGame);
    const QString launcherFolder = QStringLiteral("Rockstar Games/GTA Vice City");
    row("the launcher's folder",
        {System::Windows,
         {"PF86/" + launcherFolder + InGame},
         {},
         {{"ProgramFiles(x86)", "ROOT/PF86"}, {"ProgramFiles", "ROOT/PF"}},
         {}},
        "PF86/" + launcherFolder + InGame);
    // The other way round from the row above: here ROOT/PF86 is the folder that does not exist.
    row("the launcher's folder in the 64-bit Program Files",
        {System::Windows,
         {"PF/" + launcherFolder + InGame},
         {},
         {{"ProgramFiles(x86)", "ROOT/PF86"}, {"ProgramFiles", "ROOT/PF"}},
         {}},
        "PF/" + launcherFolder + InGame);
    row("a Wine prefix, the launcher's folder",
        {System::Linux,
         {"prefix/drive_c/Program Files/" + launcherFolder + InGame},
         {},
         {{"WINEPREFIX", "ROOT/prefix"}},
         {}},
        "prefix/drive_c/Program Files/" + launcherFolder + InGame);
    row("~/.wine, the launcher's folder in Program Files (x86)",
        {System::Linux,
         {"home/.wine/drive_c/Program Files (x86)/" + launcherFolder + InGame},
         {},
         {},
         {}},
        "home/.wine/drive_c/Program Files (x86)/" + launcherFolder + InGame);
    // The key's folder is never made, so the search has to check for the file there and go on to
    // Program Files instead of trusting the key.
    row("a key that points to a missing folder is passed over",
        {System::Windows,
         {"PF/Rockstar Games/" + Game + InGame},
         {},
         {{"ProgramFiles", "ROOT/PF"}},
         {{LauncherKey + "|InstallFolder", "ROOT/Uninstalled"}}},
        "PF/Rockstar Games/" + Game + InGame);
    // The exe alone does not make a find, as the result has to be a data/default.ide that is
    // there.
    row("a game folder without its file",
        {System::Windows,
         {"PF/Rockstar Games/" + Game + "/gta-vc.exe"},
         {},
         {{"ProgramFiles", "ROOT/PF"}},
         {}},
        {});
#ifdef Q_OS_UNIX
    // Odd files are passed over unopened on to Flatpak's Steam, which comes after a library
    // a usable libraryfolders.vdf lists.
    const QString vdf = QStringLiteral("home/.steam/steam/steamapps/libraryfolders.vdf");
    // Where both this and the Flatpak game are laid, this one as the result means the list was
    // read, and the other means the list was passed over without ending the search.
    const QString library = "games/steam/" + steamGame;
    const QString flatpak = "home/.var/app/com.valvesoftware.Steam/.local/share/Steam/" + steamGame;
    const QMap<QString, QByteArray> listsLibrary{{vdf, currentVdf({"ROOT/games/steam"})}};
    // Exactly 1024 * 1024 = 1048576 bytes is still read, so the bound itself is among the sizes
    // allowed.
    row("libraryfolders.vdf of 1 MiB",
        {System::Linux, {vdf, library, flatpak}, listsLibrary, {}, {}, {{vdf, 1024 * 1024}}},
        library);
    row("libraryfolders.vdf over 1 MiB",
        {System::Linux, {vdf, library, flatpak}, listsLibrary, {}, {}, {{vdf, 2 * 1024 * 1024}}},
        flatpak);
    // The device gives zeros without end, so a read up to the end of the file would never finish.
    row("libraryfolders.vdf a link to /dev/zero",
        {System::Linux, {library, flatpak}, {}, {}, {}, {}, {{vdf, "/dev/zero"}}}, flatpak);
    // Opening a FIFO for reading waits until a writer opens it, and here there is none.
    row("libraryfolders.vdf a FIFO", {System::Linux, {library, flatpak}, {}, {}, {}, {}, {}, {vdf}},
        flatpak);
    // What counts is the kind of file the link leads to, so the check has to follow it.
    row("libraryfolders.vdf a link to a FIFO",
        {System::Linux, {library, flatpak}, {}, {}, {}, {}, {{vdf, "ROOT/pipe"}}, {"pipe"}},
        flatpak);
    // A link is no reason in itself to pass the list over: this one leads to a regular file and is
    // read.
    row("libraryfolders.vdf a link to the list",
        {System::Linux,
         {"lists/libraryfolders.vdf", library, flatpak},
         {{"lists/libraryfolders.vdf", currentVdf({"ROOT/games/steam"})}},
         {},
         {},
         {},
         {{vdf, "ROOT/lists/libraryfolders.vdf"}}},
        library);
    // The same care is needed for the file sought. Steam's default root is looked at before
    // Flatpak's and has a FIFO in the file's place, so the search must go on.
    row("data/default.ide a FIFO",
        {System::Linux, {flatpak}, {}, {}, {}, {}, {}, {"home/.local/share/Steam/" + steamGame}},
        flatpak);
    // Where the file system tells case apart, this file is reached by matching names regardless of
    // case, and that way has to check the kind of file too.
    row("Data/Default.ide a link to a FIFO",
        {System::Linux,
         {flatpak},
         {},
         {},
         {},
         {},
         {{"home/.local/share/Steam/steamapps/common/" + Game + "/Data/Default.ide", "ROOT/pipe"}},
         {"pipe"}},
        flatpak);
    // Here the folder on the way is the odd one, so looking for default.ide below it must fail
    // without opening the FIFO.
    row("data a FIFO",
        {System::Linux,
         {flatpak},
         {},
         {},
         {},
         {},
         {},
         {"home/.local/share/Steam/steamapps/common/" + Game + "/data"}},
        flatpak);
    // No other game is laid, so the device would be the only answer, and the right one is nothing.
    row("data/default.ide a link to a device",
        {System::Linux,
         {},
         {},
         {},
         {},
         {},
         {{"home/.local/share/Steam/" + steamGame, "/dev/zero"}}},
        {});
#endif
    // Its own folder may hold a default.ide from some tool, yet it is no game.
    const QString definitive = QStringLiteral(
        "prefix/drive_c/Program Files/Rockstar Games/GTA Vice City/gameface/binaries/win64/"
        "vicecity.exe");
    const QString wineGame =
        QStringLiteral("home/.wine/drive_c/Program Files/GTA - Vice City/data/default.ide");
    // The prefix has a default.ide at a path that is otherwise accepted; the exe in the same
    // folder is what rules it out, and the search goes on to ~/.wine.
    row("the Definitive Edition passed over",
        {System::Linux,
         {definitive, "prefix/drive_c/Program Files/Rockstar Games/GTA Vice City" + InGame,
          wineGame},
         {},
         {{"WINEPREFIX", "ROOT/prefix"}},
         {}},
        wineGame);
    // With nothing to fall back on, the default.ide there must not be returned as a last resort.
    row("only the Definitive Edition",
        {System::Linux,
         {definitive, "prefix/drive_c/Program Files/Rockstar Games/GTA Vice City" + InGame},
         {},
         {{"WINEPREFIX", "ROOT/prefix"}},
         {}},
        {});
    row("nothing present, Linux", {System::Linux, {}, {}, {}, {}}, {});
    row("nothing present, Windows", {System::Windows, {}, {}, {}, {}}, {});
}

void TestGameFinder::findsTheGame()
{
    QFETCH(Layout, layout);
    QFETCH(QString, found);

    QTemporaryDir root;
    const FinderInputs inputs = lay(layout, root.path());
    // Off the test's thread, so a search waiting in a FIFO's open fails rather than hangs.
    QString file;
    // The thread uses file and inputs by reference. Both are declared before it and so outlive it,
    // and file is read only after wait() has returned.
    const std::unique_ptr<QThread> search(
        QThread::create([&file, &inputs] { file = findDefinitionsFile(inputs); }));
    search->start();
    if (!search->wait(QDeadlineTimer(10000))) {
#ifdef Q_OS_UNIX
        // A writer's open lets a reader waiting in its open go.
        for (const QString &fifo : layout.fifos) {
            // On Linux, O_RDWR opens both ends of a FIFO, so this open does not wait in its turn.
            // Closing it then gives the reader an end of file.
            const int fd =
                ::open(QFile::encodeName(root.filePath(fifo)).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
#endif
        // QFAIL returns from the function, and a QThread must not be destroyed while it runs, so
        // the thread has to end first.
        search->wait();
        QFAIL("the search waited on a file that is not a regular file");
    }
    // Compared as text, so the letters' case and the separators count; nothing found is an empty
    // string.
    QCOMPARE(file, found.isEmpty() ? QString() : root.path() + '/' + found);
}

// In each row one game folder can be reached by more than one path, through links or through lists
// that name it again.
void TestGameFinder::looksAtEachFolderOnce_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("game"); // the only game folder, under ROOT

    using System = FinderInputs::System;
    const QString steam = QStringLiteral("home/.local/share/Steam");
    const QString game = steam + "/steamapps/common/" + Game;
    const QString vdf = steam + "/steamapps/libraryfolders.vdf";
    const QString configVdf = steam + "/config/libraryfolders.vdf";
    const QString flatpak = QStringLiteral("home/.var/app/com.valvesoftware.Steam");
    // Valve's installer links ~/.steam/steam and ~/.steam/root to its root.
    const QMap<QString, QString> steamLinks{{"home/.steam/steam", "ROOT/" + steam},
                                            {"home/.steam/root", "ROOT/" + steam}};
    // Three paths lead to one root here: .local/share/Steam itself and the two links.
    QTest::newRow("~/.steam/steam and ~/.steam/root, links to the root")
        << Layout{System::Linux, {game + InGame}, {}, {}, {}, {}, steamLinks} << game;
    // The list names the root once by a link and once by its own path, on top of the roots the
    // search knows already.
    QTest::newRow("the root in its own libraryfolders.vdf, by a link")
        << Layout{System::Linux,
                  {vdf, game + InGame},
                  {{vdf, currentVdf({"ROOT/home/.steam/steam", "ROOT/" + steam})}},
                  {},
                  {},
                  {},
                  steamLinks}
        << game;
    // One list has the real path and the other the link, so comparing the paths as text would keep
    // both.
    QTest::newRow("a library in both lists, once by a link")
        << Layout{System::Linux,
                  {vdf, configVdf, "games/steam/steamapps/common/" + Game + InGame},
                  {{vdf, currentVdf({"ROOT/games/steam"})},
                   {configVdf, currentVdf({"ROOT/games/link"})}},
                  {},
                  {},
                  {},
                  {{"games/link", "ROOT/games/steam"}}}
        << "games/steam/steamapps/common/" + Game;
    QTest::newRow("Flatpak's two roots, one folder")
        << Layout{System::Linux,
                  {flatpak + "/.local/share/Steam/steamapps/common/" + Game + InGame},
                  {},
                  {},
                  {},
                  {},
                  {{flatpak + "/.steam/steam", "ROOT/" + flatpak + "/.local/share/Steam"}}}
        << flatpak + "/.local/share/Steam/steamapps/common/" + Game;
    // As text the variable's path differs from ~/.wine, yet both end in the same folder.
    QTest::newRow("WINEPREFIX is ~/.wine, by a link")
        << Layout{System::Linux,
                  {"home/.wine/drive_c/Program Files/GTA - Vice City" + InGame},
                  {},
                  {{"WINEPREFIX", "ROOT/wine"}},
                  {},
                  {},
                  {{"wine", "ROOT/home/.wine"}}}
        << "home/.wine/drive_c/Program Files/GTA - Vice City";
}

// However many links lead to a root, library or prefix, the search looks at it once.
void TestGameFinder::looksAtEachFolderOnce()
{
#ifndef Q_OS_UNIX
    QSKIP("the links are symbolic links, which Windows gives only to administrators");
#else
    QFETCH(Layout, layout);
    QFETCH(QString, game);

    QTemporaryDir root;
    QStringList there;
    // The hints can name folders that are not there, for which canonicalFilePath gives an empty
    // string. For the others it resolves the links, so two ways to one folder become equal texts.
    for (const QString &hint : gameFolderHints(lay(layout, root.path()))) {
        const QString canonical = QFileInfo(hint).canonicalFilePath();
        if (!canonical.isEmpty())
            there << canonical;
    }
    // The lists are compared whole, so a folder that turns up twice fails just as one that is
    // missing. The expected path is made canonical too, as the temporary folder may itself lie
    // behind a link.
    QCOMPARE(there, QStringList{QFileInfo(root.filePath(game)).canonicalFilePath()});
#endif
}

void TestGameFinder::readsSteamsLibraryList_data()
{
    QTest::addColumn<QByteArray>("vdf");
    QTest::addColumn<QStringList>("libraries");

    QTest::newRow("current") << currentVdf({"/a", "/b c"}) << QStringList{"/a", "/b c"};
    QTest::newRow("old") << oldVdf({"/a", "/b"}) << QStringList{"/a", "/b"};
    // With the escapes undone the path is D:\Steam "Games". On Windows fromNativeSeparators turns
    // the backslash into a slash and elsewhere it leaves it, so the expected text depends on the
    // platform. The list is on one line, as line breaks carry no meaning.
    QTest::newRow("escaped Windows paths")
        << QByteArray("\"libraryfolders\" { \"0\" { \"path\" \"D:\\\\Steam \\\"Games\\\"\" } }")
        << QStringList{QDir::fromNativeSeparators("D:\\Steam \"Games\"")};
    // The 120 bytes kept stop just before the first library's closing brace and hold nothing of
    // the second, so a path counts although its block is never closed.
    QTest::newRow("cut in a string") << currentVdf({"/a", "/b"}).left(120) << QStringList{"/a"};
    // Three closing braces with nothing open, then one opening brace too many and none closed: the
    // path must still be read.
    QTest::newRow("stray braces") << QByteArray("}}} \"0\" {{ \"path\" \"/x\"")
                                  << QStringList{"/x"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestGameFinder::readsSteamsLibraryList()
{
    QFETCH(QByteArray, vdf);
    QFETCH(QStringList, libraries);
    QCOMPARE(steamLibraries(vdf), libraries);
}

// The columns say which files are laid. In the first row both are, so the default path has a game
// to win over.
void TestGameFinder::startPathsPreferTheDefault_data()
{
    QTest::addColumn<bool>("defaultPresent");
    QTest::addColumn<bool>("gamePresent");
    QTest::newRow("the default path names a file") << true << true;
    QTest::newRow("a game found elsewhere") << false << true;
    QTest::newRow("nothing") << false << false;
}

void TestGameFinder::startPathsPreferTheDefault()
{
    QFETCH(bool, defaultPresent);
    QFETCH(bool, gamePresent);

    QTemporaryDir root;
    // Lies outside the home folder and is named by no variable, so the search cannot come upon it
    // by itself.
    const QString defaultPath = root.filePath(QStringLiteral("default/data/default.ide"));
    Layout layout{FinderInputs::System::Linux, {}, {}, {}, {}};
    if (defaultPresent)
        layout.files << QStringLiteral("default/data/default.ide");
    const QString game =
        QStringLiteral("home/.local/share/Steam/steamapps/common/") + Game + InGame;
    if (gamePresent)
        layout.files << game;

    const StartPaths paths = startPaths(lay(layout, root.path()), defaultPath);

    // A default path that names a file counts as a game found, just as one from the search does.
    QCOMPARE(paths.gameFound, defaultPresent || gamePresent);
    // The default path comes back unchanged, and with no folder for Browse, when it names a file
    // or when there is nothing better. In the row with false and true the other branch holds.
    if (defaultPresent || !gamePresent) {
        QCOMPARE(paths.definitionsFile, defaultPath);
        QCOMPARE(paths.browseFolder, QString());
    } else {
        // The file is given with the system's own separators, while the folder below keeps forward
        // slashes.
        QCOMPARE(paths.definitionsFile, QDir::toNativeSeparators(root.filePath(game)));
        QCOMPARE(paths.browseFolder, QFileInfo(root.filePath(game)).absolutePath());
    }
}

// An empty browseFolder is the answer that stands for the home folder.
void TestGameFinder::browseOpensWhereGamesAreWithNoGame_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("gameFound");
    QTest::addColumn<QString>("browseFolder"); // ROOT as in the layouts

    using System = FinderInputs::System;
    const QMap<QString, QString> both{{"ProgramFiles(x86)", "ROOT/PF86"},
                                      {"ProgramFiles", "ROOT/PF"}};
    // Neither folder is made on the disk, so the answer comes from the environment alone, with the
    // 32-bit folder first.
    QTest::newRow("Windows: Program Files (x86)")
        << Layout{System::Windows, {}, {}, both, {}} << false << "ROOT/PF86";
    QTest::newRow("Windows without its 32-bit folder: Program Files")
        << Layout{System::Windows, {}, {}, {{"ProgramFiles", "ROOT/PF"}}, {}} << false << "ROOT/PF";
    QTest::newRow("Windows without either: the home folder")
        << Layout{System::Windows, {}, {}, {}, {}} << false << "";
    // The prefix is set but is not offered as a place to browse.
    QTest::newRow("Linux: the home folder")
        << Layout{System::Linux, {}, {}, {{"WINEPREFIX", "ROOT/prefix"}}, {}} << false << "";
    // A game found goes before that order: the file lies under PF, although PF86 is set as well.
    QTest::newRow("a game found: its data folder")
        << Layout{System::Windows, {"PF/Rockstar Games/GTA Vice City" + InGame}, {}, both, {}}
        << true << "ROOT/PF/Rockstar Games/GTA Vice City/data";
}

// With no game anywhere, Browse opens where a player would install one.
void TestGameFinder::browseOpensWhereGamesAreWithNoGame()
{
    QFETCH(Layout, layout);
    QFETCH(bool, gameFound);
    QFETCH(QString, browseFolder);

    QTemporaryDir root;
    // The default path must name no file here, or it would count as the game and the search would
    // not decide the result.
    const StartPaths paths =
        startPaths(lay(layout, root.path()), root.filePath(QStringLiteral("none/default.ide")));

    QCOMPARE(paths.gameFound, gameFound);
    QCOMPARE(paths.browseFolder, rooted(browseFolder, root.path()));
}

// The real reader finds the key reg writes in the 32-bit view, as the game's installer does.
void TestGameFinder::findsARealRegistryKey()
{
#ifndef Q_OS_WIN
    QSKIP("the registry is Windows'");
#else
    QTemporaryDir root;
    const QString gameFolder = root.filePath(QStringLiteral("Retail VC"));
    QVERIFY(QDir().mkpath(gameFolder + QStringLiteral("/data")));
    QVERIFY(writeBytes(gameFolder + InGame, stockFixture()));
    const QString key =
        QStringLiteral("HKLM\\SOFTWARE\\Rockstar Games\\Grand Theft Auto Vice City");
    // True once reg has ended within a minute with exit code 0; a tool that cannot be started
    // gives false too.
    const auto reg = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("reg"), arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    // Without /f, reg asks before it overwrites and would wait for an answer. Writing under HKLM
    // takes administrator rights, so a refusal skips the test instead of failing it.
    if (!reg({"add", key, "/v", "Path", "/d", QDir::toNativeSeparators(gameFolder), "/f",
              "/reg:32"}))
        QSKIP("this system's reg tool did not take the key");

    // systemInputs leads to the machine's registry, so the key has to stay until this call has
    // returned.
    const QString found = findDefinitionsFile(systemInputs());
    // Comes before the comparison, because a failing QCOMPARE returns at once and would leave the
    // key behind.
    reg({"delete", key, "/f", "/reg:32"});

    // Canonical forms are compared because one folder can be spelled in two ways, for example with
    // a short name in the temporary path.
    QCOMPARE(QFileInfo(found).canonicalFilePath(),
             QFileInfo(gameFolder + InGame).canonicalFilePath());
#endif
}

// The folder has to be told from a path that is the edition's root, lies somewhere in it or names
// nothing at all.
void TestGameFinder::definitiveEditionIsNoGame_data()
{
    QTest::addColumn<QStringList>("files"); // under ROOT
    QTest::addColumn<QString>("path");      // under ROOT, as the path box has it
    QTest::addColumn<QString>("folder");    // the Definitive Edition's, under ROOT; empty: none

    // The edition is known by this exe at this place below its root; later rows move it or put a
    // folder in its stead, and then it no longer counts.
    const QString exe = QStringLiteral("DE/Gameface/Binaries/Win64/ViceCity.exe");
    const QStringList de{exe, QStringLiteral("DE/Gameface/Content/Paks/cars.pak")};
    QTest::newRow("its folder") << de << "DE"
                                << "DE";
    // The answer has no separator at its end, even if the path was typed with one.
    QTest::newRow("its folder, a separator at the end") << de << "DE/"
                                                        << "DE";
    QTest::newRow("a file in it") << de << "DE/Gameface/Content/Paks/cars.pak"
                                  << "DE";
    QTest::newRow("the folder of its exe") << de << "DE/Gameface/Binaries/Win64"
                                           << "DE";
    QTest::newRow("a default.ide in it")
        << de + QStringList{"DE/data/default.ide"} << "DE/data/default.ide"
        << "DE";
    // DE/data is not on the disk, so the folder has to be found by going up the path's parents,
    // not by opening the path.
    QTest::newRow("a path in it that names nothing") << de << "DE/data/default.ide"
                                                     << "DE";
    // The names below the root match in any case, while the root comes back spelled as it was
    // given.
    QTest::newRow("its names in another case")
        << QStringList{"DE/gameface/BINARIES/win64/VICECITY.EXE"} << "DE"
        << "DE";
    // The nearest folder with the exe is the answer, not VC around it, which has a default.ide of
    // its own.
    QTest::newRow("in a folder within another game's")
        << QStringList{"VC/data/default.ide", "VC/Trilogy/DE/Gameface/Binaries/Win64/ViceCity.exe"}
        << "VC/Trilogy/DE"
        << "VC/Trilogy/DE";
    QTest::newRow("the classic game") << QStringList{"VC/data/default.ide", "VC/gta-vc.exe"}
                                      << "VC/data/default.ide" << QString();
    // Going up from VC reaches the folder that holds DE too, and a neighbour there must not be
    // taken for a parent.
    QTest::newRow("the classic game beside it")
        << de + QStringList{"VC/data/default.ide"} << "VC/data/default.ide" << QString();
    QTest::newRow("the exe one folder off")
        << QStringList{"X/Gameface/Binaries/ViceCity.exe", "X/data/default.ide"}
        << "X/data/default.ide" << QString();
    // Writing readme below it makes ViceCity.exe a folder, so a check that the path merely exists
    // would be wrong.
    QTest::newRow("the exe's name as a folder")
        << QStringList{"X/Gameface/Binaries/Win64/ViceCity.exe/readme", "X/data/default.ide"}
        << "X/data/default.ide" << QString();
}

// The Definitive Edition keeps its vehicles in archives: nothing at or in it is looked at,
// added to or restored, and the classic game is not taken for it.
void TestGameFinder::definitiveEditionIsNoGame()
{
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(QString, folder);

    QTemporaryDir root;
    for (const QString &file : files) {
        QVERIFY(QDir().mkpath(QFileInfo(root.filePath(file)).absolutePath()));
        // A .ide file gets the fixture instead of a stub, so a refusal further down comes from the
        // edition and not from contents that cannot be read.
        QVERIFY(writeBytes(root.filePath(file), file.endsWith(QLatin1String(".ide"))
                                                    ? stockFixture()
                                                    : QByteArray("MZ")));
        // Gives the look a backup to report and the restore something to put back, so their
        // refusal means more than that there was none.
        if (file.endsWith(QLatin1String(".ide")))
            QVERIFY(writeBytes(backupPathOf(root.filePath(file)), stockFixture()));
    }
    const QString typed = QDir::toNativeSeparators(root.filePath(path));

    // cleanPath brings the expected folder to the form of the answer, with forward slashes and
    // none at the end.
    QCOMPARE(definitiveEditionFolder(typed),
             folder.isEmpty() ? QString() : QDir::cleanPath(root.filePath(folder)));
    // For the classic game the empty answer is the whole test; what follows expects a refusal.
    if (folder.isEmpty())
        return;
    // Taken once the files are laid and before the first call, so a change made by looking, adding
    // or restoring shows in the comparison at the end.
    const QMap<QString, QByteArray> before = snapshotOf(root.path());
    const QProcessEnvironment environment;
    const Look look = lookAt(typed, environment);
    QVERIFY(look.definitiveEdition);
    // Both stay empty even in the row where a default.ide and its backup lie in the folder.
    QVERIFY(!look.states);
    QVERIFY(!look.backup);
    // Adding and restoring get the path afresh, not the look above, so each of them has to
    // recognise the edition by itself.
    const AddDone added = addAt(typed, allEntries(), environment, [] { return false; });
    QCOMPARE(added.outcome.status, AddOutcome::Status::DefinitiveEdition);
    const RestoreDone restored = restoreAt(typed, environment, [] { return false; });
    QCOMPARE(restored.outcome.status, RestoreOutcome::Status::DefinitiveEdition);
    QVERIFY(restored.look.definitiveEdition);
    QCOMPARE(snapshotOf(root.path()), before);
}

// A default path in the Definitive Edition is passed over for the game the search finds.
void TestGameFinder::startPassesOverTheDefinitiveEdition()
{
    QTemporaryDir root;
    const QString game =
        QStringLiteral("home/.local/share/Steam/steamapps/common/") + Game + InGame;
    // The default folder has both the exe and a default.ide, so the default path names a file that
    // exists and would win if that were enough.
    const Layout layout{
        FinderInputs::System::Linux,
        {"default/gameface/binaries/win64/vicecity.exe", "default/data/default.ide", game},
        {},
        {},
        {}};
    const FinderInputs inputs = lay(layout, root.path());

    const StartPaths paths = startPaths(inputs, root.filePath(QStringLiteral("default") + InGame));

    QCOMPARE(paths.definitionsFile, QDir::toNativeSeparators(root.filePath(game)));
    QVERIFY(paths.gameFound);
}

// The search needs no window, so the test runs on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestGameFinder)
#include "tst_gamefinder.moc"
