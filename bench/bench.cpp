// velmora-bench: the Add against its floor (reading the file whole under the
// lock and writing it back unchanged through the same flushed, atomic
// replace), and the first show of the window against a bare window of the
// same size. Compare the pairs within one run: the machine's noise moves both
// alike.
#include "addoperation.h"
#include "fixture.h"
#include "form1.h"
#include "plainwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSize>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;
using velmora::bench::FirstPaint;
using velmora::bench::PlainControls;

namespace {

constexpr qsizetype StockSize = 70 * 1024;
constexpr qsizetype LargeSize = qsizetype(64) * 1024 * 1024;

const QByteArray &shapedFile(qsizetype size)
{
    static const QByteArray stock = testing::stockShapedFile(StockSize);
    static const QByteArray large = testing::stockShapedFile(LargeSize);
    return size == StockSize ? stock : large;
}

// Each iteration starts from a fresh stock-shaped copy, outside the timing,
// so that every Add patches stock lines.
template <typename Operation>
void onFreshCopies(benchmark::State &state, qsizetype size, Operation operation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QByteArray &content = shapedFile(size);
    for (auto _ : state) {
        state.PauseTiming();
        testing::writeBytes(path, content);
        state.ResumeTiming();
        if (!operation(path))
            state.SkipWithError("the operation failed");
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}

void add(benchmark::State &state, qsizetype size)
{
    onFreshCopies(state, size, [](const QString &path) {
        return addVehicles(path, testing::allEntries()).succeeded();
    });
}

void addFloor(benchmark::State &state, qsizetype size)
{
    onFreshCopies(state, size, [](const QString &path) {
        LockedFile file;
        return LockedFile::open(path, DefaultLockWait, file) == LockedFile::Status::Opened &&
               file.replace(file.content()).succeeded();
    });
}

// Form1 as the program starts it: the game looked for, then the window
// built and its boxes set from the file found.
template <typename Window> void firstShow(benchmark::State &state)
{
    const QSize size = Form1(StartPaths{defaultDefinitionsPath(), {}}).size();
    for (auto _ : state) {
        std::unique_ptr<QMainWindow> window;
        if constexpr (std::is_same_v<Window, Form1>) {
            window = std::make_unique<Form1>(startPaths(systemInputs(), defaultDefinitionsPath()));
        } else {
            window = std::make_unique<Window>();
            window->setFixedSize(size);
        }
        FirstPaint watcher;
        window->installEventFilter(&watcher);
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
        LockedFile file;
        if (LockedFile::open(path, DefaultLockWait, file) != LockedFile::Status::Opened)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(file.content().size());
    }
}

} // namespace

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
// A whole process, from its start to its window's first frame: Velmora as it
// starts, and one with the same stock controls and nothing of ours.
void wholeProcess(benchmark::State &state, const char *mode)
{
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-startup");
    for (auto _ : state) {
        if (QProcess::execute(program, {QString::fromLatin1(mode)}) != 0)
            state.SkipWithError("the process failed");
    }
}

BENCHMARK_CAPTURE(wholeProcess, velmora, "velmora")
    ->Name("Process/velmora")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeProcess, plain, "plain")
    ->Name("Process/plain-controls")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<Form1>)->Name("Window/first-show")->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<QMainWindow>)->Name("Window/bare")->Unit(benchmark::kMillisecond);
BENCHMARK(firstShow<PlainControls>)->Name("Window/plain-controls")->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
