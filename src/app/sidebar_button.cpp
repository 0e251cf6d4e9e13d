/*
 * Draws a sidebar entry whose colours fade between three looks. The flags for selection and hover
 * choose the target look; refreshLook either jumps to it or starts the animation, whose ticks
 * blend m_from and m_to into m_current. Painting takes the fill, symbol and label colours from
 * m_current, so a new look becomes visible only through that field. The expanded flag is separate
 * from the looks and decides on the label and the tooltip.
 */
#include "app/sidebar_button.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVariantAnimation>

namespace kavoru::ui {
namespace {

QColor blend(const QColor &from, const QColor &to, qreal t)
{
    // Through premultiplied values, so a fade from transparent does not pass through black.
    const qreal a = from.alphaF() + (to.alphaF() - from.alphaF()) * t;
    // A fully transparent result has no colour to recover, and the division by a below would be by
    // zero.
    if (a <= 0.0)
        return QColor(Qt::transparent);
    // Mixes the channel weighted by alpha, then divides the alpha out again. From transparent
    // black to an opaque 0.8 at t = 0.5, a is 0.5 and the channel 0.4 / 0.5 = 0.8: the full colour
    // at half opacity, where a plain mix would give a darker 0.4.
    auto channel = [&](qreal f, qreal fa, qreal g, qreal ga) {
        return qBound(0.0, (f * fa + (g * ga - f * fa) * t) / a, 1.0);
    };
    return QColor::fromRgbF(channel(from.redF(), from.alphaF(), to.redF(), to.alphaF()),
                            channel(from.greenF(), from.alphaF(), to.greenF(), to.alphaF()),
                            channel(from.blueF(), from.alphaF(), to.blueF(), to.alphaF()), a);
}

// The symbol in any colour from one rendering of it.
QPixmap tinted(const QString &name, const QColor &color, int size, qreal dpr)
{
    QPixmap base = iconPixmap(name, Qt::black, size, dpr);
    QPixmap result(base.size());
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, base);
    // SourceIn keeps the alpha already painted and replaces the colour, so the black rendering
    // serves as a stencil and its smooth edges survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), base.size()), color);
    return result;
}

constexpr int kMargin = 12;  // from the sidebar's edges
constexpr int kPadding = 14; // inside the entry, before the symbol
constexpr int kGap = 12;     // between symbol and label
constexpr int kRadius = 10;

} // namespace

SidebarButton::Look SidebarButton::plainLook()
{
    return {QColor(Qt::transparent), colors::grey, colors::grey, false};
}
SidebarButton::Look SidebarButton::hoverLook()
{
    return {colors::hover, colors::accent, colors::accent, false};
}
SidebarButton::Look SidebarButton::selectedLook()
{
    return {colors::accent, colors::white, colors::white, true};
}

SidebarButton::SidebarButton(const QString &iconName, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_labelFont(font())
    , m_plain(plainLook())
    , m_hover(hoverLook())
    , m_selectedLook(selectedLook())
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(kDuration);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Colours blend with t, but the weight of the font has no steps here, so bold switches
    // halfway, 100 ms into the change.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        m_current = {blend(m_from.background, m_to.background, t), blend(m_from.symbol, m_to.symbol, t),
                     blend(m_from.text, m_to.text, t), t < 0.5 ? m_from.bold : m_to.bold};
        update();
    });
    // Fills m_current without an animation, so the first paint already has the colours of the
    // plain look.
    refreshLook(false);
}

void SidebarButton::setLooks(const Look &plain, const Look &hover, const Look &selected)
{
    m_plain = plain;
    m_hover = hover;
    m_selectedLook = selected;
    // Jumping also stops a running fade, whose two ends still belong to the replaced looks.
    refreshLook(false);
}

void SidebarButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateToolTip();
    update();
}

void SidebarButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // A hidden entry takes its new look at once; there is no one to see the fade.
    refreshLook(isVisible());
}

void SidebarButton::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    updateToolTip();
    update();
}

void SidebarButton::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    // The size hint depends on this font, so the layout has to ask for it again.
    updateGeometry();
    update();
}

SidebarButton::Look SidebarButton::targetLook() const
{
    // Selection outranks hover, so a selected entry keeps its look when the pointer passes over
    // it.
    if (m_selected)
        return m_selectedLook;
    return m_hovered ? m_hover : m_plain;
}

void SidebarButton::refreshLook(bool animate)
{
    const Look target = targetLook();
    m_animation->stop();
    if (!animate) {
        m_current = target;
        update();
        return;
    }
    // The fade starts from the colours now on screen, not from a whole look. If the pointer leaves
    // 50 ms after entering, a quarter of the way, the entry fades back from that blend without a
    // jump.
    m_from = m_current;
    m_to = target;
    m_animation->start();
}

void SidebarButton::updateToolTip()
{
    // Collapsed, the label is only seen as a tooltip.
    setToolTip(m_expanded ? QString() : plainToolTip(text()));
}

QSize SidebarButton::sizeHint() const
{
    // Measured in bold whatever the current look, so selecting the entry does not change its
    // width. With a label of 80 the hint is 24 + 28 + 22 + 12 + 80 = 166, and collapsed it is 74.
    QFont f = m_labelFont;
    f.setBold(true);
    const int labelWidth = m_expanded ? kGap + QFontMetrics(f).horizontalAdvance(text()) : 0;
    return {2 * kMargin + 2 * kPadding + kIconSize + labelWidth, kHeight};
}

QSize SidebarButton::minimumSizeHint() const
{
    // Leaves out the padding, so the entry can shrink to 24 + 22 = 46, as wide as it is high.
    return {2 * kMargin + kIconSize, kHeight};
}

void SidebarButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    refreshLook(true);
}

void SidebarButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    refreshLook(true);
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kMargin, 3, -kMargin, -3);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    if (m_current.background.alpha() > 0)
        painter.fillPath(shape, m_current.background);
    // With the standard looks a selected entry is filled with the accent colour, on which an
    // accent outline would not show; navy does.
    if (hasFocus()) {
        painter.setPen(QPen(m_selected ? colors::navy : colors::accent, 1.5));
        painter.drawPath(shape);
    }

    const qreal dpr = devicePixelRatioF();
    const QPixmap symbol = tinted(m_iconName, m_current.symbol, kIconSize, dpr);
    const Qt::LayoutDirection direction = layoutDirection();
    const int iconTop = (height() - kIconSize) / 2;
    // Expanded there is room for the label; collapsed (or nearly so, while the sidebar is
    // still moving) the symbol stands in the middle.
    const bool withLabel = m_expanded && box.width() > kIconSize + 2 * kPadding + kGap + 8;
    // The limit for the box is 22 + 28 + 12 + 8 = 70. With a margin of 12 on both sides, the label
    // therefore appears once the entry is wider than 94.
    QRect iconRect;
    if (withLabel)
        iconRect = QRect(int(box.left()) + kPadding, iconTop, kIconSize, kIconSize);
    else
        iconRect = QRect(int(box.center().x() - kIconSize / 2.0 + 0.5), iconTop, kIconSize, kIconSize);
    // Positions are worked out for left-to-right and mirrored here. In an entry 220 wide the
    // symbol starts at 26, or at 220 - 26 - 22 = 172 in a right-to-left layout.
    iconRect = QStyle::visualRect(direction, rect(), iconRect);
    painter.drawPixmap(iconRect.topLeft(), symbol);

    if (!withLabel)
        return;
    QFont f = m_labelFont;
    f.setBold(m_current.bold);
    painter.setFont(f);
    painter.setPen(m_current.text);
    // In the same entry of 220 the label starts at 12 + 14 + 22 + 12 = 60 and has 208 - 14 - 60 =
    // 134 left; a longer text is cut with an ellipsis.
    const int labelStart = int(box.left()) + kPadding + kIconSize + kGap;
    QRect labelRect(labelStart, 0, int(box.right()) - kPadding - labelStart, height());
    const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, labelRect.width());
    labelRect = QStyle::visualRect(direction, rect(), labelRect);
    painter.drawText(labelRect, Qt::AlignVCenter | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                     shown);
}

} // namespace kavoru::ui
