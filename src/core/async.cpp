#include "core/async.h"

#include "core/log.h"

#include <QUnhandledException>

namespace kavoru {

QThreadPool *ioPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(8, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

namespace detail {
void reportCurrentException()
{
    const QString prefix = QStringLiteral("Unexpected error in background work: ");
    try {
        throw;
    } catch (const QUnhandledException &e) {
        if (e.exception()) {
            try {
                std::rethrow_exception(e.exception());
            } catch (...) {
                reportCurrentException();
            }
        } else {
            diagnostics::logError(prefix, QStringLiteral("unknown exception"));
        }
    } catch (const std::exception &e) {
        diagnostics::logError(prefix, QString::fromUtf8(e.what()));
    } catch (...) {
        diagnostics::logError(prefix, QStringLiteral("unknown exception"));
    }
}
} // namespace detail

} // namespace kavoru
