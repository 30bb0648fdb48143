#include "fixture.h"

#include <QDir>
#include <QElapsedTimer>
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
    void killedAddLeavesOldOrNewContent();
};

namespace {

constexpr int Kills = 120;

bool runChild(QProcess &child, const QString &path)
{
    child.start(QStringLiteral(VELMORA_ADD_CHILD),
                {path, QString::number(allEntries().to_ulong())});
    return child.waitForStarted(30000);
}

} // namespace

// An Add killed at any moment, the way a crash or a closed laptop lid ends
// it, must leave the definitions file whole: the old bytes or the new ones.
void TestCrashSafety::killedAddLeavesOldOrNewContent()
{
#ifndef Q_OS_UNIX
    QSKIP("SIGKILL is a POSIX signal");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QByteArray old = stockShapedFile(16 * 1024 * 1024);
    const QByteArray patched = expectedAfterAdd(old, allEntries());

    // How long an Add takes here, start-up included, so that the kills fall
    // anywhere from before the read to after the rename, with room to spare
    // for a busier machine later in the run.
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
            QVERIFY2(name.startsWith(QLatin1String("default.ide.")), qPrintable(name));
            QVERIFY(QFile::remove(dir.filePath(name)));
            ++leftovers;
        }
    }

    qInfo("%d kills kept the old content, %d came after the new one, %d left a temporary file",
          keptOld, gotNew, leftovers);
    // Both outcomes seen: the kills really did spread across the whole Add.
    QVERIFY(keptOld > 0);
    QVERIFY(gotNew > 0);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
