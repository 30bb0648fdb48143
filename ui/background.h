#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>

namespace velmora {

// They last as long as the process: under Wine a thread that has replaced a file and then ends can
// leave the process hanging at its exit.
inline QThreadPool &backgroundThreads()
{
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool; // never ended: the process ends it
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *threads;
}

// So a slow drive or another program's lock never holds up the window; done runs on receiver's
// thread, or is dropped should receiver go first (the future tells when work has ended).
template <typename Work, typename Done>
QFuture<void> runInBackground(QObject *receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    const QFuture<Result> future = promise->future();
    auto *watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(future);
    promise->start();
    backgroundThreads().start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return QFuture<void>(future);
}

} // namespace velmora
