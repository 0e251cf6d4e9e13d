/*
 * Shows a ring, a reason and a stop button in one row while some work waits. The owner switches it
 * with setWaiting and picks the reason with setServerAway; the two are independent and may come in
 * either order. A click on the button is passed on as stopRequested and changes nothing here.
 */
#include "widgets/busy_notice.h"

#include "core/translations.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavoru::ui {

BusyNotice::BusyNotice(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("busyNotice"));
    setStyleClass(this, "waitNotice");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    m_ring = new ProgressRing(this, 20, colors::accent, 2);
    m_ring->setObjectName(QStringLiteral("busyRing"));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("busyText"));
    m_text->setWordWrap(true);
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("stopWaitingButton"));
    // Keeps Enter in a surrounding dialog from pressing this button by accident.
    m_stop->setAutoDefault(false);
    setStyleClass(m_stop, "tiny");
    layout->addWidget(m_ring, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_stop, 0, Qt::AlignVCenter);
    connect(m_stop, &QPushButton::clicked, this, &BusyNotice::stopRequested);
    i18n::bind(this, [this] { retranslate(); });
    hide();
}

QString BusyNotice::text() const
{
    return m_text->text();
}

// Runs on a language change and on a change of reason, so text and accessible names stay in step.
void BusyNotice::retranslate()
{
    m_text->setText(i18n::tr(m_serverAway ? "busy_waiting_server" : "busy_waiting"));
    setAccessibleName(m_text->text());
    m_stop->setText(i18n::tr("busy_stop_waiting"));
    m_stop->setAccessibleName(m_stop->text());
}

void BusyNotice::setServerAway(bool away)
{
    m_serverAway = away;
    retranslate();
}

void BusyNotice::setWaiting(bool waiting)
{
    m_waiting = waiting;
    setVisible(waiting);
    // Siblings added later would otherwise cover the notice.
    if (waiting)
        raise();
}

} // namespace kavoru::ui
