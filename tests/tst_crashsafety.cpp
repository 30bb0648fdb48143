#include "fixture.h"
#include "write/backuprecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace velmora;
using namespace velmora::testing;

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedAtByteLeavesOldContent_data();
    void killedAtByteLeavesOldContent();
    void killedAddLeavesOldOrNewContent();
};

namespace {

constexpr int Kills = 120;

bool runChild(QProcess &child, const QString &path)
{
    child.start(addChildProgram(), {path, QString::number(allEntries().to_ulong())});
    return child.waitForStarted(30000);
}

} // namespace

void TestCrashSafety::killedAtByteLeavesOldContent_data()
{
    QTest::addColumn<qint64>("byte");
    QTest::addColumn<bool>("backupThere"); // or written first by this Add

    const qint64 patchedSize = expectedAfterAdd(stockShapedFile(256 * 1024), allEntries()).size();
    const qint64 oldSize = stockShapedFile(256 * 1024).size();
    QTest::newRow("before the first byte") << qint64(0) << true;
    QTest::newRow("after the first byte") << qint64(1) << true;
    QTest::newRow("in the middle") << patchedSize / 2 << true;
    QTest::newRow("one byte short of the end") << patchedSize - 1 << true;
    QTest::newRow("backup, in the middle") << oldSize / 2 << false;
    QTest::newRow("backup, one byte short of the end") << oldSize - 1 << false;
}

// A file-size limit with SIGXFSZ at its default ends the child exactly at byte N, so every
// point of the write is hit on any machine.
void TestCrashSafety::killedAtByteLeavesOldContent()
{
#ifndef Q_OS_UNIX
    QSKIP("file-size limits and SIGXFSZ are POSIX facilities; Windows has neither");
#else
    QFETCH(qint64, byte);
    QFETCH(bool, backupThere);

    QTemporaryDir dir;
    const QByteArray old = stockShapedFile(256 * 1024);
    const QString path = stockFileIn(dir.path(), old);
    QStringList expected{QStringLiteral("default.ide")};
    if (backupThere) {
        QVERIFY(writeBytes(path + QStringLiteral(".velmora.bak"), "an earlier backup"));
        expected << QStringLiteral("default.ide.velmora.bak");
    }

    QProcess child;
    child.start(addChildProgram(), {path, QString::number(allEntries().to_ulong()),
                                    QStringLiteral("--killed-at-byte"), QString::number(byte)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(readBytes(path), old);
    // The lock's file stays empty, let go with the process; the next Velmora removes it.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral(".velmora-lock"))), QByteArray());
    expected << QStringLiteral(".velmora-lock");
    // The backup's record is written first: killed making the backup, the Add leaves a whole
    // record of no backup, which the next Add replaces.
    const QString record = recordPathOf(backupPathOf(path));
    if (!backupThere && QFileInfo::exists(record)) {
        QCOMPARE(readBytes(record), recordOf(QStringLiteral("default.ide.velmora.bak"), old));
        expected << QFileInfo(record).fileName();
    }
    expected.sort();
#ifdef Q_OS_LINUX
    // The temporary file has no name until it is complete.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             expected);
#endif
#endif
}

// Killed at any moment (a crash, a closed lid), an Add leaves the old bytes or the new; a
// smoke test, as where the kills land depends on the machine.
void TestCrashSafety::killedAddLeavesOldOrNewContent()
{
    // 120 Adds of 16 MiB, each with its backup and flushed copy.
    const QTemporaryDir dir = memoryBackedDir();
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QByteArray old = stockShapedFile(16 * 1024 * 1024);
    const QByteArray patched = expectedAfterAdd(old, allEntries());

    // Timed here, start-up included, so kills fall from before the read to after the rename,
    // with room for a busier machine later on.
    QVERIFY(writeBytes(path, old));
    QElapsedTimer clock;
    clock.start();
    QProcess whole;
    QVERIFY(runChild(whole, path));
    QVERIFY(whole.waitForFinished(60000));
    const qint64 fullRun = clock.nsecsElapsed() / 1000;
    QCOMPARE(readBytes(path), patched);

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u, one Add takes %lld us", seed, fullRun);
    QRandomGenerator random(seed);
    int keptOld = 0, gotNew = 0, leftovers = 0;

    for (int kill = 0; kill < Kills; ++kill) {
        QVERIFY(writeBytes(path, old));
        QProcess child;
        QVERIFY(runChild(child, path));
        QThread::usleep(random.bounded(quint32(fullRun + fullRun * 2 / 5)));
        child.kill();
        QVERIFY(child.waitForFinished(60000));

        const QByteArray now = readBytes(path);
        if (now == old)
            ++keptOld;
        else if (now == patched)
            ++gotNew;
        else
            QFAIL(qPrintable(QStringLiteral("kill %1 (seed %2) left %3 bytes that are neither")
                                 .arg(kill)
                                 .arg(seed)
                                 .arg(now.size())));

        // What a kill may leave beside the file: the unfinished temporary copy.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name == QLatin1String("default.ide"))
                continue;
            // A backup, once there, is whole: the file as it was.
            if (name == QLatin1String("default.ide.velmora.bak")) {
                QCOMPARE(readBytes(dir.filePath(name)), old);
                QVERIFY(QFile::remove(dir.filePath(name)));
                continue;
            }
            // So is its record, once there: it speaks of that backup.
            if (name == QLatin1String("default.ide.velmora.bak.sha256")) {
                QCOMPARE(readBytes(dir.filePath(name)),
                         recordOf(QStringLiteral("default.ide.velmora.bak"), old));
                QVERIFY(QFile::remove(dir.filePath(name)));
                continue;
            }
            // The lock's file, and what the next Add removes under the lock.
            if (name == QLatin1String(".velmora-lock"))
                continue;
            QVERIFY2(name.startsWith(QLatin1String(".velmora-")), qPrintable(name));
            ++leftovers;
        }
    }
    // Whatever the kills left, the next whole Add takes away.
    QVERIFY(writeBytes(path, old));
    QProcess last;
    last.start(addChildProgram(), addChildArguments(path, allEntries()));
    QVERIFY(last.waitForFinished(60000));
    QVERIFY2(last.exitCode() == 0, last.readAllStandardOutput().constData());
    QCOMPARE(readBytes(path), patched);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("default.ide"), QStringLiteral("default.ide.velmora.bak"),
                          QStringLiteral("default.ide.velmora.bak.sha256")}));

    qInfo("%d kills kept the old content, %d came after the new one, %d saw a temporary file",
          keptOld, gotNew, leftovers);
    // Both outcomes seen: the kills really did spread across the whole Add.
    QVERIFY(keptOld > 0);
    QVERIFY(gotNew > 0);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
