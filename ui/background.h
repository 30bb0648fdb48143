#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>

namespace velmora {

// Runs work on a thread of Qt's pool, so that a slow drive or another
// program's lock never holds up the window, and then done with its result on
// receiver's thread. Should receiver go first, done is dropped and the work
// ends on its own. The future tells when the work itself has ended.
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
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return QFuture<void>(future);
}

} // namespace velmora
