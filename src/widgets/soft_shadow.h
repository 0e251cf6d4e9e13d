#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace kavoru::ui {

// A soft shadow: a rounded rectangle in one colour, blurred with BlurOverlay::blurred().
// It is drawn in nine pieces from one small blurred tile: the corners as they are, the edges
// and the middle stretched from one line of pixels. That gives the very pixels of blurring
// the whole shape, for any size, while the memory stays that of the tile.
class SoftShadow
{
public:
    // `blurRadius` as BlurOverlay::blurred() takes it; `pad` is how far the drawn shadow
    // reaches beyond the shape on every side (the blur beyond it is cut off).
    SoftShadow(int cornerRadius, const QColor &color, qreal blurRadius, int pad);

    // Paints the shadow of a shape at `shape` (in the painter's coordinates): the area
    // `shape` grown by the pad on every side.
    void paint(QPainter &painter, const QRect &shape) const;

    // The shadow of a shape of `size` as one image, `size` grown by the pad on every side,
    // blurred as a whole (what paint() draws in pieces).
    QImage image(const QSize &size) const;

private:
    // How far the blur and the rounded corner reach into the shape from an edge.
    int reach() const;

    int m_cornerRadius;
    QColor m_color;
    qreal m_blurRadius;
    int m_pad;
    QImage m_tile; // image() of a square shape 2 * reach() + 1 wide
};

} // namespace kavoru::ui
