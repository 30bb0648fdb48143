#include "diskwatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <utility>

namespace velmora {

namespace {

// A dead drive's driver, or a watch the system has no room for, tells nothing:
// the files are looked at this often too, a change shown within a second.
constexpr int LookEveryMilliseconds = 500;

// One thread for every watch, lasting as long as the process: a thread
// caught in a dead drive's look could never be waited for at the end.
QThread &watchingThread()
{
    static QThread *const thread = [] {
        auto *started = new QThread; // never ended: the process ends it
        started->setObjectName(QStringLiteral("velmora-diskwatch"));
        started->start();
        return started;
    }();
    return *thread;
}

// The folder that holds path, or the nearest above it that is there: a
// folder that comes back shows in its parent.
QString nearestFolder(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

} // namespace

// What the window asks to watch, taken by the watching thread: only the
// newest request counts, however many came while that thread was caught.
struct DiskWatch::Wanted {
    QMutex mutex;
    QStringList files;
    QHash<QString, FileState> seen;
    bool queued = false;
};

// The watcher is made and ended on the watching thread: what it sets up there
// (Windows' listener for drives that come and go) belongs to that thread.
class DiskWatch::Relay : public QObject {
    Q_OBJECT

public:
    QFileSystemWatcher &watcher()
    {
        if (!made) {
            made = new QFileSystemWatcher(this);
            connect(made, &QFileSystemWatcher::fileChanged, this, &Relay::changed);
            connect(made, &QFileSystemWatcher::directoryChanged, this, &Relay::changed);
            auto *every = new QTimer(this);
            connect(every, &QTimer::timeout, this, &Relay::lookAtFiles);
            every->start(LookEveryMilliseconds);
        }
        return *made;
    }

    // These files from now on, each as it is now. Whether any differs from
    // what the look saw, or, where it saw nothing of it, is new.
    bool follow(const QStringList &files, const QHash<QString, FileState> &looked)
    {
        QHash<QString, FileState> now;
        bool differs = false;
        for (const QString &file : files) {
            const FileState state = fileStateOf(file);
            const auto saw = looked.constFind(file);
            differs = differs || (saw != looked.constEnd() ? *saw != state : !seen.contains(file));
            now.insert(file, state);
        }
        seen = std::move(now);
        return differs;
    }

signals:
    void changed();

private:
    // A file the watcher follows tells of its own changes at once; of
    // those only a dead drive's is left to find, which leaves it gone.
    void lookAtFiles()
    {
        const QStringList watched = made->files();
        bool differs = false;
        for (auto file = seen.begin(); file != seen.end(); ++file) {
            const FileState now = fileStateOf(file.key());
            differs = differs || (watched.contains(file.key()) ? now.there != file->there
                                                               : now != file.value());
            file.value() = now;
        }
        if (differs)
            emit changed();
    }

    QFileSystemWatcher *made = nullptr;
    QHash<QString, FileState> seen;
};

DiskWatch::DiskWatch(QObject *parent) : QObject(parent), wanted(std::make_shared<Wanted>()) {}

DiskWatch::~DiskWatch()
{
    // Ends on its own thread, once whatever look it is caught in ends.
    if (relay)
        relay->deleteLater();
}

void DiskWatch::watch(const QStringList &files, const QHash<QString, FileState> &seen)
{
    {
        const QMutexLocker lock(&wanted->mutex);
        wanted->files = files;
        wanted->seen = seen;
    }
    post();
}

void DiskWatch::post()
{
    {
        const QMutexLocker lock(&wanted->mutex);
        if (std::exchange(wanted->queued, true))
            return;
    }
    // The thread and the watcher only once there is something to watch.
    if (!relay) {
        relay = new Relay;
        connect(relay, &Relay::changed, this, &DiskWatch::changed);
        relay->moveToThread(&watchingThread());
    }
    Relay *const says = relay;
    QMetaObject::invokeMethod(says, [says, wanted = wanted] {
        QFileSystemWatcher *const on = &says->watcher();
        QStringList files;
        QHash<QString, FileState> seen;
        {
            const QMutexLocker lock(&wanted->mutex);
            files = wanted->files;
            seen = wanted->seen;
            wanted->queued = false;
        }
        QSet<QString> paths;
        QStringList followed;
        for (const QString &file : files) {
            if (file.isEmpty())
                continue;
            followed << QFileInfo(file).absoluteFilePath();
            paths.insert(followed.constLast());
            const QString folder = nearestFolder(file);
            if (!folder.isEmpty())
                paths.insert(folder);
        }
        // A watched file that went is no longer watched: the one that comes
        // back under its name is added afresh.
        QStringList gone;
        QSet<QString> watched;
        for (const QString &path : on->files() + on->directories()) {
            if (paths.contains(path))
                watched.insert(path);
            else
                gone << path;
        }
        if (!gone.isEmpty())
            on->removePaths(gone);
        QStringList added;
        for (const QString &path : std::as_const(paths)) {
            if (!watched.contains(path) && QFileInfo::exists(path))
                added << path;
        }
        if (!added.isEmpty())
            on->addPaths(added);
        // What changed between the look and the watch would go unseen:
        // another look follows it.
        if (says->follow(followed, seen))
            emit says->changed();
    });
}

} // namespace velmora

#include "diskwatch.moc"
