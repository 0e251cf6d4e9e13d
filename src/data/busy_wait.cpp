/*
 * Tracks each thread's wait in a thread_local record and adds the announced ones up in
 * process-wide counters. A waiting loop calls pause() again and again: the first call starts the
 * clock, a later one announces the wait. settle(), or the end of the outermost Scope, closes it.
 * cancelWaits() raises a number that pause() compares with the one it stored.
 */
#include "data/busy_wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <atomic>

namespace kavoru::db {
namespace {

std::atomic<int> announcedWaits{0};
std::atomic<int> announcedServerWaits{0};
std::atomic<quint64> cancelGeneration{0};

// The wait of the current thread's operation.
struct ThreadWait {
    qint64 sinceMs = 0;     // 0: not waiting
    quint64 generation = 0; // cancelGeneration when the wait began
    bool announced = false;
    bool forServer = false; // announced as a wait for a server
    int depth = 0;          // open scopes
};
thread_local ThreadWait current;

} // namespace

BusyWatch::BusyWatch()
{
    // First used on a worker thread, the object would belong to that thread; it is moved to the
    // application's.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

BusyWatch &BusyWatch::instance()
{
    static BusyWatch *watch = new BusyWatch;
    return *watch;
}

bool BusyWatch::isWaiting() const
{
    return announcedWaits.load() > 0;
}

bool BusyWatch::isWaitingForServer() const
{
    return announcedServerWaits.load() > 0;
}

void BusyWatch::cancelWaits()
{
    ++cancelGeneration;
}

namespace busywait {

bool pause(bool forServer)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (current.sinceMs == 0) {
        current.sinceMs = nowMs;
        current.generation = cancelGeneration.load();
    }
    // Tested before the announcement, so a cancelled wait is not announced late. The answer stays
    // false until settle() clears the record.
    if (current.generation != cancelGeneration.load())
        return false;
    if (!current.announced && nowMs - current.sinceMs >= kAnnounceWaitAfterMs) {
        current.announced = true;
        current.forServer = forServer;
        if (forServer)
            ++announcedServerWaits;
        // Of two waiting threads, the first takes the count from 0 to 1 and signals; the second
        // signals only for a server.
        if (announcedWaits.fetch_add(1) == 0 || forServer)
            emit BusyWatch::instance().waitingChanged(true);
    } else if (current.announced && forServer && !current.forServer) {
        current.forServer = true;
        ++announcedServerWaits;
        emit BusyWatch::instance().waitingChanged(true);
    }
    return true;
}

void settle()
{
    if (current.depth > 0 || current.sinceMs == 0)
        return;
    current.sinceMs = 0;
    if (current.announced) {
        current.announced = false;
        if (current.forServer) {
            current.forServer = false;
            --announcedServerWaits;
        }
        if (announcedWaits.fetch_sub(1) == 1)
            emit BusyWatch::instance().waitingChanged(false);
    }
}

Scope::Scope()
{
    ++current.depth;
}

Scope::~Scope()
{
    --current.depth;
    settle();
}

} // namespace busywait
} // namespace kavoru::db
