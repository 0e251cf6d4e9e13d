/*
 * Draws a card whose look follows one number, the hover progress from 0 to 1. Enter and leave
 * events start the animation, its values go through applyProgress to the shadow, and the repaint
 * derives the border from the same number. Keyboard focus on a clickable card overrides the border
 * but leaves the progress alone. Mouse, keyboard and assistive technology all end in the same
 * clicked signal.
 */
#include "widgets/hover_card.h"

#include "widgets/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kavoru::ui {
namespace {

// Blends each channel in a straight line, alpha included: 0.2 to 0.8 at t = 0.5 gives 0.5.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// A clickable card speaks as a button and can be pressed by assistive technology.
class AccessibleCard : public QAccessibleWidget
{
public:
    explicit AccessibleCard(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    { }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            emit static_cast<HoverCard *>(widget())->clicked();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *cardAccessibleFactory(const QString &className, QObject *object)
{
    // The text must equal the class name in the meta-object, namespace included, so renaming the
    // class means changing it here. Clickability is read when the interface is created; a card
    // that is not clickable then gets null here, and Qt goes on to its usual interface.
    if (className == QLatin1String("kavoru::ui::HoverCard") && object && object->isWidgetType()) {
        auto *card = static_cast<HoverCard *>(object);
        if (card->isClickable())
            return new AccessibleCard(card);
    }
    return nullptr;
}

} // namespace

HoverCard::HoverCard(const QColor &color, QWidget *parent)
    : QFrame(parent)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
    , m_shadow(new QGraphicsDropShadowEffect(this))
{
    // A static initialiser, so the factory is installed once per process, with the first card.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation->setDuration(kDuration);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyProgress(v.toReal()); });
    m_shadow->setOffset(0, 2);
    setGraphicsEffect(m_shadow);
    // Gives the shadow its resting look before any animation has run.
    applyProgress(0.0);
    // Room for the 2-pixel border inside the corners.
    setContentsMargins(2, 2, 2, 2);
}

void HoverCard::setClickable(bool clickable)
{
    m_clickable = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QColor HoverCard::borderColor() const
{
    // Focus shows the full colour at once, wherever the animation stands.
    if (hasFocus() && m_clickable)
        return m_color;
    return mix(colors::cardBorder, m_color, m_progress);
}

qreal HoverCard::borderWidth() const
{
    if (hasFocus() && m_clickable)
        return 2.0;
    return 1.0 + m_progress;
}

void HoverCard::animateTo(qreal target)
{
    // start() does nothing on a running animation, so it is stopped first. Starting from the
    // current progress avoids a jump: a pointer that leaves at 0.4 fades from 0.4 to 0, still over
    // the full duration.
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void HoverCard::applyProgress(qreal progress)
{
    m_progress = progress;
    QColor shadow = colors::shadow;
    // From rest to full hover the alpha goes from 0.05 to 0.12, the blur from 10 to 24 and the
    // offset from 2 to 5; halfway they are 0.085, 17 and 3.5.
    shadow.setAlphaF(0.05 + 0.07 * progress);
    m_shadow->setColor(shadow);
    m_shadow->setBlurRadius(10 + 14 * progress);
    m_shadow->setOffset(0, 2 + 3 * progress);
    update();
}

void HoverCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = borderWidth();
    // A pen paints half its width on either side of the path, so the box is inset by that half to
    // keep the border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, colors::white);
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(path);
}

void HoverCard::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    animateTo(1.0);
}

void HoverCard::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // Forgets the press, so a release that follows does not count as a click.
    m_pressed = false;
    animateTo(0.0);
}

void HoverCard::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void HoverCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        // A release outside the card is consumed but does not click, which lets the user back out
        // of a press.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void HoverCard::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // An accepted key goes no further; otherwise it would travel on to the parent, where Enter
        // could press a dialog's default button.
        event->accept();
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void HoverCard::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void HoverCard::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

} // namespace kavoru::ui
