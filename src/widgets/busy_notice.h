#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kavoru::ui {

class ProgressRing;

// "Waiting for the clinic file": a turning ring, why the work waits, and a button to stop
// waiting. Hidden until setWaiting(true). Screens drive it from the data layer's busy signal
// (db::BusyWatch::waitingChanged), which comes only after a wait has lasted a moment, and
// pass stopRequested on to BusyWatch::cancelWaits.
class BusyNotice : public QFrame
{
    Q_OBJECT
public:
    explicit BusyNotice(QWidget *parent = nullptr);

    bool isWaiting() const { return m_waiting; }
    QString text() const;

    // Says the work waits for a clinic server that is not answering (db::BusyWatch::
    // isWaitingForServer) instead of for a clinic file another computer holds.
    void setServerAway(bool away);

public slots:
    void setWaiting(bool waiting);

signals:
    void stopRequested();

private:
    void retranslate();

    bool m_waiting = false;
    bool m_serverAway = false;
    ProgressRing *m_ring = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_stop = nullptr;
};

} // namespace kavoru::ui
