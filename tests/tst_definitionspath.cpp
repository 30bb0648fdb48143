/*
 * Checks how the text given for a path becomes the definitions file to open. Both tests build a
 * fresh temporary folder for each data row. The first passes the text to definitionsPath and
 * expects the file itself, or the folder unchanged where no file can stand for it. The second
 * passes it to gameFileWithHintFor and gameFileFor, which must agree, and checks the Mod Loader
 * and Definitive Edition answers too. Rows are written before their folder exists, so they hold
 * placeholders or relative paths that are completed when the row runs.
 */
#include "fixture.h"
#include "operations/addoperation.h"
#include "operations/definitionspath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

// Laid out under a folder standing for the disk: ROOT in the texts, URL its file: URL.
struct Layout {
    QStringList files;   // stock files
    QStringList folders; // empty folders
    QStringList fifos;
    QStringList backups; // stock files with a whole Velmora backup beside them, then removed
};

QString rooted(QString text, const QString &root)
{
    text.replace(QLatin1String("URL"), QUrl::fromLocalFile(root).toString());
    return text.replace(QLatin1String("ROOT"), root);
}

} // namespace

// Lets a Layout travel through a test data column. It has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Layout)

class TestDefinitionsPath : public QObject {
    Q_OBJECT

private slots:
    void folderStandsForItsFile_data();
    void folderStandsForItsFile();
    void fileTheGameReads_data();
    void fileTheGameReads();
};

void TestDefinitionsPath::folderStandsForItsFile_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("path"); // what the look, Add and Restore open

    // The backups list is left out here and in other rows, so it is empty.
    const Layout game{{"Game/data/default.ide"}, {}, {}};
    const QString file = "ROOT/Game/data/default.ide";
    QTest::newRow("the file itself") << game << file << file;
    QTest::newRow("the game's folder") << game << "ROOT/Game" << file;
    QTest::newRow("the data folder") << game << "ROOT/Game/data" << file;
    QTest::newRow("a separator at the end") << game << "ROOT/Game/" << file;
    // The spaces, the quotes and the line end all have to go before the folder can be found.
    QTest::newRow("quoted, as Explorer copies it") << game << "  \"ROOT/Game\"\r\n" << file;
    QTest::newRow("a file URL of the folder") << game << "URL/Game/data" << file;
#ifndef Q_OS_WIN
    // Windows matches every name without regard to case by itself.
    const Layout otherCase{{"Game/Data/Default.IDE"}, {}, {}};
    // The expected path keeps the spelling on the disk, not the one looked for, since only that
    // opens on a file system that tells case apart.
    QTest::newRow("the game's folder, names spelt otherwise") << otherCase << "ROOT/Game"
                                                              << "ROOT/Game/Data/Default.IDE";
    QTest::newRow("the data folder, spelt otherwise") << otherCase << "ROOT/Game/Data"
                                                      << "ROOT/Game/Data/Default.IDE";
    // Never opened: the folder stays, and the Add finds no file there.
    QTest::newRow("a FIFO in the file's place")
        << Layout{{}, {}, {"Game/data/default.ide"}} << "ROOT/Game"
        << "ROOT/Game";
#endif
    QTest::newRow("a folder without the file")
        << Layout{{}, {"Game/data", "Game/models"}, {}} << "ROOT/Game"
        << "ROOT/Game";
    QTest::newRow("a folder in the file's place")
        << Layout{{}, {"Game/data/default.ide"}, {}} << "ROOT/Game/data"
        << "ROOT/Game/data";
    // The folder given holds neither data nor default.ide directly, so the text stays as it is:
    // the look does not search deeper.
    QTest::newRow("the file two levels down")
        << Layout{{"Games/Game/data/default.ide"}, {}, {}} << "ROOT/Games"
        << "ROOT/Games";
    QTest::newRow("empty") << Layout{} << ""
                           << "";
    // Its backup beside it, the gone file is what a restore brings back.
    const Layout gone{{}, {}, {}, {"Game/data/default.ide"}};
    QTest::newRow("the game's folder, its file gone") << gone << "ROOT/Game" << file;
    QTest::newRow("the data folder, its file gone") << gone << "ROOT/Game/data" << file;
    QTest::newRow("a file URL of the folder, its file gone") << gone << "URL/Game" << file;
    // The backup belongs to other.ide, so it must not make the folder stand for a missing
    // default.ide.
    QTest::newRow("a folder with another file's backup")
        << Layout{{}, {}, {}, {"Game/data/other.ide"}} << "ROOT/Game"
        << "ROOT/Game";
}

void TestDefinitionsPath::folderStandsForItsFile()
{
    QFETCH(Layout, layout);
    QFETCH(QString, boxText);
    QFETCH(QString, path);

    QTemporaryDir dir;
    const QString root = dir.path();
    for (const QString &file : layout.files) {
        // The parent folders come first, as creating a file does not create them.
        QVERIFY(QDir().mkpath(QFileInfo(root + '/' + file).absolutePath()));
        QVERIFY(writeBytes(root + '/' + file, stockFixture()));
    }
    for (const QString &folder : layout.folders)
        QVERIFY(QDir().mkpath(root + '/' + folder));
#ifdef Q_OS_UNIX
    for (const QString &fifo : layout.fifos) {
        QVERIFY(QDir().mkpath(QFileInfo(root + '/' + fifo).absolutePath()));
        QCOMPARE(mkfifo(QFile::encodeName(root + '/' + fifo).constData(), 0644), 0);
    }
#endif

    // A real Add makes the backup, so it is whole by Velmora's own rules; removing the changed
    // file afterwards leaves the backup alone in the folder.
    for (const QString &file : layout.backups) {
        QVERIFY(QDir().mkpath(QFileInfo(root + '/' + file).absolutePath()));
        QVERIFY(writeBytes(root + '/' + file, stockFixture()));
        QVERIFY(addVehicles(root + '/' + file, selectionOf({1})).succeeded());
        QVERIFY(QFile::remove(root + '/' + file));
    }

    const QString result = definitionsPath(rooted(boxText, root));
    // Compared with forward slashes on both sides, as the result may carry the platform's own
    // separators.
    QCOMPARE(QDir::fromNativeSeparators(result), rooted(path, root));
    // The row with another file's backup expects a folder and is left out by the suffix. For the
    // others the path must name nothing on the disk yet still have a way back.
    if (!layout.backups.isEmpty() && path.endsWith(QLatin1String(".ide"))) {
        QVERIFY(namesNothing(result));
        QVERIFY(wayBackFor(result));
    }
    // Reading through the result shows that it really opens. Case is ignored so that the
    // Default.IDE rows are read too, while rows that expect a folder are skipped.
    if (!layout.files.isEmpty() && path.endsWith(QLatin1String(".ide"), Qt::CaseInsensitive))
        QCOMPARE(readBytes(result), stockFixture());
}

// Any path given leads where the start's search would: Mod Loader's one mod where it runs,
// else the game's own file; the Definitive Edition named.
void TestDefinitionsPath::fileTheGameReads_data()
{
    // Written in hexadecimal without a prefix.
    QTest::addColumn<QString>("exe");     // gta-vc.exe's entry point; 0: no exe
    QTest::addColumn<int>("mods");        // mods with a default.ide of their own
    QTest::addColumn<bool>("definitive"); // the folder is the Definitive Edition's
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("file");      // what is read and written
    QTest::addColumn<QString>("modLoader"); // "file", "not running" or ""

    const QString own = "Game/data/default.ide";
    const QString mod = "Game/modloader/mod0/data/default.ide";
    QTest::newRow("no Mod Loader") << "0" << 0 << false << "Game" << own << "";
    QTest::newRow("one mod, the folder") << "0" << 1 << false << "Game" << mod << "file";
    QTest::newRow("one mod, the data folder") << "0" << 1 << false << "Game/data" << mod << "file";
    QTest::newRow("one mod on 1.0, the folder")
        << "667BF0" << 1 << false << "Game" << mod << "file";
    // Naming the game's own file outright overrides the mod, and no Mod Loader hint is expected.
    QTest::newRow("one mod, the game's own file named") << "0" << 1 << false << own << own << "";
    QTest::newRow("one mod, its file named") << "0" << 1 << false << mod << mod << "file";
    QTest::newRow("two mods: merged, the game's file") << "0" << 2 << false << "Game" << own << "";
    QTest::newRow("one mod on Steam's exe, the folder")
        << "A402ED" << 1 << false << "Game" << own << "not running";
    // Unlike the same path without an exe above, this one still expects the hint that Mod Loader
    // is not running.
    QTest::newRow("one mod on Steam's exe, the file")
        << "A402ED" << 1 << false << own << own << "not running";
    // The empty file column is not compared for Definitive Edition rows; only the flags are, and
    // that both calls agree.
    QTest::newRow("the Definitive Edition's folder") << "0" << 0 << true << "Game"
                                                     << ""
                                                     << "";
    QTest::newRow("a file in the Definitive Edition") << "0" << 0 << true << own << ""
                                                      << "";
}

void TestDefinitionsPath::fileTheGameReads()
{
    QFETCH(QString, exe);
    QFETCH(int, mods);
    QFETCH(bool, definitive);
    QFETCH(QString, given);
    QFETCH(QString, file);
    QFETCH(QString, modLoader);

    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir().mkpath(root + "/Game/data"));
    QVERIFY(writeBytes(root + "/Game/data/default.ide", stockFixture()));
    // "A402ED" is read in base 16, so the header gets the entry point 0xA402ED.
    if (exe != "0")
        QVERIFY(writeBytes(root + "/Game/gta-vc.exe", gameExeHeader(exe.toUInt(nullptr, 16))));
    if (mods > 0)
        QVERIFY(writeBytes(root + "/Game/modloader.asi", "MZ"));
    // Every mod's file has the same bytes as the game's own, so only the path tells which one was
    // chosen.
    for (int i = 0; i < mods; ++i) {
        const QString modFile =
            root + QStringLiteral("/Game/modloader/mod%1/data/default.ide").arg(i);
        QVERIFY(QDir().mkpath(QFileInfo(modFile).absolutePath()));
        QVERIFY(writeBytes(modFile, stockFixture()));
    }
    // The classic data/default.ide is there in these rows as well, so the edition has to be
    // recognised in spite of it.
    if (definitive) {
        QVERIFY(QDir().mkpath(root + "/Game/Gameface/Binaries/Win64"));
        QVERIFY(writeBytes(root + "/Game/Gameface/Binaries/Win64/ViceCity.exe", "MZ"));
    }

    const QString text = QDir::toNativeSeparators(root + '/' + given);
    // An empty environment keeps the variables of the machine running the test out of the answer.
    const GameFile found = gameFileWithHintFor(text, QProcessEnvironment());
    // An Add and a restore work on the same file, without the hint.
    const GameFile toWrite = gameFileFor(text, QProcessEnvironment());
    QCOMPARE(toWrite.file, found.file);
    QCOMPARE(toWrite.definitiveEdition, definitive);
    QCOMPARE(found.definitiveEdition, definitive);
    if (!definitive)
        QCOMPARE(QDir::fromNativeSeparators(found.file), root + '/' + file);
    // One text column covers two flags: "file" wants only the first, "not running" only the
    // second, and an empty text wants both false.
    QCOMPARE(found.modLoaderFile, modLoader == "file");
    QCOMPARE(found.modLoaderNotRunning, modLoader == "not running");
    QVERIFY(!found.copy);
}

QTEST_GUILESS_MAIN(TestDefinitionsPath)
#include "tst_definitionspath.moc"
