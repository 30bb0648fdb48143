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
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>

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
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name);
}

struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out; // as written: UTF-8
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out).replace(QStringLiteral("\r\n"), "\n"); }
    QString errText() const { return QString::fromUtf8(err).replace(QStringLiteral("\r\n"), "\n"); }
};

// The child's environment: a home of its own with no game in it, and no
// window's choice of language, unless the test sets them up.
class CliHome {
public:
    CliHome()
    {
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("WINEPREFIX"), home.filePath(QStringLiteral("no-wine")));
    }
    QString path() const { return home.path(); }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(cliProgram(), arguments);
    CliRun run;
    // Under Wine on a loaded machine a start takes seconds.
    run.finished = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

const QString gameRunsTail =
    QStringLiteral("\n\nИгра запущена: изменения вступят в силу после её перезапуска.");

// A report without the line a running game adds: a game may run on the
// machine, or another test's stand-in for it (gameRunsWhileAdding sees to
// that line).
QString withoutGameTail(QString text)
{
    const qsizetype at = text.indexOf(gameRunsTail);
    if (at >= 0)
        text.remove(at, gameRunsTail.size());
    return text;
}

QString messageOf(const CliRun &run)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(run.exitCode)
        .arg(run.outText(), run.errText());
}

// The stock fixture with the limousine in traffic already, the bus's line
// missing, and the pizza boy's damaged.
QByteArray mixedFile()
{
    QByteArray text = expectedAfterAdd(stockFixture(), selectionOf({0}));
    const QByteArray bus = stockLine(stockFixture(), vehicleEntry(2)) + "\r\n";
    text.remove(text.indexOf(bus), bus.size());
    text.replace("\tpizzaboy,\tpizzaboy,", "\tpizzaboy,"); // a word short
    return text;
}

QByteArray withoutBus()
{
    QByteArray text = stockFixture();
    const QByteArray bus = stockLine(text, vehicleEntry(2)) + "\r\n";
    return text.remove(text.indexOf(bus), bus.size());
}

const char *const CanAdd = "можно добавить";
const char *const InTraffic = "уже ездит по городу";
const char *const NoLine = "в файле нет строки этой машины";
const char *const Damaged = "строка в файле отличается от стандартной, её нельзя изменить";

// What status prints: the file, then each vehicle in the window's order.
QString statusOut(const QList<const char *> &states)
{
    static const QStringList labels{"Stretch",   "Patriot", "Bus",       "Mr Whoopee",
                                    "Ambulance", "Fbi Car", "Pizza boy", "Fbi Rancher"};
    QString text = QStringLiteral("Файл: {file}\n");
    for (int i = 0; i < labels.size(); ++i)
        text += labels.at(i) + QStringLiteral(": ") + QString::fromUtf8(states.at(i)) + '\n';
    return text;
}

QList<const char *> allStates(const char *state)
{
    return QList<const char *>(int(VehicleCount), state);
}

const QString unchanged = QStringLiteral("\nФайл не изменён.");

// A game folder in dir as the game installs it, data/default.ide holding
// content (none: no file); the Add's backup made first where before names
// vehicles, or written as backup holds it.
struct Game {
    Game(const QTemporaryDir &dir, const QByteArray &content, Selection before,
         const QByteArray &backup = {})
        : folder(dir.filePath(QStringLiteral("GTA Vice City"))),
          data(folder + QStringLiteral("/data")), file(data + QStringLiteral("/default.ide"))
    {
        QDir().mkpath(data);
        if (!content.isNull())
            writeBytes(file, content);
        if (before.any())
            ok = addVehicles(file, before).succeeded();
        if (!backup.isNull())
            ok = ok && writeBytes(backupPathOf(file), backup);
    }
    // A placeholder of the table, as the child is to be given it.
    QString expand(QString text) const
    {
        const QString found = QFileInfo(file).canonicalFilePath();
        return text
            .replace(QStringLiteral("{file}"),
                     QDir::toNativeSeparators(found.isEmpty() ? file : found))
            .replace(QStringLiteral("{data}"), QDir::toNativeSeparators(data))
            .replace(QStringLiteral("{game}"), QDir::toNativeSeparators(folder));
    }
    QStringList expand(const QStringList &arguments) const
    {
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded << expand(argument);
        return expanded;
    }

    QString folder;
    QString data;
    QString file;
    bool ok = true;
};

QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void commands_data();
    void commands();
    void json_data();
    void json();
    void withoutAPathTheGameFound_data();
    void withoutAPathTheGameFound();
    void helpListsTheExitCodes();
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
    // Where the window's choice of language is kept for these tests, on
    // Linux; Windows keeps it in the registry, which they leave alone.
    QTemporaryDir settings;
};

void TestCli::initTestCase()
{
    // Before any setting is read: Qt takes the folder once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    filterOffscreenSizeHints();
    QVERIFY(setUpApplication(*qApp));
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
}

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
    const QString added = QStringLiteral("В игру успешно добавлены: ");

    QTest::newRow("status of the file")
        << stock << none << QByteArray() << QStringList{"status", "{file}"} << 0
        << statusOut(allStates(CanAdd)) << QString() << stock;
    QTest::newRow("status of the data folder")
        << stock << none << QByteArray() << QStringList{"status", "{data}"} << 0
        << statusOut(allStates(CanAdd)) << QString() << stock;
    QTest::newRow("status of the game folder, every state")
        << mixedFile() << none << QByteArray() << QStringList{"status", "{game}"} << 0
        << statusOut({InTraffic, CanAdd, NoLine, CanAdd, CanAdd, CanAdd, Damaged, CanAdd})
        << QString() << mixedFile();
    QTest::newRow("status of a folder without the file")
        << QByteArray() << none << QByteArray() << QStringList{"status", "{game}"} << 1 << QString()
        << QStringLiteral("Ошибка! Файл не найден! \n") << QByteArray();

    QTest::newRow("add two, names in any case")
        << stock << none << QByteArray() << QStringList{"add", "stretch", "BUS", "--path", "{file}"}
        << 0 << added + QStringLiteral("Stretch, Bus.\n") << QString()
        << expectedAfterAdd(stock, selectionOf({0, 2}));
    QTest::newRow("add all to the game folder")
        << stock << none << QByteArray() << QStringList{"add", "all", "--path={game}"} << 0
        << added + QStringLiteral("Stretch, Patriot, Bus, Mr Whoopee, Ambulance, Fbi Car, Pizza "
                                  "boy, Fbi Rancher.\n")
        << QString() << expectedAfterAdd(stock, allEntries());
    QTest::newRow("add what drives already: nothing to do, and said so")
        << stock << selectionOf({6}) << QByteArray()
        << QStringList{"add", "PizzaBoy", "--path", "{data}"} << 0
        << QStringLiteral("Уже в движении: Pizza boy\n") << QString()
        << expectedAfterAdd(stock, selectionOf({6}));
    QTest::newRow("add a vehicle the file lacks")
        << withoutBus() << none << QByteArray()
        << QStringList{"add", "stretch", "bus", "--path", "{file}"} << 1 << QString()
        << QStringLiteral("Ошибка! В файле нет строки машины Bus.") + unchanged + '\n'
        << withoutBus();
    QTest::newRow("add where there is no file")
        << QByteArray() << none << QByteArray() << QStringList{"add", "bus", "--path", "{file}"}
        << 1 << QString() << QStringLiteral("Ошибка! Файл не найден! \n") << QByteArray();

    QTest::newRow("restore after an Add")
        << stock << selectionOf({1, 6}) << QByteArray() << QStringList{"restore", "{file}"} << 0
        << QStringLiteral("Восстановлены исходные строки машин: Patriot, Pizza boy\n") << QString()
        << stock;
    QTest::newRow("restore with nothing to undo")
        << stock << none << stock << QStringList{"restore", "{game}"} << 0
        << QStringLiteral("Строки машин уже совпадают с копией.") + unchanged + '\n'
        << QString() << stock;
    QTest::newRow("restore without a backup")
        << stock << none << QByteArray() << QStringList{"restore", "{file}"} << 1 << QString()
        << QStringLiteral("Ошибка! Копия файла не найдена или не читается.") + unchanged + '\n'
        << stock;

    const QString vehicles =
        QStringLiteral("stretch, patriot, bus, mrwhoop, ambulan, fbicar, pizzaboy, fbiranch");
    const QString help = QStringLiteral("\nСправка: velmora-cli --help\n");
    QTest::newRow("an unknown vehicle")
        << stock << none << QByteArray()
        << QStringList{"add", "stretch", "tank", "--path", "{file}"} << 2 << QString()
        << QStringLiteral("Неизвестная машина: tank. Машины: %1 или all.").arg(vehicles) + help
        << stock;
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
    QTest::newRow("two paths") << stock << none << QByteArray()
                               << QStringList{"status", "{file}", "{data}"} << 2 << QString()
                               << QStringLiteral("Лишний аргумент: {data}") + help << stock;
    QTest::newRow("no command") << stock << none << QByteArray() << QStringList{"--json"} << 2
                                << QString()
                                << QStringLiteral("Не указана команда: status, add или restore.") +
                                       help
                                << stock;
    QTest::newRow("the version") << stock << none << QByteArray() << QStringList{"--version"} << 0
                                 << QStringLiteral("Velmora " VELMORA_VERSION "\n") << QString()
                                 << stock;
}

// Each command as a script runs it: the report on stdout, an error on
// stderr, the exit code, and the file as the run leaves it. An empty
// expected text where the row is about the code alone: an error is then
// still on stderr, and nothing on stdout.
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
    QVERIFY(game.ok);
    CliHome home;
    const CliRun run = runCli(game.expand(arguments), home.environment);

    QVERIFY2(run.finished, qPrintable(messageOf(run)));
    QVERIFY2(run.exitCode == exitCode, qPrintable(messageOf(run)));
    if (!out.isEmpty() || !err.isEmpty()) {
        QCOMPARE(withoutGameTail(run.outText()), game.expand(out));
        QCOMPARE(withoutGameTail(run.errText()), game.expand(err));
    } else if (exitCode == 0) {
        QVERIFY2(!run.out.isEmpty() && run.err.isEmpty(), qPrintable(messageOf(run)));
    } else {
        QVERIFY2(run.out.isEmpty() && !run.err.isEmpty(), qPrintable(messageOf(run)));
    }
    if (after.isNull())
        QVERIFY(!QFileInfo::exists(game.file));
    else
        QCOMPARE(readBytes(game.file), after);
    // A refused run touches nothing beside the file either.
    if (exitCode != 0 && !before.any() && backup.isNull())
        QCOMPARE(entriesOf(game.data),
                 content.isNull() ? QStringList() : QStringList{"default.ide"});
}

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
    const QStringList canAdd(int(VehicleCount), QStringLiteral("can-add"));
    const QStringList inTraffic(int(VehicleCount), QStringLiteral("in-traffic"));

    QTest::newRow("status, every state")
        << mixedFile() << none << QStringList{"status", "{file}", "--json"} << 0
        << QStringList{"in-traffic", "can-add", "missing",  "can-add",
                       "can-add",    "can-add", "unusable", "can-add"}
        << QString();
    QTest::newRow("status of no file")
        << QByteArray() << none << QStringList{"--json", "status", "{file}"} << 1 << QStringList()
        << QStringLiteral("Ошибка! Файл не найден! ");
    QTest::newRow("add all: the file as the Add left it")
        << stock << none << QStringList{"add", "all", "--json", "--path", "{game}"} << 0
        << inTraffic
        << QStringLiteral("В игру успешно добавлены: Stretch, Patriot, Bus, Mr Whoopee, Ambulance, "
                          "Fbi Car, Pizza boy, Fbi Rancher.");
    QTest::newRow("add refused: the file as it was")
        << withoutBus() << none << QStringList{"add", "bus", "--json", "--path", "{file}"} << 1
        << QStringList{"can-add", "can-add", "missing", "can-add",
                       "can-add", "can-add", "can-add", "can-add"}
        << QStringLiteral("Ошибка! В файле нет строки машины Bus.\nФайл не изменён.");
    QTest::newRow("restore") << stock << selectionOf({0})
                             << QStringList{"restore", "{file}", "--json"} << 0 << canAdd
                             << QStringLiteral("Восстановлены исходные строки машин: Stretch");
}

// One JSON object on stdout, in UTF-8 whatever the console: the file, each
// vehicle in the window's order with its state, the report, and the exit
// code again.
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
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError,
             qPrintable(error.errorString() + QStringLiteral(": ") + run.outText()));
    QVERIFY(document.isObject());
    const QJsonObject object = document.object();
    QCOMPARE(keysOf(object),
             (QStringList{"exitCode", "file", "gameRunning", "message", "modLoader", "vehicles"}));
    QCOMPARE(object.value("exitCode").toInt(-1), exitCode);
    QCOMPARE(object.value("file").toString(), game.expand(QStringLiteral("{file}")));
    QVERIFY(object.value("gameRunning").isBool());
    QCOMPARE(object.value("modLoader").toArray(), QJsonArray());
    if (message.isNull())
        QVERIFY(object.value("message").isNull());
    else
        QCOMPARE(withoutGameTail(object.value("message").toString()), message);

    const QJsonArray vehicles = object.value("vehicles").toArray();
    QCOMPARE(vehicles.size(), states.size());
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

void TestCli::withoutAPathTheGameFound_data()
{
    QTest::addColumn<bool>("steam");
    QTest::addColumn<bool>("modLoader");
    QTest::newRow("no game anywhere") << false << false;
    QTest::newRow("Steam's game") << true << false;
    QTest::newRow("Mod Loader's file in its place") << true << true;
}

// Without a path, the game found as the window's start finds it, and the
// file the game reads: where Mod Loader surely gives it a mod's file, that
// one. No game: an error, and nothing written.
void TestCli::withoutAPathTheGameFound()
{
#ifdef Q_OS_WIN
    QSKIP("Windows' search reads this machine's registry and Program Files, not a home of its own");
#else
    QFETCH(bool, steam);
    QFETCH(bool, modLoader);

    CliHome home;
    const QString game = home.home.filePath(
        QStringLiteral(".steam/steam/steamapps/common/Grand Theft Auto Vice City"));
    const QString own = game + QStringLiteral("/data/default.ide");
    const QString mod = game + QStringLiteral("/modloader/Cars/data/default.ide");
    if (steam) {
        QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
        QVERIFY(writeBytes(own, stockFixture()));
    }
    if (modLoader) {
        QVERIFY(QDir().mkpath(QFileInfo(mod).absolutePath()));
        QVERIFY(writeBytes(mod, stockFixture()));
        QVERIFY(writeBytes(game + QStringLiteral("/modloader.asi"), "MZ"));
    }

    const CliRun run = runCli({"add", "fbicar", "--json"}, home.environment);
    QVERIFY(run.finished);
    const QJsonObject object = QJsonDocument::fromJson(run.out).object();
    if (!steam) {
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errText(),
                 QStringLiteral("Ошибка! Игра не найдена: укажите путь к файлу default.ide, к "
                                "папке data или к папке игры.\n"));
        QCOMPARE(object.value("vehicles").toArray(), QJsonArray());
        QCOMPARE(entriesOf(home.path()), QStringList());
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(messageOf(run)));
    const QString patched = modLoader ? mod : own;
    QCOMPARE(object.value("file").toString(), QFileInfo(patched).canonicalFilePath());
    QCOMPARE(readBytes(patched), expectedAfterAdd(stockFixture(), selectionOf({5})));
    if (modLoader)
        QCOMPARE(readBytes(own), stockFixture());
#endif
}

// --help names every exit code a script may see.
void TestCli::helpListsTheExitCodes()
{
    CliHome home;
    const CliRun run = runCli({"--help"}, home.environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(messageOf(run)));
    const QString help = run.outText();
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
    QTest::newRow("a path after --, that starts with a dash")
        << QStringList{"restore", "--", "-game"} << int(cli::Command::Restore)
        << QStringLiteral("-game") << Selection() << false << QString() << int(Error::None);
    QTest::newRow("--lang before the command, English")
        << QStringList{"--lang", "en", "add", "Ambulan", "--json", "--path", "C:\\VC"} << add
        << QStringLiteral("C:\\VC") << selectionOf({4}) << true << QStringLiteral("en")
        << int(Error::None);
    QTest::newRow("all with a name besides")
        << QStringList{"add", "bus", "ALL", "--lang=ru"} << add << QString() << allEntries()
        << false << QStringLiteral("ru") << int(Error::None);
    QTest::newRow("--lang without its value")
        << QStringList{"status", "--lang"} << status << QString() << Selection() << false
        << QString() << int(Error::ValueMissing);
    QTest::newRow("the language told even after an error")
        << QStringList{"add", "tank", "--lang", "en"} << add << QString() << Selection() << false
        << QStringLiteral("en") << int(Error::UnknownVehicle);
    QTest::newRow("--path twice") << QStringList{"add", "bus", "--path", "a", "--path", "b"} << add
                                  << QStringLiteral("a") << selectionOf({2}) << false << QString()
                                  << int(Error::ExtraArgument);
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
    QCOMPARE(request.path.has_value(), !path.isNull());
    if (request.path)
        QCOMPARE(*request.path, path);
    QCOMPARE(request.vehicles, vehicles);
    QCOMPARE(request.json, json);
    QCOMPARE(request.language ? languageCode(*request.language) : QString(), language);
}

void TestCli::failingDrive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("backup"); // the backup lies there already
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("fileThere");

    const QString failed =
        QStringLiteral("Ошибка! Не удалось записать файл: ошибка чтения или записи на диске.\n");
    QTest::newRow("the backup cannot be made: the file untouched")
        << QStringLiteral("rename") << false << 1
        << QStringLiteral("Ошибка! Не удалось сохранить копию файла: ошибка чтения или записи на "
                          "диске.\nФайл не изменён.\n")
        << true;
    QTest::newRow("the rename removes the file, then fails")
        << QStringLiteral("rename") << true << 3
        << failed + QStringLiteral("Файла default.ide больше нет.\nИсходный файл сохранён в копии "
                                   "default.ide.velmora.bak: «Файл» > «Восстановить исходный "
                                   "файл» вернёт его.\n")
        << false;
    QTest::newRow("the folder's flush fails after the rename")
        << QStringLiteral("folder-flush") << true << 3
        << QStringLiteral("В игру успешно добавлены: Stretch.\nФайл записан целиком, но после "
                          "записи диск дал сбой: ошибка чтения или записи на диске.\n")
        << true;
}

// A drive that fails from the rename on (the FUSE mirror with a fault): 1
// where the file is as it was, 3 where it is not, and the message says what
// it holds.
void TestCli::failingDrive()
{
    QFETCH(QString, fault);
    QFETCH(bool, backup);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(bool, fileThere);

    QTemporaryDir source;
    const QString own = source.filePath(QStringLiteral("default.ide"));
    QVERIFY(writeBytes(own, stockFixture()));
    if (backup)
        QVERIFY(writeBytes(backupPathOf(own), stockFixture()));
    SlowDrive drive(source.path(), 0, fault);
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
    if (fileThere)
        QCOMPARE(readBytes(own), exitCode == 1
                                     ? stockFixture()
                                     : expectedAfterAdd(stockFixture(), selectionOf({0})));
}

void TestCli::takesTurnsWithTheWindow_data()
{
    QTest::addColumn<bool>("cliFirst");
    QTest::newRow("the command line first") << true;
    QTest::newRow("the window first") << false;
}

// A CLI Add and a window Add on one file of a slow drive, the second begun
// while the first runs: they take turns at the window's lock, and the file
// holds both, with its backup the file as it was.
void TestCli::takesTurnsWithTheWindow()
{
    QFETCH(bool, cliFirst);

    QTemporaryDir source;
    const QString own = stockFileIn(source.path());
    SlowDrive drive(source.path(), 0);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    Form1 form(StartPaths{path, {}}, [] { return false; });
    form.show();
    QVERIFY(form.waitUntilIdle(std::chrono::seconds(60)));
    QTest::mouseClick(box(form, 2), Qt::LeftButton);
    drive.setDelay(0.05);

    MessageBoxCatcher catcher;
    CliHome home;
    QProcess cli;
    cli.setProcessEnvironment(home.environment);
    const auto startCli = [&] {
        cli.start(cliProgram(), {"add", "stretch", "--path", path});
        QVERIFY(cli.waitForStarted());
    };
    if (cliFirst) {
        startCli();
        QTest::qWait(300);
        QCOMPARE(cli.state(), QProcess::Running);
        QTest::mouseClick(child<QPushButton>(form, "Command2"), Qt::LeftButton);
    } else {
        QTest::mouseClick(child<QPushButton>(form, "Command2"), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(form.busy());
        startCli();
    }
    QVERIFY(form.waitUntilIdle(std::chrono::seconds(120)));
    // Already over, where the window's wait let its end be seen.
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(120000));
    QString cliOut = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == 0,
             qPrintable(cliOut + QString::fromUtf8(cli.readAllStandardError())));
    QCOMPARE(withoutGameTail(cliOut.replace(QStringLiteral("\r\n"), "\n")),
             QStringLiteral("В игру успешно добавлены: Stretch.\n"));
    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    // The window watches the file: where it saw the command line's line
    // before its own Add, the limousine is greyed and ticked, and its
    // report names it too.
    QVERIFY2(catcher.shown->text == QStringLiteral("В игру успешно добавлены :\n Bus") ||
                 catcher.shown->text == QStringLiteral("В игру успешно добавлены :\nStretch Bus"),
             qPrintable(catcher.shown->text));

    drive.setDelay(0);
    QCOMPARE(readBytes(own), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    QCOMPARE(readBytes(backupPathOf(own)), stockFixture());
}

// The file under Program Files that an old program once edited: Windows'
// copy of it is what the game reads, and what the command line patches and
// restores, as the window does, saying so.
void TestCli::windowsCopyIsPatched()
{
#ifndef Q_OS_WIN
    QSKIP("VirtualStore is Windows'");
#else
    const VirtualStoreGame game(QStringLiteral("Velmora CLI test game"));
    if (!game.skipReason.isEmpty())
        QSKIP(qPrintable(game.skipReason));
    const QString &real = game.real;
    const QString &copy = game.copy;
    const QString copyLine = QStringLiteral("\nИзменена копия файла, которую читает игра: ") +
                             QDir::toNativeSeparators(copy);

    CliHome home;
    const CliRun added =
        runCli({"add", "bus", "--path", QDir::toNativeSeparators(QFileInfo(real).absolutePath())},
               home.environment);
    QVERIFY2(added.finished && added.exitCode == 0, qPrintable(messageOf(added)));
    QCOMPARE(withoutGameTail(added.outText()),
             QStringLiteral("В игру успешно добавлены: Bus.") + copyLine + '\n');
    QCOMPARE(readBytes(copy), expectedAfterAdd(stockFixture(), selectionOf({2})));
    QCOMPARE(readBytes(real), stockFixture());

    const CliRun restored = runCli({"restore", QDir::toNativeSeparators(real)}, home.environment);
    QVERIFY2(restored.finished && restored.exitCode == 0, qPrintable(messageOf(restored)));
    QCOMPARE(withoutGameTail(restored.outText()),
             QStringLiteral("Восстановлены исходные строки машин: Bus") + copyLine + '\n');
    QCOMPARE(readBytes(copy), stockFixture());
    QCOMPARE(readBytes(real), stockFixture());
#endif
}

void TestCli::gameRunsWhileAdding_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("the report") << false;
    QTest::newRow("JSON") << true;
}

// With the game running (a program of its name), the Add's report ends
// with the window's line for it, and the JSON says so.
void TestCli::gameRunsWhileAdding()
{
    QFETCH(bool, json);
#ifdef Q_OS_WIN
    const QString child = QStringLiteral("/velmora-process-child.exe");
#else
    const QString child = QStringLiteral("/velmora-process-child");
#endif
    QTemporaryDir folder;
    const QString game = folder.filePath(QStringLiteral("gta-vc.exe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + child, game));
    QProcess running;
    // Its "ready" may already wait to be read once the start is seen, and
    // then no more output comes.
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(game, {QStringLiteral("sleep")});
    QByteArray said;
    while (running.waitForStarted(30000) && !said.contains("ready") &&
           (running.bytesAvailable() > 0 || running.waitForReadyRead(30000)))
        said += running.readAll();
    QVERIFY2(said.contains("ready"),
             qPrintable(QStringLiteral("the game's stand-in did not start: %1; it said: %2")
                            .arg(running.errorString(), QString::fromLocal8Bit(said))));
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished(30000);
    });

    QTemporaryDir dir;
    const Game files(dir, stockFixture(), {});
    CliHome home;
    QStringList arguments{"add", "bus", "--path", QDir::toNativeSeparators(files.file)};
    if (json)
        arguments << "--json";
    const CliRun run = runCli(arguments, home.environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(messageOf(run)));
    const QString report = QStringLiteral("В игру успешно добавлены: Bus.") + gameRunsTail;
    if (json) {
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(object.value("message").toString(), report);
        QCOMPARE(object.value("gameRunning").toBool(false), true);
    } else {
        QCOMPARE(run.outText(), report + '\n');
    }
}

void TestCli::speaksTheWindowsLanguage_data()
{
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

// The language chosen in the window, unless --lang says otherwise: its
// report, its states and its usage errors, with no Cyrillic left in
// English.
void TestCli::speaksTheWindowsLanguage()
{
    QFETCH(QString, saved);
    QFETCH(QStringList, options);
    QFETCH(bool, english);

#ifdef Q_OS_WIN
    // There the choice lives in the user's registry, which the window's
    // tests and the player's own Velmora read meanwhile: left alone, and
    // --lang must win over whatever it holds.
    Q_UNUSED(saved);
    if (options.isEmpty())
        QSKIP("the window's choice is in this user's registry, shared with other Velmoras");
#else
    saveLanguage(*languageFromCode(saved));
#endif
    QTemporaryDir dir;
    const Game game(dir, withoutBus(), {});
    CliHome home;
    home.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());

    const QString file = QDir::toNativeSeparators(game.file);
    const CliRun status = runCli(QStringList{"status", file} + options, home.environment);
    const CliRun refused =
        runCli(QStringList{"add", "bus", "--path", file} + options, home.environment);
    const CliRun usage = runCli(QStringList{"add", "tank"} + options, home.environment);
    QVERIFY2(status.finished && status.exitCode == 0, qPrintable(messageOf(status)));
    QVERIFY2(refused.finished && refused.exitCode == 1, qPrintable(messageOf(refused)));
    QVERIFY2(usage.finished && usage.exitCode == 2, qPrintable(messageOf(usage)));

    const QStringList texts{status.outText(), refused.errText(), usage.errText()};
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    for (const QString &text : texts) {
        QVERIFY2(!text.isEmpty(), "nothing said");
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
    for (const auto &[setup, setupName] : setups) {
        for (const auto &[form, formName] : forms)
            QTest::addRow("%s, %s", setupName, formName) << setup << form;
    }
}

// Whatever form the path takes, the window and velmora-cli work on the
// file the game reads, and say the same of it: the window in the path
// box's tooltip, the command line in its status.
void TestCli::pathReadAsTheGameReadsIt()
{
    QFETCH(Setup, setup);
    QFETCH(Form, form);

    QTemporaryDir root;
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
        game = QFileInfo(QFileInfo(store->real).absolutePath()).absolutePath();
    } else {
        QVERIFY(QDir().mkpath(game + QStringLiteral("/data")));
        stockFileIn(game + QStringLiteral("/data"));
    }
    const QString own = game + QStringLiteral("/data/default.ide");
    const QString mod = game + QStringLiteral("/modloader/Cars/data/default.ide");
    QString changed = own; // the file both front ends work on
    QString words;         // what both say of it
    switch (setup) {
    case Setup::Plain:
        break;
    case Setup::ModLoader:
    case Setup::ModLoaderOnSteam:
        QVERIFY(QDir().mkpath(QFileInfo(mod).absolutePath()));
        QVERIFY(writeBytes(mod, stockFixture()));
        QVERIFY(writeBytes(game + QStringLiteral("/modloader.asi"), "MZ"));
        if (setup == Setup::ModLoaderOnSteam) {
            QVERIFY(writeBytes(game + QStringLiteral("/gta-vc.exe"), gameExeHeader(0xA402ED)));
            words = modLoaderNotRunningHint();
        } else if (form != Form::File) {
            // A folder stands for the file the game reads; a file's own path
            // for that file.
            changed = mod;
            words = modLoaderBoxHint();
        }
        break;
    case Setup::VirtualStore:
        changed = store->copy;
        break;
    case Setup::DefinitiveEdition:
        QVERIFY(QDir().mkpath(game + QStringLiteral("/Gameface/Binaries/Win64")));
        QVERIFY(writeBytes(game + QStringLiteral("/Gameface/Binaries/Win64/ViceCity.exe"), "MZ"));
        words = definitiveEditionHint();
        break;
    case Setup::Gone:
        QVERIFY(addVehicles(own, selectionOf({1})).succeeded());
        QVERIFY(QFile::remove(own));
        words = missingFileHint(own);
        break;
    }
    const QString native = QDir::toNativeSeparators(game);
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
            return QUrl::fromLocalFile(game).toString();
        }
        return native;
    }();
    const QMap<QString, QByteArray> before = snapshotOf(root.path());

    Form1 window(StartPaths{{}, {}}, [] { return false; });
    window.show();
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    auto *text1 = child<QLineEdit>(window, "Text1");
    text1->setText(text);
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    QCOMPARE(text1->toolTip(), words);

    CliHome home;
    const CliRun status = runCli({"status", "--json", text}, home.environment);
    QVERIFY(status.finished);
    const QJsonObject object = QJsonDocument::fromJson(status.out).object();
    if (setup == Setup::DefinitiveEdition || setup == Setup::Gone) {
        QCOMPARE(status.exitCode, 1);
        QCOMPARE(status.errText(),
                 (setup == Setup::Gone
                      ? cliMissingFile(QDir::toNativeSeparators(QFileInfo(own).absoluteFilePath()))
                      : messageFor(AddOutcome{AddOutcome::Status::DefinitiveEdition})) +
                     '\n');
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
    QCOMPARE(object.value("file").toString(),
             QDir::toNativeSeparators(QFileInfo(changed).canonicalFilePath()));
    const CliRun statusText = runCli({"status", text}, home.environment);
    const QStringList lines = statusText.outText().split('\n');
    for (const QString &hint : {modLoaderBoxHint(), modLoaderNotRunningHint()})
        QCOMPARE(lines.contains(hint), hint == words);

    // The window's Add and the command line's change the same file.
    MessageBoxCatcher catcher;
    QTest::mouseClick(box(window, 2), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
    QVERIFY(window.waitUntilIdle(std::chrono::seconds(60)));
    QVERIFY(catcher.shown);
    QCOMPARE(catcher.shown->icon, QMessageBox::Information);
    QCOMPARE(readBytes(changed), expectedAfterAdd(stockFixture(), selectionOf({2})));
    const CliRun add = runCli({"add", "stretch", "--path", text}, home.environment);
    QVERIFY2(add.finished && add.exitCode == 0, qPrintable(messageOf(add)));
    QCOMPARE(readBytes(changed), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));
    // The game's own file named where the game reads the mod's: both reports
    // end by saying so.
    const bool modDecides = setup == Setup::ModLoader && form == Form::File;
    const QString tail = QStringLiteral("\n\nMod Loader: в игре эти машины возьмутся из %1.")
                             .arg(QDir::toNativeSeparators(mod));
    QCOMPARE(catcher.shown->text.endsWith(tail), modDecides);
    QCOMPARE(add.outText().endsWith(tail + '\n'), modDecides);
    for (const QString &other : {own, mod}) {
        if (other != changed && QFileInfo::exists(other))
            QCOMPARE(readBytes(other), stockFixture());
    }
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
