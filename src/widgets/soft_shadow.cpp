#include "widgets/soft_shadow.h"

#include "widgets/blur_overlay.h"

#include <QPainter>

#include <cmath>

namespace kavoru::ui {

SoftShadow::SoftShadow(int cornerRadius, const QColor &color, qreal blurRadius, int pad)
    : m_cornerRadius(cornerRadius)
    , m_color(color)
    , m_blurRadius(blurRadius)
    , m_pad(pad)
{
    const int side = 2 * reach() + 1;
    m_tile = image(QSize(side, side));
}

int SoftShadow::reach() const
{
    // BlurOverlay::blurred() runs three box passes of half the radius each way, so a pixel
    // depends on the shape no further than three half radii away; the rounded corner adds
    // its radius. The middle line of the tile lies further than that from both ends.
    const int box = qMax(1, static_cast<int>(std::lround(m_blurRadius / 2.0)));
    return 3 * box + m_cornerRadius;
}

QImage SoftShadow::image(const QSize &size) const
{
    QImage image(size + QSize(2 * m_pad, 2 * m_pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        const QRect shape(QPoint(m_pad, m_pad), size);
        if (m_cornerRadius > 0)
            p.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
        else
            p.fillRect(shape, m_color);
    }
    return BlurOverlay::blurred(image, m_blurRadius);
}

void SoftShadow::paint(QPainter &painter, const QRect &shape) const
{
    const QRect area = shape.adjusted(-m_pad, -m_pad, m_pad, m_pad);
    const int edge = m_pad + reach(); // the corner pieces' width and height
    if (shape.width() < 2 * reach() + 1 || shape.height() < 2 * reach() + 1) {
        // Too small for the tile's corners: blurred as a whole (a small image).
        painter.drawImage(area.topLeft(), image(shape.size()));
        return;
    }
    // The tile's columns and rows: the start corner, the one middle line, the end corner;
    // and where they go.
    const int tileSize = m_tile.width();
    const int sourceX[] = {0, edge, edge + 1, tileSize};
    const int targetX[] = {area.left(), area.left() + edge, area.right() + 1 - edge, area.right() + 1};
    const int targetY[] = {area.top(), area.top() + edge, area.bottom() + 1 - edge, area.bottom() + 1};
    const QPainter::RenderHints hints = painter.renderHints();
    // Stretched lines stay exact only without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect source(QPoint(sourceX[column], sourceX[row]),
                               QPoint(sourceX[column + 1] - 1, sourceX[row + 1] - 1));
            const QRect target(QPoint(targetX[column], targetY[row]),
                               QPoint(targetX[column + 1] - 1, targetY[row + 1] - 1));
            painter.drawImage(target, m_tile, source);
        }
    }
    painter.setRenderHints(hints);
}

} // namespace kavoru::ui
