// The write layer on the drives players keep the game on, made real: FAT32, exFAT and NTFS
// images through their FUSE drivers on loop devices, failing, killed and written from elsewhere.
#include "addmessages.h"
#include "fixture.h"
#include "language.h"
#include "operations/addoperation.h"
#include "write/backuprecord.h"

#include <QCoreApplication>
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
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

using Setup = std::function<void(const QString &backup)>;

// An image on a loop device through its FUSE driver, detached at the end; skip() empty once ready.
class Drive {
public:
    Drive(const QString &kind) : kind(kind)
    {
        mountPoint = base.filePath(QStringLiteral("drive"));
        QDir().mkpath(mountPoint);
        const QString image = base.filePath(QStringLiteral("image"));
        format = kind == QLatin1String("exfat")  ? QStringLiteral("mkfs.exfat")
                 : kind == QLatin1String("ntfs") ? QStringLiteral("mkntfs")
                                                 : QStringLiteral("mkfs.vfat");
        const QStringList formatting = formatOptions() + QStringList{image};
        if (QStandardPaths::findExecutable(format).isEmpty() ||
            QStandardPaths::findExecutable(driver()).isEmpty())
            reason =
                format + QStringLiteral(" or ") + driver() + QStringLiteral(" is not installed");
        else if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            reason = QStringLiteral("no /dev/fuse here");
        else if (!runProgram("truncate", {"-s", "64M", image}) || !runProgram(format, formatting))
            reason = QStringLiteral("the image could not be made");
        else if (!runProgram("losetup", {"-f", "--show", image}, &device))
            reason = QStringLiteral("no loop device is free here");
        else if (!mount())
            reason = driver() + QStringLiteral(" does not mount here");
    }
    ~Drive()
    {
        unmount();
        if (!device.isEmpty())
            runProgram("losetup", {"-d", QString::fromLocal8Bit(device)});
    }
    QString driver() const
    {
        return kind == QLatin1String("exfat")  ? QStringLiteral("mount.exfat-fuse")
               : kind == QLatin1String("ntfs") ? QStringLiteral("ntfs-3g")
                                               : QStringLiteral("fusefat");
    }
    // The call the driver writes to the drive with: fusefat seeks, then writes.
    QString writeCall() const
    {
        return kind == QLatin1String("fat") ? QStringLiteral("write") : QStringLiteral("pwrite64");
    }
    QStringList formatOptions() const
    {
        return kind == QLatin1String("exfat")  ? QStringList()
               : kind == QLatin1String("ntfs") ? QStringList{"-F", "-Q", "-q"}
                                               : QStringList{"-F", "32"};
    }
    // No run inherits the last one's fault: ntfsfix mounts records a killed ntfs-3g tore
    // but loses names, and fusefat can hang for good removing files after a failed write.
    bool formatAnew()
    {
        return unmount() &&
               runProgram(format, formatOptions() + QStringList{QString::fromLocal8Bit(device)}) &&
               mount();
    }
    // fusefat mounts read-only unless told otherwise.
    QStringList options() const
    {
        return kind == QLatin1String("fat") ? QStringList{"-o", "rw+"} : QStringList();
    }
    bool mount()
    {
        mounted = runProgram(driver(),
                             options() + QStringList{QString::fromLocal8Bit(device), mountPoint});
        return mounted;
    }
    bool mendAndMount()
    {
        return runProgram(QStringLiteral("ntfsfix"), {QString::fromLocal8Bit(device)}) && mount();
    }
    // What the driver says when it will not mount.
    QString mountError()
    {
        QProcess driving;
        driving.start(driver(), {QString::fromLocal8Bit(device), mountPoint});
        driving.waitForFinished(30000);
        mounted = driving.exitCode() == 0;
        return QString::fromLocal8Bit(driving.readAllStandardError() +
                                      driving.readAllStandardOutput());
    }
    // strace follows the driver into its daemon and ends with it.
    bool mountTraced(QProcess &tracer, const QStringList &options)
    {
        tracer.setStandardOutputFile(QProcess::nullDevice());
        tracer.setStandardErrorFile(QProcess::nullDevice());
        tracer.start(QStringLiteral("strace"),
                     QStringList{"-f", "-qq", "-e", QStringLiteral("trace=") + writeCall()} +
                         QStringList{"-P", QString::fromLocal8Bit(device)} + options +
                         QStringList{driver()} + this->options() +
                         QStringList{QString::fromLocal8Bit(device), mountPoint});
        return waitForMount();
    }
    // The driver as a child of the test's, so that the test can end it.
    bool mountInForeground(QProcess &driver)
    {
        driver.setStandardOutputFile(QProcess::nullDevice());
        driver.setStandardErrorFile(QProcess::nullDevice());
        driver.start(QStringLiteral("mount.exfat-fuse"),
                     {QStringLiteral("-d"), QString::fromLocal8Bit(device), mountPoint});
        return waitForMount();
    }
    bool waitForMount()
    {
        for (int i = 0; i < 500 && !mounted; ++i) {
            QThread::msleep(10);
            mounted = readBytes(QStringLiteral("/proc/self/mounts"))
                          .contains(QFile::encodeName(mountPoint));
        }
        return mounted;
    }
    // Waits for the driver too: it ends a moment after its unmount, still writing, and
    // holds the device exclusively.
    bool unmount()
    {
        const bool done = !mounted || runProgram("umount", {mountPoint});
        mounted = mounted && !done;
#ifdef Q_OS_UNIX
        for (int i = 0; done && !device.isEmpty() && i < 1000; ++i) {
            const int fd = ::open(device.constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            QThread::msleep(10);
        }
#endif
        return done;
    }
    QString kind, mountPoint, reason, format;

private:
    QTemporaryDir base;
    QByteArray device;
    bool mounted = false;
};

// Before the first vehicle's line, so an Add reading there finds no line to patch rather
// than a file it would take for whole.
[[maybe_unused]] qsizetype pauseAt(const QByteArray &content)
{
    qsizetype first = content.size();
    for (const VehicleEntry &entry : vehicleTable())
        first = std::min(first, content.indexOf("\n" + bytesOf(entry.key) + ","));
    return first;
}

// As many editors save: truncated, then written through the one handle.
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

namespace {

// What an Add or a restore left, told the way the player reads it.
struct Report {
    bool succeeded = false;
    FileAfter file = FileAfter::Unchanged;
    QString text;
};

[[maybe_unused]] Report runOperation(bool restore, const QString &path)
{
    AddOptions briefly;
    briefly.lockWait = std::chrono::milliseconds(2000);
    if (restore) {
        const RestoreOutcome outcome = restoreVehicles(path, briefly);
        return {outcome.succeeded(), outcome.write.file, messageFor(outcome)};
    }
    const AddOutcome outcome = addVehicles(path, allEntries(), briefly);
    const AddedVehicles named = addedVehicles(allEntries(), outcome);
    return {outcome.succeeded(), outcome.write.file, messageFor(outcome, named)};
}

} // namespace

class TestDrives : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addAndRestoreOnTheDrive_data();
    void addAndRestoreOnTheDrive();
    void inPlaceWriterNeverLeavesACutFile_data();
    void inPlaceWriterNeverLeavesACutFile();
    void driverGoneIsNamed();
    void damagedFileComesBackOnTheDrive_data();
    void damagedFileComesBackOnTheDrive();
    void driverFailsAtItsNthWrite_data();
    void driverFailsAtItsNthWrite();
    void backupNameTaken_data();
    void backupNameTaken();
};

void TestDrives::initTestCase()
{
    QVERIFY(installLanguage(*QCoreApplication::instance(), Language::Russian));
}

void TestDrives::addAndRestoreOnTheDrive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("exFAT through exfat-fuse") << QStringLiteral("exfat");
    QTest::newRow("NTFS through ntfs-3g") << QStringLiteral("ntfs");
    // One mode for every file, and a driver that refuses any change of it.
    QTest::newRow("FAT32 through fusefat") << QStringLiteral("fat");
}

// No hard links or name exchange on FAT32 and exFAT, no exchange on ntfs-3g, one fixed mode
// on fusefat: Add, Add, restore, and after a remount nothing else of ours.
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
    QCOMPARE(entriesOf(folder), (QStringList{"default.ide", "default.ide.velmora.bak",
                                             "default.ide.velmora.bak.sha256"}));
#endif
}

void TestDrives::inPlaceWriterNeverLeavesACutFile_data()
{
    QTest::addColumn<QString>("kind"); // empty: the test's own folder, where names exchange
    QTest::newRow("exFAT, no exchange") << QStringLiteral("exfat");
    QTest::newRow("local folder, with exchange") << QString();
}

// A save in place just before the rename, then racing Adds: once it finishes the file is
// its save or an Add's result, never empty or cut, whatever the Add said.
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

    // Half written when the rename comes, the rest after through the same handle.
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

// A crashed driver (a stick pulled under exfat-fuse) is a drive not seen, never "Файл не
// найден", with the way back; after a remount the next Add clears what the broken one left.
void TestDrives::driverGoneIsNamed()
{
#ifndef Q_OS_LINUX
    QSKIP("FUSE drivers are Linux's");
#else
    if (geteuid() != 0)
        QSKIP("mounting a loop device needs root");
    Drive drive(QStringLiteral("exfat"));
    if (!drive.reason.isEmpty())
        QSKIP(qPrintable(drive.reason));
    const QString path = stockFileIn(drive.mountPoint);
    QVERIFY(writeBytes(backupPathOf(path), stockFixture()));
    QVERIFY(drive.unmount());

    QProcess driver;
    QVERIFY(drive.mountInForeground(driver));
    driver.kill();
    driver.waitForFinished(10000);
    QCOMPARE(messageFor(addVehicles(path, allEntries())),
             QStringLiteral("Ошибка! Не удалось записать файл: диск отключён или не отвечает.\n"
                            "Файл не изменён."));
    QVERIFY(drive.unmount());

    QProcess again;
    QVERIFY(drive.mountInForeground(again));
    AddOptions options;
    options.hooks.beforeReplace = [&] {
        again.kill();
        again.waitForFinished(10000);
    };
    const AddOutcome outcome = addVehicles(path, allEntries(), options);
    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::DriveGone);
    QCOMPARE(outcome.write.file, FileAfter::Unseen);
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Ошибка! Не удалось записать файл: диск отключён или не отвечает.\n"
                            "Неизвестно, что теперь в файле default.ide: подключите диск снова и "
                            "проверьте файл в Velmora.\nЕсли файла default.ide нет, «Файл» > "
                            "«Восстановить исходный файл» вернёт исходный из копии "
                            "default.ide.velmora.bak."));
    QVERIFY(drive.unmount() && drive.mount());
    QCOMPARE(readBytes(path), stockFixture());
    QVERIFY(addVehicles(path, allEntries()).succeeded());
    QCOMPARE(entriesOf(drive.mountPoint), (QStringList{"default.ide", "default.ide.velmora.bak"}));
#endif
}

void TestDrives::damagedFileComesBackOnTheDrive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("emptied"); // else cut inside the Stretch line
    for (const char *kind : {"exfat", "ntfs", "fat"}) {
        QTest::addRow("%s, emptied", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, cut", kind) << QString::fromLatin1(kind) << false;
    }
}

// A file a failed write tore (as fsck leaves it) comes back whole from the copy, and after a
// remount nothing else of ours is there.
void TestDrives::damagedFileComesBackOnTheDrive()
{
#ifndef Q_OS_LINUX
    QSKIP("loop devices and FUSE drivers are Linux's");
#else
    QFETCH(QString, kind);
    QFETCH(bool, emptied);
    if (geteuid() != 0)
        QSKIP("mounting a loop device needs root");
    Drive drive(kind);
    if (!drive.reason.isEmpty())
        QSKIP(qPrintable(drive.reason));
    const QString path = stockFileIn(drive.mountPoint);
    QVERIFY(addVehicles(path, allEntries()).succeeded());
    const QByteArray added = readBytes(path);
    // Made anew: fusefat cannot cut a file short in place.
    QVERIFY(QFile::remove(path));
    QVERIFY(writeBytes(path, emptied ? QByteArray() : added.left(added.indexOf("\n139,") + 20)));
    QVERIFY(drive.unmount() && drive.mount());

    const RestoreOutcome outcome = restoreVehicles(path);
    QVERIFY2(outcome.status == RestoreOutcome::Status::Repaired, qPrintable(messageFor(outcome)));
    QCOMPARE(messageFor(outcome),
             QStringLiteral("Файл default.ide повреждён, и Velmora вернула его из копии "
                            "default.ide.velmora.bak: он такой, каким был до первого изменения "
                            "Velmora."));

    QVERIFY(drive.unmount() && drive.mount());
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(entriesOf(drive.mountPoint), (QStringList{"default.ide", "default.ide.velmora.bak",
                                                       "default.ide.velmora.bak.sha256"}));
#endif
}

void TestDrives::driverFailsAtItsNthWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("fault"); // strace's inject action
    const QString kill = QStringLiteral("signal=SIGKILL");
    const QString eio = QStringLiteral("error=EIO");
    QTest::newRow("exFAT, an Add, killed") << QStringLiteral("exfat") << false << kill;
    QTest::newRow("exFAT, a restore, killed") << QStringLiteral("exfat") << true << kill;
    QTest::newRow("NTFS, an Add, killed") << QStringLiteral("ntfs") << false << kill;
    QTest::newRow("NTFS, a restore, killed") << QStringLiteral("ntfs") << true << kill;
    QTest::newRow("NTFS, an Add, a failed write") << QStringLiteral("ntfs") << false << eio;
    // No FAT32 restore killed: fusefat does not mount again steadily enough after one; its
    // failed write makes FAT32's restore real.
    QTest::newRow("FAT32, an Add, killed") << QStringLiteral("fat") << false << kill;
    QTest::newRow("exFAT, an Add, a failed write") << QStringLiteral("exfat") << false << eio;
    QTest::newRow("exFAT, a restore, a failed write") << QStringLiteral("exfat") << true << eio;
    QTest::newRow("NTFS, an Add, a failed write") << QStringLiteral("ntfs") << false << eio;
    QTest::newRow("NTFS, a restore, a failed write") << QStringLiteral("ntfs") << true << eio;
    QTest::newRow("FAT32, an Add, a failed write") << QStringLiteral("fat") << false << eio;
    QTest::newRow("FAT32, a restore, a failed write") << QStringLiteral("fat") << true << eio;
}

// Killed, or EIO, at every Nth write of an Add or restore through the unmount: the report
// matches the remounted disk, and its way back works (VELMORA_FAT_ROUNDS: check-failing-fat.sh).
void TestDrives::driverFailsAtItsNthWrite()
{
#ifndef Q_OS_LINUX
    QSKIP("FUSE drivers are Linux's");
#else
    QFETCH(QString, kind);
    QFETCH(bool, restore);
    QFETCH(QString, fault);
    if (geteuid() != 0)
        QSKIP("mounting a loop device needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed");
    Drive drive(kind);
    if (!drive.reason.isEmpty())
        QSKIP(qPrintable(drive.reason));
    const bool killed = fault.startsWith(QLatin1String("signal"));
    const int rounds = !killed && kind == QLatin1String("fat")
                           ? std::max(1, qEnvironmentVariableIntValue("VELMORA_FAT_ROUNDS"))
                           : 1;
    const QString folder = drive.mountPoint + QStringLiteral("/data");
    const QString path = folder + QStringLiteral("/default.ide");
    const QByteArray stock = stockFixture();
    const QByteArray added = expectedAfterAdd(stock, allEntries());
    const QByteArray old = restore ? added : stock;
    const QByteArray made = restore ? stock : added;
    // The drive as the operation finds it, written out by an unmount.
    const auto layOut = [&] {
        QVERIFY(drive.formatAnew());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(path, old));
        if (restore)
            QVERIFY(writeBackup(backupPathOf(path), stock));
        QVERIFY(drive.unmount());
    };

    // How many writes the operation and the unmount make here.
    layOut();
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("writes"));
    // fusefat can hang after a failed write: its processes ended, as a pulled stick, so
    // the operation's calls return.
    const auto endDriver = [&] {
        for (const QByteArray &line : readBytes(log).split('\n')) {
            const int id = line.split(' ').constFirst().toInt();
            if (id > 0)
                ::kill(id, SIGKILL);
        }
    };
    QProcess counting;
    QVERIFY(drive.mountTraced(counting, {QStringLiteral("-o"), log}));
    const Report whole = runOperation(restore, path);
    QVERIFY2(whole.succeeded, qPrintable(whole.text));
    QVERIFY(drive.unmount());
    QVERIFY(counting.waitForFinished(30000));
    const int writes = int(readBytes(log).count((drive.writeCall() + QLatin1Char('(')).toLatin1()));
    QVERIFY(writes > 0);
    qInfo("%d writes to the drive", writes);

    QVERIFY(drive.mount());
    int keptOld = 0, gotNew = 0, gone = 0, damaged = 0;
    for (int round = 0; round < rounds && (rounds == 1 || damaged < 5); ++round) {
        for (int n = 1; n <= writes; ++n) {
            const QString at = QStringLiteral("%1 at write %2: ").arg(fault).arg(n);
            layOut();
            QProcess tracer;
            if (!drive.mountTraced(tracer, {QStringLiteral("-o"), log, QStringLiteral("-e"),
                                            QStringLiteral("inject=%1:%2:when=%3")
                                                .arg(drive.writeCall(), fault)
                                                .arg(n)})) {
                // Killed while mounting (fusefat writes then): nothing of ours is on the drive.
                QVERIFY2(killed, qPrintable(at));
                endDriver();
                QVERIFY(tracer.waitForFinished(30000));
                QVERIFY(drive.unmount());
                continue;
            }
            Report report;
            std::atomic<bool> done = false;
            std::thread operation([&] {
                report = runOperation(restore, path);
                done = true;
            });
            if (!QTest::qWaitFor([&] { return done.load(); }, 60000))
                endDriver();
            operation.join();
            // If it still answered, it was killed in the unmount, after the operation.
            const bool answeredThroughout = QFileInfo::exists(folder);
            QVERIFY(drive.unmount()); // a dead driver's mount goes too
            // A driver killed while it ends may linger, stopped: ended here.
            if (!tracer.waitForFinished(killed ? 5000 : 30000))
                endDriver();
            QVERIFY2(tracer.state() == QProcess::NotRunning || tracer.waitForFinished(30000),
                     qPrintable(at));
            // Torn NTFS records mended as a player's chkdsk would, before looking at ours.
            if (!drive.mount() && !(kind == QLatin1String("ntfs") && drive.mendAndMount()))
                QFAIL(qPrintable(at + drive.mountError()));

            const bool there = QFileInfo::exists(path);
            const QByteArray now = readBytes(path);
            const QString seen = at + report.text +
                                 QStringLiteral(" / the file: %1, %2 bytes")
                                     .arg(there ? QStringLiteral("there") : QStringLiteral("gone"))
                                     .arg(now.size());
            const bool saidUnchanged = report.text.endsWith(QStringLiteral("Файл не изменён."));
            // A failed write is the drive's error whatever the driver answers next: never
            // rights, a moved file or the system's words; a hung driver is a silent drive.
            if (!killed && (!report.succeeded || report.text.contains(QStringLiteral("сбой:")))) {
                const bool diskError =
                    report.text.contains(QStringLiteral("ошибка чтения или записи на диске"));
                const bool noAnswer =
                    report.text.contains(QStringLiteral("диск отключён или не отвечает"));
                QVERIFY2(diskError || (noAnswer && !answeredThroughout), qPrintable(seen));
            }
            // After "Файл не изменён." the backup is whole; after any other report whole or
            // refused by the restore, never a damaged copy taken for whole.
            const QString backup = backupPathOf(path);
            const QByteArray copy = readBytes(backup);
            const bool copyWhole = copy == stock;
            if (QFileInfo::exists(backup)) {
                QVERIFY2(copyWhole || (!saidUnchanged && copyRefusedAt(backup, copy)),
                         qPrintable(seen +
                                    QStringLiteral(" / the backup has %1 bytes").arg(copy.size())));
                // A failed first Add removes the copy first: a kill leaves at most a record.
                QVERIFY2(QFileInfo::exists(recordPathOf(backup)),
                         qPrintable(seen + QStringLiteral(" / a copy without its record")));
            }
            // The copy is named as the way back only where a whole one is on the disk.
            const bool namesRestore =
                report.text.contains(QStringLiteral("«Файл» > «Восстановить исходный файл»"));
            if (namesRestore)
                QVERIFY2(copyWhole, qPrintable(seen + QStringLiteral(" / no whole copy")));
            if (report.succeeded && killed && !there && answeredThroughout) {
                // Killed at the unmount, ntfs-3g loses the rename and flush it had answered
                // with the folder's unwritten records; the backup brings it back (below).
                qInfo("%s", qPrintable(seen));
            } else if (report.succeeded) {
                QVERIFY2(now == made, qPrintable(seen));
            } else if (report.file == FileAfter::Unchanged) {
                QVERIFY2(now == old, qPrintable(seen));
                QVERIFY2(saidUnchanged, qPrintable(seen));
            } else if (report.file == FileAfter::Damaged) {
                QVERIFY2(there && now != old && now != made, qPrintable(seen));
                QVERIFY2(report.text.contains(QStringLiteral("повреждён")), qPrintable(seen));
            } else {
                // Gone or unseen: never "unchanged", and the way back named.
                QVERIFY2(!report.text.contains(QStringLiteral("не изменён")), qPrintable(seen));
                QVERIFY2(namesRestore || report.text.contains(QStringLiteral("Целой копии")),
                         qPrintable(seen));
                if (report.file == FileAfter::Missing)
                    QVERIFY2(!there, qPrintable(seen));
            }
            keptOld += there && now == old;
            gotNew += there && now == made;
            gone += !there;
            damaged += there && now != old && now != made;
            if (there && namesRestore && report.file == FileAfter::Damaged) {
                // Doing what the report says brings the file back as before Velmora.
                const RestoreOutcome back = restoreVehicles(path);
                QVERIFY2(back.succeeded(),
                         qPrintable(seen + QStringLiteral(" / ") + messageFor(back)));
                QVERIFY2(readBytes(path) == stock, qPrintable(seen));
            } else if (!there) {
                const RestoreOutcome back = restoreVehicles(path);
                const QString told = seen + QStringLiteral(" / ") + messageFor(back);
                if (QFileInfo::exists(backup) && copyWhole) {
                    // The name a torn folder denied may come back as the file.
                    QVERIFY2(back.succeeded(), qPrintable(told));
                    QCOMPARE(readBytes(path), stock);
                } else {
                    // No whole copy left by the driver: none is put back.
                    QVERIFY2(!back.succeeded() && !QFileInfo::exists(path), qPrintable(told));
                }
            }
        }
    }
    qInfo("%d runs left the old file, %d the new one, %d a damaged one, %d no file", keptOld,
          gotNew, damaged, gone);
    if (rounds > 1)
        QVERIFY2(damaged >= 5, "the failed write never damaged the file five times");
    QVERIFY(drive.unmount());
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

// Anything but a regular file at the backup's name refuses the Add; a regular one, however
// cut, is never replaced.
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

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
