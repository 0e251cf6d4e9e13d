#pragma once

#include <QObject>

namespace kavoru::db {

// How long a wait for a clinic that another connection holds goes on before it is announced.
inline constexpr int kAnnounceWaitAfterMs = 500;

// The process-wide notice of waiting for a busy clinic. The data layer's lock waits and busy
// retries report here, on whatever thread they run; a wait that has lasted
// kAnnounceWaitAfterMs makes waitingChanged(true), and the end of the last such wait
// waitingChanged(false); a wait that turns into one for a server makes waitingChanged(true)
// again, for the notice to say so. Receivers on the UI thread get the signal queued.
class BusyWatch : public QObject
{
    Q_OBJECT
public:
    static BusyWatch &instance();

    // True while at least one announced wait goes on.
    bool isWaiting() const;
    // True while an announced wait is for a clinic server that went away (restarting, most
    // likely) rather than for a clinic another computer holds.
    bool isWaitingForServer() const;
    // Gives up every wait going on now: each ends as busy at its next pause. Waits that
    // start later are not affected.
    void cancelWaits();

signals:
    void waitingChanged(bool waiting);

private:
    BusyWatch();
};

namespace busywait {

// One pause of a wait for a lock on this thread (`forServer`: for a server that went away).
// False when the wait was cancelled (BusyWatch::cancelWaits): the caller then stops waiting
// and reports the clinic busy (or the server away).
bool pause(bool forServer = false);
// The work that may have waited on this thread ended (well or not): an announced wait is
// over. Inside a Scope it waits for the outermost scope's end.
void settle();

// Keeps one operation's waits together: the statements it retries count as one wait, which
// ends when the outermost scope ends.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace busywait
} // namespace kavoru::db
