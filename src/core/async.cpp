#include "core/async.h"

#include <QCoreApplication>

namespace kavoru {

QThreadPool *ioPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(8, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        // The pool outlives main(): work still running at the end would meet the statics
        // (preferences, log, seams) while they are destroyed. Drop what has not started and
        // give the rest a moment to end; a share that does not answer must not hold the exit.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, p, [p] {
                p->clear();
                p->waitForDone(3000);
            });
        return p;
    }();
    return pool;
}

namespace detail {
std::mutex &handOverMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace detail

namespace {
int pendingWork = 0;
}

void PendingWork::begin()
{
    ++pendingWork;
}

void PendingWork::end()
{
    if (pendingWork > 0 && --pendingWork == 0)
        emit notifier()->idle();
}

int PendingWork::count()
{
    return pendingWork;
}

PendingWorkNotifier *PendingWork::notifier()
{
    static auto *instance = new PendingWorkNotifier;
    return instance;
}

} // namespace kavoru
