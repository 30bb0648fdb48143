/*
 * Runs the built velmora-cli as a child process and checks what a script would see of it: exit
 * code, stdout, stderr and the bytes left in default.ide. Most tests pair a table of rows with a
 * body that lays out a game in a temporary folder, starts the child through runCli in a CliHome of
 * its own and compares the results. Placeholders such as {file} stand in the tables until
 * Game::expand turns them into that row's paths. Several tests also drive the Form1 window on the
 * same file, to show that both front ends agree on it.
 */
#include "addmessages.h"
#include "application.h"
#include "cli.h"
#include "clitexts.h"
#include "fixture.h"
#include "form1.h"
#include "vehicletexts.h"
#include "windowtesting.h"
#include "windowtexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

// velmora-cli as the build leaves it, at the top of the tests' build.
QString cliProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("velmora-cli.exe");
#else
    const QString name = QStringLiteral("velmora-cli");
#endif
    // The tests' executable lies one folder below the top of the build, hence the step up.
    // cleanPath resolves the ".." in the text alone, so the path also reads plainly in a failure
    // message when the program is absent.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name);
}

// The result of one finished or failed child. finished is true after a normal exit within the time
// limit, and the exit code means something just then, so the tests check finished first. The bytes
// stay raw for the JSON parser; the two text methods are for comparing with expected text.
struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out; // as written: UTF-8
    QByteArray err;
    // Windows' line ends become \n, so that one expected text serves on both platforms. The
    // replacing is done on a decoded copy and out itself keeps its \r\n.
    QString outText() const { return QString::fromUtf8(out).replace(QStringLiteral("\r\n"), "\n"); }
    QString errText() const { return QString::fromUtf8(err).replace(QStringLiteral("\r\n"), "\n"); }
};

// A home of the child's own, with no game or saved language unless the test lays them out.
class CliHome {
public:
    // The members are built before this body runs, so home exists and environment already holds a
    // copy of the test's own variables; the three set here replace whatever the machine had. The
    // folders they name are not created, which lets withoutAPathTheGameFound expect an empty home
    // after a run that wrote nothing.
    CliHome()
    {
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral(".config")));
        // A prefix that does not exist, so that a Wine prefix set on the tester's machine cannot
        // lead the child to a game installed there.
        environment.insert(QStringLiteral("WINEPREFIX"), home.filePath(QStringLiteral("no-wine")));
    }
    QString path() const { return home.path(); }

    // Deleted together with the CliHome, which therefore has to outlive the runs that use its
    // environment.
    QTemporaryDir home;
    // Starts from the system's variables because the child still needs PATH and the like. A test
    // may insert more before its run, as speaksTheWindowsLanguage does to share the saved
    // language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Where the child's stdout goes.
enum class Sink {
    // The tables hold these values as plain int, cast on the way in and back again in outputFails.
    Pipe,       // read by the test
    FullDevice, // /dev/full: every write fails with no space left
    ClosedPipe, // a pipe whose reader has gone
    Closed,     // no stdout at all
    Console,    // the test's console, stderr too (Windows)
};

// Starts the program, waits for its end and gathers what it wrote. What a sink needs is set on the
// QProcess before start, since the hooks work while the child is being created. With a sink other
// than Pipe, out stays empty, as stdout no longer leads to the test; stderr is still read, except
// for Console. The program can be changed, which namesInBytes uses to go through /bin/sh.
CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment,
              Sink sink = Sink::Pipe, const QString &program = cliProgram())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The redirection takes stdout away from QProcess's own pipe and leaves stderr on its pipe,
    // where the test looks for the error about the failed write.
    if (sink == Sink::FullDevice)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
#ifdef Q_OS_UNIX
    // Made in the child, so that no reader is left before its first write.
    if (sink == Sink::ClosedPipe) {
        // The modifier runs in the child between fork and exec, where just async-signal-safe calls
        // are allowed; pipe, close and dup2 are among them. QProcess has put its own pipe on
        // stdout by then, so what is done here has the last word.
        process.setChildProcessModifier([] {
            int ends[2];
            if (pipe(ends) == 0) {
                // ends[0] is the reading end. Once it is closed nobody can read this pipe, and the
                // program's first write to it fails instead of filling a buffer.
                close(ends[0]);
                // Stdout becomes the writing end, which replaces the pipe QProcess made. The spare
                // descriptor is closed next, so the program starts with one writer, its stdout.
                dup2(ends[1], STDOUT_FILENO);
                close(ends[1]);
            }
        });
    } else if (sink == Sink::Closed) {
        // Descriptor 1 is closed after QProcess has set it up, so the program starts with none
        // there and a write to stdout has nowhere to go.
        process.setChildProcessModifier([] { close(STDOUT_FILENO); });
    }
#endif
#ifdef Q_OS_WIN
    // A pipe of the test's own, its reader closed before the child starts.
    HANDLE writer = nullptr;
    if (sink == Sink::Console) {
        // Without STARTF_USESTDHANDLES Windows ignores the pipe handles in the startup info and
        // gives the child those of the console it shares with the test. Nothing then arrives in
        // out or err, and consoleShowsEveryLetter checks that.
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *made) {
            made->startupInfo->dwFlags &= ~DWORD(STARTF_USESTDHANDLES);
            // The child gets no handles from the test, QProcess's pipes included, as it is to
            // write to the console alone.
            made->inheritHandles = FALSE;
        });
    } else if (sink == Sink::ClosedPipe) {
        // The reference to writer is good here because QProcess calls the modifier from within
        // start(), while this function's locals still live.
        process.setCreateProcessArgumentsModifier(
            [&writer](QProcess::CreateProcessArguments *made) {
                // The TRUE makes the handles inheritable; without it the child would be given a
                // stdout handle that means nothing in its own process.
                SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
                HANDLE reader = nullptr;
                // Where no pipe can be made, writer stays null and the child keeps QProcess's
                // stdout, so the test on it fails on its exit code rather than hangs.
                if (CreatePipe(&reader, &writer, &inherited, 0)) {
                    // The test held the one reading handle, so closing it before the child exists
                    // makes sure that the child's first write already finds no reader.
                    CloseHandle(reader);
                    made->startupInfo->hStdOutput = writer;
                }
            });
    }
#endif
    process.start(program, arguments);
#ifdef Q_OS_WIN
    // The child has inherited a handle of its own by now, and the test's is of no more use. For
    // the other sinks writer is still null and there is nothing to close.
    if (writer)
        CloseHandle(writer);
#endif
    // The wait gives up after 120000 ms, two minutes, and also fails when the program could not be
    // started at all. finished joins that with a normal exit, so a crash counts as not finished. A
    // child still running then is killed as process goes out of scope.
    CliRun run;
    // Under Wine on a loaded machine a start takes seconds.
    run.finished = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Begins with two line ends because the notice follows the report after an empty line. It has no
// line end of its own: the text printed after it supplies that.
const QString gameRunsTail =
    QStringLiteral("\n\nИгра запущена: изменения вступят в силу после её перезапуска.");

// Without a running game's line: a game, or another test's stand-in, may run on the machine
// (gameRunsWhileAdding checks that line).
QString withoutGameTail(QString text)
{
    // Cuts the notice out and keeps what surrounds it: "Bus.", the notice and a final \n become
    // "Bus.\n", the same text as without a running game. Text that lacks the notice comes back
    // unchanged.
    const qsizetype at = text.indexOf(gameRunsTail);
    if (at >= 0)
        text.remove(at, gameRunsTail.size());
    return text;
}

QString messageOf(const CliRun &run)
{
    // The text for a failed check. The last arg takes both outputs at once, so a "%3" that happens
    // to stand in stdout is not filled in as if it were a placeholder.
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(run.exitCode)
        .arg(run.outText(), run.errText());
}

// The limousine in traffic already, the bus's line missing, the pizza boy's damaged.
QByteArray mixedFile()
{
    // The Add gives vehicle 0 the state of one in traffic, and the two edits below work on that
    // result. Vehicles 2 and 6 end up missing and unusable, and the other five can still be added,
    // which makes one file with the four states.
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    // The line end is part of what is removed, so that no empty line stays where the bus was. The
    // Add of vehicle 0 left the bus's line as in the stock file, which is why it can be looked up
    // by its stock text.
    const QByteArray bus = stockLine(stockFixture(), vehicleEntry(2)) + "\r\n";
    text.remove(text.indexOf(bus), bus.size());
    // One of two equal words goes, so the line is still recognisable as the pizza boy's but has a
    // field too few, which the program has to report as damaged rather than missing.
    text.replace("\tpizzaboy,\tpizzaboy,", "\tpizzaboy,"); // a word short
    return text;
}

// The stock file without vehicle 2's line, for Adds that must be refused. Status still works on it
// and shows that one vehicle as missing.
QByteArray withoutBus()
{
    QByteArray text = stockFixture();
    const QByteArray bus = stockLine(text, vehicleEntry(2)) + "\r\n";
    return text.remove(text.indexOf(bus), bus.size());
}

// The four states as status words them. They are UTF-8 bytes from the source, which statusOut
// decodes; statusOut also puts the vehicle's label in front.
const char *const CanAdd = "можно добавить";
const char *const InTraffic = "уже ездит по городу";
const char *const NoLine = "в файле нет строки этой машины";
const char *const Damaged = "строка в файле отличается от стандартной, её нельзя изменить";

// What status prints: the file, then each vehicle in the window's order.
QString statusOut(const QList<const char *> &states)
{
    // The order here is that of the indexes in selectionOf: 0 is Stretch, 2 is Bus, 6 is Pizza
    // boy. The labels are written out instead of asked of the program's own table, so a changed
    // name or order shows as a failed comparison.
    static const QStringList labels{"Stretch",   "Patriot", "Bus",       "Mr Whoopee",
                                    "Ambulance", "Fbi Car", "Pizza boy", "Fbi Rancher"};
    // The placeholder stays in the text, since the table is built before the row's folder exists.
    // Game::expand fills it in when the test runs.
    QString text = QStringLiteral("Файл: {file}\n");
    // states needs an entry for each of the eight labels, in the same order, as it is read by the
    // label's index.
    for (int i = 0; i < labels.size(); ++i)
        text += labels.at(i) + QStringLiteral(": ") + QString::fromUtf8(states.at(i)) + '\n';
    return text;
}

QList<const char *> allStates(const char *state)
{
    // The round brackets ask for VehicleCount copies of the one pointer, a list as long as
    // statusOut needs.
    return QList<const char *>(int(VehicleCount), state);
}

// Starts with a line end because it follows an error on the line above, and has none at its end:
// some expected texts add one, others go on with advice.
const QString unchanged = QStringLiteral("\nФайл не изменён.");

// A game folder as installed, data/default.ide holding content (none: no file); its backup
// made by an Add of before, or written from backup.
struct Game {
    // Lays out the folder in steps that build on each other: the file, then the Add on it, then
    // the backup. A null content means that no file is written, though the data folder is there
    // all the same; a null backup leaves whatever backup the Add made. dir has to outlive the
    // Game, because the files lie in it.
    Game(const QTemporaryDir &dir, const QByteArray &content, Selection before,
         const QByteArray &backup = {})
        : folder(dir.filePath(QStringLiteral("GTA Vice City"))),
          data(folder + QStringLiteral("/data")), file(data + QStringLiteral("/default.ide"))
    {
        QDir().mkpath(data);
        if (!content.isNull())
            writeBytes(file, content);
        // The real addVehicles is used, so the file and the backup beside it are what an earlier
        // Add by a player would leave. It needs the file written just above.
        if (before.any())
            ok = addVehicles(file, before).succeeded();
        // Comes after the Add, so a backup handed in replaces one the Add made. The && keeps an
        // earlier failure in ok from being covered by a successful write.
        if (!backup.isNull())
            ok = ok && writeBytes(backupPathOf(file), backup);
    }
    // A placeholder of the table, as the child is to be given it.
    QString expand(QString text) const
    {
        // The canonical path resolves links, so a temporary folder reached through a link gives
        // the name the program reports. For a file that does not exist the canonical path is
        // empty, and the plain one is used instead.
        const QString found = QFileInfo(file).canonicalFilePath();
        return text
            .replace(QStringLiteral("{file}"),
                     QDir::toNativeSeparators(found.isEmpty() ? file : found))
            .replace(QStringLiteral("{data}"), QDir::toNativeSeparators(data))
            .replace(QStringLiteral("{game}"), QDir::toNativeSeparators(folder));
    }
    // Expands the arguments one by one and keeps them apart: the folder is called "GTA Vice City",
    // so a path with its spaces has to remain a single argument.
    QStringList expand(const QStringList &arguments) const
    {
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded << expand(argument);
        return expanded;
    }

    // The order of these three matters: members are initialised as declared, and the constructor
    // builds data from folder and file from data.
    QString folder;
    QString data;
    QString file;
    // Tells whether the Add and the backup's writing succeeded; it stays true where neither was
    // asked for. A test that depends on them checks it before it runs the child.
    bool ok = true;
};

// Sorted, so that the expected lists in the tests can be written alphabetically and the comparison
// does not hang on the order in the output.
QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name: that one fills a table, and the
// test body then runs once per row. QFETCH looks a column up by its name at run time, so a renamed
// column has to be renamed in both. The rows share no game folder; what the tests have in common
// is the settings folder and the environment set in initTestCase.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and a failed check in it stops the whole run.
    void initTestCase();

    void commands_data();
    void commands();
    void json_data();
    void json();
    void withoutAPathTheGameFound_data();
    void withoutAPathTheGameFound();
    void helpListsTheExitCodes_data();
    void helpListsTheExitCodes();
    void usageErrorAsJson_data();
    void usageErrorAsJson();
    void outputFails_data();
    void outputFails();
    void namesInBytes_data();
    void namesInBytes();
    void scriptExamples_data();
    void scriptExamples();
    void consoleShowsEveryLetter_data();
    void consoleShowsEveryLetter();
    void parsing_data();
    void parsing();
    void failingDrive_data();
    void failingDrive();
    void takesTurnsWithTheWindow_data();
    void takesTurnsWithTheWindow();
    void windowsCopyIsPatched();
    void gameRunsWhileAdding_data();
    void gameRunsWhileAdding();
    void speaksTheWindowsLanguage_data();
    void speaksTheWindowsLanguage();
    void pathReadAsTheGameReadsIt_data();
    void pathReadAsTheGameReadsIt();

private:
    // The saved language on Linux; Windows keeps it in the registry, which these tests leave
    // alone.
    QTemporaryDir settings;
};

void TestCli::initTestCase()
{
    // Before any setting is read: Qt takes the folder once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // These steps prepare the test's own process for the tests that open a Form1. The child
    // processes are not touched by them, apart from the environment set above, which CliHome
    // overrides.
    filterOffscreenSizeHints();
    QVERIFY(setUpApplication(*qApp));
    // Tests here show and close windows one after another. Without this, closing the last one
    // would ask the application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Checked once here with the path as the message, so that a program not built is reported as
    // such and not as a failure of each test that starts it.
    QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
}

// Each row tells a whole run: the folder before it, the arguments, and the exit code, texts and
// file after it. A null QByteArray stands for a file that does not exist, which is not the same as
// an empty one.
void TestCli::commands_data()
{
    QTest::addColumn<QByteArray>("content"); // none: no file
    QTest::addColumn<Selection>("before");   // added before the run, which makes the backup
    QTest::addColumn<QByteArray>("backup");  // or the backup as it lies there; none: no file
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QByteArray>("after"); // the file as the run leaves it

    const QByteArray stock = stockFixture();
    const Selection none;
    // Adds in these rows report with this text followed by the labels in the window's order,
    // whatever order the names were given in.
    const QString added = QStringLiteral("В игру успешно добавлены: ");

    QTest::newRow("status of the file")
        << stock << none << QByteArray() << QStringList{"status", "{file}"} << 0
        << statusOut(allStates(CanAdd)) << QString() << stock;
    // The same expected text as for the file's own path: the data folder leads to default.ide in
    // it, and the first line names the file, not the folder given.
    QTest::newRow("status of the data folder")
        << stock << none << QByteArray() << QStringList{"status", "{data}"} << 0
        << statusOut(allStates(CanAdd)) << QString() << stock;
    // A status succeeds with exit code 0 even when vehicles are missing or damaged; those are its
    // answer, not an error. The last column is the same mixed file, as a status changes nothing.
    QTest::newRow("status of the game folder, every state")
        << mixedFile() << none << QByteArray() << QStringList{"status", "{game}"} << 0
        << statusOut({InTraffic, CanAdd, NoLine, CanAdd, CanAdd, CanAdd, Damaged, CanAdd})
        << QString() << mixedFile();
    // The error's space before the line end is part of the expected text, and the comparison is
    // exact.
    QTest::newRow("status of a folder without the file")
        << QByteArray() << none << QByteArray() << QStringList{"status", "{game}"} << 1 << QString()
        << QStringLiteral("Ошибка! Файл не найден! \n") << QByteArray();

    // Names are taken in any case and the report uses the labels, so "BUS" comes back as "Bus".
    // Indexes 0 and 2 are these two vehicles.
    QTest::newRow("add two, names in any case")
        << stock << none << QByteArray() << QStringList{"add", "stretch", "BUS", "--path", "{file}"}
        << 0 << added + QStringLiteral("Stretch, Bus.\n") << QString()
        << expectedAfterAdd(stock, selectionOf({0, 2}));
    // The other spelling of the option, with "=" and the value in one argument.
    QTest::newRow("add all to the game folder")
        << stock << none << QByteArray() << QStringList{"add", "all", "--path={game}"} << 0
        << added + QStringLiteral("Stretch, Patriot, Bus, Mr Whoopee, Ambulance, Fbi Car, Pizza "
                                  "boy, Fbi Rancher.\n")
        << QString() << expectedAfterAdd(stock, allEntries());
    // The Add made beforehand leaves vehicle 6 in traffic. A repeat is no failure: it exits with
    // 0, says so on stdout and leaves the file byte for byte as that Add made it.
    QTest::newRow("add what drives already: nothing to do, and said so")
        << stock << selectionOf({6}) << QByteArray()
        << QStringList{"add", "PizzaBoy", "--path", "{data}"} << 0
        << QStringLiteral("Уже в движении: Pizza boy\n") << QString()
        << expectedAfterAdd(stock, selectionOf({6}));
    // An Add is all or nothing. The stretch could be added to this file, but the bus's line is
    // missing, so the run is refused and the stretch is not written either.
    QTest::newRow("add a vehicle the file lacks")
        << withoutBus() << none << QByteArray()
        << QStringList{"add", "stretch", "bus", "--path", "{file}"} << 1 << QString()
        << QStringLiteral("Ошибка! В файле нет строки машины Bus.") + unchanged + '\n'
        << withoutBus();
    QTest::newRow("add where there is no file")
        << QByteArray() << none << QByteArray() << QStringList{"add", "bus", "--path", "{file}"}
        << 1 << QString() << QStringLiteral("Ошибка! Файл не найден! \n") << QByteArray();

    // Vehicles 1 and 6 were added first, which made the backup. The restore has to bring back the
    // stock file exactly and name the two it undid.
    QTest::newRow("restore after an Add")
        << stock << selectionOf({1, 6}) << QByteArray() << QStringList{"restore", "{file}"} << 0
        << QStringLiteral("Восстановлены исходные строки машин: Patriot, Pizza boy\n") << QString()
        << stock;
    // The backup given equals the file, so there is nothing to put back, and that counts as
    // success.
    QTest::newRow("restore with nothing to undo")
        << stock << none << stock << QStringList{"restore", "{game}"} << 0
        << QStringLiteral("Строки машин уже совпадают с копией.") + unchanged + '\n'
        << QString() << stock;
    QTest::newRow("restore without a backup")
        << stock << none << QByteArray() << QStringList{"restore", "{file}"} << 1 << QString()
        << QStringLiteral("Ошибка! Копия файла не найдена или не читается.") + unchanged + '\n'
        << stock;
    // Nothing vouches for a copy without its record: only the option puts it back.
    QTest::newRow("status of a gone file, its copy without a record")
        << QByteArray() << none << stock << QStringList{"status", "{file}"} << 1 << QString()
        << QStringLiteral("Файла {file} нет, но рядом лежит его копия без записи о ней: "
                          "velmora-cli restore --trust-copy вернёт его из неё.\n")
        << QByteArray();
    // The arg at the end fills the separator into the last literal alone, and {data} is expanded
    // later. Both use the platform's separators, so the path in the advice matches the printed
    // one. The missing file has to stay missing after the refusal.
    QTest::newRow("restore from a copy without a record: refused")
        << QByteArray() << none << stock << QStringList{"restore", "{file}"} << 1 << QString()
        << QStringLiteral("Ошибка! Копию default.ide.velmora.bak нельзя проверить: о ней нет "
                          "записи.") +
               unchanged +
               QStringLiteral("\nЕсли копия {data}%1default.ide.velmora.bak та, что нужна, "
                              "velmora-cli restore --trust-copy вернёт файл из неё.\n")
                   .arg(QDir::separator())
        << QByteArray();
    // The same folder as in the row above, now with the option: the file comes back with the
    // copy's bytes and the exit code is 0.
    QTest::newRow("restore --trust-copy from a copy without a record")
        << QByteArray() << none << stock << QStringList{"restore", "{file}", "--trust-copy"} << 0
        << QStringLiteral("Файл default.ide возвращён из копии default.ide.velmora.bak: он "
                          "такой, каким был до первого изменения Velmora.\n")
        << QString() << stock;

    // The names the command line takes, in the order of the labels above. The message for an
    // unknown vehicle lists them with "all" after them.
    const QString vehicles =
        QStringLiteral("stretch, patriot, bus, mrwhoop, ambulan, fbicar, pizzaboy, fbiranch");
    // Usage errors end with this line. It is kept apart from the message because the JSON's
    // message goes without it.
    const QString help = QStringLiteral("\nСправка: velmora-cli --help\n");
    // From here on come command lines that are wrong in themselves: exit code 2, nothing on
    // stdout, and the stock file untouched even when the other names and the path are good.
    QTest::newRow("an unknown vehicle")
        << stock << none << QByteArray()
        << QStringList{"add", "stretch", "tank", "--path", "{file}"} << 2 << QString()
        << QStringLiteral("Неизвестная машина: tank. Машины: %1 или all.").arg(vehicles) + help
        << stock;
    // Both texts are empty here, so commands() checks the exit code, that stdout is empty and that
    // stderr is not, without holding the row to a wording.
    QTest::newRow("a path without --path")
        << stock << none << QByteArray() << QStringList{"add", "stretch", "{file}"} << 2
        << QString() << QString() << stock;
    QTest::newRow("no vehicle") << stock << none << QByteArray()
                                << QStringList{"add", "--path", "{file}"} << 2 << QString()
                                << QStringLiteral("Не указаны машины: их имена или all.") + help
                                << stock;
    QTest::newRow("an unknown command")
        << stock << none << QByteArray() << QStringList{"patch", "{file}"} << 2 << QString()
        << QStringLiteral("Неизвестная команда: patch") + help << stock;
    QTest::newRow("an unknown option")
        << stock << none << QByteArray() << QStringList{"add", "bus", "--force", "--path", "{file}"}
        << 2 << QString() << QStringLiteral("Неизвестный параметр: --force") + help << stock;
    QTest::newRow("an unknown language")
        << stock << none << QByteArray()
        << QStringList{"add", "bus", "--lang", "de", "--path", "{file}"} << 2 << QString()
        << QStringLiteral("Неизвестный язык: de. Языки: ru, en.") + help << stock;
    // The second path is the one reported, in the form it was given, so the placeholder has to
    // expand to the same text in the argument and in the error.
    QTest::newRow("two paths") << stock << none << QByteArray()
                               << QStringList{"status", "{file}", "{data}"} << 2 << QString()
                               << QStringLiteral("Лишний аргумент: {data}") + help << stock;
    QTest::newRow("no command") << stock << none << QByteArray() << QStringList{} << 2 << QString()
                                << QStringLiteral("Не указана команда: status, add или restore.") +
                                       help
                                << stock;
    // The version macro is a string literal that the compiler joins with its neighbours, so the
    // expected text follows the version of the build under test.
    QTest::newRow("the version") << stock << none << QByteArray() << QStringList{"--version"} << 0
                                 << QStringLiteral("Velmora " VELMORA_VERSION "\n") << QString()
                                 << stock;
}

// Each command as a script runs it: stdout, stderr, the exit code and the file. An empty
// expected text checks the code alone, an error then on stderr and nothing on stdout.
void TestCli::commands()
{
    QFETCH(QByteArray, content);
    QFETCH(Selection, before);
    QFETCH(QByteArray, backup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const Game game(dir, content, before, backup);
    // If the layout went wrong, the run would say nothing about the program, so the test ends
    // here.
    QVERIFY(game.ok);
    CliHome home;
    // The placeholders can be filled in now that the row's folder exists.
    const CliRun run = runCli(game.expand(arguments), home.environment);

    QVERIFY2(run.finished, qPrintable(messageOf(run)));
    QVERIFY2(run.exitCode == exitCode, qPrintable(messageOf(run)));
    // One expected text is enough for both streams to be compared, so a row that gives stdout
    // alone also demands an empty stderr, and the other way round.
    if (!out.isEmpty() || !err.isEmpty()) {
        QCOMPARE(withoutGameTail(run.outText()), game.expand(out));
        QCOMPARE(withoutGameTail(run.errText()), game.expand(err));
    } else if (exitCode == 0) {
        // No text was given for a success: something on stdout and nothing on stderr will do.
        QVERIFY2(!run.out.isEmpty() && run.err.isEmpty(), qPrintable(messageOf(run)));
    } else {
        QVERIFY2(run.out.isEmpty() && !run.err.isEmpty(), qPrintable(messageOf(run)));
    }
    // The null of the table's after column means that the run must not have created the file, as
    // in the rows where there was none.
    if (after.isNull())
        QVERIFY(!QFileInfo::exists(game.file));
    else
        QCOMPARE(readBytes(game.file), after);
    // A refused run touches nothing beside the file either.
    if (exitCode != 0 && !before.any() && backup.isNull())
        QCOMPARE(entriesOf(game.data),
                 content.isNull() ? QStringList() : QStringList{"default.ide"});
}

// Like commands_data, but the vehicles' states are given by the words the JSON uses. The message
// column is null where the JSON has to hold null, which for a status that succeeded is the normal
// case.
void TestCli::json_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Selection>("before");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("states"); // none: no vehicles, for no file
    QTest::addColumn<QString>("message");    // null: JSON's null

    const QByteArray stock = stockFixture();
    const Selection none;
    // Lists of VehicleCount equal words, for rows where the eight vehicles share one state.
    const QStringList canAdd(int(VehicleCount), QStringLiteral("can-add"));
    const QStringList inTraffic(int(VehicleCount), QStringLiteral("in-traffic"));

    // The states of mixedFile in the window's order: 0 in traffic, 2 missing, 6 unusable.
    QTest::newRow("status, every state")
        << mixedFile() << none << QStringList{"status", "{file}", "--json"} << 0
        << QStringList{"in-traffic", "can-add", "missing",  "can-add",
                       "can-add",    "can-add", "unusable", "can-add"}
        << QString();
    // --json stands before the command here and after it in the other rows; both have to work.
    // Without a file the vehicles' array is empty.
    QTest::newRow("status of no file")
        << QByteArray() << none << QStringList{"--json", "status", "{file}"} << 1 << QStringList()
        << QStringLiteral("Ошибка! Файл не найден! ");
    // The message has no line end, unlike the same report as text. The states are those after the
    // Add, not those it started from.
    QTest::newRow("add all: the file as the Add left it")
        << stock << none << QStringList{"add", "all", "--json", "--path", "{game}"} << 0
        << inTraffic
        << QStringLiteral("В игру успешно добавлены: Stretch, Patriot, Bus, Mr Whoopee, Ambulance, "
                          "Fbi Car, Pizza boy, Fbi Rancher.");
    // The states still tell what the untouched file holds, so a script can see from the answer why
    // the Add was refused: the third vehicle is missing.
    QTest::newRow("add refused: the file as it was")
        << withoutBus() << none << QStringList{"add", "bus", "--json", "--path", "{file}"} << 1
        << QStringList{"can-add", "can-add", "missing", "can-add",
                       "can-add", "can-add", "can-add", "can-add"}
        << QStringLiteral("Ошибка! В файле нет строки машины Bus.\nФайл не изменён.");
    QTest::newRow("restore") << stock << selectionOf({0})
                             << QStringList{"restore", "{file}", "--json"} << 0 << canAdd
                             << QStringLiteral("Восстановлены исходные строки машин: Stretch");
}

// One JSON object on stdout, UTF-8 whatever the console, vehicles in the window's order.
void TestCli::json()
{
    QFETCH(QByteArray, content);
    QFETCH(Selection, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, states);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const Game game(dir, content, before);
    QVERIFY(game.ok);
    CliHome home;
    const CliRun run = runCli(game.expand(arguments), home.environment);
    QVERIFY2(run.finished && run.exitCode == exitCode, qPrintable(messageOf(run)));

    QJsonParseError error;
    // The raw bytes are parsed, not the decoded text, so output in another encoding or with
    // anything printed around the object fails here.
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError,
             qPrintable(error.errorString() + QStringLiteral(": ") + run.outText()));
    QVERIFY(document.isObject());
    const QJsonObject object = document.object();
    // The whole set of keys is compared: one that is new, gone or renamed fails, since scripts
    // depend on these names.
    QCOMPARE(keysOf(object),
             (QStringList{"exitCode", "file", "gameRunning", "message", "modLoader", "vehicles"}));
    // The -1 is what a missing key or a value that is no number gives, and no row expects it, so a
    // lost exitCode cannot pass as 0.
    QCOMPARE(object.value("exitCode").toInt(-1), exitCode);
    QCOMPARE(object.value("file").toString(), game.expand(QStringLiteral("{file}")));
    QVERIFY(object.value("gameRunning").isBool());
    // No mod was laid out in these folders, so the list has to be there and empty.
    QCOMPARE(object.value("modLoader").toArray(), QJsonArray());
    // An absent message must be JSON's null and not an empty string. The running game's notice is
    // cut from a real one, as a game may be open on the machine.
    if (message.isNull())
        QVERIFY(object.value("message").isNull());
    else
        QCOMPARE(withoutGameTail(object.value("message").toString()), message);

    const QJsonArray vehicles = object.value("vehicles").toArray();
    // Compared before the loop, which reads states by the same index; a failed comparison leaves
    // the test, so the index stays in range.
    QCOMPARE(vehicles.size(), states.size());
    // The parsing table's names are the reference here, so the names printed are the ones the
    // command line accepts back.
    const QStringList names = cli::vehicleNames();
    for (qsizetype i = 0; i < vehicles.size(); ++i) {
        const QJsonObject vehicle = vehicles.at(i).toObject();
        QCOMPARE(keysOf(vehicle), (QStringList{"label", "name", "state"}));
        QCOMPARE(vehicle.value("name").toString(), names.at(i));
        QCOMPARE(vehicle.value("label").toString(), vehicleName(vehicleEntry(std::size_t(i))));
        QCOMPARE(vehicle.value("state").toString(), states.at(i));
    }
    // The error is on stderr as well, for the one who reads the console.
    QCOMPARE(withoutGameTail(run.errText()), exitCode == 0 ? QString() : message + '\n');
}

// There is no row with Mod Loader but without the game, because its files lie in the game's
// folder.
void TestCli::withoutAPathTheGameFound_data()
{
    QTest::addColumn<bool>("steam");
    QTest::addColumn<bool>("modLoader");
    QTest::newRow("no game anywhere") << false << false;
    QTest::newRow("Steam's game") << true << false;
    QTest::newRow("Mod Loader's file in its place") << true << true;
}

// Without a path, the game the window's start finds and the file it reads (a mod's, where
// Mod Loader surely gives one); no game is an error, nothing written.
void TestCli::withoutAPathTheGameFound()
{
#ifdef Q_OS_WIN
    QSKIP("Windows' search reads this machine's registry and Program Files, not a home of its own");
#else
    QFETCH(bool, steam);
    QFETCH(bool, modLoader);

    CliHome home;
    // Lies below the HOME given to the child, at a place where Steam on Linux keeps its games, so
    // the search finds it without being told.
    const QString game = home.home.filePath(
        QStringLiteral(".steam/steam/steamapps/common/Grand Theft Auto Vice City"));
    const QString own = game + QStringLiteral("/data/default.ide");
    const QString mod = game + QStringLiteral("/modloader/Cars/data/default.ide");
    if (steam) {
        QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
        QVERIFY(writeBytes(own, stockFixture()));
    }
    // A mod with a default.ide of its own, and the loader's file in the game's folder. Together
    // they mean that the game reads the mod's file, so the run has to change that one.
    if (modLoader) {
        QVERIFY(QDir().mkpath(QFileInfo(mod).absolutePath()));
        QVERIFY(writeBytes(mod, stockFixture()));
        QVERIFY(writeBytes(game + QStringLiteral("/modloader.asi"), "MZ"));
    }

    // No --path is given, so the program has to search. The vehicle is number 5, the one expected
    // in the file below.
    const CliRun run = runCli({"add", "fbicar", "--json"}, home.environment);
    QVERIFY(run.finished);
    const QJsonObject object = QJsonDocument::fromJson(run.out).object();
    if (!steam) {
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errText(),
                 QStringLiteral("Ошибка! Игра не найдена: укажите путь к файлу default.ide, к "
                                "папке data или к папке игры.\n"));
        QCOMPARE(object.value("vehicles").toArray(), QJsonArray());
        // The home is still empty: the search and the error left neither a settings file nor a
        // folder behind.
        QCOMPARE(entriesOf(home.path()), QStringList());
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(messageOf(run)));
    // The canonical path is compared, since that is the form in which the program names a file it
    // has found.
    const QString patched = modLoader ? mod : own;
    QCOMPARE(object.value("file").toString(), QFileInfo(patched).canonicalFilePath());
    QCOMPARE(readBytes(patched), expectedAfterAdd(stockFixture(), selectionOf({5})));
    // With the mod's file changed, the game's own has to keep its bytes.
    if (modLoader)
        QCOMPARE(readBytes(own), stockFixture());
#endif
}

void TestCli::helpListsTheExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    // No path is given in these rows: help has to come without a game, and also when a command
    // stands before the option.
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h after a command") << QStringList{"add", "-h"};
#ifdef Q_OS_WIN
    QTest::newRow("/?, as Windows' own programs take it") << QStringList{"/?"};
    QTest::newRow("/? after a command") << QStringList{"status", "/?"};
#endif
}

// The help, however it is asked for, names every exit code a script may see.
void TestCli::helpListsTheExitCodes()
{
    QFETCH(QStringList, arguments);
    CliHome home;
    const CliRun run = runCli(arguments, home.environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(messageOf(run)));
    const QString help = run.outText();
    // Each text begins and ends with a line end, so it matches a complete line of the help and not
    // a part of a longer one. outText has already turned Windows' line ends into \n, without which
    // this would not match there.
    for (const char *line :
         {"\n  0  готово, или делать нечего\n", "\n  1  отказ или ошибка, файл не изменён\n",
          "\n  2  ошибка в командной строке: неизвестная машина, команда или параметр\n",
          "\n  3  ошибка, после которой файл уже не такой, каким был (что в нём, говорит "
          "сообщение)\n"})
        QVERIFY2(help.contains(QString::fromUtf8(line)), line);
    for (const QString &name : cli::vehicleNames())
        QVERIFY2(help.contains(name), qPrintable(name));
    QVERIFY(run.err.isEmpty());
}

// --json stands after the mistake in some rows and before it in others. The answer has to be JSON
// either way, so the reading of the arguments cannot stop at the first error.
void TestCli::usageErrorAsJson_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("an unknown vehicle")
        << QStringList{"add", "tank", "--json"}
        << QStringLiteral("Неизвестная машина: tank. Машины: stretch, patriot, bus, mrwhoop, "
                          "ambulan, fbicar, pizzaboy, fbiranch или all.");
    QTest::newRow("an unknown option before --json")
        << QStringList{"status", "--force", "--json"}
        << QStringLiteral("Неизвестный параметр: --force");
    // The option takes no value, so this spelling is an unknown option, yet the answer asked for
    // is still JSON.
    QTest::newRow("a value given to --json") << QStringList{"status", "--json=yes"}
                                             << QStringLiteral("Неизвестный параметр: --json=yes");
    QTest::newRow("no command") << QStringList{"--json"}
                                << QStringLiteral("Не указана команда: status, add или restore.");
    // The option is the last argument, so there is nothing left to take as its value.
    QTest::newRow("--path without its value") << QStringList{"add", "bus", "--json", "--path"}
                                              << QStringLiteral("После --path нужно значение.");
}

// JSON even for a wrong command line, the usual text on stderr too.
void TestCli::usageErrorAsJson()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    CliHome home;
    const CliRun run = runCli(arguments, home.environment);
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(messageOf(run)));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
             qPrintable(run.outText()));
    const QJsonObject object = document.object();
    // Two keys alone: a command line that was not understood leads to no file and no vehicles to
    // tell of. This differs from the object a refused Add gives, which json() checks.
    QCOMPARE(keysOf(object), (QStringList{"exitCode", "message"}));
    QCOMPARE(object.value("exitCode").toInt(-1), 2);
    QCOMPARE(object.value("message").toString(), message);
    // One line end and that at the very end, so a script reading line by line gets the object in
    // one piece.
    QVERIFY2(run.outText().endsWith(QLatin1Char('\n')) && run.outText().count('\n') == 1,
             qPrintable(run.outText()));
    // The help line is on stderr alone; the JSON's message above was compared without it.
    QCOMPARE(run.errText(), message + QStringLiteral("\nСправка: velmora-cli --help\n"));
}

// Exit code 3 goes with a changed file and 1 with an unchanged one, both for an answer that could
// not be written. The rows set a command that changes the file against one that does not, on
// different kinds of broken stdout.
void TestCli::outputFails_data()
{
    QTest::addColumn<int>("sink");
    QTest::addColumn<Selection>("before"); // added before the run
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Selection>("after"); // the vehicles the file holds in traffic then
    QTest::addColumn<QString>("reason");  // empty: the system's own words

    const int full = int(Sink::FullDevice);
    const int closedPipe = int(Sink::ClosedPipe);
    const int closed = int(Sink::Closed);
    const QString noSpace = QStringLiteral("на диске нет места");
    const QStringList addBus{"add", "bus", "--path", "{file}"};
    // The bus is in the file when the answer fails. With 1 a script would take the file for
    // untouched, so it has to be 3.
    QTest::newRow("a full device, an Add done: 3")
        << full << Selection() << addBus << 3 << selectionOf({2}) << noSpace;
    QTest::newRow("a full device, a status: 1")
        << full << selectionOf({0}) << QStringList{"status", "{file}"} << 1 << selectionOf({0})
        << noSpace;
    // The bus was in traffic before, so the Add wrote nothing and the lost answer alone makes it 1
    // instead of 0.
    QTest::newRow("a full device, an Add with nothing to do: 1")
        << full << selectionOf({2}) << addBus << 1 << selectionOf({2}) << noSpace;
    // The path leads to a folder that does not exist. The Add's own error and the failed output
    // both give 1, and both are told on stderr.
    QTest::newRow("a full device, an Add refused: still 1")
        << full << Selection() << QStringList{"add", "bus", "--json", "--path", "{game}/none"} << 1
        << Selection() << noSpace;
    // The restore removes vehicle 1, so the file holds no vehicle in traffic afterwards; the empty
    // selection stands for the stock file.
    QTest::newRow("a full device, a restore done: 3")
        << full << selectionOf({1}) << QStringList{"restore", "{file}", "--json"} << 3
        << Selection() << noSpace;
    QTest::newRow("a closed pipe, an Add done: 3")
        << closedPipe << Selection() << addBus << 3 << selectionOf({2}) << QString();
    QTest::newRow("a closed pipe, JSON of a status: 1")
        << closedPipe << Selection() << QStringList{"status", "{data}", "--json"} << 1
        << Selection() << QString();
    QTest::newRow("no stdout at all, an Add done: 3")
        << closed << Selection() << addBus << 3 << selectionOf({2}) << QString();
}

// Where stdout cannot take the answer, one stderr line and an exit code that says whether
// the file changed.
void TestCli::outputFails()
{
    QFETCH(int, sink);
    QFETCH(Selection, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(Selection, after);
    QFETCH(QString, reason);

#ifdef Q_OS_WIN
    if (Sink(sink) == Sink::FullDevice)
        QSKIP("Windows has no /dev/full");
    if (Sink(sink) == Sink::Closed)
        QSKIP("Wine gives a child started without a stdout one of its own");
#endif
    QTemporaryDir dir;
    const Game game(dir, stockFixture(), before);
    QVERIFY(game.ok);
    CliHome home;
    const CliRun run = runCli(game.expand(arguments), home.environment, Sink(sink));
    QVERIFY2(run.finished && run.exitCode == exitCode, qPrintable(messageOf(run)));

    const QString prefix = QStringLiteral("velmora-cli: не удалось вывести ответ: ");
    // The text ends with a line end, so the split gives an empty last item: "a\n" becomes "a" and
    // "". The last real line is therefore the one before the end, at size - 2.
    const QStringList lines = run.errText().split('\n');
    // Its last line, after whatever error the run had to tell as well.
    QVERIFY2(lines.size() >= 2 && lines.last().isEmpty(), qPrintable(run.errText()));
    const QString said = lines.at(lines.size() - 2);
    // For a closed pipe or a missing stdout the system words the reason, so it is enough that
    // something follows the prefix.
    if (reason.isEmpty())
        QVERIFY2(said.startsWith(prefix) && said.size() > prefix.size(), qPrintable(said));
    else
        QCOMPARE(said, prefix + reason);
    // Counted over the whole of stderr, so the failure is told once even if several writes failed.
    QCOMPARE(run.errText().count(prefix), 1);
    QCOMPARE(readBytes(game.file),
             after.any() ? expectedAfterAdd(stockFixture(), after) : stockFixture());
}

void TestCli::namesInBytes_data()
{
    // Raw bytes and not a QString, because the point is a name that does not survive being
    // decoded. opened tells whether the program can work with such a folder or has to refuse it.
    QTest::addColumn<QByteArray>("name"); // of the game's folder, as the system has it
    QTest::addColumn<bool>("opened");
    QTest::newRow("Cyrillic in UTF-8") << QByteArray("\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b") << true;
    QTest::newRow("Cyrillic in KOI8-R") << QByteArray("\xe9\xc7\xd2\xd9") << false;
    QTest::newRow("Latin-1") << QByteArray("Caf\xe9") << false;
}

// A path whose bytes Qt cannot keep (it opens names by their UTF-8) is refused by name, never
// taken for another file.
void TestCli::namesInBytes()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows hands every name over whole, in UTF-16");
#else
    QFETCH(QByteArray, name);
    QFETCH(bool, opened);

    QTemporaryDir dir;
    // Built as bytes from here on. Passing these paths through QString would change the names that
    // are not UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
    const QByteArray data = folder + "/data";
    const QByteArray file = data + "/default.ide";
    // The system's own mkdir takes the bytes as they are. The data folder needs its parent, so the
    // order of the two calls matters.
    QVERIFY(mkdir(folder.constData(), 0755) == 0 && mkdir(data.constData(), 0755) == 0);
    // Gone before the temporary folder goes: Qt's removal cannot name them.
    const auto removeRaw = qScopeGuard([&] {
        // From the inside out, as rmdir removes empty folders only. The guard also runs when a
        // check fails and leaves the test early.
        unlink(file.constData());
        rmdir(data.constData());
        rmdir(folder.constData());
    });
    const QByteArray stock = stockFixture();
    // Succeeds when the file was opened, took all the bytes in one write and closed without an
    // error.
    const auto writeRaw = [](const QByteArray &path, const QByteArray &bytes) {
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool written = fd >= 0 && write(fd, bytes.constData(), std::size_t(bytes.size())) ==
                                            ssize_t(bytes.size());
        // close stands before written in the condition, so the descriptor is closed even after a
        // short write.
        return fd >= 0 && close(fd) == 0 && written;
    };
    // Gives back what could be read; a file that cannot be opened gives empty bytes, which then
    // fail the comparison with the stock file.
    const auto readRaw = [](const QByteArray &path) {
        QByteArray bytes;
        const int fd = open(path.constData(), O_RDONLY);
        char buffer[4096];
        // Reads up to 4096 bytes at a time until read returns 0 at the end or -1 on an error. The
        // condition on fd comes first, so nothing is read from a file that did not open.
        for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        if (fd >= 0)
            close(fd);
        return bytes;
    };
    QVERIFY(writeRaw(file, stock));
    // The decoded name's own folder, which a lossy decoding would reach.
    const QString decoded = QFile::decodeName(folder);
    // A second game, valid and with a name Qt can open, at the path a lossy decoding leads to. If
    // the program took one name for the other, it would work on this file without noticing; the
    // last check shows that it did not.
    if (!opened) {
        QVERIFY(QDir().mkpath(decoded + QStringLiteral("/data")));
        QVERIFY(writeBytes(decoded + QStringLiteral("/data/default.ide"), stock));
    }

    // Through a shell, as a script gives it: the bytes as they are.
    CliHome home;
    // Runs the program through /bin/sh with the folder as its last argument. The shell's $0 is the
    // program and $1 the file with the path, so "status" becomes: exec "$0" status "$(cat "$1")".
    // The quotes keep spaces in the path, and exec makes the exit code the program's own.
    const auto run = [&](const QByteArray &command) {
        // The folder's bytes reach the shell through a file, not an argument.
        const QByteArray pathFile = QFile::encodeName(dir.filePath(QStringLiteral("path")));
        // Written raw, so the name reaches the shell's cat with the bytes it has on the disk.
        writeRaw(pathFile, folder);
        return runCli({"-c", QString::fromUtf8("exec \"$0\" " + command + " \"$(cat \"$1\")\""),
                       cliProgram(), QFile::decodeName(pathFile)},
                      home.environment, Sink::Pipe, QStringLiteral("/bin/sh"));
    };
    // Both runs come before the checks, and the Add second, so the status sees the stock file in
    // either case.
    const CliRun status = run("status");
    const CliRun added = run("add bus --json --path");
    if (opened) {
        QVERIFY2(status.finished && status.exitCode == 0, qPrintable(messageOf(status)));
        QVERIFY2(added.finished && added.exitCode == 0, qPrintable(messageOf(added)));
        QCOMPARE(readRaw(file), expectedAfterAdd(stock, selectionOf({2})));
        return;
    }
    // The message shows the decoded name, as the raw bytes could not be printed as text.
    const QString refused = QStringLiteral("Ошибка! Имя %1 не в кодировке UTF-8, а Velmora "
                                           "открывает файлы только с такими именами: "
                                           "переименуйте папку или файл.")
                                .arg(decoded);
    QVERIFY2(status.finished && status.exitCode == 1, qPrintable(messageOf(status)));
    QCOMPARE(status.errText(), refused + '\n');
    QVERIFY2(added.finished && added.exitCode == 1, qPrintable(messageOf(added)));
    QCOMPARE(QJsonDocument::fromJson(added.out).object().value("message").toString(), refused);
    // Both the file that was meant and the one it might be taken for still hold the stock bytes.
    QCOMPARE(readRaw(file), stock);
    QCOMPARE(readBytes(decoded + QStringLiteral("/data/default.ide")), stock);
#endif
}

void TestCli::scriptExamples_data()
{
    // Written with placeholders like the command tables. cliFound tells whether the script can
    // reach the program, and exitCode is the script's own, which passes on what went wrong.
    QTest::addColumn<QString>("folder"); // {game} the game's folder
    QTest::addColumn<bool>("cliFound");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the game's folder") << QStringLiteral("{game}") << true << 0;
    // With a separator at the end, as completion in a shell leaves it. On Windows the folder then
    // ends with a backslash right before the closing quote, a case the script has to cope with.
    QTest::newRow("its folder with a separator after it")
        << QDir::toNativeSeparators(QStringLiteral("{game}/")) << true << 0;
    // A folder that does not exist: the program's 1 has to come through the script, and the game
    // beside it stays as it was.
    QTest::newRow("a folder without the game") << QStringLiteral("{data}/none") << true << 1;
#ifdef Q_OS_WIN
    QTest::newRow("velmora-cli.exe not beside the script")
        << QStringLiteral("{game}") << false << 2;
#else
    // 127 is the shell's own exit code for a command it cannot find.
    QTest::newRow("velmora-cli not to be found") << QStringLiteral("{game}") << false << 127;
#endif
}

// docs/command-line.md's installer script as an author copies it, the folder as typed.
void TestCli::scriptExamples()
{
    QFETCH(QString, folder);
    QFETCH(bool, cliFound);
    QFETCH(int, exitCode);

    // Looked up from the tests' source folder, so the document checked is the one in the source
    // tree, whatever folder the test runs in.
    QFile doc(QFINDTESTDATA("../docs/command-line.md"));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
#ifdef Q_OS_WIN
    const QString language = QStringLiteral("bat");
    // The two examples do not add the same: the batch file the first three vehicles, the shell
    // script all of them. Whoever changes an example has to change the selection here.
    const Selection added = selectionOf({0, 1, 2});
#else
    const QString language = QStringLiteral("sh");
    const Selection added = allEntries();
#endif
    // Takes the text between the opening fence with the language and the next closing one. The ?
    // makes it stop at the first fence, and the option lets the dot run over line ends. The first
    // block of that language is the one used.
    const QRegularExpression block(QStringLiteral("```%1\n(.*?)```").arg(language),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch example = block.match(QString::fromUtf8(doc.readAll()));
    QVERIFY2(example.hasMatch(), "no script example in docs/command-line.md");

    QTemporaryDir dir;
    const Game game(dir, stockFixture(), {});
    CliHome home;
    QProcess script;
#ifdef Q_OS_WIN
    // Beside velmora-cli.exe, as the zip's files lie beside the installer's.
    const QString beside = cliFound ? QFileInfo(cliProgram()).absolutePath() : dir.path();
    // The process id in the name keeps two test runs from the same build from writing and removing
    // each other's script.
    const QString file =
        beside + QStringLiteral("/install-%1.bat").arg(QCoreApplication::applicationPid());
    QString text = example.captured(1);
    // Batch files get Windows' line ends, which the document does not have to use. replace changes
    // text in place, so it is a copy of the captured text.
    QVERIFY(writeBytes(file, text.replace('\n', QStringLiteral("\r\n")).toUtf8()));
    // The script may lie in the build's folder and not in the temporary one, so it has to be
    // removed by hand, also after a failed check.
    const auto remove = qScopeGuard([file] { QFile::remove(file); });
    // The line as typed in a prompt, quotes and all: no quoting of Qt's.
    const QString typed = dir.filePath(QStringLiteral("typed.bat"));
    // A second batch file holds the command line as a user would type it. The @ keeps cmd from
    // printing the line into the output, and both paths are quoted because of their spaces.
    QVERIFY(writeBytes(typed, QStringLiteral("@\"%1\" \"%2\"\r\n")
                                  .arg(QDir::toNativeSeparators(file), game.expand(folder))
                                  .toUtf8()));
    script.setProcessEnvironment(home.environment);
    script.start(QStringLiteral("cmd.exe"), {"/c", QDir::toNativeSeparators(typed)});
#else
    // The shell example reads the JSON with jq. Where it is not installed, the script could not
    // get to its end, so the test is skipped instead of failed.
    if (QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty())
        QSKIP("the example's log needs jq (scripts/deps.sh installs it)");
    const QString file = dir.filePath(QStringLiteral("install.sh"));
    QVERIFY(writeBytes(file, example.captured(1).toUtf8()));
    // The script takes the program from this variable. In the row where it is not to be found, it
    // names a file that does not exist.
    home.environment.insert(QStringLiteral("VELMORA_CLI"),
                            cliFound ? cliProgram() : dir.filePath(QStringLiteral("none")));
    script.setProcessEnvironment(home.environment);
    script.start(QStringLiteral("/bin/sh"), {file, game.expand(folder)});
#endif
    QVERIFY(script.waitForFinished(120000));
    // Both streams joined, first all of stdout and then stderr, so the message shows everything
    // the script said.
    const QString said =
        QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit %1: %2").arg(script.exitCode()).arg(said)));
    // Any exit code but 0 goes with an untouched file in these rows.
    QCOMPARE(readBytes(game.file),
             exitCode == 0 ? expectedAfterAdd(stockFixture(), added) : stockFixture());
#ifndef Q_OS_WIN
    // The log at its end: each vehicle's state, read from the JSON.
    for (const QString &name : cli::vehicleNames()) {
        // Looked for just after a success: the log shows the names with the state from the JSON,
        // and all are in traffic once the script has added them or, where it adds three, this
        // check is left out with the rest of the block.
        if (exitCode == 0)
            QVERIFY2(said.contains(name + QStringLiteral(": in-traffic\n")), qPrintable(said));
    }
#endif
}

void TestCli::consoleShowsEveryLetter_data()
{
    // uint is the type the code page is compared with below; GetConsoleOutputCP returns the same
    // kind of number.
    QTest::addColumn<uint>("codePage");
    QTest::newRow("code page 866, a Russian Windows' own") << 866u;
    QTest::newRow("code page 65001, UTF-8") << 65001u;
}

// Every letter on a real console's screen whatever its code page, stderr as stdout, and the
// code page left as it was.
void TestCli::consoleShowsEveryLetter()
{
#ifndef Q_OS_WIN
    QSKIP("the console of letters is Windows'");
#else
    QFETCH(uint, codePage);
    // A process has one console at most, and AllocConsole fails while it is attached to another,
    // so the one it was started from is given up first.
    FreeConsole();
    if (!AllocConsole())
        QSKIP(
            qPrintable(QStringLiteral("no console to be had here: error %1").arg(GetLastError())));
    // Gives the new console up at the end of the test, so later tests do not run attached to it.
    const auto release = qScopeGuard([] { FreeConsole(); });
    // Wine's console without a display is none (tst_cli_console gives it one).
    if (!SetConsoleOutputCP(codePage))
        QSKIP(qPrintable(
            QStringLiteral("the console takes no code page: error %1").arg(GetLastError())));
    // CONOUT$ opens the console's active screen even when the test's own stdout is redirected.
    // Reading what is shown is the aim, so it is opened for both reading and writing.
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(screen != INVALID_HANDLE_VALUE);
    // Guards run in the reverse order of their making, so the screen's handle is closed before the
    // console is released.
    const auto closeScreen = qScopeGuard([screen] { CloseHandle(screen); });

    QTemporaryDir dir;
    // Without the bus's line the status has a missing vehicle to show, and the Add is refused,
    // which brings text on stderr.
    const Game game(dir, withoutBus(), {});
    CliHome home;
    const QString file = QDir::toNativeSeparators(game.file);
    const CliRun status = runCli({"status", file}, home.environment, Sink::Console);
    const CliRun refused = runCli({"add", "bus", "--path", file}, home.environment, Sink::Console);
    QVERIFY2(status.finished && status.exitCode == 0, qPrintable(messageOf(status)));
    QVERIFY2(refused.finished && refused.exitCode == 1, qPrintable(messageOf(refused)));
    // Had the text come through QProcess's pipes, the screen would prove nothing, so both have to
    // be empty.
    QVERIFY2(status.out.isEmpty() && refused.err.isEmpty(),
             "written to the pipes, not the console");
    // The code page belongs to the console, not to the child, so a change the program made would
    // stay for whoever uses the console after it.
    QCOMPARE(GetConsoleOutputCP(), codePage);

    CONSOLE_SCREEN_BUFFER_INFO info;
    QVERIFY(GetConsoleScreenBufferInfo(screen, &info));
    const int width = info.dwSize.X;
    QString shown;
    // Reads the screen from its top row down to the cursor's, which is where the two runs stopped
    // writing.
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        // A row is read at its full width, blanks included, and trimmed afterwards. A row with
        // "Stretch" and the rest empty becomes "Stretch\n", so whole lines can be looked for
        // below.
        std::wstring line(std::size_t(width), L' ');
        DWORD read = 0;
        QVERIFY(
            ReadConsoleOutputCharacterW(screen, line.data(), DWORD(width), COORD{0, row}, &read));
        shown += QString::fromWCharArray(line.data(), int(read)).trimmed() + '\n';
    }
    // The first three lines come from the status on stdout, the last two from the refused Add on
    // stderr, so one loop checks both streams for lost or garbled letters.
    for (const QString &line :
         {QStringLiteral("Файл: ") + file, QStringLiteral("Bus: в файле нет строки этой машины"),
          QStringLiteral("Stretch: можно добавить"),
          QStringLiteral("Ошибка! В файле нет строки машины Bus."),
          QStringLiteral("Файл не изменён.")})
        QVERIFY2(shown.contains(line + '\n'),
                 qPrintable(line + QStringLiteral(" not in:\n") + shown));
#endif
}

// These rows call the parser directly, without a child or a game. The enums are kept as int, and a
// null path stands for none given.
void TestCli::parsing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("path"); // null: none given
    QTest::addColumn<Selection>("vehicles");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("language"); // empty: none given
    QTest::addColumn<int>("error");

    using Error = cli::Request::Error;
    const int status = int(cli::Command::Status);
    const int add = int(cli::Command::Add);
    QTest::newRow("status without a path") << QStringList{"status"} << status << QString()
                                           << Selection() << false << QString() << int(Error::None);
    // After "--" an argument is a path even if it looks like an option, so a folder with such a
    // name can still be given.
    QTest::newRow("a path after --, that starts with a dash")
        << QStringList{"restore", "--", "-game"} << int(cli::Command::Restore)
        << QStringLiteral("-game") << Selection() << false << QString() << int(Error::None);
    // Options may stand before the command, the vehicle's name may be in any case, and the path is
    // kept just as written, backslashes included.
    QTest::newRow("--lang before the command, English")
        << QStringList{"--lang", "en", "add", "Ambulan", "--json", "--path", "C:\\VC"} << add
        << QStringLiteral("C:\\VC") << selectionOf({4}) << true << QStringLiteral("en")
        << int(Error::None);
    // "all" takes in whatever is named beside it, so the result is the full selection and no
    // error.
    QTest::newRow("all with a name besides")
        << QStringList{"add", "bus", "ALL", "--lang=ru"} << add << QString() << allEntries()
        << false << QStringLiteral("ru") << int(Error::None);
    QTest::newRow("--lang without its value")
        << QStringList{"status", "--lang"} << status << QString() << Selection() << false
        << QString() << int(Error::ValueMissing);
    // The vehicle is wrong before --lang is reached, but the language is still read, so that the
    // error can be told in it. The unknown name adds nothing to the selection.
    QTest::newRow("the language told even after an error")
        << QStringList{"add", "tank", "--lang", "en"} << add << QString() << Selection() << false
        << QStringLiteral("en") << int(Error::UnknownVehicle);
    // The first path is kept and the second reported as an argument too many, instead of one
    // quietly replacing the other.
    QTest::newRow("--path twice") << QStringList{"add", "bus", "--path", "a", "--path", "b"} << add
                                  << QStringLiteral("a") << selectionOf({2}) << false << QString()
                                  << int(Error::ExtraArgument);
    // A wrong command is no error when help is asked for: the request becomes Help.
    QTest::newRow("--help wins over a wrong command")
        << QStringList{"frobnicate", "--help"} << int(cli::Command::Help) << QString()
        << Selection() << false << QString() << int(Error::None);
}

// What the arguments ask for, wherever each stands.
void TestCli::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QString, path);
    QFETCH(Selection, vehicles);
    QFETCH(bool, json);
    QFETCH(QString, language);
    QFETCH(int, error);

    const cli::Request request = cli::parseArguments(arguments);
    QCOMPARE(int(request.error), error);
    QCOMPARE(int(request.command), command);
    // Tells an absent path from an empty one, which is why the table uses a null QString and not
    // just an empty text.
    QCOMPARE(request.path.has_value(), !path.isNull());
    if (request.path)
        QCOMPARE(*request.path, path);
    QCOMPARE(request.vehicles, vehicles);
    QCOMPARE(request.json, json);
    // An unset language becomes an empty text, the same as the table's mark for none given.
    QCOMPARE(request.language ? languageCode(*request.language) : QString(), language);
}

// The columns fault and backup together decide which step fails. With no backup yet, a failing
// rename stops the making of the backup; with the backup in place, the Add gets as far as
// replacing the file itself.
void TestCli::failingDrive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("backup"); // the backup lies there already
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("fileThere");

    const QString failed =
        QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n");
    // The copy has to be made before the file is touched, so a failure at this step leaves the
    // file as it was: exit code 1.
    QTest::newRow("the backup cannot be made: the file untouched")
        << QStringLiteral("rename") << false << 1
        << QStringLiteral("Ошибка! Не удалось сохранить копию файла: ошибка чтения или записи на "
                          "диске.\nФайл не изменён.\n")
        << true;
    // The file is gone when the rename reports its failure. The message therefore says so and
    // names the backup, and the exit code is 3, since the file is no longer what it was.
    QTest::newRow("the rename removes the file, then fails")
        << QStringLiteral("rename") << true << 3
        << failed + QStringLiteral("Файла default.ide больше нет.\nИсходный файл сохранён в копии "
                                   "default.ide.velmora.bak: «Файл» > «Восстановить исходный "
                                   "файл» вернёт его.\n")
        << false;
    // The new file is already in place with the stretch in it. The run is still a 3 and not a 0,
    // as the drive did not confirm the write; the message begins with what was added and then
    // tells of the fault.
    QTest::newRow("the folder's flush fails after the rename")
        << QStringLiteral("folder-flush") << true << 3
        << QStringLiteral("В игру успешно добавлены: Stretch.\nФайл записан целиком, но после "
                          "записи диск дал сбой: ошибка чтения или записи на диске.\n")
        << true;
}

// A drive failing from the rename on: 1 where the file is as it was, 3 where not, and the
// message says what it holds.
void TestCli::failingDrive()
{
    QFETCH(QString, fault);
    QFETCH(bool, backup);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(bool, fileThere);

    QTemporaryDir source;
    // The file as it lies in the source folder. The child gets the path through the drive instead,
    // so the checks below read the result without passing through the fault.
    const QString own = source.filePath(QStringLiteral("default.ide"));
    QVERIFY(writeBytes(own, stockFixture()));
    if (backup)
        QVERIFY(writeBytes(backupPathOf(own), stockFixture()));
    // The faulty drive shows the source folder under a path of its own. Files have to be laid out
    // before, as the fault applies to what goes through the drive.
    SlowDrive drive(source.path(), 0, fault);
    // Where such a drive cannot be set up on this machine, it says why, and the test is skipped
    // with that reason.
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    CliHome home;
    const CliRun run = runCli({"add", "stretch", "--path", path}, home.environment);
    QVERIFY2(run.finished && run.exitCode == exitCode, qPrintable(messageOf(run)));
    // A success that failed afterwards reports on stderr, as every failure does.
    QCOMPARE(withoutGameTail(run.errText()), err);
    QCOMPARE(run.outText(), QString());
    QCOMPARE(QFileInfo::exists(own), fileThere);
    // With exit code 1 the stock bytes must be there; with 3 and a file still in place it must be
    // the complete result of the Add, not a part of it.
    if (fileThere)
        QCOMPARE(readBytes(own), exitCode == 1
                                     ? stockFixture()
                                     : expectedAfterAdd(stockFixture(), selectionOf({0})));
}

void TestCli::takesTurnsWithTheWindow_data()
{
    // Both orders are tried, because whichever comes second has to wait and then read the file
    // afresh. Had it kept what it read earlier, its write would drop the other's vehicle.
    QTest::addColumn<bool>("cliFirst");
    QTest::newRow("the command line first") << true;
    QTest::newRow("the window first") << false;
}

// A CLI Add and a window Add on a slow drive take turns at the lock: the file holds both.
void TestCli::takesTurnsWithTheWindow()
{
    QFETCH(bool, cliFirst);

    QTemporaryDir source;
    const QString own = stockFileIn(source.path());
    SlowDrive drive(source.path(), 0);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    // The window starts with the path through the drive, the same as the command line will be
    // given, so that both meet at the same file.
    Form1 form(StartPaths{path, {}}, [] { return false; });
    form.show();
    QVERIFY(form.waitUntilIdle(std::chrono::seconds(60)));
    // The window's Add is for vehicle 2, the command line's for vehicle 0. The box is ticked while
    // the drive is still fast.
    QTest::mouseClick(box(form, 2), Qt::LeftButton);
    // Slowed down only after the window has read the file, so that the time goes into the two
    // Adds, which have to overlap for this test.
    drive.setDelay(0.05);

    MessageBoxCatcher catcher;
    CliHome home;
    QProcess cli;
    cli.setProcessEnvironment(home.environment);
    // A failed check inside this lambda leaves the lambda alone, not the test; the checks after
    // the call then meet the process that did not start.
    const auto startCli = [&] {
        cli.start(cliProgram(), {"add", "stretch", "--path", path});
        QVERIFY(cli.waitForStarted());
    };
    if (cliFirst) {
        startCli();
        // Gives the command line time to get to work. It still has to be running after that,
        // otherwise the two Adds would merely follow each other.
        QTest::qWait(300);
        QCOMPARE(cli.state(), QProcess::Running);
        QTest::mouseClick(child<QPushButton>(form, "Command2"), Qt::LeftButton);
    } else {
        QTest::mouseClick(child<QPushButton>(form, "Command2"), Qt::LeftButton);
        QTest::qWait(100);
        // The window must be in the middle of its Add when the command line starts, for the same
        // reason.
        QVERIFY(form.busy());
        startCli();
    }
    // Waiting keeps the window's events going. Its limit is two minutes because it may have to
    // wait for the other's whole Add before its own.
    QVERIFY(form.waitUntilIdle(std::chrono::seconds(120)));
    // Already over, where the window's wait let its end be seen.
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(120000));
    QString cliOut = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == 0,
             qPrintable(cliOut + QString::fromUtf8(cli.readAllStandardError())));
    // replace works on cliOut itself, which is why that is not const and why the failure message
    // above has used it already.
    QCOMPARE(withoutGameTail(cliOut.replace(QStringLiteral("\r\n"), "\n")),
             QStringLiteral("В игру успешно добавлены: Stretch.\n"));
    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    // Where the window's watch saw the command line's line first, the limousine is greyed,
    // ticked and in its report too.
    QVERIFY2(catcher.shown->text == QStringLiteral("В игру успешно добавлены :\n Bus") ||
                 catcher.shown->text == QStringLiteral("В игру успешно добавлены :\nStretch Bus"),
             qPrintable(catcher.shown->text));

    // The delay goes before the files are read, so the checks are quick.
    drive.setDelay(0);
    // Both vehicles are there, which an Add that wrote over the other's result would not give.
    QCOMPARE(readBytes(own), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    // The backup holds the stock file: the second Add did not take the first one's result for the
    // original.
    QCOMPARE(readBytes(backupPathOf(own)), stockFixture());
}

// Windows' VirtualStore copy is what the game reads: patched and restored, as the window does.
void TestCli::windowsCopyIsPatched()
{
#ifndef Q_OS_WIN
    QSKIP("VirtualStore is Windows'");
#else
    const VirtualStoreGame game(QStringLiteral("Velmora CLI test game"));
    // The setup needs a Windows that redirects writes in this way; otherwise it gives a reason,
    // and the test is skipped with it.
    if (!game.skipReason.isEmpty())
        QSKIP(qPrintable(game.skipReason));
    const QString &real = game.real;
    const QString &copy = game.copy;
    // Expected after an Add and after a restore alike, since the player gave the path of one file
    // and another was changed.
    const QString copyLine = QStringLiteral("\nИзменена копия файла, которую читает игра: ") +
                             QDir::toNativeSeparators(copy);

    CliHome home;
    // The Add is given the data folder and the restore further down the real file's path; both
    // have to end at the copy.
    const CliRun added =
        runCli({"add", "bus", "--path", QDir::toNativeSeparators(QFileInfo(real).absolutePath())},
               home.environment);
    QVERIFY2(added.finished && added.exitCode == 0, qPrintable(messageOf(added)));
    QCOMPARE(withoutGameTail(added.outText()),
             QStringLiteral("В игру успешно добавлены: Bus.") + copyLine + '\n');
    QCOMPARE(readBytes(copy), expectedAfterAdd(stockFixture(), selectionOf({2})));
    // The file in the game's folder keeps its bytes: the game reads the copy, so a change here
    // would have no effect on it.
    QCOMPARE(readBytes(real), stockFixture());

    // The path given is that of the real file, yet the line undone is the one in the copy.
    const CliRun restored = runCli({"restore", QDir::toNativeSeparators(real)}, home.environment);
    QVERIFY2(restored.finished && restored.exitCode == 0, qPrintable(messageOf(restored)));
    QCOMPARE(withoutGameTail(restored.outText()),
             QStringLiteral("Восстановлены исходные строки машин: Bus") + copyLine + '\n');
    QCOMPARE(readBytes(copy), stockFixture());
    QCOMPARE(readBytes(real), stockFixture());
#endif
}

// Two choices crossed, text or JSON and something to add or not, because the notice depends on the
// file having changed while the JSON's flag does not.
void TestCli::gameRunsWhileAdding_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("already"); // the bus in traffic before
    QTest::newRow("the report") << false << false;
    QTest::newRow("JSON") << true << false;
    QTest::newRow("nothing to add, the report") << false << true;
    QTest::newRow("nothing to add, JSON") << true << true;
}

// With the game running, the report ends with the window's line for it where
// the file changed, and the JSON says so whatever the Add did.
void TestCli::gameRunsWhileAdding()
{
    QFETCH(bool, json);
    QFETCH(bool, already);
#ifdef Q_OS_WIN
    const QString child = QStringLiteral("/velmora-process-child.exe");
#else
    const QString child = QStringLiteral("/velmora-process-child");
#endif
    QTemporaryDir folder;
    // A helper program of the tests is copied under the game's file name, so that a process of
    // that name runs without the game being installed.
    const QString game = folder.filePath(QStringLiteral("gta-vc.exe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + child, game));
    QProcess running;
    // Its "ready" may already be waiting when the start is seen, with nothing after.
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(game, {QStringLiteral("sleep")});
    QByteArray said;
    // Gathers output until "ready" has been seen. It may arrive in pieces, so it is looked for in
    // what has been collected so far. The loop also ends when the start fails or nothing comes
    // within 30 seconds, and the check after it then reports what was said.
    while (running.waitForStarted(30000) && !said.contains("ready") &&
           (running.bytesAvailable() > 0 || running.waitForReadyRead(30000)))
        said += running.readAll();
    QVERIFY2(said.contains("ready"),
             qPrintable(QStringLiteral("the game's stand-in did not start: %1; it said: %2")
                            .arg(running.errorString(), QString::fromLocal8Bit(said))));
    // Ends the process before its folder is deleted: the guard is destroyed first, then running,
    // then folder. Windows would not remove the program's file while it runs.
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished(30000);
    });

    QTemporaryDir dir;
    const Game files(dir, stockFixture(), already ? selectionOf({2}) : Selection());
    QVERIFY(files.ok);
    CliHome home;
    QStringList arguments{"add", "bus", "--path", QDir::toNativeSeparators(files.file)};
    if (json)
        arguments << "--json";
    const CliRun run = runCli(arguments, home.environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(messageOf(run)));
    // The notice belongs to the second branch alone. With the bus in traffic already the file is
    // not written, so there is nothing that a restart of the game would bring into effect.
    const QString report = already
                               ? QStringLiteral("Уже в движении: Bus")
                               : QStringLiteral("В игру успешно добавлены: Bus.") + gameRunsTail;
    if (json) {
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(object.value("message").toString(), report);
        // Expected in both JSON rows, also where the message says nothing of the game. The default
        // of false makes a missing key fail.
        QCOMPARE(object.value("gameRunning").toBool(false), true);
    } else {
        QCOMPARE(run.outText(), report + '\n');
    }
}

void TestCli::speaksTheWindowsLanguage_data()
{
    // saved is what the window would have stored and options what the command line adds. The four
    // rows show each language from each source.
    QTest::addColumn<QString>("saved"); // in the window
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian chosen in the window") << "ru" << QStringList() << false;
    QTest::newRow("English chosen in the window") << "en" << QStringList() << true;
    QTest::newRow("--lang ru over the window's English")
        << "en" << QStringList{"--lang", "ru"} << false;
    QTest::newRow("--lang=en over the window's Russian")
        << "ru" << QStringList{"--lang=en"} << true;
}

// The window's language unless --lang says otherwise, with no Cyrillic left in English.
void TestCli::speaksTheWindowsLanguage()
{
    QFETCH(QString, saved);
    QFETCH(QStringList, options);
    QFETCH(bool, english);

#ifdef Q_OS_WIN
    // The registry's choice is shared with other tests and the player's Velmora: left alone,
    // --lang must win over it.
    Q_UNUSED(saved);
    // On Windows the rows with --lang still run, since they have to give the same result whatever
    // is stored.
    if (options.isEmpty())
        QSKIP("the window's choice is in this user's registry, shared with other Velmoras");
#else
    // Written through the window's own function into the settings folder that initTestCase set for
    // this process. The codes in the table are ones it knows, so the result can be used without a
    // check.
    saveLanguage(*languageFromCode(saved));
#endif
    QTemporaryDir dir;
    const Game game(dir, withoutBus(), {});
    CliHome home;
    // Replaces the empty folder CliHome had set, so the child reads the language saved just above.
    home.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());

    const QString file = QDir::toNativeSeparators(game.file);
    // Three runs that end with the exit codes 0, 1 and 2: an answer, a refusal and a usage error.
    // Together they cover texts from different parts of the program.
    const CliRun status = runCli(QStringList{"status", file} + options, home.environment);
    const CliRun refused =
        runCli(QStringList{"add", "bus", "--path", file} + options, home.environment);
    const CliRun usage = runCli(QStringList{"add", "tank"} + options, home.environment);
    QVERIFY2(status.finished && status.exitCode == 0, qPrintable(messageOf(status)));
    QVERIFY2(refused.finished && refused.exitCode == 1, qPrintable(messageOf(refused)));
    QVERIFY2(usage.finished && usage.exitCode == 2, qPrintable(messageOf(usage)));

    const QStringList texts{status.outText(), refused.errText(), usage.errText()};
    // The range is Unicode's Cyrillic block, U+0400 to U+04FF. Being static, the expression is
    // compiled once for all rows.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    for (const QString &text : texts) {
        QVERIFY2(!text.isEmpty(), "nothing said");
        // One check for both languages: in English a text with a Cyrillic letter fails, in Russian
        // one without any does.
        QVERIFY2(text.contains(cyrillic) != english, qPrintable(text));
    }
    if (english) {
        QVERIFY2(status.outText().startsWith(QStringLiteral("File: ")), qPrintable(texts[0]));
        QVERIFY2(usage.errText().startsWith(QStringLiteral("Unknown vehicle: tank.")),
                 qPrintable(texts[2]));
    } else {
        QCOMPARE(refused.errText(),
                 QStringLiteral("Ошибка! В файле нет строки машины Bus.\nФайл не изменён.\n"));
    }
}

namespace {

// The games a path may lead to, each laid out as the player has it.
enum class Setup { Plain, ModLoader, ModLoaderOnSteam, VirtualStore, DefinitiveEdition, Gone };
// The ways a player or a script gives the path.
enum class Form { File, DataFolder, GameFolder, Quoted, FileUrl };

} // namespace

// Qt Test needs these enums as metatypes to carry them in a table's columns. The macro has to
// stand outside any namespace, so the types are declared in the unnamed one above and registered
// here.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Form)

void TestCli::pathReadAsTheGameReadsIt_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Form>("form");

    const std::pair<Setup, const char *> setups[] = {
        {Setup::Plain, "plain"},
        {Setup::ModLoader, "Mod Loader with one mod"},
        {Setup::ModLoaderOnSteam, "Mod Loader on a Steam exe"},
        {Setup::VirtualStore, "VirtualStore"},
        {Setup::DefinitiveEdition, "Definitive Edition"},
        {Setup::Gone, "the file gone, its copy beside it"}};
    const std::pair<Form, const char *> forms[] = {{Form::File, "the file"},
                                                   {Form::DataFolder, "the data folder"},
                                                   {Form::GameFolder, "the game's folder"},
                                                   {Form::Quoted, "the game's folder, quoted"},
                                                   {Form::FileUrl, "a file: URL of the folder"}};
    // Crosses the setups with the forms, 6 times 5, which gives 30 rows. addRow formats the name
    // from both, for example "plain, the data folder".
    for (const auto &[setup, setupName] : setups) {
        for (const auto &[form, formName] : forms)
            QTest::addRow("%s, %s", setupName, formName) << setup << form;
    }
}

// Whatever the path's form, the window and velmora-cli work on the file the game reads and
// say the same of it (tooltip, status).
void TestCli::pathReadAsTheGameReadsIt()
{
    QFETCH(Setup, setup);
    QFETCH(Form, form);

    QTemporaryDir root;
    // Filled for one setup only, since building it sets up a game outside the temporary folder. It
    // lives to the end of the test because its paths are used until then.
    std::optional<VirtualStoreGame> store;
    QString game = root.filePath(setup == Setup::DefinitiveEdition
                                     ? QStringLiteral("GTA Vice City - Definitive Edition")
                                     : QStringLiteral("GTA Vice City"));
    if (setup == Setup::VirtualStore) {
#ifndef Q_OS_WIN
        QSKIP("VirtualStore is Windows'");
#endif
        store.emplace(QStringLiteral("Velmora path test game"));
        if (!store->skipReason.isEmpty())
            QSKIP(qPrintable(store->skipReason));
        // Up two folders from the real file: from game/data/default.ide to game/data, then to
        // game. The forms of the path below are then built as for the other setups.
        game = QFileInfo(QFileInfo(store->real).absolutePath()).absolutePath();
    } else {
        QVERIFY(QDir().mkpath(game + QStringLiteral("/data")));
        stockFileIn(game + QStringLiteral("/data"));
    }
    const QString own = game + QStringLiteral("/data/default.ide");
    const QString mod = game + QStringLiteral("/modloader/Cars/data/default.ide");
    QString changed = own; // the file both front ends work on
    QString words;         // what both say of it
    // Brings the plain game into the state of the row and sets what to expect of it. Setups that
    // leave words empty expect no hint at all.
    switch (setup) {
    case Setup::Plain:
        break;
    case Setup::ModLoader:
    case Setup::ModLoaderOnSteam:
        QVERIFY(QDir().mkpath(QFileInfo(mod).absolutePath()));
        QVERIFY(writeBytes(mod, stockFixture()));
        QVERIFY(writeBytes(game + QStringLiteral("/modloader.asi"), "MZ"));
        if (setup == Setup::ModLoaderOnSteam) {
            // With this header on the game's program, the loader is expected not to run. The mod's
            // file is there but the game reads its own, so changed stays as it is and a hint says
            // why.
            QVERIFY(writeBytes(game + QStringLiteral("/gta-vc.exe"), gameExeHeader(0xA402ED)));
            words = modLoaderNotRunningHint();
        } else if (form != Form::File) {
            // A folder stands for the file the game reads, a file's path for that file.
            changed = mod;
            words = modLoaderBoxHint();
        }
        break;
    case Setup::VirtualStore:
        changed = store->copy;
        break;
    case Setup::DefinitiveEdition:
        // The folder has the data of the plain game too, so it is the program further in that
        // makes the difference; the window and the command line have to refuse it.
        QVERIFY(QDir().mkpath(game + QStringLiteral("/Gameface/Binaries/Win64")));
        QVERIFY(writeBytes(game + QStringLiteral("/Gameface/Binaries/Win64/ViceCity.exe"), "MZ"));
        words = definitiveEditionHint();
        break;
    case Setup::Gone:
        // The Add comes first because it makes the backup; the file is deleted after that. The
        // hint is asked for last, when the folder looks as the program will find it.
        QVERIFY(addVehicles(own, selectionOf({1})).succeeded());
        QVERIFY(QFile::remove(own));
        words = missingFileHint(own);
        break;
    }
    const QString native = QDir::toNativeSeparators(game);
    // Called on the spot, so that text can be const although a switch decides it. The plain folder
    // breaks out of the switch to the return at the end.
    const QString text = [&] {
        switch (form) {
        case Form::File:
            return QDir::toNativeSeparators(own);
        case Form::DataFolder:
            return QDir::toNativeSeparators(game + QStringLiteral("/data"));
        case Form::GameFolder:
            break;
        case Form::Quoted:
            return '"' + native + '"';
        case Form::FileUrl:
            // Spaces and, where there are any, other special letters are encoded in a URL, so the
            // program has to turn it back into a path before it looks for the file.
            return QUrl::fromLocalFile(game).toString();
        }
        return native;
    }();
    // Taken before the window or the command line has seen the folder, so that a refusal can be
    // checked for having changed nothing anywhere in it.
    const QMap<QString, QByteArray> before = snapshotOf(root.path());

    // Started without a path; the text is put into the field afterwards, the way a player pastes
    // it.
    Form1 window(StartPaths{{}, {}}, [] { return false; });
    window.show();
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    auto *text1 = child<QLineEdit>(window, "Text1");
    text1->setText(text);
    // The path is looked at in the background, so the tooltip is right only once the window is
    // idle again.
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    QCOMPARE(text1->toolTip(), words);

    CliHome home;
    const CliRun status = runCli({"status", "--json", text}, home.environment);
    QVERIFY(status.finished);
    const QJsonObject object = QJsonDocument::fromJson(status.out).object();
    if (setup == Setup::DefinitiveEdition || setup == Setup::Gone) {
        QCOMPARE(status.exitCode, 1);
        // Each of the two setups has an error of its own: the gone file's names the file that is
        // missing, the other tells of the edition. Both come from the program's own functions, so
        // the row checks which one is chosen and not its wording.
        QCOMPARE(status.errText(),
                 (setup == Setup::Gone
                      ? cliMissingFile(QDir::toNativeSeparators(QFileInfo(own).absoluteFilePath()))
                      : messageFor(AddOutcome{AddOutcome::Status::DefinitiveEdition})) +
                     '\n');
        // Covers the window and the status together: looking at a game that cannot be changed
        // wrote, moved or deleted nothing.
        QCOMPARE(snapshotOf(root.path()), before);
        if (setup == Setup::Gone) {
            // The gone file is what the path stands for: a restore brings it back.
            const CliRun restore = runCli({"restore", text}, home.environment);
            QVERIFY2(restore.finished && restore.exitCode == 0, qPrintable(messageOf(restore)));
            QCOMPARE(readBytes(own), stockFixture());
        }
        return;
    }
    QVERIFY2(status.exitCode == 0, qPrintable(messageOf(status)));
    // The canonical path, because it is what the program reports; for a folder with a mod this is
    // the mod's file and not the one in data.
    QCOMPARE(object.value("file").toString(),
             QDir::toNativeSeparators(QFileInfo(changed).canonicalFilePath()));
    const CliRun statusText = runCli({"status", text}, home.environment);
    const QStringList lines = statusText.outText().split('\n');
    // A hint must stand as a line of its own exactly where the tooltip showed it. In the setups
    // without a hint words is empty, so neither line may be there.
    for (const QString &hint : {modLoaderBoxHint(), modLoaderNotRunningHint()})
        QCOMPARE(lines.contains(hint), hint == words);

    // The window's Add and the command line's change the same file.
    MessageBoxCatcher catcher;
    // The window adds vehicle 2 first and the command line vehicle 0 after it. The second check
    // finds both in the one file, which shows that the two front ends chose the same.
    QTest::mouseClick(box(window, 2), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    QCOMPARE(readBytes(changed), expectedAfterAdd(stockFixture(), selectionOf({2})));
    const CliRun add = runCli({"add", "stretch", "--path", text}, home.environment);
    QVERIFY2(add.finished && add.exitCode == 0, qPrintable(messageOf(add)));
    QCOMPARE(readBytes(changed), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    // The game's file named where it reads the mod's: both reports say so.
    const bool modDecides = setup == Setup::ModLoader && form == Form::File;
    // The notice names the mod's file, from which the game takes these vehicles although its own
    // file was the one changed.
    const QString tail = QStringLiteral("\n\nMod Loader: в игре эти машины возьмутся из %1.")
                             .arg(QDir::toNativeSeparators(mod));
    // Compared with modDecides and not merely looked for, so the notice must also be absent in the
    // rows where it would be wrong.
    QCOMPARE(catcher.shown->text.endsWith(tail), modDecides);
    QCOMPARE(add.outText().endsWith(tail + '\n'), modDecides);
    // Whichever of the two files was not chosen keeps its stock bytes. The mod's exists in two
    // setups only, hence the check that it is there.
    for (const QString &other : {own, mod}) {
        if (other != changed && QFileInfo::exists(other))
            QCOMPARE(readBytes(other), stockFixture());
    }
}

// Makes the main function with the QApplication that the windows here need. The class is declared
// in a .cpp file, so the code moc generates for it has to be included at the end, after the class
// is known.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
