#pragma once

#include "core/failure.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kavoru {

// Announces when the last piece of pending work ended.
class PendingWorkNotifier : public QObject
{
    Q_OBJECT
signals:
    void idle();
};

// Work the program must not be closed in the middle of (a save with its PDF): the window
// waits for it before it closes. Counted on the UI thread.
class PendingWork
{
public:
    PendingWork() = delete;
    static void begin();
    static void end();
    static int count();
    static PendingWorkNotifier *notifier();

    // Counts one piece of work for as long as it lives.
    class Scope
    {
    public:
        Scope() { begin(); }
        ~Scope() { end(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
};

// The pool that runs disk, share and database work. It is larger than the CPU count because
// its threads mostly wait on files; a share that does not answer must not starve the rest.
QThreadPool *ioPool();

// Runs `work` on the I/O pool and then `then(result)` on the thread of `owner` (the UI thread
// for widgets) -- but only if `owner` still exists by then. `work` opens its own connections
// and must not touch widgets. When `work` (or `then`) throws, whatever it throws,
// `onError(failure)` runs instead on the same thread, under the same condition; it logs the
// failure with its screen's prefix and tells the user.
template <typename Work, typename Then, typename OnError>
void runInBackground(QObject *owner, Work &&work, Then &&then, OnError &&onError)
{
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    auto *watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, then = std::forward<Then>(then),
                      onError = std::forward<OnError>(onError)]() mutable {
                         watcher->deleteLater();
                         std::optional<Failure> failure;
                         try {
                             if constexpr (std::is_void_v<Result>) {
                                 watcher->waitForFinished();
                                 then();
                             } else {
                                 then(watcher->result());
                             }
                         } catch (...) {
                             failure = currentFailure();
                         }
                         if (failure)
                             onError(*failure);
                     });
    watcher->setFuture(QtConcurrent::run(ioPool(), std::forward<Work>(work)));
}

} // namespace kavoru
