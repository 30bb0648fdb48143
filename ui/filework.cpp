#include "filework.h"

#include "background.h"
#include "operations/addoperation.h"

#include <utility>

namespace velmora {

namespace {

constexpr int TypingPauseMilliseconds = 300;
// Short enough that a change shows within a second, look included.
constexpr int DiskPauseMilliseconds = 150;

FileWork::Steps gameSteps(GameLookup gameRuns)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return {[environment](const QString &text) { return lookAt(text, environment); },
            [environment, gameRuns](const QString &text, Selection selected) {
                return addAt(text, selected, environment, gameRuns);
            },
            [environment, gameRuns](const QString &text, bool trustCopy) {
                return restoreAt(text, environment, gameRuns, trustCopy);
            }};
}

} // namespace

FileWork::FileWork(GameLookup gameRuns, QObject *parent)
    : FileWork(gameSteps(std::move(gameRuns)), parent)
{
}

FileWork::FileWork(Steps steps, QObject *parent) : QObject(parent), steps(std::move(steps))
{
    typingPause.setSingleShot(true);
    typingPause.setInterval(TypingPauseMilliseconds);
    connect(&typingPause, &QTimer::timeout, this, &FileWork::proceed);
    diskPause.setSingleShot(true);
    diskPause.setInterval(DiskPauseMilliseconds);
    connect(&diskPause, &QTimer::timeout, this, &FileWork::lookAgain);
    connect(&disk, &DiskWatch::changed, this, [this] {
        diskPause.start();
        // Busy until that look: the restore item waits for it.
        emit stateChanged();
    });
}

FileWork::~FileWork()
{
    running.waitForFinished();
}

bool FileWork::busy() const
{
    return current != State::Idle || typingPause.isActive() || diskPause.isActive();
}

bool FileWork::writes() const
{
    switch (current) {
    case State::WriteWaiting:
    case State::Writing:
    case State::Reporting:
    case State::Closing:
        return true;
    case State::Idle:
    case State::Searching:
    case State::Looking:
        break;
    }
    return false;
}

void FileWork::search(std::function<StartPaths()> search)
{
    setState(State::Searching);
    run(std::move(search), [this](const StartPaths &paths) {
        emit searched(paths);
        proceed();
    });
}

void FileWork::setText(const QString &text)
{
    boxText = text;
    typingPause.start();
}

void FileWork::lookNow()
{
    typingPause.stop();
    lookedAt.reset();
    proceed();
}

void FileWork::lookAgain()
{
    diskPause.stop();
    lookedAt.reset();
    // The pause ends in a look anyway.
    if (!typingPause.isActive())
        proceed();
}

void FileWork::add(std::function<Selection()> ticked)
{
    if (writes())
        return;
    // Typed a moment ago, or changed on the disk: the boxes must first show
    // the file this Add patches.
    typingPause.stop();
    if (diskPause.isActive()) {
        diskPause.stop();
        lookedAt.reset();
    }
    waitingWrite = [this, ticked = std::move(ticked)] {
        const Selection selected = ticked();
        write([text = boxText, selected, addAt = steps.addAt] { return addAt(text, selected); },
              [this](const AddDone &done) { emit added(done); });
    };
    setState(State::WriteWaiting);
    proceed();
}

void FileWork::restore(bool trustCopy)
{
    if (writes())
        return;
    waitingWrite = [this, trustCopy] {
        // The restore looks at the file it leaves.
        lookedAt = boxText;
        write([text = boxText, trustCopy,
               restoreAt = steps.restoreAt] { return restoreAt(text, trustCopy); },
              [this](const RestoreDone &done) {
                  watch(done.look);
                  emit restored(done);
              });
    };
    setState(State::WriteWaiting);
    proceed();
}

bool FileWork::mayClose()
{
    if (current != State::Writing && current != State::Reporting && current != State::Closing)
        return true;
    setState(State::Closing);
    return false;
}

// Once nothing runs: the look the box asks for, then the write waiting for
// it; else nothing is left to do.
void FileWork::proceed()
{
    if (working || current == State::Reporting || current == State::Closing)
        return;
    const bool writeWaits = current == State::WriteWaiting;
    if (typingPause.isActive())
        return setState(writeWaits ? State::WriteWaiting : State::Idle);
    if (lookedAt != boxText)
        return startLook();
    if (writeWaits)
        return std::exchange(waitingWrite, {})();
    setState(State::Idle);
}

void FileWork::setState(State state)
{
    current = state;
    emit stateChanged();
}

void FileWork::startLook()
{
    lookedAt = boxText;
    if (current != State::WriteWaiting)
        setState(State::Looking);
    run([text = boxText, lookAt = steps.lookAt] { return lookAt(text); },
        [this](const Look &look) {
            // A look at what the box no longer says is dropped: the newer
            // one follows.
            if (look.text == boxText) {
                watch(look);
                emit looked(look);
            }
            proceed();
        });
}

// The boxes, the path box's promise and the restore item follow the named file, its links' target,
// and the copy beside it with its record, compared with what the look saw of each.
void FileWork::watch(const Look &look)
{
    disk.watch(followedFiles(look.path, look.file), look.seen);
}

template <typename Work, typename Report> void FileWork::write(Work work, Report report)
{
    setState(State::Writing);
    run(std::move(work), [this, report](const auto &done) {
        // Closed meanwhile: no report, the window goes.
        if (current != State::Closing) {
            setState(State::Reporting);
            report(done);
        }
        if (current == State::Closing) {
            setState(State::Idle);
            emit closeNow();
            return;
        }
        // Whatever follows says so: never idle for a moment between the two.
        current = State::Idle;
        proceed();
    });
}

template <typename Work, typename Done> void FileWork::run(Work work, Done done)
{
    working = true;
    running =
        runInBackground(this, std::move(work), [this, done = std::move(done)](const auto &result) {
            working = false;
            done(result);
        });
}

} // namespace velmora
