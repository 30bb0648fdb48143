#include "addoperation.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

Q_DECLARE_METATYPE(Selection)

namespace {

const QString header = QStringLiteral("В игру успешно добавлены :\n");

// Lays out the files of one case under dir and returns the path to give Add.
using Setup = std::function<QString(const QString &dir)>;

bool isRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestAddOperation : public QObject {
    Q_OBJECT

private slots:
    void writesTheVehiclesAndReports_data();
    void writesTheVehiclesAndReports();
    void labelsAccumulateAcrossAdds();
    void repeatedAddIsHarmless();
    void refusalNamesTheVehicle_data();
    void refusalNamesTheVehicle();
    void failureKeepsEarlierLabelsAndSetsNone();
    void badInput_data();
    void badInput();
    void symbolicLinkStaysALink();
    void keepsPermissions();
    void failedWriteLeavesFileAndNoTemporary_data();
    void failedWriteLeavesFileAndNoTemporary();
};

void TestAddOperation::writesTheVehiclesAndReports_data()
{
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<QString>("report");

    QTest::newRow("Stretch and Bus") << selectionOf({0, 2}) << header + "Stretch Bus";
    QTest::newRow("only Patriot keeps its space") << selectionOf({1}) << header + " Patriot";
    QTest::newRow("all eight on three lines")
        << allEntries()
        << header + "Stretch Patriot Bus Mr Whoopee\nAmbulance Fbi Car Pizza boy Fbi Rancher";
    QTest::newRow("nothing ticked") << Selection() << header;
}

void TestAddOperation::writesTheVehiclesAndReports()
{
    QFETCH(Selection, selected);
    QFETCH(QString, report);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportSlots reportSlots;

    const AddOutcome outcome = addVehicles(path, selected, reportSlots);

    QVERIFY(outcome.succeeded);
    QCOMPARE(outcome.message, report);
    // Byte-exact: the selected lines swapped, nothing added after the text.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selected));
    for (std::size_t i = 0; i < VehicleCount; ++i)
        QCOMPARE(reportSlots[i].isEmpty(), !selected.test(i));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"default.ide"});
}

void TestAddOperation::labelsAccumulateAcrossAdds()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportSlots reportSlots;

    QCOMPARE(addVehicles(path, selectionOf({2}), reportSlots).message, header + " Bus");
    QCOMPARE(addVehicles(path, selectionOf({0}), reportSlots).message, header + "Stretch Bus");
    QCOMPARE(addVehicles(path, Selection(), reportSlots).message, header + "Stretch Bus");
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

// Ticked boxes stay ticked after an Add and count again; a restart forgets
// which vehicles went in. Neither may touch the lines a second time.
void TestAddOperation::repeatedAddIsHarmless()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QByteArray once = expectedAfterAdd(stockFixture(), selectionOf({0, 2}));

    ReportSlots window;
    QVERIFY(addVehicles(path, selectionOf({0, 2}), window).succeeded);
    QVERIFY(addVehicles(path, selectionOf({0, 2}), window).succeeded);
    QCOMPARE(readBytes(path), once);

    ReportSlots afterRestart;
    const AddOutcome outcome = addVehicles(path, selectionOf({0, 2, 3}), afterRestart);
    QVERIFY(outcome.succeeded);
    QCOMPARE(outcome.message, header + "Stretch Bus Mr Whoopee");
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2, 3})));
}

void TestAddOperation::refusalNamesTheVehicle_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");

    const char *names[] = {"Stretch",   "Patriot", "Bus",       "Mr Whoopee",
                           "Ambulance", "Fbi Car", "Pizza boy", "Fbi Rancher"};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("%s", names[i]) << i << QString::fromLatin1(names[i]);
}

void TestAddOperation::refusalNamesTheVehicle()
{
    QFETCH(int, index);
    QFETCH(QString, name);

    QByteArray text = stockFixture();
    const QByteArray line = stockLine(text, vehicleEntry(std::size_t(index)));
    text.insert(text.indexOf(line) + line.size(), ",extra");

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), text);
    ReportSlots reportSlots;
    const AddOutcome outcome = addVehicles(path, allEntries(), reportSlots);

    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.message,
             QStringLiteral("Ошибка! Строка машины ") + name +
                 QStringLiteral(" в файле отличается от стандартной.\nФайл не изменён."));
    QCOMPARE(readBytes(path), text);
}

void TestAddOperation::failureKeepsEarlierLabelsAndSetsNone()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    ReportSlots reportSlots;
    QVERIFY(addVehicles(path, selectionOf({1}), reportSlots).succeeded);

    QByteArray noRancher = readBytes(path);
    noRancher.replace("\n220,", "\n22O,");
    writeBytes(path, noRancher);

    const AddOutcome failed = addVehicles(path, selectionOf({0, 7}), reportSlots);
    QVERIFY(!failed.succeeded);
    QCOMPARE(failed.message, QStringLiteral("Ошибка! Файл не найден! "));
    QCOMPARE(readBytes(path), noRancher);
    QCOMPARE(reportSlots[1], QStringLiteral(" Patriot"));
    QVERIFY(reportSlots[0].isEmpty()); // Stretch never reached the file

    QCOMPARE(addVehicles(path, Selection(), reportSlots).message, header + " Patriot");
}

// Every kind of path and file a user can point the program at. A failure
// must leave every file as it was, and nothing may hang.
void TestAddOperation::badInput_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Selection>("selected");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");

    const QString notFound = QStringLiteral("Ошибка! Файл не найден! ");
    const Selection two = selectionOf({0, 2});
    auto fails = [&](const char *name, Setup setup, Selection selected = selectionOf({0, 2})) {
        QTest::newRow(name) << setup << selected << false << notFound;
    };

    fails("empty path", [](const QString &) { return QString(); });
    fails(
        "empty path, nothing ticked", [](const QString &) { return QString(); }, Selection());
    fails("spaces only", [](const QString &dir) {
        stockFileIn(dir);
        return QStringLiteral("   ");
    });
    fails("missing file", [](const QString &dir) { return dir + "/default.ide"; });
    fails("missing folder", [](const QString &dir) { return dir + "/data/default.ide"; });
    fails("a folder", [](const QString &dir) {
        QDir(dir).mkdir("default.ide");
        return dir + "/default.ide";
    });
    fails("parent is a file", [](const QString &dir) {
        stockFileIn(dir);
        return dir + "/default.ide/default.ide";
    });
    fails("link that points nowhere", [](const QString &dir) {
        QFile::link(dir + "/gone.ide", dir + "/default.ide");
        return dir + "/default.ide";
    });
    fails("empty file", [](const QString &dir) { return stockFileIn(dir, QByteArray()); });
    fails("binary file without keys", [](const QString &dir) {
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 37 + 11) % 256 & 0xEF)); // no ASCII digit 1..9 run
        noise.replace('1', 'x');
        return stockFileIn(dir, noise);
    });
    fails(
        "only some of the keys",
        [](const QString &dir) {
            QByteArray text = stockFixture();
            text.truncate(text.indexOf("\n200,"));
            return stockFileIn(dir, text);
        },
        allEntries());
    fails("read-only file", [](const QString &dir) {
        const QString path = stockFileIn(dir);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        return path;
    });
    if (!isRoot()) { // root reads whatever the permission bits say
        fails("no read permission", [](const QString &dir) {
            const QString path = stockFileIn(dir);
            QFile::setPermissions(path, QFileDevice::WriteOwner);
            return path;
        });
    }
    fails("too large to be the definitions file", [](const QString &dir) {
        const QString path = stockFileIn(dir);
        QFile(path).resize(qint64(600) * 1024 * 1024); // sparse, so it costs no disk
        return path;
    });
#ifdef Q_OS_UNIX
    fails("a FIFO", [](const QString &dir) {
        const QString path = dir + "/default.ide";
        mkfifo(QFile::encodeName(path).constData(), 0644);
        return path;
    });
    fails("a device", [](const QString &) { return QStringLiteral("/dev/zero"); });
#endif
    QTest::newRow("binary with a key inside")
        << Setup([](const QString &dir) {
               return stockFileIn(dir, QByteArray("\x01\x02"
                                                  "139\x00\xff",
                                                  7));
           })
        << selectionOf({0}) << false
        << QStringLiteral("Ошибка! Строка машины Stretch в файле отличается от стандартной.\n"
                          "Файл не изменён.");
    QTest::newRow("empty file, nothing ticked")
        << Setup([](const QString &dir) { return stockFileIn(dir, QByteArray()); }) << Selection()
        << true << header;
    QTest::newRow("Cyrillic folder") << Setup([](const QString &dir) {
        const QString folder = dir + QStringLiteral("/Игры/GTA Вайс Сити/data");
        QDir().mkpath(folder);
        return stockFileIn(folder);
    }) << two << true << header + "Stretch Bus";
    QTest::newRow("symbolic link") << Setup([](const QString &dir) {
        stockFileIn(dir);
        QFile::link(dir + "/default.ide", dir + "/link.ide");
        return dir + "/link.ide";
    }) << two << true << header + "Stretch Bus";
    QTest::newRow("NUL bytes outside the lines") << Setup([](const QString &dir) {
        QByteArray text = stockFixture();
        text.prepend(QByteArray("\0\0\0\r\n", 5));
        return stockFileIn(dir, text);
    }) << two << true << header + "Stretch Bus";
}

void TestAddOperation::badInput()
{
    QFETCH(Setup, setup);
    QFETCH(Selection, selected);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = setup(dir.path());
    const QByteArray before = readBytes(path);
    const auto untouched = snapshotOf(dir.path());

    ReportSlots reportSlots;
    const AddOutcome outcome = addVehicles(path, selected, reportSlots);

    QCOMPARE(outcome.succeeded, succeeds);
    QCOMPARE(outcome.message, message);
    if (succeeds) {
        QCOMPARE(readBytes(path), expectedAfterAdd(before, selected));
    } else {
        QCOMPARE(snapshotOf(dir.path()), untouched);
        for (const QString &label : reportSlots)
            QVERIFY(label.isEmpty());
    }
}

void TestAddOperation::symbolicLinkStaysALink()
{
    QTemporaryDir dir;
    const QString target = stockFileIn(dir.path());
    const QString first = dir.filePath("first.ide");
    const QString second = dir.filePath("second.ide");
    QVERIFY(QFile::link(target, first));
    QVERIFY(QFile::link(first, second));

    ReportSlots reportSlots;
    QVERIFY(addVehicles(second, selectionOf({0, 2}), reportSlots).succeeded);

    QVERIFY(QFileInfo(second).isSymLink());
    QVERIFY(QFileInfo(first).isSymLink());
    QCOMPARE(QFileInfo(second).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    QCOMPARE(readBytes(target), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
}

void TestAddOperation::keepsPermissions()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                             QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));

    ReportSlots reportSlots;
    QVERIFY(addVehicles(path, allEntries(), reportSlots).succeeded);
    QCOMPARE(QFile::permissions(path), permissions);
}

void TestAddOperation::failedWriteLeavesFileAndNoTemporary_data()
{
    QTest::addColumn<qint64>("limit");

    const qint64 patchedSize = expectedAfterAdd(stockShapedFile(256 * 1024), allEntries()).size();
    QTest::newRow("no room at all") << qint64(0);
    QTest::newRow("full part-way") << qint64(64 * 1024);
    QTest::newRow("one byte short") << patchedSize - 1;
}

// A disk that fills up, made with a file-size limit so that it holds for
// root too: the write fails, and the file must not notice.
void TestAddOperation::failedWriteLeavesFileAndNoTemporary()
{
#ifndef Q_OS_UNIX
    QSKIP("the file-size limit is a POSIX facility");
#endif
    QFETCH(qint64, limit);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path(), stockShapedFile(256 * 1024));
    const auto before = snapshotOf(dir.path());

    QProcess child;
    child.start(QStringLiteral(VELMORA_ADD_CHILD),
                {path, QString::number(allEntries().to_ulong()), QString::number(limit)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             QStringLiteral("Ошибка! Файл не найден! "));
    QCOMPARE(snapshotOf(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestAddOperation)
#include "tst_addoperation.moc"
