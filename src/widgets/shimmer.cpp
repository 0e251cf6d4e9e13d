/*
 * Draws loading placeholders whose highlight lines up across a window. Showing a box registers it
 * with a common clock, and hiding or destroying it takes it off again. Each animation step stores
 * a phase and asks the registered boxes to repaint, and painting turns that phase into a gradient
 * placed relative to the window.
 */
#include "widgets/shimmer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kavoru::ui {
namespace {

// The shared clock: one looping animation that runs while at least one box is shown.
class ShimmerClock : public QObject
{
public:
    static ShimmerClock &instance()
    {
        // Created at first use and never deleted, so a box destroyed late in the program can still
        // detach.
        static ShimmerClock *clock = new ShimmerClock;
        return *clock;
    }

    void attach(QWidget *box)
    {
        m_boxes.append(box);
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    }

    void detach(QWidget *box)
    {
        m_boxes.removeAll(box);
        if (m_boxes.isEmpty())
            m_animation->stop();
    }

    qreal phase() const { return m_phase; }

private:
    ShimmerClock()
        : m_animation(new QVariantAnimation(this))
    {
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(ShimmerBox::kPeriod);
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_phase = v.toReal();
            for (QWidget *box : std::as_const(m_boxes))
                box->update();
        });
    }

    QVariantAnimation *m_animation;
    QList<QWidget *> m_boxes;
    qreal m_phase = 0.0;
};

} // namespace

ShimmerBox::ShimmerBox(int height, int radius, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("shimmerBox"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

ShimmerBox::~ShimmerBox()
{
    // A box destroyed while shown is still on the clock's list, and the next tick would call
    // update() on a dangling pointer.
    if (m_running)
        ShimmerClock::instance().detach(this);
}

QSize ShimmerBox::sizeHint() const
{
    return {200, m_height};
}
QSize ShimmerBox::minimumSizeHint() const
{
    return {m_radius * 2, m_height};
}

qreal ShimmerBox::phase()
{
    return ShimmerClock::instance().phase();
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);

    // The band is a third of the window wide and travels from before the window's start to
    // past its end; its place is computed in window coordinates.
    const QWidget *top = window();
    // At least 1, so the gradient's two ends never coincide.
    const qreal span = qMax(1, top->width());
    const qreal band = span / 3.0;
    qreal t = ShimmerClock::instance().phase();
    if (layoutDirection() == Qt::RightToLeft)
        t = 1.0 - t;
    // In a window 900 wide, band is 300 and centre runs from -300 to 1200. The gradient covers
    // -600..0 at phase 0 and 900..1500 at phase 1, so the loop's restart is out of sight.
    const qreal centre = -band + t * (span + 2 * band);
    // Subtracting the box's place in the window gives the painter's own coordinates.
    const qreal offset = mapTo(top, QPoint(0, 0)).x();
    QLinearGradient gradient(centre - band - offset, 0, centre + band - offset, 0);
    gradient.setColorAt(0.0, kBaseColor);
    gradient.setColorAt(0.5, kHighlightColor);
    gradient.setColorAt(1.0, kBaseColor);
    painter.fillPath(shape, gradient);
}

void ShimmerBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_running keeps attach and detach paired, so a box is listed at most once.
    if (!m_running) {
        m_running = true;
        ShimmerClock::instance().attach(this);
    }
}

void ShimmerBox::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_running) {
        m_running = false;
        ShimmerClock::instance().detach(this);
    }
}

} // namespace kavoru::ui
