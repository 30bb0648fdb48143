/*
 * Checks which default.ide a game with mods really reads, and how that answer reaches the start
 * path, the reports of an add or a restore, and the command line. The first tests give plain lists
 * of paths and ini text to modLoaderSetup and decidingFiles, with no disk involved. Later ones
 * build a small game in a temporary folder and run the same rules through listing, startPaths,
 * addVehicles and restoreVehicles. The last runs child programs under strace and counts how often
 * they open the game's files. The rule behind most rows: a single active definitions file replaces
 * the game's, while two or more are merged over it.
 */
#include "addmessages.h"
#include "find/gamefinder.h"
#include "find/modloader.h"
#include "fixture.h"
#include "language.h"
#include "operations/addoperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Ini = std::optional<QString>;
using Contents = QMap<QString, QByteArray>;

// The ini Mod Loader writes on its first start, comments and all.
const QString ShippedIni = QStringLiteral(
    ";\r\n;           Mod Loader Folder Config File\r\n;\r\n"
    "[Folder.Config]\r\n"
    "Profile = Default                 ; Profile to be used to configure mods\r\n"
    "PriorityLimit = 100               ; Max allowed value in Profiles.*.Priority\r\n\r\n"
    "[Profiles.Default.Config]\r\n"
    "IgnoreAllMods  = false            ; Ignores all mods. This essentially disables mods "
    "loading.\r\n"
    "ExcludeAllMods = false            ; Excludes all mods from being loaded except the ones at "
    "IncludeMods list\r\n\r\n"
    "[Profiles.Default.Priority]\r\n\r\n"
    "[Profiles.Default.IgnoreFiles]\r\n\r\n"
    "[Profiles.Default.IgnoreMods]\r\n_ignore\r\n\r\n"
    "[Profiles.Default.IncludeMods]\r\n\r\n"
    "[Profiles.Default.ExclusiveMods]\r\n");

// Lines at a default-profile section's end (its name in lower case, as "ignoremods").
QString shippedWith(const QString &section, const QString &lines)
{
    QString ini = ShippedIni;
    // The lines go in straight after the header, ahead of what the section already holds: "old_*"
    // for "ignoremods" lands before the shipped "_ignore", which stays in force.
    const QString header = QStringLiteral("[Profiles.Default.%1]\r\n").arg(section);
    const qsizetype at = ini.indexOf(header, 0, Qt::CaseInsensitive);
    Q_ASSERT(at >= 0);
    return ini.insert(at + header.size(), lines + QStringLiteral("\r\n"));
}

// A game folder with the files every one has.
QStringList game(const QStringList &more)
{
    // These paths are names in a list, with nothing on disk behind them. None of them concerns the
    // loader, so a row's result comes from what it adds.
    return QStringList{"gta-vc.exe", "data/default.ide", "models/gta3.img", "data/handling.cfg"} +
           more;
}

// A mod's definitions file: its cars section with the given lines.
QByteArray modFile(const QList<QByteArray> &lines, const QByteArray &lineEnd = "\r\n")
{
    // The comment line ends in \r\n whatever lineEnd is, so a file made with "\n" or "\r" has
    // mixed line ends and the reader has to cope with both.
    QByteArray text = "# a car pack\r\ncars" + lineEnd;
    for (const QByteArray &line : lines)
        text += line + lineEnd;
    return text + "end" + lineEnd;
}

// The vehicle's line as the untouched fixture has it, so with the class it has before an add. The
// index is the vehicle's place in the program's own list: 0 is the Stretch, 2 the Bus.
QByteArray stockLineOf(int index)
{
    return stockLine(stockFixture(), vehicleEntry(std::size_t(index)));
}

// The line an add writes for the vehicle. In a mod it stands for a vehicle already in traffic,
// which agrees with the game's file after an add and differs from it after a restore.
QByteArray ourLineOf(int index)
{
    return bytesOf(vehicleEntry(std::size_t(index)).replacementLine);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The aliases matter to the macro: the comma inside QMap<QString, QByteArray> would split its
// argument in two.
Q_DECLARE_METATYPE(Ini)
Q_DECLARE_METATYPE(Contents)

class TestModLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void whatTheGameReads_data();
    void whatTheGameReads();
    void whichFilesDecide_data();
    void whichFilesDecide();
    void gameFolderOfItsOwnFile_data();
    void gameFolderOfItsOwnFile();
    void listsWhatModLoaderLooksAt();
    void startTakesTheModsFile_data();
    void startTakesTheModsFile();
    void reportsNameTheModsThatDecide();
    void followsModsOnlyWhereModLoaderRuns_data();
    void followsModsOnlyWhereModLoaderRuns();
    void looksAtTheGameOnceForEachAction_data();
    void looksAtTheGameOnceForEachAction();
};

void TestModLoader::initTestCase()
{
    // The reports are compared with Russian text further down, so the language is fixed here and
    // not left to the settings.
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::Russian));
}

void TestModLoader::whatTheGameReads_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Ini>("ini");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("unsure");
    QTest::addColumn<QStringList>("activeMods");
    QTest::addColumn<QStringList>("definitionsFiles");
    QTest::addColumn<QString>("reads"); // the file the game reads, the others merged over it

    const QString own = QStringLiteral("data/default.ide");
    const QString asi = QStringLiteral("modloader.asi");
    const QString cars = QStringLiteral("modloader/Cars/data/default.ide");
    const QString trucks = QStringLiteral("modloader/Trucks/default.ide");
    // Two mods with one definitions file each. Unless the ini turns one of them off, the files are
    // merged and the game's own stays the base.
    const QStringList both = game({asi, cars, trucks, "modloader/modloader.ini"});

    // Another .asi and a dinput8.dll are no sign of the loader: modloader.asi itself has to be
    // there.
    QTest::newRow("no Mod Loader") << game({"scripts/other.asi", "dinput8.dll"}) << Ini(ShippedIni)
                                   << false << false << QStringList{} << QStringList{} << own;
    QTest::newRow("its folder without modloader.asi")
        << game({"modloader/modloader.ini", cars}) << Ini(ShippedIni) << false << false
        << QStringList{} << QStringList{} << own;
    // The default.ide lying directly in modloader belongs to no mod and is passed over. Sounds is
    // active though it carries no definitions file, and the path found keeps the case it was
    // listed with.
    QTest::newRow("one mod with data\\DEFAULT.IDE")
        << game({asi, "modloader/modloader.ini", "modloader/modloader.log", "modloader/default.ide",
                 "modloader/Cars/data/DEFAULT.IDE", "modloader/Cars/models/stretch.dff",
                 "modloader/Sounds/audio/horn.wav"})
        << Ini(ShippedIni) << true << false << QStringList{"Cars", "Sounds"}
        << QStringList{"modloader/Cars/data/DEFAULT.IDE"} << "modloader/Cars/data/DEFAULT.IDE";
    // The files are listed with Trucks first but expected with Cars first, so the result is
    // sorted. Two files mean that neither replaces the game's.
    QTest::newRow("two mods, one deep in its folder")
        << game({asi, "modloader/Trucks/vc/data/Default.ide", cars}) << Ini(ShippedIni) << true
        << false << QStringList{"Cars", "Trucks"}
        << QStringList{cars, "modloader/Trucks/vc/data/Default.ide"} << own;
    // What counts is the number of files, not of mods: two in one mod are merged just as those of
    // two mods are.
    QTest::newRow("one mod carrying two")
        << game({asi, "modloader/Cars/a/default.ide", "modloader/Cars/b/default.ide"})
        << Ini(ShippedIni) << true << false << QStringList{"Cars"}
        << QStringList{"modloader/Cars/a/default.ide", "modloader/Cars/b/default.ide"} << own;
    QTest::newRow("_ignore") << game({asi, "modloader/_ignore/default.ide", cars})
                             << Ini(ShippedIni) << true << false << QStringList{"Cars"}
                             << QStringList{cars} << cars;
    // Without an ini the _ignore folder is still left out, the same result as with the line the
    // shipped ini has for it.
    QTest::newRow("no ini: _ignore as shipped")
        << game({asi, "modloader/_ignore/default.ide", cars}) << Ini() << true << false
        << QStringList{"Cars"} << QStringList{cars} << cars;
    QTest::newRow(".data, its cache, and .profiles")
        << game({asi, "modloader/.data/cache/default.ide", "modloader/.profiles/Cars/default.ide",
                 trucks})
        << Ini(ShippedIni) << true << false << QStringList{"Trucks"} << QStringList{trucks}
        << trucks;
    // The pattern has to match from the start of the name and without regard to case: "old_*"
    // takes old_cars and OLD_trucks but leaves bold_cars.
    QTest::newRow("an ini wildcard, in any case")
        << game({asi, "modloader/old_cars/default.ide", "modloader/OLD_trucks/default.ide",
                 "modloader/bold_cars/default.ide"})
        << Ini(shippedWith("IgnoreMods", "old_*")) << true << false << QStringList{"bold_cars"}
        << QStringList{"modloader/bold_cars/default.ide"} << "modloader/bold_cars/default.ide";
    // Only * and ? are special. "[HD]*" takes "[HD] Cars" and leaves "H Cars", which a character
    // class would have matched; "v1.?" takes "v1.2" and leaves "v1x2", since its dot stands for
    // itself.
    QTest::newRow("a wildcard's brackets and dots are letters")
        << game({asi, "modloader/[HD] Cars/default.ide", "modloader/H Cars/default.ide",
                 "modloader/v1.2/default.ide", "modloader/v1x2/default.ide"})
        << Ini(shippedWith("IgnoreMods", "[HD]*\r\nv1.?")) << true << false
        << QStringList{"H Cars", "v1x2"}
        << QStringList{"modloader/H Cars/default.ide", "modloader/v1x2/default.ide"} << own;
    // Section, key and value are all in another case than the shipped ini's, and the lines end in
    // \n alone.
    QTest::newRow("IgnoreAllMods")
        << both << Ini(QStringLiteral("[profiles.default.config]\nignoreallmods = TRUE\n")) << true
        << false << QStringList{} << QStringList{} << own;
    // The value ends before the semicolon, so "true ; off" is read as true.
    QTest::newRow("IgnoreAllFiles, the same")
        << both << Ini(QStringLiteral("[Profiles.Default.Config]\nIgnoreAllFiles=true ; off\n"))
        << true << false << QStringList{} << QStringList{} << own;
    QTest::newRow("IgnoreAllMods false")
        << both << Ini(ShippedIni) << true << false << QStringList{"Cars", "Trucks"}
        << QStringList{cars, trucks} << own;
    // Priority 0 turns a mod off, and "cars" finds the folder Cars. With 50 Trucks stays, and as
    // the one file left it now replaces the game's instead of being merged.
    QTest::newRow("priority 0") << both << Ini(shippedWith("Priority", "cars = 0\r\nTrucks=50"))
                                << true << false << QStringList{"Trucks"} << QStringList{trucks}
                                << trucks;
    QTest::newRow("modloader.asi in scripts")
        << game({"scripts/ModLoader.asi", cars}) << Ini(ShippedIni) << true << false
        << QStringList{"Cars"} << QStringList{cars} << cars;
    // The .asi counts in the game's folder and directly in scripts, not in a folder below scripts
    // or in another one such as mods.
    QTest::newRow("modloader.asi deeper is not loaded")
        << game({"scripts/old/modloader.asi", "mods/modloader.asi", cars}) << Ini(ShippedIni)
        << false << false << QStringList{} << QStringList{} << own;
    // Each profile ignores a different mod, so the answer tells which one was used: Racing ignores
    // Cars and leaves Trucks, while Default would do the reverse.
    QTest::newRow("the profile chosen, not Default")
        << both
        << Ini(QStringLiteral("[Folder.Config]\nProfile = Racing\n[Profiles.Default.IgnoreMods]\n"
                              "Trucks\n[Profiles.Racing.IgnoreMods]\nCars\n"))
        << true << false << QStringList{"Trucks"} << QStringList{trucks} << trucks;
    // In the rows named "may" the ini holds something whose effect is not worked out. The mods
    // then stay listed as if they load, and unsure is set, so that callers can word their answer
    // with care.
    QTest::newRow("may: ExcludeAllMods")
        << both
        << Ini(QStringLiteral("[Profiles.Default.Config]\nExcludeAllMods = true\n"
                              "[Profiles.Default.IncludeMods]\n"))
        << true << true << QStringList{"Cars", "Trucks"} << QStringList{cars, trucks} << own;
    QTest::newRow("may: IncludeMods")
        << both << Ini(shippedWith("IncludeMods", "Trucks")) << true << true
        << QStringList{"Cars", "Trucks"} << QStringList{cars, trucks} << own;
    // Unsure does not change what replaces() says: one file is still taken as the one read. It is
    // startPaths that holds back, as the row "one mod that may not load" shows further down.
    QTest::newRow("may: a parent profile")
        << game({asi, cars}) << Ini(shippedWith("Config", "Parents = Base")) << true << true
        << QStringList{"Cars"} << QStringList{cars} << cars;
    // $none in the list of parents, in any case, cancels the Base named before it, so nothing is
    // left to doubt.
    QTest::newRow("no parent: $None")
        << game({asi, cars}) << Ini(shippedWith("Config", "Parents = Base, $none")) << true << false
        << QStringList{"Cars"} << QStringList{cars} << cars;
    QTest::newRow("may: a profile that is not there")
        << game({asi, cars}) << Ini(QStringLiteral("[Folder.Config]\nProfile = Missing\n")) << true
        << true << QStringList{"Cars"} << QStringList{cars} << cars;
    // A mod that another profile claims for itself is enough for doubt, even though Default is the
    // profile in use.
    QTest::newRow("may: another profile's own mod")
        << both << Ini(ShippedIni + QStringLiteral("[Profiles.Racing.ExclusiveMods]\nTruck*\n"))
        << true << true << QStringList{"Cars", "Trucks"} << QStringList{cars, trucks} << own;
    QTest::newRow("may: another profile taken when a program runs")
        << both << Ini(ShippedIni + QStringLiteral("[Profiles.Online.Config]\nUseIfModule=SAMP\n"))
        << true << true << QStringList{"Cars", "Trucks"} << QStringList{cars, trucks} << own;
    // The pattern is matched against the path inside the mod, data/default.ide, and its backslash
    // counts as a slash. The file stays in the list, but with doubt.
    QTest::newRow("may: ignored files that take default.ide in")
        << game({asi, cars}) << Ini(shippedWith("IgnoreFiles", "data\\*.ide")) << true << true
        << QStringList{"Cars"} << QStringList{cars} << cars;
    // None of the three patterns fits data/default.ide: the ending is wrong in the first, the
    // folder in the other two. An IgnoreFiles section by itself therefore raises no doubt.
    QTest::newRow("ignored files that leave it")
        << game({asi, cars}) << Ini(shippedWith("IgnoreFiles", "*.dff\r\nmodels/*\r\nother/data/*"))
        << true << false << QStringList{"Cars"} << QStringList{cars} << cars;
}

void TestModLoader::whatTheGameReads()
{
    QFETCH(QStringList, files);
    QFETCH(Ini, ini);
    QFETCH(bool, installed);
    QFETCH(bool, unsure);
    QFETCH(QStringList, activeMods);
    QFETCH(QStringList, definitionsFiles);
    QFETCH(QString, reads);

    const ModLoaderSetup setup = modLoaderSetup(files, ini);

    QCOMPARE(setup.installed, installed);
    QCOMPARE(setup.unsure, unsure);
    QCOMPARE(setup.activeMods, activeMods);
    QCOMPARE(setup.definitionsFiles, definitionsFiles);
    // constFirst must not be called on an empty list, so it is reached only when replaces() says
    // that a mod's file takes the place of the game's.
    QCOMPARE(setup.replaces() ? setup.definitionsFiles.constFirst() : "data/default.ide", reads);
    // The order files are listed in is the disk's: it changes nothing.
    QStringList reversed(files.rbegin(), files.rend());
    // The expected order is the same as for the list read forwards, so callers may rely on it and
    // need no sorting of their own.
    QCOMPARE(modLoaderSetup(reversed, ini).definitionsFiles, definitionsFiles);
}

void TestModLoader::whichFilesDecide_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Contents>("contents");
    QTest::addColumn<QByteArray>("gameText"); // the game's own file after the write
    QTest::addColumn<int>("vehicle");
    QTest::addColumn<QStringList>("deciding");

    const QString a = QStringLiteral("modloader/A/data/default.ide");
    const QString b = QStringLiteral("modloader/B/default.ide");
    const QStringList both = game({"modloader.asi", a, b});
    // The game's file as an add of the Bus leaves it. The mods' lines are judged against the
    // classes in this text, so the same mod can decide after an add and not after a restore.
    const QByteArray busAdded = expectedAfterAdd(stockFixture(), selectionOf({2}));
    // The bus's line with other values from a mod, in traffic all the same.
    const QByteArray moddedBus = "161, bus, bus, car, BUS, BUS, null, normal, 12, 7, 0, 255, 1.1";

    // A file that replaces the game's decides for each vehicle, even one it has no line for: A
    // holds just the Stretch, yet it is named for the Bus.
    QTest::newRow("one mod replaces: it decides, with no line for the vehicle")
        << game({"modloader.asi", a}) << Contents{{a, modFile({stockLineOf(0)})}} << busAdded << 2
        << QStringList{a};
    // Merged files count line by line. A still has the Bus in its stock class and so undoes the
    // add in the game; B has no line for the Bus.
    QTest::newRow("merged: the stock line, of another class than the one written")
        << both << Contents{{a, modFile({stockLineOf(2)})}, {b, modFile({stockLineOf(0)})}}
        << busAdded << 2 << QStringList{a};
    // Just the class is compared, the eighth field. A's line says normal, as an add writes it, so
    // its other numbers make no difference; B has the stock class and decides. The two files also
    // try "\n" and "\r" as line ends.
    QTest::newRow("merged: a mod's line of the class written decides nothing")
        << both << Contents{{a, modFile({moddedBus}, "\n")}, {b, modFile({stockLineOf(2)}, "\r")}}
        << busAdded << 2 << QStringList{b};
    // The line breaks off after five fields, before the class. It cannot be shown to agree with
    // the game's, so it counts as deciding; B agrees and is left out.
    QTest::newRow("merged: a damaged line decides, its class unknown")
        << both << Contents{{a, modFile({"161, bus, bus, car, BUS"})}, {b, modFile({ourLineOf(2)})}}
        << busAdded << 2 << QStringList{a};
    QTest::newRow("merged: two mods of other classes")
        << both
        << Contents{{a, modFile({stockLineOf(2)})},
                    {b, modFile({"161, bus, bus, car, BUS, BUS, null, poorfamily, 10, 7, 0, 255, "
                                 "0.9"})}}
        << busAdded << 2 << QStringList{a, b};
    // A has lines for vehicles 0 and 3 and B has an empty section, so the game's own line for the
    // Bus stands.
    QTest::newRow("merged: only the vehicle's own line counts")
        << both << Contents{{a, modFile({stockLineOf(0), stockLineOf(3)})}, {b, modFile({})}}
        << busAdded << 2 << QStringList{};
    // The case turned round: the game's file has the stock class again, so A's stock line agrees
    // and B's line, the one an add writes, now decides.
    QTest::newRow("merged, after a restore: the class put back")
        << both << Contents{{a, modFile({stockLineOf(2)})}, {b, modFile({ourLineOf(2)})}}
        << stockFixture() << 2 << QStringList{b};
    // B is missing from the contents, which stands for a failed read. It is named all the same,
    // since nothing shows that it agrees.
    QTest::newRow("merged: a file that could not be read decides")
        << both << Contents{{a, modFile({ourLineOf(2)})}} << busAdded << 2 << QStringList{b};
    QTest::newRow("no Mod Loader: nothing decides")
        << game({a, b}) << Contents{{a, modFile({stockLineOf(2)})}} << busAdded << 2
        << QStringList{};
}

void TestModLoader::whichFilesDecide()
{
    QFETCH(QStringList, files);
    QFETCH(Contents, contents);
    QFETCH(QByteArray, gameText);
    QFETCH(int, vehicle);
    QFETCH(QStringList, deciding);

    const ModLoaderSetup setup = modLoaderSetup(files, std::nullopt);
    // decidingFiles answers for all vehicles in one go, and the row picks its own by index. An ini
    // of nullopt means that there is none, so the defaults hold.
    QCOMPARE(decidingFiles(setup, vehicleClassesIn(gameText), contents)[std::size_t(vehicle)],
             deciding);
}

// The folder is two levels above a file that must be called default.ide and lie in data, in any
// case; for other paths the answer is empty. The test creates none of these files, so the path's
// text alone gives the result.
void TestModLoader::gameFolderOfItsOwnFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("gameFolder");

    const QString vc = QDir::rootPath() + QStringLiteral("games/VC");
    QTest::newRow("data/default.ide") << vc + "/data/default.ide" << vc;
    QTest::newRow("in another case") << vc + "/Data/DEFAULT.IDE" << vc;
    QTest::newRow("not in data") << vc + "/default.ide"
                                 << "";
    // The name has to match whole: a backup beside the file begins with default.ide but is not the
    // game's file.
    QTest::newRow("another file in data") << vc + "/data/default.ide.velmora.bak"
                                          << "";
    QTest::newRow("nothing") << ""
                             << "";
#ifdef Q_OS_WIN
    QTest::newRow("Windows' separators") << "C:\\Games\\VC\\data\\default.ide"
                                         << "C:/Games/VC";
#endif
}

void TestModLoader::gameFolderOfItsOwnFile()
{
    QFETCH(QString, file);
    QFETCH(QString, gameFolder);
    QCOMPARE(gameFolderOf(file), gameFolder);
}

// What Mod Loader's rules look at, not the game's own files nor Mod Loader's cache.
void TestModLoader::listsWhatModLoaderLooksAt()
{
    QTemporaryDir root;
    // The folders are written as Scripts and ModLoader on purpose: on a disk that tells case apart
    // they are found only if their names are looked up without regard to it. A hidden file inside
    // a mod is listed too.
    const QStringList listed{"Scripts/ModLoader.asi",       "ModLoader/modloader.ini",
                             "ModLoader/modloader.log",     "ModLoader/Cars/data/DEFAULT.IDE",
                             "ModLoader/Cars/models/a.dff", "ModLoader/_ignore/default.ide",
                             "ModLoader/Trucks/.hidden.txt"};
    // scripts-old merely begins like scripts, and .data and .profiles are left out although they
    // lie in the mods' folder.
    const QStringList passedOver{"gta-vc.exe",
                                 "data/default.ide",
                                 "models/gta3.img",
                                 "scripts-old/modloader.asi",
                                 "ModLoader/.data/cache.bin",
                                 "ModLoader/.profiles/Racing.ini"};
    for (const QString &file : listed + passedOver) {
        QVERIFY(QDir().mkpath(QFileInfo(root.filePath(file)).absolutePath()));
        QVERIFY(writeBytes(root.filePath(file), "x"));
    }
    // A mod with folders but no file adds nothing to the listing, which holds files and no
    // folders.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("ModLoader/Empty/folder"))));

    GameListing listing = listModLoaderFiles(root.path());

    QVERIFY(!listing.cut);
    // The disk gives its entries in no fixed order, so both lists are sorted before they are
    // compared.
    listing.files.sort();
    QStringList expected = listed;
    expected.sort();
    QCOMPARE(listing.files, expected);
    // A folder that is not there gives an empty list, not an error the caller has to handle.
    QCOMPARE(listModLoaderFiles(root.filePath(QStringLiteral("missing"))).files, QStringList());
    // A bound below what is there: the listing says it stopped.
    const GameListing bounded = listModLoaderFiles(root.path(), 5);
    // Seven files are there to list. A bound of 5 stops after five and sets cut, while a bound of
    // exactly 7 below leaves it unset: cut means that something was left out, not that the bound
    // was reached.
    QVERIFY(bounded.cut);
    QCOMPARE(bounded.files.size(), 5);
    QVERIFY(!listModLoaderFiles(root.path(), listed.size()).cut);
    // The listing's paths go into modLoaderSetup as they are. Of its two definitions files the one
    // in _ignore is off by default, so the one in Cars is left.
    QCOMPARE(modLoaderSetup(listing.files, std::nullopt).definitionsFiles,
             QStringList{"ModLoader/Cars/data/DEFAULT.IDE"});
}

void TestModLoader::startTakesTheModsFile_data()
{
    QTest::addColumn<QStringList>("files"); // under the game's folder, "game"
    QTest::addColumn<QString>("ini");       // empty: none
    QTest::addColumn<bool>("atDefault");    // the game at the default path, else found
    QTest::addColumn<QString>("found");     // under the game's folder

    const QString cars = QStringLiteral("modloader/Cars/data/default.ide");
    const QString own = QStringLiteral("data/default.ide");
    QTest::newRow("one mod, the default path")
        << QStringList{"modloader.asi", cars} << QString() << true << cars;
    QTest::newRow("one mod, a game found")
        << QStringList{"scripts/modloader.asi", cars} << QString() << false << cars;
    QTest::newRow("two mods: merged over the game's")
        << QStringList{"modloader.asi", cars, "modloader/Trucks/default.ide"} << QString() << true
        << own;
    QTest::newRow("one mod, Mod Loader not loaded")
        << QStringList{cars} << QString() << true << own;
    // The same files as in the first row, but the ini raises doubt. The start then keeps to the
    // game's own file rather than one the game may not read.
    QTest::newRow("one mod that may not load")
        << QStringList{"modloader.asi", cars}
        << QStringLiteral("[Profiles.Default.Config]\nExcludeAllMods = true\n") << true << own;
    QTest::newRow("only an ignored mod")
        << QStringList{"modloader.asi", "modloader/_ignore/default.ide"} << QString() << true
        << own;
}

void TestModLoader::startTakesTheModsFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, ini);
    QFETCH(bool, atDefault);
    QFETCH(QString, found);

    QTemporaryDir root;
    // With atDefault unset nothing exists at the default path, so the game has to be found in the
    // library folder under home.
    const QString gameFolder =
        root.filePath(atDefault ? QStringLiteral("default")
                                : QStringLiteral("home/.local/share/Steam/steamapps/common/"
                                                 "Grand Theft Auto Vice City"));
    // The game's own file is created in each row. All files get the fixture's bytes, even
    // modloader.asi, which here counts by its name alone.
    for (const QString &file : files + QStringList{"data/default.ide"}) {
        QVERIFY(QDir().mkpath(QFileInfo(gameFolder + '/' + file).absolutePath()));
        QVERIFY(writeBytes(gameFolder + '/' + file, stockFixture()));
    }
    if (!ini.isEmpty())
        QVERIFY(writeBytes(gameFolder + QStringLiteral("/modloader/modloader.ini"), ini.toUtf8()));
    FinderInputs inputs;
    inputs.home = root.filePath(QStringLiteral("home"));

    const StartPaths paths =
        startPaths(inputs, native(root.filePath(QStringLiteral("default/data/default.ide"))));

    QCOMPARE(paths.definitionsFile, native(gameFolder + '/' + found));
    // The flag has to agree with the file taken: it is set in just those rows where the path is
    // the mod's and not the game's own.
    QCOMPARE(paths.modLoaderFile, found != QLatin1String("data/default.ide"));
    QVERIFY(paths.gameFound);
}

// With two mods merged over the game's file, a report names those whose lines the game takes
// instead, which change with the file's class.
void TestModLoader::reportsNameTheModsThatDecide()
{
    QTemporaryDir root;
    const QString gameFolder = root.filePath(QStringLiteral("VC"));
    const QString cars = gameFolder + QStringLiteral("/modloader/Cars/data/default.ide");
    const QString trucks = gameFolder + QStringLiteral("/modloader/Trucks/default.ide");
    QVERIFY(QDir().mkpath(gameFolder + QStringLiteral("/data")));
    // The game has no exe in this test, which counts as one the loader runs on.
    const QString own = stockFileIn(gameFolder + QStringLiteral("/data"));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/modloader.asi"), "MZ"));
    QVERIFY(QDir().mkpath(QFileInfo(cars).absolutePath()));
    QVERIFY(QDir().mkpath(QFileInfo(trucks).absolutePath()));
    QVERIFY(
        writeBytes(gameFolder + QStringLiteral("/modloader/modloader.ini"), ShippedIni.toUtf8()));
    // The bus as the game has it; the limousine already in traffic.
    QVERIFY(writeBytes(cars, modFile({stockLineOf(2)})));
    // The two mods are set up to take turns: after an add only Cars differs from the game's file,
    // with its stock Bus, and after a restore only Trucks, with its Stretch already in traffic.
    QVERIFY(writeBytes(trucks, modFile({ourLineOf(0)})));

    const AddOutcome added = addVehicles(own, selectionOf({0, 2}));
    QVERIFY(added.succeeded());
    QCOMPARE(readBytes(own), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    const AddedVehicles named = addedVehicles(selectionOf({0, 2}), added);
    // One file is named though two vehicles were added: for the Stretch, the line in Trucks has
    // the class just written.
    QCOMPARE(added.modLoader.files, QStringList{native(cars)});
    QVERIFY(!added.modLoader.unsure);
    QCOMPARE(messageFor(added, named),
             QStringLiteral("В игру успешно добавлены :\nStretch Bus\n\n"
                            "Mod Loader: в игре эти машины возьмутся из %1.")
                 .arg(native(cars)));

    // Back to the game's classes: now the limousine's mod differs.
    const RestoreOutcome restored = restoreVehicles(own);
    // The restore works from what the add above left beside the file, so the two steps cannot
    // change places.
    QCOMPARE(restored.status, RestoreOutcome::Status::Restored);
    QCOMPARE(readBytes(own), stockFixture());
    QCOMPARE(messageFor(restored),
             QStringLiteral("Восстановлены исходные строки машин: Stretch, Bus\n\n"
                            "Mod Loader: в игре эти машины возьмутся из %1.")
                 .arg(native(trucks)));

    // Where Mod Loader may leave a mod out, the report says "may".
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/modloader/modloader.ini"),
                       shippedWith("IncludeMods", "Trucks").toUtf8()));
    // The Bus goes back into traffic, and Cars decides as it did before. What differs is unsure,
    // set by the IncludeMods line, and with it the wording of the report.
    const AddOutcome may = addVehicles(own, selectionOf({2}));
    QVERIFY(may.succeeded());
    QCOMPARE(may.modLoader.files, QStringList{native(cars)});
    QVERIFY(may.modLoader.unsure);
    // named comes from the first add and holds two vehicles, which is why just the ending of the
    // report is compared. On failure the whole report is printed.
    QVERIFY2(messageFor(may, named)
                 .endsWith(QStringLiteral("\n\nMod Loader: в игре эти машины могут взяться из %1.")
                               .arg(native(cars))),
             qPrintable(messageFor(may, named)));

    // A mod's own file is no game's: nothing is merged over it.
    const AddOutcome inMod = addVehicles(cars, selectionOf({2}));
    // The path ends in data/default.ide, so by its shape Cars would be a game folder. No
    // modloader.asi lies in it, and so no mod is named.
    QVERIFY(inMod.succeeded());
    QCOMPARE(inMod.modLoader.files, QStringList());
}

void TestModLoader::followsModsOnlyWhereModLoaderRuns_data()
{
    QTest::addColumn<QByteArray>("exe"); // gta-vc.exe's bytes; empty: no exe
    QTest::addColumn<bool>("runs");

    // The number handed to gameExeHeader is what makes the header one edition's or another's. The
    // row without an exe and the one with an unknown number both count as running: only a known
    // other edition turns the mods off.
    QTest::newRow("1.0") << gameExeHeader(0x667BF0) << true;
    QTest::newRow("no exe") << QByteArray() << true;
    QTest::newRow("an exe of no known edition") << gameExeHeader(0x401000) << true;
    QTest::newRow("1.1") << gameExeHeader(0x667C40) << false;
    QTest::newRow("Steam") << gameExeHeader(0xA402ED) << false;
    QTest::newRow("Steam, decrypted") << gameExeHeader(0x666BA0) << false;
}

// Mod Loader loads mods only on the 1.0 exe, so elsewhere the game's own file counts; an exe
// that says nothing counts as 1.0.
void TestModLoader::followsModsOnlyWhereModLoaderRuns()
{
    QFETCH(QByteArray, exe);
    QFETCH(bool, runs);

    QTemporaryDir root;
    const QString gameFolder = root.filePath(QStringLiteral("VC"));
    QVERIFY(QDir().mkpath(gameFolder + QStringLiteral("/data")));
    const QString own = stockFileIn(gameFolder + QStringLiteral("/data"));
    if (!exe.isEmpty())
        QVERIFY(writeBytes(gameFolder + QStringLiteral("/gta-vc.exe"), exe));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/modloader.asi"), "MZ"));
    const QString cars = gameFolder + QStringLiteral("/modloader/Cars/data/default.ide");
    QVERIFY(QDir().mkpath(QFileInfo(cars).absolutePath()));
    QVERIFY(writeBytes(cars, modFile({stockLineOf(2)})));

    // One mod's file: the start takes it only where Mod Loader runs.
    const StartPaths start = startPaths(FinderInputs{}, native(own));
    // Cars is the only mod so far and would replace the game's file. On an edition without the
    // loader the start stays with the game's own, and modLoaderNotRunning tells the caller why.
    QCOMPARE(start.definitionsFile, native(runs ? cars : own));
    QCOMPARE(start.modLoaderFile, runs);
    QCOMPARE(start.modLoaderNotRunning, !runs);

    // Two mods merged over the game's file: a report's tail only where they load.
    const QString trucks = gameFolder + QStringLiteral("/modloader/Trucks/default.ide");
    QVERIFY(QDir().mkpath(QFileInfo(trucks).absolutePath()));
    QVERIFY(writeBytes(trucks, modFile({ourLineOf(0)})));
    // With a second mod the files are merged and the start would take the game's own file in
    // either case, yet the flag still tells whether the mods load.
    QCOMPARE(startPaths(FinderInputs{}, native(own)).modLoaderNotRunning, !runs);
    const AddOutcome added = addVehicles(own, selectionOf({0, 2}));
    QVERIFY(added.succeeded());
    // As in reportsNameTheModsThatDecide, Cars decides after the add and Trucks after the restore.
    // Where the loader does not run, both lists are empty and the report does not mention it.
    QCOMPARE(added.modLoader.files, runs ? QStringList{native(cars)} : QStringList());
    const AddedVehicles named = addedVehicles(selectionOf({0, 2}), added);
    QCOMPARE(messageFor(added, named).contains(QLatin1String("Mod Loader")), runs);
    const RestoreOutcome restored = restoreVehicles(own);
    QCOMPARE(restored.status, RestoreOutcome::Status::Restored);
    QCOMPARE(restored.modLoader.files, runs ? QStringList{native(trucks)} : QStringList());
    QCOMPARE(messageFor(restored).contains(QLatin1String("Mod Loader")), runs);
}

void TestModLoader::looksAtTheGameOnceForEachAction_data()
{
    QTest::addColumn<QString>("action");        // the Add child's, or velmora-cli's
    QTest::addColumn<QStringList>("arguments"); // velmora-cli's, {file} and {game} in them
    // A restore needs the copy an add makes, so its rows have this set. The rows for add have it
    // too, to include the handling of an older copy in what is counted.
    QTest::addColumn<bool>("backup");           // an earlier Add's copy beside the file
    // -1 is for actions that write the file and read it again as part of their work; for them just
    // the exe and the folders are counted.
    QTest::addColumn<int>("fileReads");         // opens of the game's file to read; -1: not counted

    const QStringList none;
    // An Add reads its file again to check what it wrote.
    QTest::newRow("an Add") << "add" << none << false << -1;
    QTest::newRow("a restore") << "restore" << none << true << -1;
    QTest::newRow("velmora-cli status") << "cli" << QStringList{"status", "{file}"} << false << 1;
    // The copy judged against the file read for the states.
    QTest::newRow("velmora-cli status, a backup beside")
        << "cli" << QStringList{"status", "{file}"} << true << 1;
    // The path's look reads the setup for the Add, the restore and the look after them.
    QTest::newRow("velmora-cli add, the game's folder given")
        << "cli" << QStringList{"add", "stretch", "bus", "--path", "{game}"} << true << -1;
    QTest::newRow("velmora-cli add --json, the game's folder given")
        << "cli" << QStringList{"add", "stretch", "bus", "--path", "{game}", "--json"} << true
        << -1;
    QTest::newRow("velmora-cli add --json, the file given")
        << "cli" << QStringList{"add", "stretch", "bus", "--path", "{file}", "--json"} << true
        << -1;
    QTest::newRow("velmora-cli restore, the game's folder given")
        << "cli" << QStringList{"restore", "{game}"} << true << -1;
    QTest::newRow("velmora-cli restore, the file given")
        << "cli" << QStringList{"restore", "{file}"} << true << -1;
}

// Each action reads the exe and lists the mods' folder once for all its needs, and status
// the file once, counted in the system's calls.
void TestModLoader::looksAtTheGameOnceForEachAction()
{
#ifndef Q_OS_LINUX
    // Elsewhere the body below is not compiled at all, so the row is reported as skipped and not
    // as passed.
    QSKIP("strace counts the calls on Linux only");
#else
    QFETCH(QString, action);
    QFETCH(QStringList, arguments);
    QFETCH(bool, backup);
    QFETCH(int, fileReads);
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir root;
    const QString gameFolder = root.filePath(QStringLiteral("VC"));
    QVERIFY(QDir().mkpath(gameFolder + QStringLiteral("/data/maps")));
    const QString own = stockFileIn(gameFolder + QStringLiteral("/data"));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/gta-vc.exe"), gameExeHeader(0x667BF0)));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/modloader.asi"), "MZ"));
    // These lists name their files in upper case with backslashes, while the files on disk have
    // lower-case names.
    QVERIFY(
        writeBytes(gameFolder + QStringLiteral("/data/default.dat"), "IDE DATA\\DEFAULT.IDE\r\n"));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/data/gta_vc.dat"),
                       "IDE DATA\\MAPS\\GENERIC.IDE\r\n"));
    QVERIFY(writeBytes(gameFolder + QStringLiteral("/data/maps/generic.ide"), "objs\r\nend\r\n"));
    // Two mods make the files merge, so an action has to list both folders and read both files to
    // tell which decides. That gives it the most reason to look twice.
    for (const QString &mod : {QStringLiteral("Cars"), QStringLiteral("Trucks")}) {
        const QString file = gameFolder + QStringLiteral("/modloader/%1/default.ide").arg(mod);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(writeBytes(file, modFile({stockLineOf(2)})));
    }
    // The copy comes from a real add in this process, before strace starts, so its opens are not
    // in the trace.
    if (backup)
        QVERIFY(addVehicles(own, selectionOf({0, 2})).succeeded());
    // An Add's vehicles out of traffic again: it has them to add.
    if (arguments.value(0) == QLatin1String("add"))
        QVERIFY(writeBytes(own, stockFixture()));

    const QString trace = root.filePath(QStringLiteral("trace"));
    QStringList command;
    if (action == QLatin1String("cli")) {
        // The command-line program is expected one folder above the test's own; if it is not
        // there, the exit code below is not 0 and the row fails.
        command << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../velmora-cli"));
        for (QString argument : arguments)
            command << argument.replace(QLatin1String("{file}"), own)
                           .replace(QLatin1String("{game}"), gameFolder);
        command << QStringList{"--lang", "ru"};
    } else {
        // One child program does both jobs: it adds unless --restore is passed, and its vehicles
        // are given in both cases.
        command = QStringList{addChildProgram()} +
                  addChildArguments(own, selectionOf({0, 2}),
                                    action == QLatin1String("restore") ? QStringList{"--restore"}
                                                                       : QStringList());
    }
    QProcess child;
    // LeakSanitizer cannot run in a process that strace already traces.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The option is appended to those already set, so the caller's own stay in force.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(environment);
    // -f follows threads and child processes as well, and -o keeps the trace apart from what the
    // program prints. Only openat is traced, the call behind the C library's open and opendir.
    child.start(QStringLiteral("strace"),
                QStringList{"-f", "-qq", "-e", "trace=openat", "-o", trace} + command);
    QVERIFY(child.waitForFinished(60000));
    // strace passes on the exit code of the program it ran, so this checks the action itself.
    QCOMPARE(child.exitCode(), 0);
    const QString calls = QString::fromUtf8(readBytes(trace));
    // Counts one match for each traced call, as a dot does not cross a line end. The path is
    // escaped and stands between quotes, so modloader does not match modloader/Cars. The flag is
    // left as a pattern: the last check passes a look-behind that wants the closing bracket
    // without O_DIRECTORY before it. Failed opens count too, since the result is not looked at.
    const auto opened = [&calls](const QString &path, const char *flag) {
        const QRegularExpression call(
            QStringLiteral("openat\\(.*\"%1\", [^)]*%2")
                .arg(QRegularExpression::escape(path), QLatin1String(flag)));
        return calls.count(call);
    };
    QCOMPARE(opened(gameFolder + QStringLiteral("/gta-vc.exe"), "O_RDONLY"), 1);
    // Each folder is checked by itself: the top one could be listed once while a mod's is walked
    // twice, for instance for the setup and again for the report.
    QCOMPARE(opened(gameFolder + QStringLiteral("/modloader"), "O_DIRECTORY"), 1);
    QCOMPARE(opened(gameFolder + QStringLiteral("/modloader/Cars"), "O_DIRECTORY"), 1);
    // Opened to be read: a look for a folder of that name is none.
    if (fileReads >= 0)
        QCOMPARE(opened(own, "(?<!O_DIRECTORY)\\)"), fileReads);
#endif
}

// This main creates a QCoreApplication, which installLanguage and applicationDirPath need, and no
// display.
QTEST_GUILESS_MAIN(TestModLoader)
#include "tst_modloader.moc"
