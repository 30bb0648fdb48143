// The write layer on the drives players keep the game on, each made real:
// exFAT and NTFS images through their FUSE drivers on loop devices, with
// another program writing in place while Adds run; and the backup's name
// taken by what is not a file.
#include "addmessages.h"
#include "addoperation.h"
#include "application.h"
#include "fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#ifdef Q_OS_UNIX
#include <cstring>
#include <sys/stat.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

using Setup = std::function<void(const QString &backup)>;

// A file system image on a loop device, mounted through its FUSE driver;
// unmounted and detached again at the end. Empty skip() when it is ready.
class Drive {
public:
    Drive(const QString &kind) : kind(kind)
    {
        mountPoint = base.filePath(QStringLiteral("drive"));
        QDir().mkpath(mountPoint);
        const QString image = base.filePath(QStringLiteral("image"));
        const bool exfat = kind == QLatin1String("exfat");
        const QString format = exfat ? QStringLiteral("mkfs.exfat") : QStringLiteral("mkntfs");
        const QString driver =
            exfat ? QStringLiteral("mount.exfat-fuse") : QStringLiteral("ntfs-3g");
        if (QStandardPaths::findExecutable(format).isEmpty() ||
            QStandardPaths::findExecutable(driver).isEmpty())
            reason = format + QStringLiteral(" or ") + driver + QStringLiteral(" is not installed");
        else if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            reason = QStringLiteral("no /dev/fuse here");
        else if (!runProgram("truncate", {"-s", "64M", image}) ||
                 !runProgram(format,
                             exfat ? QStringList{image} : QStringList{"-F", "-Q", "-q", image}))
            reason = QStringLiteral("the image could not be made");
        else if (!runProgram("losetup", {"-f", "--show", image}, &device))
            reason = QStringLiteral("no loop device is free here");
        else if (!mount())
            reason = driver + QStringLiteral(" does not mount here");
    }
    ~Drive()
    {
        unmount();
        if (!device.isEmpty())
            runProgram("losetup", {"-d", QString::fromLocal8Bit(device)});
    }
    bool mount()
    {
        const QString driver = kind == QLatin1String("exfat") ? QStringLiteral("mount.exfat-fuse")
                                                              : QStringLiteral("ntfs-3g");
        mounted = runProgram(driver, {QString::fromLocal8Bit(device), mountPoint});
        return mounted;
    }
    // The driver as a child of the test's, so that the test can end it.
    bool mountInForeground(QProcess &driver)
    {
        driver.setStandardOutputFile(QProcess::nullDevice());
        driver.setStandardErrorFile(QProcess::nullDevice());
        driver.start(QStringLiteral("mount.exfat-fuse"),
                     {QStringLiteral("-d"), QString::fromLocal8Bit(device), mountPoint});
        for (int i = 0; i < 500 && !mounted; ++i) {
            QThread::msleep(10);
            mounted = readBytes(QStringLiteral("/proc/self/mounts"))
                          .contains(QFile::encodeName(mountPoint));
        }
        return mounted;
    }
    bool unmount()
    {
        const bool done = !mounted || runProgram("umount", {mountPoint});
        mounted = mounted && !done;
        return done;
    }
    QString kind, mountPoint, reason;

private:
    QTemporaryDir base;
    QByteArray device;
    bool mounted = false;
};

// Where another program's save in place pauses: before the first vehicle's
// line, so that an Add reading there finds no line to patch rather than a
// file it would take for whole.
[[maybe_unused]] qsizetype pauseAt(const QByteArray &content)
{
    qsizetype first = content.size();
    for (const VehicleEntry &entry : vehicleTable())
        first = std::min(first, content.indexOf("\n" + bytesOf(entry.key) + ","));
    return first;
}

// Another program saving the file in place, as many editors do: truncated,
// then written through the one handle it holds.
[[maybe_unused]] void saveInPlace(const QString &path, const QByteArray &content, int pauseMs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(content.left(pauseAt(content)));
    file.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    file.write(content.mid(pauseAt(content)));
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestDrives : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addAndRestoreOnTheDrive_data();
    void addAndRestoreOnTheDrive();
    void inPlaceWriterNeverLeavesACutFile_data();
    void inPlaceWriterNeverLeavesACutFile();
    void driverGoneGivesTheSystemsText();
    void backupNameTaken_data();
    void backupNameTaken();
};

void TestDrives::initTestCase()
{
    QVERIFY(setUpApplication(*qApp));
}

void TestDrives::addAndRestoreOnTheDrive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("exFAT through exfat-fuse") << QStringLiteral("exfat");
    QTest::newRow("NTFS through ntfs-3g") << QStringLiteral("ntfs");
}

// FAT32 and exFAT have no hard links and no name exchange; NTFS through
// ntfs-3g neither exchanges. The first Add makes the backup, the second
// finds it there, the restore puts the lines back; after a remount the drive
// holds exactly that and nothing else of ours.
void TestDrives::addAndRestoreOnTheDrive()
{
#ifndef Q_OS_LINUX
    QSKIP("loop devices and FUSE drivers are Linux's; on Windows these drives are the system's "
          "own, and the write path there is the same for every drive");
#else
    QFETCH(QString, kind);
    if (geteuid() != 0)
        QSKIP("mounting a loop device needs root");
    Drive drive(kind);
    if (!drive.reason.isEmpty())
        QSKIP(qPrintable(drive.reason));
    const QString folder = drive.mountPoint + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(folder));
    const QString path = stockFileIn(folder);
    const QString backup = backupPathOf(path);

    AddOutcome first = addVehicles(path, selectionOf({0}));
    QVERIFY2(first.succeeded(), qPrintable(messageFor(first)));
    QCOMPARE(readBytes(backup), stockFixture());
    QVERIFY(hasBackup(path));
    AddOutcome second = addVehicles(path, selectionOf({2}));
    QVERIFY2(second.succeeded(), qPrintable(messageFor(second)));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    QCOMPARE(readBytes(backup), stockFixture());

    QVERIFY(drive.unmount() && drive.mount());
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    const RestoreOutcome restored = restoreVehicles(path);
    QVERIFY2(restored.status == RestoreOutcome::Status::Restored, qPrintable(messageFor(restored)));

    QVERIFY(drive.unmount() && drive.mount());
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(readBytes(backup), stockFixture());
    QCOMPARE(entriesOf(folder), (QStringList{"default.ide", "default.ide.velmora.bak"}));
#endif
}

void TestDrives::inPlaceWriterNeverLeavesACutFile_data()
{
    QTest::addColumn<QString>("kind"); // empty: the test's own folder, where names exchange
    QTest::newRow("exFAT, no exchange") << QStringLiteral("exfat");
    QTest::newRow("local folder, with exchange") << QString();
}

// Another program saves the file in place while Adds run: once in the last
// moment before the rename, truncated and half written there, then in a
// loop racing the Adds. When it has finished, the file is always a whole
// one (its save or an Add's result), never empty or cut, whatever the Add
// said.
void TestDrives::inPlaceWriterNeverLeavesACutFile()
{
#ifndef Q_OS_LINUX
    QSKIP("the exFAT image needs a loop device and FUSE; Windows refuses a rename over a file "
          "another program holds open, so no write lands in between there");
#else
    QFETCH(QString, kind);
    QTemporaryDir local;
    std::unique_ptr<Drive> drive;
    QString folder = local.path();
    if (!kind.isEmpty()) {
        if (geteuid() != 0)
            QSKIP("mounting a loop device needs root");
        drive = std::make_unique<Drive>(kind);
        if (!drive->reason.isEmpty())
            QSKIP(qPrintable(drive->reason));
        folder = drive->mountPoint;
    }
    const QString path = stockFileIn(folder);
    QByteArray theirs = stockFixture();
    theirs.replace("# end of file", "# end of file, saved by another program");
    const QList<QByteArray> whole{stockFixture(), theirs,
                                  expectedAfterAdd(stockFixture(), allEntries()),
                                  expectedAfterAdd(theirs, allEntries())};

    // In the last moment: partly written when the rename comes, the rest
    // after, through the same handle.
    QVERIFY(writeBytes(path, stockFixture()));
    QFile saving(path);
    std::thread late;
    AddOptions options;
    options.hooks.beforeReplace = [&] {
        QVERIFY(saving.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saving.write(theirs.left(pauseAt(theirs)));
        saving.flush();
        late = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            saving.write(theirs.mid(pauseAt(theirs)));
            saving.close();
        });
    };
    const AddOutcome outcome = addVehicles(path, allEntries(), options);
    late.join();
    qInfo("in the last moment: %s", qPrintable(messageFor(outcome)));
    QVERIFY2(whole.contains(readBytes(path)), qPrintable(QString::number(readBytes(path).size())));

    // Racing: the other program saves over and over while Adds run.
    for (int round = 0; round < 20; ++round) {
        QVERIFY(writeBytes(path, stockFixture()));
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            while (!stop)
                saveInPlace(path, theirs, 2);
        });
        for (int add = 0; add < 3; ++add)
            addVehicles(path, allEntries());
        stop = true;
        writer.join();
        const QByteArray now = readBytes(path);
        QVERIFY2(whole.contains(now),
                 qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        QFile::remove(backupPathOf(path));
    }
    // Nothing of ours left beside it.
    QCOMPARE(entriesOf(folder).filter(QStringLiteral(".velmora-")), QStringList());
#endif
}

// No reason of ours fits a drive whose driver has gone in the middle of an
// Add (a crashed FUSE driver, as a stick pulled under exfat-fuse leaves): the
// message carries the system's own text. After a remount the old bytes are
// there, and the next Add removes what the broken one left.
void TestDrives::driverGoneGivesTheSystemsText()
{
#ifndef Q_OS_LINUX
    QSKIP("FUSE drivers are Linux's");
#else
    if (geteuid() != 0)
        QSKIP("mounting a loop device needs root");
    Drive drive(QStringLiteral("exfat"));
    if (!drive.reason.isEmpty())
        QSKIP(qPrintable(drive.reason));
    QVERIFY(drive.unmount());
    QProcess driver;
    QVERIFY(drive.mountInForeground(driver));
    const QString path = stockFileIn(drive.mountPoint);
    QVERIFY(writeBytes(backupPathOf(path), stockFixture()));

    AddOptions options;
    options.hooks.beforeReplace = [&] {
        driver.kill();
        driver.waitForFinished(10000);
    };
    const AddOutcome outcome = addVehicles(path, allEntries(), options);

    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::DriveGone);
    QVERIFY(messageFor(outcome).contains(QStringLiteral("диск отключён или не отвечает")));
    QVERIFY(drive.unmount() && drive.mount());
    QCOMPARE(readBytes(path), stockFixture());
    QVERIFY(addVehicles(path, allEntries()).succeeded());
    QCOMPARE(entriesOf(drive.mountPoint), (QStringList{"default.ide", "default.ide.velmora.bak"}));
#endif
}

void TestDrives::backupNameTaken_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("isTheBackup"); // a regular file: the Add goes on, the copy stays

    QTest::newRow("a folder") << Setup([](const QString &backup) { QDir().mkdir(backup); })
                              << false;
#ifdef Q_OS_UNIX
    // Windows has no FIFOs, and QFile::link makes a shortcut (.lnk) there.
    QTest::newRow("a FIFO") << Setup([](const QString &backup) {
        mkfifo(QFile::encodeName(backup).constData(), 0644);
    }) << false;
    QTest::newRow("a dangling link") << Setup([](const QString &backup) {
        QFile::link(backup + QStringLiteral(".gone"), backup);
    }) << false;
    QTest::newRow("a link to a file") << Setup([](const QString &backup) {
        writeBytes(backup + QStringLiteral(".elsewhere"), stockFixture());
        QFile::link(backup + QStringLiteral(".elsewhere"), backup);
    }) << false;
    QTest::newRow("a link to /dev/zero")
        << Setup([](const QString &backup) { QFile::link(QStringLiteral("/dev/zero"), backup); })
        << false;
#endif
    QTest::newRow("a copy cut inside the Stretch line") << Setup([](const QString &backup) {
        const QByteArray stock = stockFixture();
        writeBytes(backup, stock.left(stock.indexOf("\n139,") + 20));
    }) << true;
    QTest::newRow("an emptied copy")
        << Setup([](const QString &backup) { writeBytes(backup, {}); }) << true;
}

// Only a regular file at the backup's name is the backup. Anything else
// there refuses the Add, and nothing changes; a regular file, however cut,
// is never replaced.
void TestDrives::backupNameTaken()
{
    QFETCH(Setup, setup);
    QFETCH(bool, isTheBackup);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    setup(backupPathOf(path));
    const auto before = snapshotOf(dir.path());
    const QByteArray copy = readBytes(backupPathOf(path));

    const AddOutcome outcome = addVehicles(path, allEntries());

    if (isTheBackup) {
        QVERIFY(outcome.succeeded());
        QVERIFY(hasBackup(path));
        QCOMPARE(readBytes(backupPathOf(path)), copy);
        QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
    } else {
        QCOMPARE(messageFor(outcome),
                 QStringLiteral("Ошибка! Не удалось сохранить копию файла: на месте копии лежит "
                                "не файл.\nФайл не изменён."));
        QVERIFY(!hasBackup(path));
        // Nor does a restore take its lines from whatever lies there.
        QCOMPARE(restoreVehicles(path).status, RestoreOutcome::Status::NoBackup);
        QCOMPARE(snapshotOf(dir.path()), before);
    }
    QCOMPARE(entriesOf(dir.path()).filter(QStringLiteral(".velmora-")), QStringList());
}

QTEST_MAIN(TestDrives)
#include "tst_drives.moc"
