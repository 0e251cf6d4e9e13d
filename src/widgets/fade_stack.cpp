/*
 * Switches between stacked pages with a cross-fade. The layout changes page at once; a picture of
 * the old page lies on top and fades out while an opacity effect fades the new page in. One
 * animation drives both, and its end removes the picture and the effect.
 */
#include "widgets/fade_stack.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace kavoru::ui {

// The picture of the page that goes, painted above the new page with a falling opacity. It
// lets the pointer through, so the new page is usable at once.
class FadeStack::Cover : public QWidget
{
public:
    explicit Cover(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }
    void setPicture(const QPixmap &picture) { m_picture = picture; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
};

FadeStack::FadeStack(QWidget *parent, int duration)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
    , m_cover(new Cover(this))
    , m_animation(new QVariantAnimation(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_animation->setDuration(duration);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The two opacities add up to 1: at t = 0.25 the cover is at 0.75 and the new page at 0.25.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        m_cover->setOpacity(1.0 - t);
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(currentPage()->graphicsEffect()))
            effect->setOpacity(t);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_cover->hide();
        m_cover->setPicture({});
        // An opacity effect renders the page through an off-screen picture: drop it.
        if (QWidget *page = currentPage())
            page->setGraphicsEffect(nullptr);
    });
}

int FadeStack::addPage(QWidget *page)
{
    return m_layout->addWidget(page);
}
int FadeStack::count() const
{
    return m_layout->count();
}
QWidget *FadeStack::page(int index) const
{
    return m_layout->widget(index);
}
int FadeStack::currentIndex() const
{
    return m_layout->currentIndex();
}
QWidget *FadeStack::currentPage() const
{
    return m_layout->currentWidget();
}
bool FadeStack::isFading() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// The current index and one out of range are ignored, so asking again for the page being faded in
// lets its fade run on.
void FadeStack::setCurrentIndex(int index)
{
    if (index == currentIndex() || index < 0 || index >= count())
        return;
    QWidget *old = currentPage();
    // Stopping midway does not emit finished(), so the effect is removed here. Left on, it would
    // make the picture taken below half transparent.
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        if (old)
            old->setGraphicsEffect(nullptr);
    }
    // Without a visible stack, an old page or a duration there is nothing to fade, and the page
    // changes directly.
    if (!isVisible() || !old || m_animation->duration() <= 0) {
        m_layout->setCurrentIndex(index);
        return;
    }
    // Taken before the switch, while the old page is still the current one.
    m_cover->setPicture(old->grab());
    m_cover->setGeometry(old->geometry());
    m_layout->setCurrentIndex(index);
    auto *effect = new QGraphicsOpacityEffect(currentPage());
    // Starts at zero so that the new page does not flash at full strength before the first step.
    effect->setOpacity(0.0);
    currentPage()->setGraphicsEffect(effect);
    m_cover->setOpacity(1.0);
    m_cover->show();
    m_cover->raise();
    m_animation->start();
}

} // namespace kavoru::ui
