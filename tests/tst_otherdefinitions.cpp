/*
 * Builds small game folders and checks what is learnt from the IDE files a game reads besides its
 * own default.ide: which of them set a vehicle again later, how many models of each class they
 * hold, and which could not be read or reached. The first tests feed plain text and lists to the
 * dat reader, the merge and the evaluation; the later ones work on files on disk, and several end
 * in an Add or a Restore and its message. Order carries the meaning throughout: a file after the
 * game's own overrides it, one before it does not, yet both count towards the class limit.
 * Messages are compared in Russian, so that language has to be installed before the tests run.
 */
#include "addmessages.h"
#include "find/otherdefinitions.h"
#include "fixture.h"
#include "language.h"
#include "operations/addoperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

using Contents = QMap<QString, QByteArray>; // each IDE file's text, by its path in the dat
using Later = QList<std::pair<QString, Selection>>;
using Sizes = QList<std::pair<QString, qint64>>; // IDE files in the dat's order, each's size

// A map's definitions file: objects, and a cars section of these lines.
QByteArray mapFile(const QList<QByteArray> &cars, const QByteArray &objects = {})
{
    // The objects come in a section of their own, closed before cars opens, so a caller can put a
    // line with a vehicle's id where it must not count as a vehicle.
    QByteArray text = "# a map's definitions\r\nobjs\r\n" + objects + "end\r\ncars\r\n";
    for (const QByteArray &line : cars)
        text += line + "\r\n";
    return text + "end\r\n";
}

// The line comes out of the fixture itself, so a map file built with it sets the vehicle just as
// default.ide does: index 2 gives the bus in its stock class, big.
QByteArray stockLineOf(int index)
{
    return stockLine(stockFixture(), vehicleEntry(std::size_t(index)));
}

// n models of a class, each of its own id.
QList<QByteArray> models(const QByteArray &trafficClass, int n)
{
    // Each line has thirteen fields, the class being the eighth. Ids count up from 1000, away from
    // those of the vehicles an Add handles, such as 139 or 161, so the lines add to a class's
    // tally without setting one of those vehicles.
    QList<QByteArray> lines;
    for (int i = 0; i < n; ++i)
        lines << QByteArray::number(1000 + i) + ", car" + QByteArray::number(i) +
                     ", car, car, CAR, CAR, null, " + trafficClass + ", 10, 7, 0, 40, 0.8";
    return lines;
}

// Names the game's own default.ide. Files named in gta_vc.dat are expected to rank after it, which
// is what makes them later files in the tests below. The TEXDICTION line is of another kind and
// must yield no path.
const QByteArray defaultDat = "# the game's own definitions\r\nIDE DATA\\DEFAULT.IDE\r\n"
                              "TEXDICTION MODELS\\MISC.TXD\r\n";

// A game folder of a stock-shaped data\default.ide and the given files.
class Game {
public:
    explicit Game(const QMap<QString, QByteArray> &files)
    {
        // The path can be made here because root, though declared after own, is constructed before
        // this body runs.
        own = root.filePath(QStringLiteral("VC/data/default.ide"));
        put(QStringLiteral("data/default.ide"), stockFixture());
        for (auto it = files.begin(); it != files.end(); ++it)
            put(it.key(), it.value());
    }
    void put(const QString &file, const QByteArray &bytes)
    {
        const QString path = root.filePath(QStringLiteral("VC/") + file);
        // A file may lie in folders that do not exist yet, as modloader/Limos/data does, and
        // opening it for writing would not create them. For a folder already there mkpath simply
        // succeeds.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, bytes);
    }
    // Full path of default.ide, the only thing the Add, the Restore and the look are given: they
    // find the rest of the game folder from it. It points to something only while this Game lives.
    QString own;

private:
    // Deletes the folder with everything in it when the Game is destroyed.
    QTemporaryDir root;
};

// The bytes this process has read so far, from /proc (-1 where there is none).
qint64 bytesReadSoFar()
{
    // The rchar counter grows with each read call, whether or not the disk was touched, so the
    // difference of two results measures the reads between them. Reading this file counts as well,
    // a trifle beside the margin the caller allows.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// The macro would split a template type at its comma, hence the aliases. Once declared, the types
// can serve as test columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Contents)
Q_DECLARE_METATYPE(Later)
Q_DECLARE_METATYPE(ClassTally)
Q_DECLARE_METATYPE(Sizes)

class TestOtherDefinitions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the other slots, then calls each _data slot ahead of
    // its namesake and runs the namesake once per row.
    void initTestCase();
    void readsTheDatFilesAsTheGame_data();
    void readsTheDatFilesAsTheGame();
    void mergesAsModLoader_data();
    void mergesAsModLoader();
    void findsWhatTheOtherFilesSet_data();
    void findsWhatTheOtherFilesSet();
    void reportsTheFilesReadLater_data();
    void reportsTheFilesReadLater();
    void countsTheClassesOfEveryFile();
    void readsABigFileInParts();
    void boundsTheReadsOfOneLook_data();
    void boundsTheReadsOfOneLook();
    void opensNoFIFO();
    void leavesAnotherGamesFileAlone_data();
    void leavesAnotherGamesFileAlone();
};

void TestOtherDefinitions::initTestCase()
{
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::Russian));
}

void TestOtherDefinitions::readsTheDatFilesAsTheGame_data()
{
    QTest::addColumn<QByteArray>("dat");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("default.dat") << defaultDat << QStringList{"DATA\\DEFAULT.IDE"};
    // A line starting with # does not begin with the word, so the old map stays out, as do IPL and
    // COLFILE lines. Paths come out in the dat's order and spelling.
    QTest::newRow("gta_vc.dat's lines, comments and other kinds among them")
        << QByteArray("# the maps\r\nIDE DATA\\MAPS\\generic.ide\r\n#IDE DATA\\MAPS\\OLD.IDE\r\n"
                      "IPL DATA\\MAPS\\generic.ipl\r\nCOLFILE 0 MODELS\\COLL\\GENERIC.COL\r\n"
                      "IDE DATA\\MAPS\\bridge\\bridge.IDE\r\n")
        << QStringList{"DATA\\MAPS\\generic.ide", "DATA\\MAPS\\bridge\\bridge.IDE"};
    // Blanks before the word and around the path are dropped, slashes stay as written, and a last
    // line without a break still counts.
    QTest::newRow("blanks around, LF, no final break")
        << QByteArray("  \tIDE   data/maps/a.ide \t\nIDE DATA\\B.IDE")
        << QStringList{"data/maps/a.ide", "DATA\\B.IDE"};
    // The loader compares the first letters only, case and all, and takes the path from the
    // fifth byte on.
    QTest::newRow("the word's case, and what follows it")
        << QByteArray("ide DATA\\A.IDE\r\nIde DATA\\B.IDE\r\nIDE\r\nIDEX DATA\\C.IDE\r\n")
        << QStringList{"DATA\\C.IDE"};
    // The length is passed because a constructor working from the pointer alone would stop at the
    // NUL: 17 bytes for the first line, 14 up to the NUL, then 1, 11 and 2 make 45.
    QTest::newRow("commas are blanks to it, and a NUL ends the line")
        << QByteArray("IDE DATA\\A.IDE,\r\nIDE DATA\\B.IDE\0 DATA\\C.IDE\r\n", 45)
        << QStringList{"DATA\\A.IDE", "DATA\\B.IDE"};
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

void TestOtherDefinitions::readsTheDatFilesAsTheGame()
{
    QFETCH(QByteArray, dat);
    QFETCH(QStringList, files);
    QCOMPARE(ideFilesIn(dat), files);
}

void TestOtherDefinitions::mergesAsModLoader_data()
{
    QTest::addColumn<QStringList>("game");
    QTest::addColumn<QList<QStringList>>("mods");
    QTest::addColumn<QStringList>("merged");

    const QStringList game{"DATA\\MAPS\\generic.ide", "DATA\\MAPS\\bridge.ide"};
    QTest::newRow("no mod") << game << QList<QStringList>() << game;
    // The mod's dat leaves out bridge.ide, yet the game's list stays whole: a mod can only add.
    // Its new file goes behind all of the game's.
    QTest::newRow("a mod's own file, after the game's")
        << game << QList<QStringList>{{"DATA\\MAPS\\generic.ide", "DATA\\MAPS\\BUSES.IDE"}}
        << game + QStringList{"DATA\\MAPS\\BUSES.IDE"};
    // Paths are compared without regard to case or kind of slash, and the first spelling met is
    // kept. GENERIC.IDE is already the game's, the second mod's a.ide is already the first mod's,
    // so just A.IDE and B.IDE are added.
    QTest::newRow("the same file in another case and slash, from two mods")
        << game
        << QList<QStringList>{{"data/maps/GENERIC.IDE", "DATA\\MAPS\\A.IDE"},
                              {"data/maps/a.ide", "DATA\\MAPS\\B.IDE"}}
        << game + QStringList{"DATA\\MAPS\\A.IDE", "DATA\\MAPS\\B.IDE"};
    QTest::newRow("no dat of the game's: the mods'")
        << QStringList() << QList<QStringList>{{"DATA\\MAPS\\A.IDE"}}
        << QStringList{"DATA\\MAPS\\A.IDE"};
}

void TestOtherDefinitions::mergesAsModLoader()
{
    QFETCH(QStringList, game);
    QFETCH(QList<QStringList>, mods);
    QFETCH(QStringList, merged);
    QCOMPARE(mergedIdeFiles(game, mods), merged);
}

// The IDE files in the game's order, their contents, and what all but the game's own set.
void TestOtherDefinitions::findsWhatTheOtherFilesSet_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Contents>("contents");
    QTest::addColumn<Later>("later");
    QTest::addColumn<int>("normal"); // models of class normal in the other files
    QTest::addColumn<bool>("unreadable");

    const QString own = QStringLiteral("DATA\\DEFAULT.IDE");
    const QString buses = QStringLiteral("DATA\\MAPS\\BUSES.IDE");
    const QString generic = QStringLiteral("DATA\\MAPS\\generic.ide");
    // The bus and the rancher keep their stock classes here, so the normal models expected below
    // come from generic.ide alone. The own file has no contents at all, and still the rows do not
    // expect it to be reported as unreadable.
    const Contents busesAndGeneric{{buses, mapFile({stockLineOf(2), stockLineOf(7)})},
                                   {generic, mapFile(models("normal", 2))}};
    QTest::newRow("a later file sets the bus and the rancher again")
        << QStringList{own, generic, buses} << busesAndGeneric
        << Later{{buses, selectionOf({2, 7})}} << 2 << false;
    // Coming before the own file changes who wins, not what is counted: nothing is later, but
    // generic.ide's two models still are in the tally.
    QTest::newRow("an earlier one is read over by the game's own")
        << QStringList{buses, own, generic} << busesAndGeneric << Later{} << 2 << false;
    QTest::newRow("the own file in another case and slash")
        << QStringList{buses, "data/Default.ide", generic} << busesAndGeneric << Later{} << 2
        << false;
    // The id 161 stands in the objs section, so it must not be taken for the bus; the one model in
    // cars is counted as usual.
    QTest::newRow("an objs line numbered as the bus sets no vehicle")
        << QStringList{own, buses}
        << Contents{{buses, mapFile(models("normal", 1), "161, bus_stop, signs, 150, 0\r\n")}}
        << Later{} << 1 << false;
    // The game reads a file named twice twice: its models count twice.
    QTest::newRow("a file named twice") << QStringList{own, generic, "data\\maps\\GENERIC.IDE"}
                                        << busesAndGeneric << Later{} << 4 << false;
    // The bus file has no entry in the contents, so its scan fails. That sets the flag without
    // ending the look: generic.ide, named after it, still gives its two models.
    QTest::newRow("a file that cannot be read")
        << QStringList{own, buses, generic} << Contents{{generic, busesAndGeneric[generic]}}
        << Later{} << 2 << true;
}

void TestOtherDefinitions::findsWhatTheOtherFilesSet()
{
    QFETCH(QStringList, files);
    QFETCH(Contents, contents);
    QFETCH(Later, later);
    QFETCH(int, normal);
    QFETCH(bool, unreadable);

    // The evaluation asks for each file through this function instead of the disk. An empty
    // optional stands for a file that cannot be read, as against one that was read and holds
    // nothing.
    const OtherDefinitions others = otherDefinitionsOf(files, [&contents](const QString &file) {
        const auto it = contents.find(file);
        return it == contents.end() ? std::nullopt : std::optional(scanDefinitions(*it));
    });
    QCOMPARE(others.later, later);
    QCOMPARE(others.classes[std::size_t(classIndexOf("normal"))], normal);
    QCOMPARE(others.unreadable, unreadable);
}

// gta_vc.dat names a later IDE file with the bus, in another case than the disk's; a mod's
// gta_vc.dat may name one more, which counts where Mod Loader runs.
void TestOtherDefinitions::reportsTheFilesReadLater_data()
{
    QTest::addColumn<bool>("modLoader");
    QTest::addColumn<QStringList>("later");

    QTest::newRow("without Mod Loader") << false << QStringList{"DATA\\MAPS\\BUSES.IDE"};
    QTest::newRow("under Mod Loader, with a mod's gta_vc.dat")
        << true << QStringList{"DATA\\MAPS\\BUSES.IDE", "DATA\\MAPS\\LIMOS.IDE"};
}

void TestOtherDefinitions::reportsTheFilesReadLater()
{
    QFETCH(bool, modLoader);
    QFETCH(QStringList, later);

    // The limousine's file is named only in the mod's dat, which repeats the game's lines and adds
    // one. The own file comes from default.dat, so both BUSES.IDE and LIMOS.IDE rank after it.
    const QByteArray gtaVcDat = "IDE DATA\\MAPS\\generic.ide\r\nIPL DATA\\MAPS\\generic.ipl\r\nIDE "
                                "DATA\\MAPS\\BUSES.IDE\r\n";
    Game game({{"data/default.dat", defaultDat},
               {"data/gta_vc.dat", gtaVcDat},
               {"data/maps/generic.ide", mapFile(models("normal", 1))},
               {"data/maps/buses.ide", mapFile({stockLineOf(2)})},
               {"data/maps/limos.ide", mapFile({stockLineOf(0)})},
               {"modloader/Limos/data/gta_vc.dat", gtaVcDat + "IDE DATA\\MAPS\\LIMOS.IDE\r\n"}});
    // The modloader folder is there in both rows; this file alone decides whether the mod's dat
    // counts.
    if (modLoader)
        game.put(QStringLiteral("modloader.asi"), "MZ");

    const AddOutcome added = addVehicles(game.own, selectionOf({0, 2}));
    QVERIFY(added.succeeded());
    // A later file does not stop the Add: default.ide gets its lines all the same, and the outcome
    // merely names the files that will win over them.
    QCOMPARE(readBytes(game.own), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    QCOMPARE(added.laterFiles, later);
    const AddedVehicles named = addedVehicles(selectionOf({0, 2}), added);
    QCOMPARE(messageFor(added, named),
             QStringLiteral("В игру успешно добавлены :\nStretch Bus\n\nИгра возьмёт эти машины "
                            "из %1: там их строки читаются позже.")
                 .arg(later.join(u'\n')));
    // Only the ticked vehicles' files are named.
    const AddOutcome rancher = addVehicles(game.own, selectionOf({7}));
    // The rancher stands in neither map file, so BUSES.IDE must not be named for it although it
    // overrides the bus.
    QVERIFY(rancher.succeeded());
    QCOMPARE(rancher.laterFiles, QStringList());

    // This undoes both Adds, the rancher's too. Since no later file sets the rancher, the list is
    // the same as for the first Add.
    const RestoreOutcome restored = restoreVehicles(game.own);
    QCOMPARE(restored.status, RestoreOutcome::Status::Restored);
    QCOMPARE(restored.laterFiles, later);
    QVERIFY2(messageFor(restored).endsWith(
                 QStringLiteral("\n\nИгра возьмёт эти машины из %1: там их строки читаются позже.")
                     .arg(later.join(u'\n'))),
             qPrintable(messageFor(restored)));
}

// The game counts the models of every IDE file it reads, so the limit holds over them all.
void TestOtherDefinitions::countsTheClassesOfEveryFile()
{
    Game game({{"data/default.dat", defaultDat},
               {"data/gta_vc.dat", "IDE DATA\\MAPS\\GENERIC.IDE\r\nIDE DATA\\MAPS\\TAXIS.IDE\r\n"},
               // The stock-shaped file has 11 of class normal.
               {"data/maps/generic.ide", mapFile(models("normal", 14))},
               {"data/maps/taxis.ide", mapFile(models("taxi", 27))}});
    // 11 of class normal in default.ide and 14 in generic.ide make 25, just the limit. The bus
    // would move from big to normal as the 26th, so the Add is refused as a whole and the file
    // stays as it was.
    const AddOutcome refused = addVehicles(game.own, selectionOf({2}));
    QCOMPARE(refused.status, AddOutcome::Status::ClassesFull);
    QCOMPARE(messageFor(refused),
             QStringLiteral("Ошибка! В игре не больше 25 машин одного класса, а в классе normal "
                            "их стало бы 26.\nСнимите флажки у машин этого класса: Bus.\n"
                            "Файл не изменён."));
    QCOMPARE(readBytes(game.own), stockFixture());

    // The limousine goes into another class, so the full class normal does not matter to it. The
    // 27 taxis are over the limit already, but the Add puts nothing there: it succeeds and only
    // reports them.
    const AddOutcome added = addVehicles(game.own, selectionOf({0}));
    QVERIFY(added.succeeded());
    const AddedVehicles named = addedVehicles(selectionOf({0}), added);
    QCOMPARE(messageFor(added, named),
             QStringLiteral("В игру успешно добавлены :\nStretch\n\nВ классе taxi уже 27 машин, а "
                            "игра держит не больше 25."));
}

// A line across a big file's first megabyte is read whole, and every class after it.
void TestOtherDefinitions::readsABigFileInParts()
{
    const QByteArray filler = "# a line of a big map file, without any vehicle in it\r\n";
    // A megabyte ends a part whatever power of two up to it the parts are.
    const qsizetype busAt = 1024 * 1024 - 40;
    QByteArray big = "objs\r\nend\r\ncars\r\n";
    while (big.size() + filler.size() < busAt)
        big += filler;
    // A comment line fills the gap exactly; the 3 taken off are the # and the line break. With 54
    // bytes left it gets 51 dashes, and the check below confirms that the bus starts where it
    // should.
    big += "#" + QByteArray(busAt - big.size() - 3, '-') + "\r\n";
    QVERIFY(big.size() == busAt);
    big += stockLineOf(2) + "\r\n";
    for (const QByteArray &line : models("poorfamily", 3000))
        big += line + "\r\n";
    big += "end\r\n";
    Game game({{"data/default.dat", defaultDat},
               {"data/gta_vc.dat", "IDE DATA\\MAPS\\BIG.IDE\r\n"},
               {"data/maps/big.ide", big}});

    const OtherDefinitions others = otherDefinitionsFor(game.own);
    // Reading in parts has to give the same tally as scanning the whole text at once. The bus
    // among the later vehicles shows that its line, which begins 40 bytes before the megabyte, was
    // not cut in two.
    QCOMPARE(others.classes, scanDefinitions(big).classes);
    QCOMPARE(others.classes[std::size_t(classIndexOf("poorfamily"))], 3000);
    QCOMPARE(others.later, (Later{{"DATA\\MAPS\\BIG.IDE", selectionOf({2})}}));
}

// Sparse files of zeros after one with three taxis, and the file the look stops at.
void TestOtherDefinitions::boundsTheReadsOfOneLook_data()
{
    QTest::addColumn<Sizes>("files");
    QTest::addColumn<QString>("stoppedAt");

    constexpr qint64 MiB = 1024 * 1024;
    // Sixteen files, each 1024 bytes short of a MiB, leave 16 KiB of 16 MiB for the small taxis
    // file. One MiB more, in LAST.IDE, cannot fit.
    Sizes within, past;
    for (int i = 0; i < 16; ++i)
        within << std::pair(QStringLiteral("DATA\\MAPS\\PART%1.IDE").arg(i), MiB - 1024);
    past = within;
    past << std::pair(QStringLiteral("DATA\\MAPS\\LAST.IDE"), qint64(1024 * 1024));
    QTest::newRow("files within the bound together") << within << QString();
    QTest::newRow("the file that passes it") << past << QStringLiteral("DATA\\MAPS\\LAST.IDE");
    Sizes named;
    // A small file comes first, then one huge file under two spellings in turn. The first of the
    // 200 is the lower-case one, so that is the spelling to be reported, and the repeats must not
    // start the reading anew.
    named << std::pair(QStringLiteral("DATA\\MAPS\\SMALL.IDE"), qint64(4096));
    for (int i = 0; i < 200; ++i)
        named << std::pair(i % 2 ? QStringLiteral("DATA\\MAPS\\HUGE.IDE")
                                 : QStringLiteral("data/maps/huge.ide"),
                           qint64(2048) * MiB);
    QTest::newRow("a sparse 2 GiB file named 200 times")
        << named << QStringLiteral("data/maps/huge.ide");
}

// One look reads at most OtherFilesBound bytes of other IDE files, naming where it stopped.
void TestOtherDefinitions::boundsTheReadsOfOneLook()
{
    QFETCH(Sizes, files);
    QFETCH(QString, stoppedAt);

    QByteArray dat = "IDE DATA\\MAPS\\TAXIS.IDE\r\n";
    for (const auto &[name, size] : files)
        dat += "IDE " + name.toLatin1() + "\r\n";
    Game game({{"data/default.dat", defaultDat},
               {"data/gta_vc.dat", dat},
               {"data/maps/taxis.ide", mapFile(models("taxi", 3))}});
    const QString maps = QFileInfo(game.own).absolutePath() + QStringLiteral("/maps/");
    for (const auto &[name, size] : files) {
        // Takes the name after the last backslash and then after the last slash, so HUGE.IDE and
        // huge.ide, in whichever style of path, end up as one file. Resizing an empty file upwards
        // gives zeros without writing them.
        QFile file(maps + QString(name).section(QLatin1Char('\\'), -1).section(u'/', -1).toLower());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }

    // Taken after the fixture is complete, so that only the look lies between the two readings.
    const qint64 before = bytesReadSoFar();
    const OtherDefinitions others = otherDefinitionsFor(game.own);
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(others.stoppedAt, stoppedAt);
    // The taxis file comes before the one that passes the bound, so stopping must not lose what
    // was counted by then.
    QCOMPARE(others.classes[std::size_t(classIndexOf("taxi"))], 3);
    // The bound, the dat files and a folder's listings: nothing of the rest.
    if (before >= 0)
        QVERIFY2(read <= OtherFilesBound + 1024 * 1024, qPrintable(QString::number(read)));

    // An Add goes on with what the look read, and its report names where it stopped.
    const AddOutcome added = addVehicles(game.own, selectionOf({0}));
    QVERIFY(added.succeeded());
    QCOMPARE(added.otherFilesStoppedAt, stoppedAt);
    const AddedVehicles named = addedVehicles(selectionOf({0}), added);
    const QString tail = QStringLiteral("\n\nVelmora прочла не все файлы IDE игры: больше 16 МБ. "
                                        "Она остановилась на %1, и машины в нём и после него не "
                                        "посчитаны.")
                             .arg(stoppedAt);
    // Checked both ways: the notice ends the message where the look stopped, and is not there
    // where it read everything.
    QCOMPARE(messageFor(added, named).endsWith(tail), !stoppedAt.isEmpty());
    // A notice in other words would also fail to end with the tail, so for a complete look the
    // size itself must not occur.
    QCOMPARE(messageFor(added, named).contains(u"16 МБ"), !stoppedAt.isEmpty());
}

// A FIFO named as an IDE file is never opened, so its waiting writer is not released.
void TestOtherDefinitions::opensNoFIFO()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no FIFO in a folder");
#else
    Game game(
        {{"data/default.dat", defaultDat}, {"data/gta_vc.dat", "IDE DATA\\MAPS\\PIPE.IDE\r\n"}});
    const QString fifo = QFileInfo(game.own).absolutePath() + QStringLiteral("/maps/pipe.ide");
    QVERIFY(QDir().mkpath(QFileInfo(fifo).absolutePath()));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    std::atomic<pid_t> writerId{0};
    std::atomic<bool> released{false};
    // Opening a FIFO for writing blocks until some reader opens it. The flag after the call
    // therefore shows whether anything in this process opened the pipe to read. The thread's id is
    // stored first, for the check below needs it while the thread is stuck.
    std::thread writer([&] {
        writerId = ::gettid();
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        released = true;
        if (fd >= 0)
            ::close(fd);
    });
    // Waiting in its open, as the kernel says.
    const auto waiting = [&] {
        QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(writerId.load()));
        return writerId != 0 && wchan.open(QIODevice::ReadOnly) &&
               wchan.readAll().contains("wait_for_partner");
    };
    // Without this wait the look could be over before the writer reached its open, and the flag
    // would be false whatever the look did.
    QTRY_VERIFY(waiting());

    const OtherDefinitions others = otherDefinitionsFor(game.own);
    const AddOutcome added = addVehicles(game.own, selectionOf({0}));
    QVERIFY(!released);
    // Let it go: a reader that does not wait.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
    // The pipe counts as a file that could not be read, not as the place where the bound was
    // reached, and it does not keep the Add from succeeding.
    QVERIFY(others.unreadable);
    QVERIFY(others.stoppedAt.isEmpty());
    QVERIFY(added.succeeded());
#endif
}

void TestOtherDefinitions::leavesAnotherGamesFileAlone_data()
{
    QTest::addColumn<QByteArray>("text");

    // GTA III's: no anims, the class seventh, lines with our vehicles' ids.
    QByteArray thirds = "# another game's vehicles\r\nobjs\r\nend\r\ncars\r\n";
    // Every vehicle's id is there, in a cars section, but with twelve words to the line where Vice
    // City has thirteen. The ids alone must therefore not make the file ours.
    for (const VehicleEntry &entry : vehicleTable())
        thirds += QByteArray(entry.key.data(), qsizetype(entry.key.size())) +
                  ",\tcar,\tcar,\tcar,\tCAR,\tCAR,\tnormal,\t10,\t7,\t0,\t250,\t0.8\r\n";
    thirds += "120,\tpredator,\tpredator,\tboat,\tPREDATOR,\tPREDATO,\tignore,\t10,\t7,\t0\r\n"
              "126,\tdodo,\tdodo,\tplane,\tDODO,\tDODO,\tignore,\t10,\t7,\t0,\t-1\r\nend\r\n";
    QTest::newRow("GTA III's") << thirds;
    // The limousine's id appears only as an object, and there is no cars section.
    QTest::newRow("San Andreas's")
        << QByteArray("objs\r\n139, stretch_sign, signs, 150, 0\r\nend\r\ntobj\r\nend\r\n");
}

void TestOtherDefinitions::leavesAnotherGamesFileAlone()
{
    QFETCH(QByteArray, text);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), text);
    const QString message = QStringLiteral(
        "Ошибка! Это файл default.ide другой игры, не GTA: Vice City.\nФайл не изменён.");
    const AddOutcome added = addVehicles(path, allEntries());
    QCOMPARE(added.status, AddOutcome::Status::OtherGame);
    QCOMPARE(messageFor(added), message);
    // No backup or temporary file may be left beside a file that was refused.
    QCOMPARE(entriesOf(dir.path()), QStringList{"default.ide"});
    QCOMPARE(readBytes(path), text);

    // Even beside a backup of a Vice City file: the restore changes nothing.
    QVERIFY(writeBytes(backupPathOf(path), stockFixture()));
    // The backup alone would allow a restore; the file now in place is what decides, and it is
    // another game's.
    const RestoreOutcome restored = restoreVehicles(path);
    QCOMPARE(restored.status, RestoreOutcome::Status::OtherGame);
    QCOMPARE(messageFor(restored), message);
    QCOMPARE(readBytes(path), text);
}

// Creates the QCoreApplication that initTestCase installs the language on, without needing a
// display. The moc include follows because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestOtherDefinitions)
#include "tst_otherdefinitions.moc"
