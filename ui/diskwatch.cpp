#include "diskwatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <utility>

namespace velmora {

namespace {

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
    bool queued = false;
    bool asked = false;
};

// Lives on the watching thread, and its watcher with it: made there, so
// that all the watcher sets up (Windows' listener for drives that come and
// go) belongs to that thread, and ended there.
class DiskWatch::Relay : public QObject {
    Q_OBJECT

public:
    QFileSystemWatcher &watcher()
    {
        if (!made) {
            made = new QFileSystemWatcher(this);
            connect(made, &QFileSystemWatcher::fileChanged, this, &Relay::changed);
            connect(made, &QFileSystemWatcher::directoryChanged, this, &Relay::changed);
        }
        return *made;
    }

signals:
    void changed();

private:
    QFileSystemWatcher *made = nullptr;
};

DiskWatch::DiskWatch(QObject *parent) : QObject(parent), wanted(std::make_shared<Wanted>()) {}

DiskWatch::~DiskWatch()
{
    // Ends on its own thread, once whatever look it is caught in ends.
    if (relay)
        relay->deleteLater();
}

void DiskWatch::watch(const QStringList &files)
{
    {
        const QMutexLocker lock(&wanted->mutex);
        wanted->files = files;
        wanted->asked = true;
    }
    if (!held)
        post();
}

void DiskWatch::hold()
{
    held = true;
}

void DiskWatch::release()
{
    held = false;
    bool asked = false;
    {
        const QMutexLocker lock(&wanted->mutex);
        asked = wanted->asked;
    }
    if (asked)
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
        {
            const QMutexLocker lock(&wanted->mutex);
            files = wanted->files;
            wanted->queued = false;
        }
        QSet<QString> paths;
        for (const QString &file : files) {
            if (file.isEmpty())
                continue;
            paths.insert(QFileInfo(file).absoluteFilePath());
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
        // What changed between the look and the watch would go unseen:
        // another look follows a path newly watched.
        if (!added.isEmpty() && on->addPaths(added).size() < added.size())
            emit says->changed();
    });
}

} // namespace velmora

#include "diskwatch.moc"
