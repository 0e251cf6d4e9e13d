/*
 * Covers a widget with a still, blurred picture of itself and centres a content widget on top.
 * showOver fits the overlay to the target and captures it before showing; the capture is blurred,
 * kept in m_background and painted under the tint. An event filter on the target repeats the
 * capture when the target is resized while covered.
 */
#include "widgets/blur_overlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kavoru::ui {
namespace {

// One box blur pass along rows (horizontal) or columns, on premultiplied ARGB.
void boxBlur(QImage &image, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    QVector<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        // The line is copied first because its pixels are overwritten from the start while their
        // old values are still needed for the running sums.
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](QRgb p, int sign) {
            sa += sign * qAlpha(p);
            sr += sign * qRed(p);
            sg += sign * qGreen(p);
            sb += sign * qBlue(p);
        };
        const int window = 2 * r + 1;
        // Positions beyond the ends repeat the edge pixel, so the sums hold exactly `window`
        // samples everywhere and the borders do not darken.
        for (int i = -r; i <= r; ++i)
            add(line[qBound(0, i, length - 1)], 1);
        // The window slides by dropping one sample and adding one, so the cost does not grow with
        // the radius. For values 10, 20, 30 and r = 1 the sum starts at 10 + 10 + 20 = 40, giving
        // 13; then 40 - 10 + 30 = 60 gives 20.
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sr / window, sg / window, sb / window, sa / window);
            add(line[qBound(0, i - r, length - 1)], -1);
            add(line[qBound(0, i + r + 1, length - 1)], 1);
        }
    }
}

} // namespace

BlurOverlay::BlurOverlay(QWidget *target, qreal blurRadius, const QColor &tint)
    : QWidget(target)
    , m_target(target)
    , m_radius(blurRadius)
    , m_tint(tint)
{
    setObjectName(QStringLiteral("blurOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    target->installEventFilter(this);
}

QImage BlurOverlay::blurred(const QImage &source, qreal radius)
{
    // boxBlur reads rows as 32-bit QRgb values, so the format must be this one. Premultiplied
    // colours also keep transparent pixels from bleeding their colour into the average.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes approximate a Gaussian whose sigma is about half the radius.
    const int r = qMax(1, static_cast<int>(std::lround(radius / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, r, true);
        boxBlur(image, r, false);
    }
    return image;
}

void BlurOverlay::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    placeContent();
}

// The capture comes before show so that the overlay is not in its own picture. The content gets
// the focus last, once it can be seen.
void BlurOverlay::showOver()
{
    setGeometry(m_target->rect());
    capture();
    raise();
    show();
    placeContent();
    if (m_content)
        m_content->setFocus();
}

void BlurOverlay::capture()
{
    const bool wasVisible = isVisible();
    // The overlay is a child of the target, and grab draws children too, so a visible overlay must
    // step aside or it would be blurred into its new background.
    if (wasVisible)
        setVisible(false);
    const qreal dpr = m_target->devicePixelRatioF();
    QImage image = m_target->grab().toImage();
    if (wasVisible)
        setVisible(true);
    // The grabbed image is in device pixels, so the radius is scaled with it: 8 at ratio 2 blurs
    // by 16.
    QImage result = blurred(image, m_radius * dpr);
    result.setDevicePixelRatio(dpr);
    m_background = QPixmap::fromImage(result);
}

void BlurOverlay::placeContent()
{
    if (!m_content)
        return;
    // Leaves at least 16 units on each side: in a 400x300 overlay the content gets at most
    // 368x268. Wrapped content then takes its height from the width it was given.
    QSize size = m_content->sizeHint().boundedTo(this->size() - QSize(32, 32));
    if (m_content->hasHeightForWidth())
        size.setHeight(qMin(m_content->heightForWidth(size.width()), height() - 32));
    m_content->resize(size);
    m_content->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

bool BlurOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden overlay can ignore resizes, since showOver takes the size and picture afresh.
    if (watched == m_target && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_target->rect());
        capture();
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void BlurOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
    painter.fillRect(rect(), m_tint);
}

void BlurOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void BlurOverlay::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the target, which is the parent.
    event->accept();
}

} // namespace kavoru::ui
