/*
 * Keeps three texts (time, Solar Hijri date, Gregorian date) up to date with a timer and paints
 * them itself. Each tick takes the current time from seams::now, rebuilds the texts and asks for a
 * repaint; showing the widget does the same at once, and hiding it stops the timer. The size
 * functions and paintEvent share the same width and height helpers, so the choice between one line
 * and two agrees with the space the layout was asked for.
 */
#include "app/live_clock_widget.h"

#include "core/translations.h"

#include "core/calendar.h"
#include "core/seams.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QTimer>

namespace kavoru::ui {

LiveClockWidget::LiveClockWidget(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("liveClock"));
    // The clock paints every pixel of its own: a tick repaints the clock and nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Maximum lets the layout make the clock narrower than its size hint but not wider; the height
    // then follows from heightForWidth.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setupFonts();
    m_timer->setInterval(kInterval);
    // The timer already runs before the clock is first shown; those ticks change nothing.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            updateClock();
    });
    updateClock();
    m_timer->start();
}

QString LiveClockWidget::convertToShamsi(const QDateTime &dateTime)
{
    return calendar::convertToShamsi(dateTime);
}

// Also true between construction and the first show, because the constructor starts the timer.
bool LiveClockWidget::isTicking() const
{
    return m_timer->isActive();
}

// Should be an opaque colour, since the widget promises Qt to cover every pixel it owns.
void LiveClockWidget::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void LiveClockWidget::setupFonts()
{
    // Each font starts from the widget's own font, so this has to run again when that font
    // changes; the sizes stay fixed.
    m_timeFont = font();
    m_timeFont.setFamily(QString::fromLatin1(kClockFontFamily));
    m_timeFont.setPointSizeF(20);
    m_timeFont.setBold(true);
    m_shamsiFont = font();
    m_shamsiFont.setPointSizeF(13);
    m_shamsiFont.setBold(true);
    m_gregorianFont = font();
    m_gregorianFont.setPointSizeF(10);
}

void LiveClockWidget::updateClock()
{
    // Read once for all three texts, so the time and the dates cannot fall on different sides of
    // midnight.
    const QDateTime now = seams::now();
    m_timeText = calendar::formatClockTime(now.time());
    m_gregorianText = calendar::formatGregorianDate(now.date());
    const QString shamsi = convertToShamsi(now);
    if (shamsi != m_shamsiText) {
        // The date column may change its width once a day.
        m_shamsiText = shamsi;
        updateGeometry();
    }
    update();
}

int LiveClockWidget::timeWidth() const
{
    // Wide enough for any time, so the clock keeps its size from second to second.
    const QFontMetrics metrics(m_timeFont);
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = qMax(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    const int marker =
        qMax(metrics.horizontalAdvance(QStringLiteral("AM")), metrics.horizontalAdvance(QStringLiteral("PM")));
    // Six digits, two colons, a space and the marker. With digits 12 wide, colon and space 5 and
    // marker 30, that is 72 + 10 + 5 + 30 + 2 = 119.
    return 6 * digit + 2 * metrics.horizontalAdvance(QLatin1Char(':')) + metrics.horizontalAdvance(QLatin1Char(' '))
           + marker + 2;
}

int LiveClockWidget::columnWidth() const
{
    return qMax(QFontMetrics(m_shamsiFont).horizontalAdvance(m_shamsiText),
                QFontMetrics(m_gregorianFont).horizontalAdvance(QStringLiteral("0000 / 00 / 00")))
           + 2;
}

int LiveClockWidget::columnHeight() const
{
    return QFontMetrics(m_shamsiFont).height() + QFontMetrics(m_gregorianFont).height();
}

int LiveClockWidget::timeHeight() const
{
    return QFontMetrics(m_timeFont).height();
}

QSize LiveClockWidget::sizeHint() const
{
    return {timeWidth() + kGap + columnWidth(), qMax(timeHeight(), columnHeight())};
}

QSize LiveClockWidget::minimumSizeHint() const
{
    // The width of the stacked form, where the wider part decides. The height is that of one line
    // only; heightForWidth supplies the taller one.
    return {qMax(timeWidth(), columnWidth()), qMax(timeHeight(), columnHeight())};
}

int LiveClockWidget::heightForWidth(int width) const
{
    const QSize line = sizeHint();
    // With a time 180 wide and a column 120 wide, one line needs 180 + 20 + 120 = 320; at 319 the
    // parts are stacked. The gap of 4 must equal the one in paintEvent.
    return width >= line.width() ? line.height() : timeHeight() + 4 + columnHeight();
}

void LiveClockWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const int tw = timeWidth();
    const int ch = columnHeight();
    QRect timeBox;
    QRect column;
    // The boxes are laid out as for left to right; place mirrors them afterwards.
    if (isOnOneLine()) {
        timeBox = QRect(0, 0, tw, height());
        column = QRect(tw + kGap, (height() - ch) / 2, width() - tw - kGap, ch);
    } else {
        timeBox = QRect(0, 0, width(), timeHeight());
        column = QRect(0, timeHeight() + 4, width(), ch);
    }
    const int shamsiHeight = QFontMetrics(m_shamsiFont).height();
    const QRect shamsiBox(column.x(), column.y(), column.width(), shamsiHeight);
    const QRect gregorianBox(column.x(), column.y() + shamsiHeight, column.width(), column.height() - shamsiHeight);

    const Qt::LayoutDirection direction = layoutDirection();
    const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The column's texts stand at its end edge.
    const Qt::Alignment end = direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    // The time and the Gregorian date read left to right in every language (digits, then
    // "AM"/"PM"; year first); the Solar Hijri date is Pashto text and reads right to left.
    // The direction travels inside the text as a bidi isolate: QPainter lays a paragraph out
    // in the application's direction whatever the text option asks for.
    auto option = [](Qt::Alignment align) {
        // The sides were already chosen for the direction, and AlignAbsolute keeps Qt from
        // swapping them again.
        QTextOption o(align | Qt::AlignAbsolute | Qt::AlignVCenter);
        o.setWrapMode(QTextOption::NoWrap);
        return o;
    };
    // Right to left in a width of 320, a box at x 0 that is 180 wide moves to x 140.
    auto place = [&](const QRect &box) { return QRectF(QStyle::visualRect(direction, rect(), box)); };

    painter.setFont(m_timeFont);
    painter.setPen(colors::navy);
    painter.drawText(place(timeBox), i18n::isolateLeftToRight(m_timeText), option(start));
    painter.setFont(m_shamsiFont);
    painter.setPen(colors::accent);
    painter.drawText(place(shamsiBox), i18n::isolateRightToLeft(m_shamsiText), option(end));
    painter.setFont(m_gregorianFont);
    painter.setPen(colors::grey);
    painter.drawText(place(gregorianBox), i18n::isolateLeftToRight(m_gregorianText), option(end));
}

void LiveClockWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The texts are as old as the last hide, so they are renewed without waiting for a tick.
    updateClock();
    if (!m_timer->isActive())
        m_timer->start();
}

void LiveClockWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void LiveClockWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // setupFonts leaves the widget's own font alone, so it causes no further FontChange.
        setupFonts();
        updateGeometry();
    }
}

} // namespace kavoru::ui
