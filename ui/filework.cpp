#include "filework.h"

#include "background.h"

#include <utility>

namespace velmora {

namespace {

constexpr int TypingPauseMilliseconds = 300;

} // namespace

FileWork::FileWork(GameLookup gameRuns, QObject *parent) : QObject(parent), gameRuns(gameRuns)
{
    typingPause.setSingleShot(true);
    typingPause.setInterval(TypingPauseMilliseconds);
    connect(&typingPause, &QTimer::timeout, this, &FileWork::proceed);
}

FileWork::~FileWork()
{
    running.waitForFinished();
}

bool FileWork::busy() const
{
    return current != State::Idle || typingPause.isActive();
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
    resultAwaited = true;
    running = runInBackground(this, std::move(search), [this](const StartPaths &paths) {
        resultAwaited = false;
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

void FileWork::add(std::function<Selection()> ticked)
{
    if (writes())
        return;
    // Typed a moment ago: the boxes must first show the file this Add patches.
    typingPause.stop();
    waitingWrite = [this, ticked = std::move(ticked)] {
        const Selection selected = ticked();
        write([text = boxText, selected, environment = environment,
               gameRuns = gameRuns] { return addAt(text, selected, environment, gameRuns); },
              [this](const AddDone &done) { emit added(done); });
    };
    setState(State::WriteWaiting);
    proceed();
}

void FileWork::restore()
{
    if (writes())
        return;
    waitingWrite = [this] {
        // The restore looks at the file it leaves.
        lookedAt = boxText;
        write([text = boxText, environment = environment,
               gameRuns = gameRuns] { return restoreAt(text, environment, gameRuns); },
              [this](const RestoreDone &done) { emit restored(done); });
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
    if (!running.isFinished() || resultAwaited || current == State::Reporting ||
        current == State::Closing)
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
    resultAwaited = true;
    running = runInBackground(
        this, [text = boxText, environment = environment] { return lookAt(text, environment); },
        [this](const Look &look) {
            resultAwaited = false;
            // A look at what the box no longer says is dropped: the newer
            // one follows.
            if (look.text == boxText)
                emit looked(look);
            proceed();
        });
}

template <typename Work, typename Report> void FileWork::write(Work work, Report report)
{
    setState(State::Writing);
    resultAwaited = true;
    running = runInBackground(this, std::move(work), [this, report](const auto &done) {
        resultAwaited = false;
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

} // namespace velmora
