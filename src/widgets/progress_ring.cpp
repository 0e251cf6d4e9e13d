/*
 * Draws a faint full circle with a stronger arc over it and turns the arc with a looping
 * animation. Each animation step stores an angle and asks for a repaint, which reads it; showing
 * and hiding the widget start and stop the animation, so a hidden ring does not keep it running.
 */
#include "widgets/progress_ring.h"

#include "core/translations.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kavoru::ui {

ProgressRing::ProgressRing(QWidget *parent, int diameter, QColor color, int strokeWidth)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(strokeWidth)
    , m_color(std::move(color))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progressRing"));
    setAccessibleName(QStringLiteral("progress"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation->setStartValue(0);
    m_animation->setEndValue(360);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toInt();
        update();
    });
}

QSize ProgressRing::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half of it falls outside the box. With 32 pixels and a
    // stroke of 3, side is 29 and the box starts at 1.5.
    const qreal side = qMin(width(), height()) - m_stroke;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor track = m_color;
    track.setAlphaF(0.18f);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree, counterclockwise; the minus sign turns the arc
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

} // namespace kavoru::ui
