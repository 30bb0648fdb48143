#include "filework.h"
#include "fixture.h"
#include "windowtesting.h"
#include "write/backuprecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace velmora;
using namespace velmora::testing;

namespace {

const char *nameOf(FileWork::State state)
{
    switch (state) {
    case FileWork::State::Idle:
        return "Idle";
    case FileWork::State::Searching:
        return "Searching";
    case FileWork::State::Looking:
        return "Looking";
    case FileWork::State::WriteWaiting:
        return "WriteWaiting";
    case FileWork::State::Writing:
        return "Writing";
    case FileWork::State::Reporting:
        return "Reporting";
    case FileWork::State::Closing:
        return "Closing";
    }
    return "?";
}

// Steps that note what they are asked and answer at once (every line stock, unless the
// text names a real file); a write may be held until let go.
struct Probe {
    QMutex mutex;
    QStringList asked;
    std::atomic<int> returned{0};
    std::atomic<bool> holdWrites{false};
    QSemaphore writesLetGo;
    // Whether the boxes had shown the Add's file when it took their ticks.
    bool lookedBeforeTicks = false;

    void note(const QString &what)
    {
        const QMutexLocker lock(&mutex);
        asked << what;
    }
    QStringList seen()
    {
        const QMutexLocker lock(&mutex);
        return asked;
    }
    void waitIfHeld()
    {
        if (holdWrites)
            writesLetGo.acquire();
    }
};

FileWork::Steps probed(const std::shared_ptr<Probe> &probe)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return {[probe, environment](const QString &text) {
                probe->note(QStringLiteral("look ") + text);
                Look look = QFileInfo(text).isAbsolute() ? lookAt(text, environment)
                                                         : Look{text, false, {}, {}, {}, {}};
                if (!QFileInfo(text).isAbsolute()) {
                    std::array<LineState, VehicleCount> stock;
                    stock.fill(LineState::Stock);
                    look.states = stock;
                }
                ++probe->returned;
                return look;
            },
            [probe](const QString &text, Selection selected) {
                probe->note(QStringLiteral("add ") + text);
                probe->waitIfHeld();
                AddDone done;
                done.text = text;
                done.selected = selected;
                ++probe->returned;
                return done;
            },
            [probe](const QString &text, bool) {
                probe->note(QStringLiteral("restore ") + text);
                probe->waitIfHeld();
                RestoreDone done;
                done.text = text;
                done.look.text = text;
                ++probe->returned;
                return done;
            }};
}

// What the work says in turn, and whether it said idle before the box's file was shown.
class Recorder : public QObject {
public:
    explicit Recorder(FileWork &work) : work(work)
    {
        connect(&work, &FileWork::stateChanged, this, [this] {
            const QString state = QString::fromLatin1(nameOf(this->work.state()));
            if (log.isEmpty() || log.last() != state)
                log << state;
            if (!this->work.busy() && shown != this->work.text())
                idleTooSoon = true;
        });
        connect(&work, &FileWork::looked, this, [this](const Look &look) {
            log << QStringLiteral("looked ") + look.text;
            shown = look.text;
        });
        connect(&work, &FileWork::added, this,
                [this](const AddDone &done) { log << QStringLiteral("added ") + done.text; });
        connect(&work, &FileWork::restored, this, [this](const RestoreDone &done) {
            log << QStringLiteral("restored ") + done.text;
            shown = done.look.text;
        });
        connect(&work, &FileWork::searched, this, [this](const StartPaths &paths) {
            log << QStringLiteral("searched ") + paths.definitionsFile;
            // As the window does: the box takes what the search found.
            this->work.setText(paths.definitionsFile);
            this->work.lookNow();
        });
        connect(&work, &FileWork::closeNow, this, [this] { log << QStringLiteral("closeNow"); });
    }

    bool settle()
    {
        return QTest::qWaitFor([this] { return !work.busy(); }, 10000);
    }
    // Looks that were emitted since the last call.
    int takeLooks()
    {
        const int looks = int(log.filter(QStringLiteral("looked ")).size()) - looksTaken;
        looksTaken += looks;
        return looks;
    }

    QStringList log;
    bool idleTooSoon = false;

private:
    FileWork &work;
    QString shown;
    int looksTaken = 0;
};

// The window's thread takes no event meanwhile: the result waits in the queue.
void letStepsEnd(Probe &probe, int returned)
{
    QElapsedTimer waited;
    waited.start();
    while (probe.returned < returned && waited.elapsed() < 2000)
        QThread::msleep(5);
    QThread::msleep(50); // from the step's return to its future's end
}

} // namespace

class TestFileWork : public QObject {
    Q_OBJECT

private slots:
    void statesInTurn_data();
    void statesInTurn();
    void nothingStartsBeforeAResultIsTaken_data();
    void nothingStartsBeforeAResultIsTaken();
    void closingDuringAWriteEndsIt();
    void diskChangesAreLookedAt_data();
    void diskChangesAreLookedAt();
    void firstWatchComparesWithTheLook_data();
    void firstWatchComparesWithTheLook();
    void nothingIsLookedAtWhileThePlayerTypes();
    void aSlowDriveNeverHoldsUpTheWindow();
};

void TestFileWork::statesInTurn_data()
{
    QTest::addColumn<QStringList>("doings");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("typed text is looked at once typing pauses")
        << QStringList{"type a"} << QStringList{"Looking", "looked a", "Idle"}
        << QStringList{"look a"};
    QTest::newRow("only the last of what is typed is looked at")
        << QStringList{"type a", "type ab", "type abc"}
        << QStringList{"Looking", "looked abc", "Idle"} << QStringList{"look abc"};
    QTest::newRow("Add pressed while typing: the look first")
        << QStringList{"type a", "add"}
        << QStringList{"WriteWaiting", "looked a", "Writing", "Reporting", "added a", "Idle"}
        << QStringList{"look a", "add a"};
    QTest::newRow("a second Add while one waits is not taken")
        << QStringList{"type a", "add", "add"}
        << QStringList{"WriteWaiting", "looked a", "Writing", "Reporting", "added a", "Idle"}
        << QStringList{"look a", "add a"};
    QTest::newRow("a restore of the file looked at needs no look before it")
        << QStringList{"type a", "settle", "restore"}
        << QStringList{"Looking", "looked a",  "Idle",       "WriteWaiting",
                       "Writing", "Reporting", "restored a", "Idle"}
        << QStringList{"look a", "restore a"};
    QTest::newRow("the search, then a look at what it found")
        << QStringList{"search"}
        << QStringList{"Searching", "searched found", "Looking", "looked found", "Idle"}
        << QStringList{"look found"};
    QTest::newRow("the disk changed: looked at again")
        << QStringList{"type a", "settle", "again"}
        << QStringList{"Looking", "looked a", "Idle", "Looking", "looked a", "Idle"}
        << QStringList{"look a", "look a"};
    QTest::newRow("the disk changed while typing: one look, once typing pauses")
        << QStringList{"type a", "again"} << QStringList{"Looking", "looked a", "Idle"}
        << QStringList{"look a"};
}

// What each doing starts, and what the work says of it, in turn.
void TestFileWork::statesInTurn()
{
    QFETCH(QStringList, doings);
    QFETCH(QStringList, said);
    QFETCH(QStringList, asked);

    auto probe = std::make_shared<Probe>();
    FileWork work(probed(probe));
    Recorder recorder(work);
    for (const QString &doing : std::as_const(doings)) {
        if (doing.startsWith(QLatin1String("type ")))
            work.setText(doing.mid(5));
        else if (doing == QLatin1String("add"))
            work.add([] { return selectionOf({1}); });
        else if (doing == QLatin1String("restore"))
            work.restore();
        else if (doing == QLatin1String("again"))
            work.lookAgain();
        else if (doing == QLatin1String("search"))
            work.search([] { return StartPaths{QStringLiteral("found"), {}}; });
        else if (doing == QLatin1String("settle"))
            QVERIFY(recorder.settle());
    }
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.log, said);
    QCOMPARE(probe->seen(), asked);
    QVERIFY(!recorder.idleTooSoon);
}

void TestFileWork::nothingStartsBeforeAResultIsTaken_data()
{
    QTest::addColumn<bool>("adding"); // else another file is named
    QTest::newRow("another file named") << false;
    QTest::newRow("Add pressed") << true;
}

// A step whose result still waits in the queue (a loaded machine) is not over: the next
// look or Add waits, and idle waits for the box's file.
void TestFileWork::nothingStartsBeforeAResultIsTaken()
{
    QFETCH(bool, adding);

    auto probe = std::make_shared<Probe>();
    FileWork work(probed(probe));
    Recorder recorder(work);
    work.setText(QStringLiteral("a"));
    work.lookNow();
    letStepsEnd(*probe, 1);
    if (adding) {
        work.add([&] {
            probe->lookedBeforeTicks = recorder.log.contains(QStringLiteral("looked a"));
            return selectionOf({0});
        });
    } else {
        work.setText(QStringLiteral("b"));
        work.lookNow();
        // Where the look at b started at once, it ends too before a's result is taken.
        letStepsEnd(*probe, 2);
    }
    QVERIFY(recorder.settle());
    QVERIFY2(!recorder.idleTooSoon, qPrintable(recorder.log.join(QStringLiteral(", "))));
    if (adding) {
        QVERIFY(probe->lookedBeforeTicks);
        QCOMPARE(probe->seen(), QStringList({"look a", "add a"}));
    } else {
        QCOMPARE(recorder.log.filter(QStringLiteral("looked ")), QStringList{"looked b"});
    }
}

// Closed during a write, the window goes once the write ends, with no report.
void TestFileWork::closingDuringAWriteEndsIt()
{
    auto probe = std::make_shared<Probe>();
    FileWork work(probed(probe));
    Recorder recorder(work);
    work.setText(QStringLiteral("a"));
    QVERIFY(recorder.settle());
    QVERIFY(work.mayClose());
    probe->holdWrites = true;
    work.add([] { return selectionOf({0}); });
    QTRY_COMPARE(work.state(), FileWork::State::Writing);
    QVERIFY(work.writes());
    QVERIFY(!work.mayClose());
    QCOMPARE(work.state(), FileWork::State::Closing);
    probe->writesLetGo.release();
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.log.mid(recorder.log.indexOf(QStringLiteral("Writing"))),
             QStringList({"Writing", "Closing", "Idle", "closeNow"}));
}

void TestFileWork::diskChangesAreLookedAt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fileAfter");

    QTest::newRow("removed") << "remove" << false;
    QTest::newRow("brought back") << "bring back" << true;
    QTest::newRow("written over") << "write" << true;
    QTest::newRow("replaced by a rename") << "rename over" << true;
    QTest::newRow("its folder removed") << "remove folder" << false;
    QTest::newRow("its folder brought back") << "bring back folder" << true;
    QTest::newRow("reached through a link, the link's target written") << "write target" << true;
}

// Another program's change to the file or its folder is looked at, the box untouched.
void TestFileWork::diskChangesAreLookedAt()
{
    QFETCH(QString, change);
    QFETCH(bool, fileAfter);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("game/data"));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/default.ide");
    const QByteArray patched = expectedAfterAdd(stockFixture(), selectionOf({3}));
    const QString target = dir.filePath(QStringLiteral("elsewhere.ide"));
    if (change == QLatin1String("write target")) {
#ifdef Q_OS_WIN
        QSKIP("a link to a file needs a right a player lacks on Windows");
#endif
        QVERIFY(writeBytes(target, stockFixture()));
        QVERIFY(QFile::link(target, path));
    } else if (!change.startsWith(QLatin1String("bring back"))) {
        QVERIFY(writeBytes(path, stockFixture()));
    } else if (change == QLatin1String("bring back folder")) {
        QVERIFY(QDir(dir.filePath(QStringLiteral("game"))).removeRecursively());
    }

    auto probe = std::make_shared<Probe>();
    FileWork work(probed(probe));
    Recorder recorder(work);
    Look last;
    connect(&work, &FileWork::looked, &work, [&](const Look &look) { last = look; });
    work.setText(QDir::toNativeSeparators(path));
    work.lookNow();
    QVERIFY(recorder.settle());
    // The watch is set up on its own thread.
    QTest::qWait(300);
    QVERIFY(recorder.settle());
    QVERIFY(recorder.takeLooks() > 0);
    QCOMPARE(bool(last.states), !change.startsWith(QLatin1String("bring back")));

    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("bring back")) {
        QVERIFY(writeBytes(path, patched));
    } else if (change == QLatin1String("write")) {
        QVERIFY(writeBytes(path, patched));
    } else if (change == QLatin1String("rename over")) {
        QVERIFY(writeBytes(path + QStringLiteral(".new"), patched));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    } else if (change == QLatin1String("remove folder")) {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a folder that is watched from being removed");
#endif
        QVERIFY(QDir(dir.filePath(QStringLiteral("game"))).removeRecursively());
    } else if (change == QLatin1String("bring back folder")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(path, patched));
    } else if (change == QLatin1String("write target")) {
        QVERIFY(writeBytes(target, patched));
    }

    // However long a loaded machine takes, it comes without the box touched.
    QVERIFY(QTest::qWaitFor([&] { return recorder.takeLooks() > 0; }, 10000));
    QVERIFY(recorder.settle());
    // The folder's then the file's step of one change may bring one more look.
    QTest::qWait(300);
    QVERIFY(recorder.settle());
    QCOMPARE(bool(last.states), fileAfter);
    if (fileAfter)
        QCOMPARE((*last.states)[3], LineState::InTraffic);
    QVERIFY(!recorder.idleTooSoon);
}

void TestFileWork::firstWatchComparesWithTheLook_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing changed") << QString();
    QTest::newRow("written") << "write";
    QTest::newRow("removed") << "remove";
    QTest::newRow("its copy made") << "copy";
    QTest::newRow("its copy's record removed") << "record";
}

// The watch set up after a look compares each file with what that look
// saw: one unchanged since brings no second look; one changed between the
// look and the watch does, and that look shows it.
void TestFileWork::firstWatchComparesWithTheLook()
{
    QFETCH(QString, change);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QString backup = backupPathOf(path);
    if (change == QLatin1String("record"))
        QVERIFY(writeBackup(backup, stockFixture()));
    const QByteArray patched = expectedAfterAdd(stockFixture(), selectionOf({3}));

    auto probe = std::make_shared<Probe>();
    FileWork::Steps steps = probed(probe);
    // The change comes once the first look has read the file, before its
    // result reaches the window, and so before the watch.
    steps.lookAt = [look = steps.lookAt, change, path, backup, patched,
                    first = std::make_shared<std::atomic<bool>>(true)](const QString &text) {
        const Look seen = look(text);
        if (first->exchange(false)) {
            if (change == QLatin1String("write"))
                writeBytes(path, patched);
            else if (change == QLatin1String("remove"))
                QFile::remove(path);
            else if (change == QLatin1String("copy"))
                writeBackup(backup, stockFixture());
            else if (change == QLatin1String("record"))
                QFile::remove(recordPathOf(backup));
        }
        return seen;
    };
    FileWork work(steps);
    Recorder recorder(work);
    Look last;
    connect(&work, &FileWork::looked, &work, [&](const Look &look) { last = look; });
    work.setText(path);
    work.lookNow();
    QVERIFY(recorder.settle());
    // The watch is set up on its own thread; what it tells, a look follows
    // within 150 ms.
    QTest::qWait(1000);
    QVERIFY(recorder.settle());
    const QStringList once{QStringLiteral("look ") + path};
    if (change.isEmpty()) {
        QCOMPARE(probe->seen(), once);
        // The watch is there all the same.
        QVERIFY(writeBytes(path, patched));
        QVERIFY(QTest::qWaitFor([&] { return probe->seen().size() > 1; }, 10000));
        QVERIFY(recorder.settle());
    } else {
        QCOMPARE(probe->seen(), once + once);
    }
    QCOMPARE(bool(last.states), change != QLatin1String("remove"));
    if (last.states)
        QCOMPARE((*last.states)[3],
                 change == QLatin1String("copy") || change == QLatin1String("record")
                     ? LineState::Stock
                     : LineState::InTraffic);
    QCOMPARE(last.backup, change == QLatin1String("copy") || change == QLatin1String("record"));
    QVERIFY(!recorder.idleTooSoon);
}

// While the player types, a changing disk reads nothing: one look once the typing pauses.
void TestFileWork::nothingIsLookedAtWhileThePlayerTypes()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    auto probe = std::make_shared<Probe>();
    FileWork work(probed(probe));
    Recorder recorder(work);
    work.setText(path);
    QVERIFY(recorder.settle());
    QTest::qWait(300); // the watch set up, on its own thread
    QVERIFY(recorder.settle());
    const int before = int(probe->seen().size());

    QString typed = path;
    for (int key = 0; key < 10; ++key) {
        typed += QLatin1Char('x');
        work.setText(typed);
        QVERIFY(writeBytes(path, key % 2 ? stockFixture()
                                         : expectedAfterAdd(stockFixture(), selectionOf({1}))));
        QTest::qWait(100);
        QCOMPARE(int(probe->seen().size()), before);
    }
    work.setText(path);
    QVERIFY(recorder.settle());
    QCOMPARE(probe->seen().mid(before), QStringList{QStringLiteral("look ") + path});
}

// A watch looks at its path first: with calls of over a second, the window still answers.
void TestFileWork::aSlowDriveNeverHoldsUpTheWindow()
{
    QTemporaryDir source;
    stockFileIn(source.path());
    QVERIFY(QDir(source.path()).mkpath(QStringLiteral("data")));
    stockFileIn(source.filePath(QStringLiteral("data")));
    SlowDrive drive(source.path(), 0);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString onDrive = drive.path() + QStringLiteral("/data/default.ide");
    drive.setDelay(1.5);

    // The look itself never reaches the drive: only the watch does.
    auto probe = std::make_shared<Probe>();
    FileWork::Steps steps = probed(probe);
    steps.lookAt = [](const QString &text) {
        Look look{text, false, {}, {}, {}, text};
        return look;
    };
    FileWork work(steps);
    Heartbeat heartbeat;
    work.setText(onDrive);
    work.lookNow();
    QTest::qWait(4000);
    QVERIFY2(heartbeat.longestGap() < 1000,
             qPrintable(QStringLiteral("no answer for %1 ms").arg(heartbeat.longestGap())));
    drive.setDelay(0);
}

QTEST_MAIN(TestFileWork)
#include "tst_filework.moc"
