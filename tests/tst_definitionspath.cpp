#include "fixture.h"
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

// What a case lays out under the folder that stands for the disk; ROOT in
// the texts is that folder, URL its file: URL.
struct Layout {
    QStringList files;   // stock files
    QStringList folders; // empty folders
    QStringList fifos;
};

QString rooted(QString text, const QString &root)
{
    text.replace(QLatin1String("URL"), QUrl::fromLocalFile(root).toString());
    return text.replace(QLatin1String("ROOT"), root);
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestDefinitionsPath : public QObject {
    Q_OBJECT

private slots:
    void folderStandsForItsFile_data();
    void folderStandsForItsFile();
};

void TestDefinitionsPath::folderStandsForItsFile_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("path"); // what the look, Add and Restore open

    const Layout game{{"Game/data/default.ide"}, {}, {}};
    const QString file = "ROOT/Game/data/default.ide";
    QTest::newRow("the file itself") << game << file << file;
    QTest::newRow("the game's folder") << game << "ROOT/Game" << file;
    QTest::newRow("the data folder") << game << "ROOT/Game/data" << file;
    QTest::newRow("a separator at the end") << game << "ROOT/Game/" << file;
    QTest::newRow("quoted, as Explorer copies it") << game << "  \"ROOT/Game\"\r\n" << file;
    QTest::newRow("a file URL of the folder") << game << "URL/Game/data" << file;
#ifndef Q_OS_WIN
    // Windows matches every name without regard to case by itself.
    const Layout otherCase{{"Game/Data/Default.IDE"}, {}, {}};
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
    QTest::newRow("the file two levels down")
        << Layout{{"Games/Game/data/default.ide"}, {}, {}} << "ROOT/Games"
        << "ROOT/Games";
    QTest::newRow("empty") << Layout{} << ""
                           << "";
}

void TestDefinitionsPath::folderStandsForItsFile()
{
    QFETCH(Layout, layout);
    QFETCH(QString, boxText);
    QFETCH(QString, path);

    QTemporaryDir dir;
    const QString root = dir.path();
    for (const QString &file : layout.files) {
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

    const QString result = definitionsPath(rooted(boxText, root));
    QCOMPARE(QDir::fromNativeSeparators(result), rooted(path, root));
    if (!layout.files.isEmpty() && path.endsWith(QLatin1String(".ide"), Qt::CaseInsensitive))
        QCOMPARE(readBytes(result), stockFixture());
}

QTEST_GUILESS_MAIN(TestDefinitionsPath)
#include "tst_definitionspath.moc"
