// velmora-bench: the Add, the boxes' look, the start and velmora-cli's Add, each beside its
// floor (docs/checks.md). Compare pairs within one run: the machine's noise moves both alike.
#include "find/gameprocess.h"
#include "fixture.h"
#include "form1.h"
#include "language.h"
#include "operations/addoperation.h"
#include "plainwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace velmora;
using velmora::bench::FirstPaint;
using velmora::bench::PlainControls;

namespace {

// The benchmarks pass one of these two to shapedFile(), and StockSize doubles there as the key
// that picks the file. The cast in LargeSize makes the whole product a qsizetype.
constexpr qsizetype StockSize = 70 * 1024;
constexpr qsizetype LargeSize = qsizetype(64) * 1024 * 1024;

// Both files are built at the first call, whichever size is asked for, and live until the program
// ends, so the reference may be kept. A size other than StockSize yields the large file.
const QByteArray &shapedFile(qsizetype size)
{
    static const QByteArray stock = testing::stockShapedFile(StockSize);
    static const QByteArray large = testing::stockShapedFile(LargeSize);
    return size == StockSize ? stock : large;
}

// A game folder with all the Add's checks in: dat files naming eight map IDE files, one of them
// with a cars section.
void layOutGame(const QDir &game)
{
    // Makes the parents too, so data and data/maps exist before the files are written into them.
    game.mkpath(QStringLiteral("data/maps/generic"));
    testing::writeBytes(game.filePath(QStringLiteral("data/default.dat")),
                        "# the game's own\r\nIDE DATA\\DEFAULT.IDE\r\n"
                        "TEXDICTION MODELS\\MISC.TXD\r\n");
    QByteArray dat;
    // The ids run on from map to map: map 0 has 1000 to 1399, map 1 starts at 1400, map 7 ends at
    // 4199. The dat names the files in upper case with backslashes, while on disk they are lower
    // case.
    for (int map = 0; map < 8; ++map) {
        const QByteArray name = "DATA\\MAPS\\MAP" + QByteArray::number(map) + ".IDE";
        dat += "IDE " + name + "\r\nIPL DATA\\MAPS\\MAP" + QByteArray::number(map) + ".IPL\r\n";
        QByteArray objects = "# objects of a map\r\nobjs\r\n";
        for (int i = 0; i < 400; ++i)
            objects += QByteArray::number(1000 + map * 400 + i) + ", building" +
                       QByteArray::number(i) + ", generic, 1, 299, 0\r\n";
        objects += "end\r\ntobj\r\nend\r\n";
        if (map == 0)
            objects += "cars\r\n4000, boat, boat, boat, BOAT, BOAT, null, leisureboat, 10, 7, 0\r\n"
                       "end\r\n";
        testing::writeBytes(game.filePath(QStringLiteral("data/maps/map%1.ide").arg(map)), objects);
    }
    testing::writeBytes(game.filePath(QStringLiteral("data/gta_vc.dat")), dat);
}

// Each iteration starts from a fresh stock-shaped copy, outside the timing,
// so that every Add patches stock lines.
template <typename Operation>
void onFreshCopies(benchmark::State &state, qsizetype size, Operation operation)
{
    // Removes itself with all its files when the benchmark function returns.
    QTemporaryDir dir;
    layOutGame(QDir(dir.path()));
    const QString path = dir.filePath(QStringLiteral("data/default.ide"));
    // Fetched before the loop, since the first call builds both sizes and would otherwise fall
    // into the first iteration's time.
    const QByteArray &content = shapedFile(size);
    for (auto _ : state) {
        // Writing the copy stands between pause and resume. Without it the second Add would find
        // its own work already done and measure something else.
        state.PauseTiming();
        testing::writeBytes(path, content);
        state.ResumeTiming();
        if (!operation(path))
            state.SkipWithError("the operation failed");
    }
    // Counts the file's size once per iteration, although an operation both reads and writes it,
    // so the rate means file bytes finished per second.
    state.SetBytesProcessed(state.iterations() * content.size());
}

void add(benchmark::State &state, qsizetype size)
{
    // Every entry is selected, so all the vehicles' lines are worked on in each iteration.
    onFreshCopies(state, size, [](const QString &path) {
        return addVehicles(path, testing::allEntries()).succeeded();
    });
}

void addFloor(benchmark::State &state, qsizetype size)
{
    // Opens the file with the default lock wait and replaces it with its own content. The time the
    // Add takes beyond this goes to its checks and to finding and patching lines.
    onFreshCopies(state, size, [](const QString &path) {
        Expected<LockedFile, Unheld> file = LockedFile::open(path, DefaultLockWait);
        return file && file->replace(file->content()).succeeded();
    });
}

// Form1 as the program starts it: the game looked for, then the window
// built and its boxes set from the file found.
template <typename Window> void firstShow(benchmark::State &state)
{
    // A Form1 is built once, untimed, for its size alone. The other windows are fixed to that
    // size, so that each first frame covers the same area.
    const QSize size = Form1(StartPaths{defaultDefinitionsPath(), {}}, gameIsRunning).size();
    for (auto _ : state) {
        std::unique_ptr<QMainWindow> window;
        // Has to be decided at compile time: Form1 takes its paths and the check for a running
        // game, while the other windows are made without arguments.
        if constexpr (std::is_same_v<Window, Form1>) {
            window = std::make_unique<Form1>(startPaths(systemInputs(), defaultDefinitionsPath()),
                                             gameIsRunning);
        } else {
            window = std::make_unique<Window>();
            window->setFixedSize(size);
        }
        // A new watcher for each window, because painted is never set back to false.
        FirstPaint watcher;
        window->installEventFilter(&watcher);
        // show() only asks for a frame; the paint event arrives through the event loop. Without
        // WaitForMoreEvents the loop below polls instead of sleeping, so it ends soon after the
        // paint. The window's destruction at the end of the iteration is timed as well.
        window->show();
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// What the boxes cost: the file read and every vehicle's line looked at,
// against reading it the way the Add does.
void showState(benchmark::State &state, qsizetype size)
{
    QTemporaryDir dir;
    const QString path = testing::stockFileIn(dir.path(), shapedFile(size));
    for (auto _ : state) {
        // Read anew in each iteration, since the read is part of what the boxes cost. The lines
        // are looked at only when there is content; DoNotOptimize keeps the compiler from dropping
        // a result nobody uses.
        const std::optional<QByteArray> content = readWholeFile(path);
        if (!content)
            state.SkipWithError("not read");
        else
            benchmark::DoNotOptimize(lineStates(*content));
    }
}

void readAsTheAddDoes(benchmark::State &state, qsizetype size)
{
    QTemporaryDir dir;
    const QString path = testing::stockFileIn(dir.path(), shapedFile(size));
    for (auto _ : state) {
        // The file object dies at the end of each iteration, so its opening and its release are
        // both inside the time.
        const Expected<LockedFile, Unheld> file = LockedFile::open(path, DefaultLockWait);
        if (!file)
            state.SkipWithError("not read");
        else
            benchmark::DoNotOptimize(file->content().size());
    }
}

} // namespace

// Rows run in the order they are registered, so each measured row stands right before its floor
// and the two meet similar conditions.
BENCHMARK_CAPTURE(add, stock, StockSize)->Name("Add/stock")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(addFloor, stock, StockSize)->Name("Floor/stock")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(add, 64MiB, LargeSize)->Name("Add/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addFloor, 64MiB, LargeSize)->Name("Floor/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showState, stock, StockSize)->Name("State/stock")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readAsTheAddDoes, stock, StockSize)
    ->Name("Read/stock")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(showState, 64MiB, LargeSize)->Name("State/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAsTheAddDoes, 64MiB, LargeSize)
    ->Name("Read/64MiB")
    ->Unit(benchmark::kMillisecond);
// A whole start to the first frame, with its peak memory. Velmora finds a game in a Steam
// library of its own home, so the search and the first look are in it. The accessible rows
// need X11 and a session bus for the AT-SPI bus (xcb under dbus-run-session).
class Start {
public:
    // The startup program is expected beside this one. Only the pointer of mode is kept, so the
    // caller must pass a string that outlives this object, as the literals below do.
    Start(const char *mode, bool accessible, Language language = Language::Russian)
        : program(QFile::encodeName(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/velmora-startup"))),
          mode(mode)
    {
        // Starts from this process's environment, which passes on the platform plugin that main()
        // chose.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString data = home.filePath(
            QStringLiteral(".steam/steam/steamapps/common/Grand Theft Auto Vice City/data"));
        // The file has vehicles 0 and 2 added already, so the start under test meets both added
        // and stock lines when it sets its boxes.
        QDir().mkpath(data);
        testing::stockFileIn(
            data, testing::expectedAfterAdd(shapedFile(StockSize), testing::selectionOf({0, 2})));
        environment.insert(QStringLiteral("HOME"), home.path());
        // The language chosen in the window, in the settings of that home;
        // none for Russian, as at a first start.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral(".config")));
        // The temporary QSettings writes its file when it is destroyed at the end of the
        // statement, before a child can start and read it.
        if (language != Language::Russian) {
            QSettings(home.filePath(QStringLiteral(".config/Velmora/Velmora.conf")),
                      QSettings::IniFormat)
                .setValue(QStringLiteral("language"), languageCode(language));
        }
        // No Wine prefix: the game is Steam's.
        environment.insert(QStringLiteral("WINEPREFIX"), home.filePath(QStringLiteral("no-wine")));
        // Has Qt bring up its accessibility bridge even when no assistive program asks for it.
        if (accessible)
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"),
                               QStringLiteral("1"));
        // Flattened once into NAME=value strings that this object owns. run() then needs only
        // pointers to them, and they must not change while a child is being started.
        for (const QString &variable : environment.toStringList())
            variables << variable.toLocal8Bit();
    }

    struct Ran {
        long peakKiB = 0; // 0 where the system does not say
        qint64 nanoseconds = 0;
    };
    // Timed to its exit call: closing an inotify instance waits out an RCU grace period (up
    // to 28 ms here), long after the first frame. Nothing where the process failed.
    std::optional<Ran> run()
    {
        // Started before the child's arguments are gathered, so that small preparation counts in
        // each run alike.
        QElapsedTimer timer;
        timer.start();
#ifdef Q_OS_LINUX
        // execve takes pointers to writable strings and finds the end of each list by its null
        // pointer, which is why both lists close with one.
        std::vector<char *> argv{program.data(), const_cast<char *>(mode), nullptr};
        std::vector<char *> envp;
        for (QByteArray &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // Traced to its exit, where its own high-water mark is read: the
        // rusage of a spawned child would count this process's memory too.
        const pid_t child = vfork();
        // After vfork the child borrows this process's memory, and this process stands still until
        // the child calls execve or _exit. Both lists are therefore ready beforehand. A failed
        // execve ends through _exit, which skips the parent's exit handlers and buffers; its 127
        // comes back below as a failure.
        if (child == 0) {
            // Makes the child traced by this process, so a successful execve stops it with SIGTRAP
            // before the new program's first instruction.
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (child < 0)
            return std::nullopt;
        Ran ran;
        bool atExec = true;
        int status = 0;
        while (waitpid(child, &status, 0) == child) {
            // The end comes after the exit stop, so ran has been filled by then. Only exit code 0
            // counts as a start.
            if (WIFEXITED(status))
                return WEXITSTATUS(status) == 0 ? std::optional<Ran>(ran) : std::nullopt;
            if (WIFSIGNALED(status))
                return std::nullopt;
            int signal = 0;
            // With both kinds of ending ruled out, status describes a stop. The first SIGTRAP is
            // the one from execve, and the options can be set only while the child is stopped. An
            // exit event puts its number above the signal: SIGTRAP is 5 and the event is 6, so
            // status >> 8 is 0x605.
            if (atExec && WSTOPSIG(status) == SIGTRAP) {
                ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT);
                atExec = false;
            } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
                // The clock is read first, so reading /proc stays out of the time. The child still
                // has its memory at this stop; once it has gone, its status file no longer tells
                // the peak.
                ran.nanoseconds = timer.nsecsElapsed();
                ran.peakKiB = highWaterMarkOf(child);
            } else {
                // A signal meant for the child itself is handed on when it continues; swallowed,
                // it would change how the program behaves. The tracer's own stops continue with 0.
                signal = WSTOPSIG(status);
            }
            ptrace(PTRACE_CONT, child, nullptr, signal);
        }
        // Reached when waitpid gives something other than the child, such as -1 for an error.
        return std::nullopt;
#else
        QProcess process;
        QProcessEnvironment environment;
        for (const QByteArray &variable : variables) {
            // Split at the first equals sign, as a value may hold more: A=b=c gives the name A and
            // the value b=c.
            const qsizetype equals = variable.indexOf('=');
            environment.insert(QString::fromLocal8Bit(variable.left(equals)),
                               QString::fromLocal8Bit(variable.mid(equals + 1)));
        }
        process.setProcessEnvironment(environment);
        process.start(QFile::decodeName(program), {QString::fromLatin1(mode)});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return std::nullopt;
        // Here the time runs until the process has ended, not to its exit call as on Linux, so
        // figures from the two branches do not compare.
        return Ran{0, timer.nsecsElapsed()};
#endif
    }

private:
#ifdef Q_OS_LINUX
    static long highWaterMarkOf(pid_t process)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        // A line such as "VmHWM:   51200 kB" loses its first six characters and the blanks, is
        // split at the space and gives 51200. A missing line or an unreadable file gives 0.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong(); // KiB
        }
        return 0;
    }
#endif

    // Lives as long as the Start, so its runs share one home and what one start writes there is
    // found by the next.
    QTemporaryDir home;
    QByteArray program;
    const char *mode;
    QList<QByteArray> variables;
};

// Marks the benchmark as skipped when it returns false, so the caller has to return without
// entering its loop. The platform checked is this process's, which the children inherit.
bool accessibilityAvailable(benchmark::State &state)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    state.SkipWithError("needs X11 and a session bus: QT_QPA_PLATFORM=xcb under dbus-run-session");
    return false;
}

void wholeProcess(benchmark::State &state, const char *mode, bool accessible)
{
    if (accessible && !accessibilityAvailable(state))
        return;
    // The home and its files are prepared here, before the loop and outside the time.
    Start start(mode, accessible);
    double peakKiB = 0;
    for (auto _ : state) {
        const std::optional<Start::Ran> ran = start.run();
        if (!ran) {
            state.SkipWithError("the process failed");
            break;
        }
        // Only the peak is taken from the run. The row's time is the framework's own and covers
        // the process to its very end, past the exit call.
        peakKiB += double(ran->peakKiB);
    }
    // The sum in KiB becomes MiB, and kAvgIterations divides it by the iterations: 3 runs of 51200
    // KiB show 50.
    state.counters["peak_MiB"] =
        benchmark::Counter(peakKiB / 1024, benchmark::Counter::kAvgIterations);
}

// Takes a copy, so the caller's order survives the sort. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Both in turn, the first alternating, so the machine's load moves both alike: medians of
// time over the plain one's, and of peak memory beyond it.
void sideBySide(benchmark::State &state, bool accessible, Language language)
{
    if (accessible && !accessibilityAvailable(state))
        return;
    struct Runs {
        Start start;
        std::vector<double> times;
        std::vector<double> peaks;
        // Records an entry even for a failed run, so the length of times stays the number of runs
        // made.
        bool run()
        {
            const std::optional<Start::Ran> ran = start.run();
            times.push_back(double(ran ? ran->nanoseconds : 0));
            peaks.push_back(double(ran ? ran->peakKiB : 0));
            return ran.has_value();
        }
    };
    // Built in place within the braces, as a Start holds a QTemporaryDir and cannot be copied. The
    // plain start takes no language, so no settings file is written for it.
    Runs ours{Start("velmora", accessible, language), {}, {}};
    Runs plain{Start("plain", accessible), {}, {}};
    for (auto _ : state) {
        // The count before the pair tells whose turn it is: 0 runs ours first, 1 the plain one.
        // The && below skips the second process when the first fails.
        const bool oursFirst = ours.times.size() % 2 == 0;
        if (!(oursFirst ? ours.run() && plain.run() : plain.run() && ours.run())) {
            state.SkipWithError("the process failed");
            return;
        }
    }
    // A ratio of 1.2 means the start takes a fifth longer than the plain one. The peaks are in
    // KiB, so the difference is divided by 1024.
    state.counters["ratio"] = median(ours.times) / median(plain.times);
    state.counters["extra_MiB"] = (median(ours.peaks) - median(plain.peaks)) / 1024;
}

// The Add and its floor in turn on the same fresh copies, the first alternating, so the
// machine's load moves both alike.
void addSideBySide(benchmark::State &state, qsizetype size)
{
    QTemporaryDir dir;
    layOutGame(QDir(dir.path()));
    const QString path = dir.filePath(QStringLiteral("data/default.ide"));
    const QByteArray &content = shapedFile(size);
    std::vector<double> adds, floors;
    // Restores the file before the clock starts, then does one of the two operations. The floor's
    // file object ends with its block, so its release is timed, as is everything addVehicles does
    // before it returns.
    const auto timed = [&](bool theAdd) {
        testing::writeBytes(path, content);
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        if (theAdd) {
            done = addVehicles(path, testing::allEntries()).succeeded();
        } else {
            Expected<LockedFile, Unheld> file = LockedFile::open(path, DefaultLockWait);
            done = file && file->replace(file->content()).succeeded();
        }
        (theAdd ? adds : floors).push_back(double(timer.nsecsElapsed()));
        return done;
    };
    for (auto _ : state) {
        const bool addFirst = adds.size() % 2 == 0;
        // The two calls take opposite values, so each pair holds one Add and one floor in either
        // order.
        if (!timed(addFirst) || !timed(!addFirst)) {
            state.SkipWithError("the operation failed");
            return;
        }
    }
    state.counters["ratio"] = median(adds) / median(floors);
}

// A fixed even count lets each side go first equally often, here 200 times. It also keeps the
// framework from trying out growing counts, each of which would call the function afresh.
BENCHMARK_CAPTURE(addSideBySide, stock, StockSize)
    ->Name("Add/side-by-side/stock")
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addSideBySide, 64MiB, LargeSize)
    ->Name("Add/side-by-side/64MiB")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeProcess, velmora, "velmora", false)
    ->Name("Process/velmora")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeProcess, plain, "plain", false)
    ->Name("Process/plain-controls")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeProcess, velmora_accessible, "velmora", true)
    ->Name("Process/velmora-accessible")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeProcess, plain_accessible, "plain", true)
    ->Name("Process/plain-controls-accessible")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, plain, false, Language::Russian)
    ->Name("Process/side-by-side")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, accessible, true, Language::Russian)
    ->Name("Process/side-by-side-accessible")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
// The same with English chosen in the window: its catalogue in place of
// Qt's Russian.
BENCHMARK_CAPTURE(sideBySide, english, false, Language::English)
    ->Name("Process/side-by-side-english")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, english_accessible, true, Language::English)
    ->Name("Process/side-by-side-english-accessible")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
// velmora-cli's Add as a whole process against its floor (clifloor.cpp), in turn, on fresh
// copies; the backup stays from the first, as on a game after its first Add.
class CliRuns {
public:
    explicit CliRuns(QString program, QStringList arguments)
        : program(std::move(program)), arguments(std::move(arguments))
    {
    }
    // The path goes last, where the tool's --path expects its value and the floor its only
    // argument. The copy is written before the clock starts; the time then covers the process from
    // start to end and is recorded even when it fails.
    bool run(const QString &path)
    {
        testing::writeBytes(path, shapedFile(StockSize));
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(program, QStringList(arguments) << path);
        const bool ok = process.waitForFinished(-1) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        times.push_back(double(timer.nsecsElapsed()));
        return ok;
    }
    std::vector<double> times;

private:
    QString program;
    QStringList arguments;
    // Read once per object, so collecting the environment stays out of the timed part.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

void cliAdd(benchmark::State &state)
{
    QTemporaryDir dir;
    // The file lies alone in its folder, without the dat and map files that layOutGame() makes.
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QString here = QCoreApplication::applicationDirPath();
    CliRuns cli(here + QStringLiteral("/../velmora-cli"),
                {QStringLiteral("add"), QStringLiteral("all"), QStringLiteral("--path")});
    CliRuns floor(here + QStringLiteral("/velmora-cli-floor"), {});
    for (auto _ : state) {
        const bool cliFirst = cli.times.size() % 2 == 0;
        if (!(cliFirst ? cli.run(path) && floor.run(path) : floor.run(path) && cli.run(path))) {
            state.SkipWithError("a process failed");
            return;
        }
    }
    // The ratio has no unit; the two times are nanoseconds, and dividing by 1e6 makes them
    // milliseconds.
    state.counters["ratio"] = median(cli.times) / median(floor.times);
    state.counters["cli_ms"] = median(cli.times) / 1e6;
    state.counters["floor_ms"] = median(floor.times) / 1e6;
}

BENCHMARK(cliAdd)
    ->Name("CLI/add-stock-side-by-side")
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<Form1>)->Name("Window/first-show")->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<QMainWindow>)->Name("Window/bare")->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<PlainControls>)->Name("Window/plain-controls")->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which picks its platform when it is built. A value
    // already set wins, which is how the accessible rows get xcb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argv first; the benchmark library then reads the rest. The
    // rows create widgets, so app has to exist before they run and outlive them.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
