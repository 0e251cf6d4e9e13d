/*
 * Draws and animates a two-state button by hand. One number, m_position, runs from 0 (off) to 1
 * (on): a toggle moves it, over time or at once, and each change asks for a repaint, which derives
 * both the track's colour and the knob's place from it. The checked state itself stays with
 * QAbstractButton; the painting reads only the position.
 */
#include "widgets/toggle_switch.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kavoru::ui {
namespace {
constexpr int kWidth = 46;
constexpr int kHeight = 26;
constexpr int kKnobMargin = 3;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(150);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_animation->stop();
        // A switch that is not visible has no slide to show, so it jumps to its final place and
        // appears settled when its window opens.
        if (!isVisible()) {
            m_position = on ? 1 : 0;
            update();
            return;
        }
        // Starting from the present position lets a toggle in mid-slide turn round without a jump.
        m_animation->setStartValue(m_position);
        m_animation->setEndValue(on ? 1.0 : 0.0);
        m_animation->start();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return {kWidth, kHeight};
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, kWidth, kHeight).translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
    const qreal radius = kHeight / 2.0;

    QColor fill = colors::fieldBorder;
    const QColor on = isEnabled() ? colors::accent : colors::accent.lighter(150);
    fill = QColor::fromRgbF(fill.redF() + (on.redF() - fill.redF()) * m_position,
                            fill.greenF() + (on.greenF() - fill.greenF()) * m_position,
                            fill.blueF() + (on.blueF() - fill.blueF()) * m_position);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    if (hasFocus()) {
        p.setPen(QPen(colors::navy, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }

    // With these sizes the knob is 26 - 6 = 20 wide and travels 46 - 6 - 20 = 20, so its left edge
    // runs from 3 to 23 and leaves the same margin at both ends.
    const qreal knob = kHeight - 2 * kKnobMargin;
    const qreal travel = kWidth - 2 * kKnobMargin - knob;
    // The knob starts at the start edge of the reading direction.
    const qreal along = layoutDirection() == Qt::RightToLeft ? travel * (1 - m_position) : travel * m_position;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(track.left() + kKnobMargin + along, track.top() + kKnobMargin, knob, knob));
}

} // namespace kavoru::ui
