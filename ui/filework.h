#pragma once

#include "diskwatch.h"
#include "find/gamefinder.h"
#include "operations/gamefile.h"

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace velmora {

// The search, the look, Add and restore, one at a time off the window's thread, each result a
// signal back; knows only the path box's text, and looks again when another program writes.
class FileWork : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,
        Searching,    // the start's search for the game
        Looking,      // at the box's file
        WriteWaiting, // Add or restore pressed: the search, the typing pause and the look first
        Writing,      // an Add or restore
        Reporting,    // its report, until the window's box for it is closed
        Closing,      // the window closed during a write: the write ends, then the window
    };

    // What it does with the file, each on one of Velmora's threads: the
    // game's own (lookAt, addAt, restoreAt), or a test's.
    struct Steps {
        std::function<Look(const QString &text)> lookAt;
        std::function<AddDone(const QString &text, Selection selected)> addAt;
        std::function<RestoreDone(const QString &text, bool trustCopy)> restoreAt;
    };

    // The game's own steps, in this process's environment.
    explicit FileWork(GameLookup gameRuns, QObject *parent = nullptr);
    explicit FileWork(Steps steps, QObject *parent = nullptr);
    // Waits for the work that runs: a write is never left half done, nor a
    // thread running while the program goes.
    ~FileWork() override;

    State state() const { return current; }
    // Whether anything is still to happen, the typing pause and a look the
    // disk's change asks for included.
    bool busy() const;
    // An Add or restore is on its way or being reported: neither is taken.
    bool writes() const;
    QString text() const { return boxText; }

    // Runs the start's search; searched() follows.
    void search(std::function<StartPaths()> search);
    // The box's text changed: it is looked at once the typing pauses.
    void setText(const QString &text);
    // The box's file is looked at now (a drop, Browse, the search's end),
    // even where its text is what was looked at last.
    void lookNow();
    // The disk may have changed (the window was activated, another program wrote): a look once
    // nothing else runs, never while the player types.
    void lookAgain();
    // An Add of what ticked gives, taken once the boxes show the file the
    // box names (after the search, the typing pause and the look).
    void add(std::function<Selection()> ticked);
    // trustCopy: the player said to put back a copy no record vouches for.
    void restore(bool trustCopy = false);
    // Whether the window may close now; otherwise closeNow() follows once
    // the write and its report are over.
    bool mayClose();

signals:
    void searched(const StartPaths &paths);
    // Only a look at what the box still says.
    void looked(const Look &look);
    // The report of each: while a slot runs, the state is Reporting.
    void added(const AddDone &done);
    void restored(const RestoreDone &done);
    void stateChanged();
    void closeNow();

private:
    void proceed();
    void setState(State state);
    void startLook();
    void watch(const Look &look);
    template <typename Work, typename Report> void write(Work work, Report report);
    template <typename Work, typename Done> void run(Work work, Done done);

    const Steps steps;
    State current = State::Idle;
    QString boxText;
    // The text the last look was for; none where the next must look anyway.
    std::optional<QString> lookedAt;
    // Looks at the file once typing pauses, never at every key.
    QTimer typingPause;
    // Changes on the disk come in bursts (a write is several): one look
    // once they pause.
    QTimer diskPause;
    DiskWatch disk;
    // Starts the Add or restore that waits.
    std::function<void()> waitingWrite;
    // The work that runs, or the last that ran.
    QFuture<void> running;
    // Its result is still to come: not running's end, as a finished work's result may wait in the
    // queue, and nothing may start, nor idle be said, before it is taken.
    bool working = false;
};

} // namespace velmora
