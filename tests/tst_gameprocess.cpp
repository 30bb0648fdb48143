#include "find/gameprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace velmora;

namespace {

#ifdef Q_OS_WIN
const QLatin1String ExeSuffix(".exe");
#else
const QLatin1String ExeSuffix("");
#endif

QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/velmora-process-child") +
           ExeSuffix;
}

// The child program copied into dir as name, as a player's game folder holds it.
QString copyAs(const QTemporaryDir &dir, const QString &name)
{
    const QString copy = dir.filePath(name);
    return QFile::copy(childProgram(), copy) ? copy : QString();
}

// argv0, where given, as Wine gives the game its Windows path.
bool startSleeper(QProcess &process, const QString &program, const QString &argv0,
                  const QStringList &arguments)
{
    if (argv0.isEmpty())
        process.start(program, QStringList{QStringLiteral("sleep")} + arguments);
    else
        process.start(QStringLiteral("/bin/bash"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" \"$@\""),
                                  argv0, program, QStringLiteral("sleep")} +
                          arguments);
    return process.waitForStarted(30000) && process.waitForReadyRead(30000) &&
           process.readAllStandardOutput().trimmed() == "ready";
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(30000);
}

} // namespace

class TestGameProcess : public QObject {
    Q_OBJECT

private slots:
    void findsTheGameByName_data();
    void findsTheGameByName();
    void neverCountsItself();
    void anExitedGameDoesNotRun();
    void seesTheGameUnderPid2InANamespace();
    void seesAnotherUsersGame_data();
    void seesAnotherUsersGame();
};

void TestGameProcess::findsTheGameByName_data()
{
    QTest::addColumn<QString>("fileName"); // of the running program
    QTest::addColumn<QString>("linkName"); // a link to it that starts it; empty: none
    QTest::addColumn<QString>("argv0");    // first word of its command line; empty: its path
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("isGame");

    QTest::newRow("the game's name")
        << "gta-vc.exe" << QString() << QString() << QStringList{} << true;
    QTest::newRow("in capitals") << "GTA-VC.EXE" << QString() << QString() << QStringList{} << true;
    QTest::newRow("a name ending in the game's")
        << "notgta-vc.exe" << QString() << QString() << QStringList{} << false;
    QTest::newRow("a name like the game's")
        << QString("gta-vc2" + ExeSuffix) << QString() << QString() << QStringList{} << false;
#ifndef Q_OS_WIN
    // The kernel keeps 15 bytes of the name: "gta-vc.exe-some".
    QTest::newRow("a longer name")
        << "gta-vc.exe-something" << QString() << QString() << QStringList{} << false;
    QTest::newRow("the name, another command line")
        << "gta-vc.exe" << QString() << "game" << QStringList{} << true;
    // Its name and command line are the link's; only its program is the game.
    QTest::newRow("the game started through a link of another name")
        << "gta-vc.exe"
        << "launcher"
        << "launcher" << QStringList{} << true;
    QTest::newRow("Wine's Windows path as the first argument")
        << "wine64-preloader" << QString() << "C:\\Games\\Vice City\\GTA-VC.EXE" << QStringList{}
        << true;
    QTest::newRow("Wine's path of the Unix side as the first argument")
        << "wine-preloader" << QString() << "/home/player/.wine/drive_c/Games/gta-vc.exe"
        << QStringList{"-windowed"} << true;
    QTest::newRow("another program under the game's first argument")
        << "launcher" << QString() << "/games/gta-vc.exe" << QStringList{} << false;
    QTest::newRow("a viewer given the game's file")
        << "less" << QString() << QString() << QStringList{"/games/Vice City/gta-vc.exe"} << false;
    QTest::newRow("a launcher given the game")
        << "proton" << QString() << QString()
        << QStringList{"waitforexitandrun", "/games/Vice City/gta-vc.exe"} << false;
    QTest::newRow("a launcher given the game's Windows path")
        << "start.exe" << QString() << QString() << QStringList{"/unix", "Z:\\games\\Gta-Vc.exe"}
        << false;
    QTest::newRow("arguments that only look like the game")
        << "editor" << QString() << "editor"
        << QStringList{"notgta-vc.exe", "/games/gta-vc.exe.bak", "/games/gta-vc.exe/",
                       "C:\\games\\gta-vc.exe\\readme.txt", "gta-vc.exe "}
        << false;
    QTest::newRow("a first argument that only looks like the game")
        << "wine64-preloader" << QString() << "C:\\games\\gta-vc.exe\\readme.txt" << QStringList{}
        << false;
#endif
}

// The child's id is among the game's until it is killed; only it is looked for, as other
// programs (games too) may run on the machine.
void TestGameProcess::findsTheGameByName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, linkName);
    QFETCH(QString, argv0);
    QFETCH(QStringList, arguments);
    QFETCH(bool, isGame);

    QTemporaryDir dir;
    QString program = copyAs(dir, fileName);
    QVERIFY(!program.isEmpty());
    if (!linkName.isEmpty()) {
        QVERIFY(QFile::link(program, dir.filePath(linkName)));
        program = dir.filePath(linkName);
    }
    QProcess child;
    QVERIFY(startSleeper(child, program, argv0, arguments));
    const qint64 id = child.processId();

    const bool seen = gameProcessIds().contains(id);
    const bool running = gameIsRunning();
    stop(child);

    QCOMPARE(seen, isGame);
    if (isGame)
        QVERIFY(running);
    QVERIFY(!gameProcessIds().contains(id));
}

// A program itself named gta-vc.exe sees another game's process, never itself.
void TestGameProcess::neverCountsItself()
{
    QTemporaryDir dir;
    const QString game = copyAs(dir, QStringLiteral("gta-vc.exe"));
    QVERIFY(!game.isEmpty());
    QProcess other;
    QVERIFY(startSleeper(other, game, {}, {}));
    const qint64 otherId = other.processId();

    QProcess asking;
    asking.start(game, {QStringLiteral("ask")});
    QVERIFY(asking.waitForStarted(30000));
    const qint64 askingId = asking.processId();
    QVERIFY(asking.waitForFinished(30000));
    QCOMPARE(asking.exitCode(), 0);

    QList<qint64> seen;
    for (const QByteArray &word : asking.readAllStandardOutput().simplified().split(' '))
        seen << word.toLongLong();
    QCOMPARE(seen.value(0), askingId);
    QVERIFY(seen.mid(1).contains(otherId));
    QVERIFY(!seen.mid(1).contains(askingId));
    stop(other);
}

// An exited gta-vc.exe its launcher never reaped (on Windows: holds its handle) runs no more,
// though the system still knows its name; the live parent counts.
void TestGameProcess::anExitedGameDoesNotRun()
{
    QTemporaryDir dir;
    const QString game = copyAs(dir, QStringLiteral("gta-vc.exe"));
    QVERIFY(!game.isEmpty());
    QProcess parent;
    parent.start(game, {QStringLiteral("zombie")});
    QVERIFY(parent.waitForStarted(30000));
    QVERIFY(parent.waitForReadyRead(30000));
    const qint64 exited = parent.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(exited > 0);
#ifndef Q_OS_WIN
    // The fork has exited once the kernel shows it as a zombie.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(exited);
    QByteArray state;
    for (int i = 0; i < 1000; ++i) {
        QFile file(stat);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        state = text.mid(text.lastIndexOf(") ") + 2, 1);
        if (state == "Z")
            break;
        QThread::msleep(10);
    }
    QCOMPARE(state, QByteArray("Z"));
#endif

    const qint64 parentId = parent.processId();
    const QList<qint64> ids = gameProcessIds();
    stop(parent);

    QVERIFY(!ids.contains(exited));
    QVERIFY(ids.contains(parentId));
}

// The look passes over kthreadd's children; in a pid namespace of its own (a
// container's) pid 2 is a program, and the game its child is still seen.
void TestGameProcess::seesTheGameUnderPid2InANamespace()
{
#ifndef Q_OS_LINUX
    QSKIP("pid namespaces are Linux's");
#else
    QTemporaryDir dir;
    const QString game = copyAs(dir, QStringLiteral("gta-vc.exe"));
    const QString asking = copyAs(dir, QStringLiteral("asking"));
    QVERIFY(!game.isEmpty() && !asking.isEmpty());
    // pid 1 the outer shell, pid 2 the inner one, the game its child; the
    // outer one prints the game's id and its parent's, then what a look sees.
    const QString script = QStringLiteral(
        "sh -c '\"$0\" sleep > \"$2\" & echo $! > \"$2.id\"; wait' \"$0\" \"$1\" \"$2\" &"
        " for i in $(seq 300); do grep -q ready \"$2\" && break; sleep 0.1; done;"
        " id=$(cat \"$2.id\"); echo $id $(cut -d ' ' -f 4 /proc/$id/stat); \"$1\" ask;"
        " kill $id");
    QProcess namespaced;
    namespaced.start(QStringLiteral("unshare"),
                     {QStringLiteral("--pid"), QStringLiteral("--fork"),
                      QStringLiteral("--mount-proc"), QStringLiteral("/bin/sh"),
                      QStringLiteral("-c"), script, game, asking, dir.filePath("ready")});
    if (!namespaced.waitForStarted(30000))
        QSKIP("unshare is not installed");
    QVERIFY(namespaced.waitForFinished(60000));
    if (namespaced.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("no pid namespace to be had here: ") +
                         QString::fromLocal8Bit(namespaced.readAllStandardError())));
    const QList<QByteArray> lines = namespaced.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QList<QByteArray> started = lines.at(0).split(' ');
    QCOMPARE(started.value(1), QByteArray("2")); // the game's parent
    const QList<QByteArray> seen = lines.at(1).simplified().split(' ');
    QVERIFY2(seen.mid(1).contains(started.at(0)), lines.join(" / ").constData());
#endif
}

void TestGameProcess::seesAnotherUsersGame_data()
{
    QTest::addColumn<QString>("fileName"); // of the running program
    QTest::addColumn<QString>("argv0");    // first word of its command line
    QTest::addColumn<QString>("mode");     // the stand-in's: sleep or zombie
    QTest::addColumn<bool>("isGame");

    QTest::newRow("the game, another command line") << "gta-vc.exe"
                                                    << "game"
                                                    << "sleep" << true;
    QTest::newRow("the game, exited, never reaped")
        << "gta-vc.exe" << QString() << "zombie" << true;
    QTest::newRow("Wine's Windows path as the first argument") << "wine64-preloader"
                                                               << "C:\\Games\\Vice City\\GTA-VC.EXE"
                                                               << "sleep" << true;
    QTest::newRow("another program under the game's first argument") << "launcher"
                                                                     << "/games/gta-vc.exe"
                                                                     << "sleep" << false;
}

// A look run as nobody, who may not read root's programs, tells them by their
// kernel name, state and first argument, by the rule it tells its own by.
void TestGameProcess::seesAnotherUsersGame()
{
#ifndef Q_OS_LINUX
    QSKIP("the other user is dropped to on Linux");
#else
    QFETCH(QString, fileName);
    QFETCH(QString, argv0);
    QFETCH(QString, mode);
    QFETCH(bool, isGame);
    if (::geteuid() != 0)
        QSKIP("only root can run the look as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed");
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString program = copyAs(dir, fileName);
    const QString asking = copyAs(dir, QStringLiteral("asking"));
    QVERIFY(!program.isEmpty() && !asking.isEmpty());
    QProcess running;
    qint64 exited = -1;
    if (mode == QLatin1String("sleep")) {
        QVERIFY(startSleeper(running, program, argv0, {}));
    } else {
        running.start(program, {mode});
        QVERIFY(running.waitForStarted(30000) && running.waitForReadyRead(30000));
        exited = running.readAllStandardOutput().trimmed().toLongLong();
    }
    const qint64 id = running.processId();
    QProcess look;
    look.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), asking, QStringLiteral("ask")});
    QVERIFY(look.waitForFinished(30000));
    const QList<QByteArray> words = look.readAllStandardOutput().simplified().split(' ');
    stop(running);
    QVERIFY2(look.exitCode() == 0, look.readAllStandardError().constData());
    QList<qint64> seen;
    for (const QByteArray &word : words.mid(1))
        seen << word.toLongLong();
    QVERIFY2(seen.contains(id) == isGame, words.join(' ').constData());
    QVERIFY(!seen.contains(exited));
#endif
}

QTEST_GUILESS_MAIN(TestGameProcess)
#include "tst_gameprocess.moc"
