#pragma once

#include <QImage>
#include <QWidget>

namespace kavoru::ui {

// The page area around a printable sheet: it centres the sheet horizontally, paints the
// sheet's soft shadow (black at 10 %, 5 down, blur 15) and holds the captured region, the
// sheet plus optional empty strips above and below it. Inside the region the shadow shows in
// the strips, so the capture takes in their faint edges; areas nothing paints stay
// transparent in the capture.
class SheetHost : public QWidget
{
    Q_OBJECT
public:
    SheetHost(QWidget *sheet, int stripAbove, int stripBelow, QWidget *parent = nullptr);

    QWidget *capturedRegion() const { return m_region; }
    QWidget *sheet() const { return m_sheet; }

    // The captured region rendered at `devicePixelRatio` device pixels per logical pixel.
    QImage capture(qreal devicePixelRatio = 3.0) const;

    // Paints the sheet's shadow for a sheet at `sheetRect` (in the painter's coordinates).
    static void paintShadow(QPainter &painter, const QRect &sheetRect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Region;
    void place();

    QWidget *m_sheet;
    QWidget *m_region;
};

} // namespace kavoru::ui
