#pragma once

#include "core/failure.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Defined in a ThreadSanitizer build (clang or GCC).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KAVORU_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KAVORU_THREAD_SANITIZER 1
#endif
#ifdef KAVORU_THREAD_SANITIZER
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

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

namespace detail {

// The hand-over of background work, in both directions: what the submitting thread wrote
// before it queued the work happens before the work runs, and what the work wrote happens
// before its owner reads the outcome. Qt's pool and futures keep that order with futexes of
// their own, out of ThreadSanitizer's sight; this mutex shows it the same order. It is held
// for moments only (queueing a task, moving a result), and at a fixed address, so that a task
// takes it before it reads anything of its own.
std::mutex &handOverMutex();

// One of the two is set once the work has run.
template <typename Value> struct Outcome {
    std::optional<Value> value;
    std::exception_ptr error;
};

template <typename Work, typename Value> class BackgroundTask : public QRunnable
{
public:
    BackgroundTask(Work &&work, std::shared_ptr<Outcome<Value>> outcome, QFutureInterface<void> done)
        : m_work(std::forward<Work>(work))
        , m_outcome(std::move(outcome))
        , m_done(std::move(done))
    { }

    void run() override
    {
        {
            std::lock_guard queued(handOverMutex());
        }
        std::optional<Value> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_same_v<Value, std::monostate>) {
                m_work();
                value.emplace();
            } else {
                value.emplace(m_work());
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard handed(handOverMutex());
            m_outcome->value = std::move(value);
            m_outcome->error = std::move(error);
        }
        m_done.reportFinished();
    }

private:
    std::decay_t<Work> m_work;
    std::shared_ptr<Outcome<Value>> m_outcome;
    QFutureInterface<void> m_done;
};

} // namespace detail

// Queues `call` to run on the thread of `context`, from any thread. Qt hands a queued call to
// the other thread through futexes that ThreadSanitizer does not see, so what Qt builds for the
// call here is kept out of its view: `call` carries values of its own, and whatever else it
// reads it reads under a lock.
template <typename Call> void queueOnThreadOf(QObject *context, Call &&call)
{
#ifdef KAVORU_THREAD_SANITIZER
    __tsan_ignore_thread_begin();
#endif
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
#ifdef KAVORU_THREAD_SANITIZER
    __tsan_ignore_thread_end();
#endif
}

// Runs `work` on the I/O pool and then `then(result)` on the thread of `owner` (the UI thread
// for widgets) -- but only if `owner` still exists by then. `work` opens its own connections
// and must not touch widgets. When `work` (or `then`) throws, whatever it throws,
// `onError(failure)` runs instead on the same thread, under the same condition; it logs the
// failure with its screen's prefix and tells the user.
template <typename Work, typename Then, typename OnError>
void runInBackground(QObject *owner, Work &&work, Then &&then, OnError &&onError)
{
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    auto outcome = std::make_shared<detail::Outcome<Value>>();
    QFutureInterface<void> done;
    done.reportStarted();
    auto *watcher = new QFutureWatcher<void>(owner);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, owner,
        [watcher, outcome, then = std::forward<Then>(then), onError = std::forward<OnError>(onError)]() mutable {
            watcher->deleteLater();
            std::optional<Failure> failure;
            try {
                std::unique_lock handed(detail::handOverMutex());
                const std::exception_ptr error = std::move(outcome->error);
                std::optional<Value> value = std::move(outcome->value);
                handed.unlock();
                if (error)
                    std::rethrow_exception(error);
                if constexpr (std::is_void_v<Result>)
                    then();
                else
                    then(std::move(*value));
            } catch (...) {
                failure = currentFailure();
            }
            if (failure)
                onError(*failure);
        });
    watcher->setFuture(done.future());
    std::lock_guard queued(detail::handOverMutex());
    ioPool()->start(new detail::BackgroundTask<Work, Value>(std::forward<Work>(work), outcome, done));
}

} // namespace kavoru
