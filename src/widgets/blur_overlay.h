#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kavoru::ui {

// Covers `target` with a blurred, tinted picture of what it showed when the overlay
// appeared, and holds a centred content widget above it (a dialog card, a progress card).
// The picture is taken once on show and again when the target is resized; the overlay
// follows the target's size and swallows the pointer so nothing behind it is clickable.
class BlurOverlay : public QWidget
{
    Q_OBJECT
public:
    BlurOverlay(QWidget *target, qreal blurRadius, const QColor &tint);

    // The content is centred and keeps its size hint (limited to the overlay).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Takes a new picture of the target and shows the overlay on top.
    void showOver();

    // A blurred copy of an image (two-pass box blur approximating a Gaussian of `radius`).
    static QImage blurred(const QImage &image, qreal radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void capture();
    void placeContent();

    QWidget *m_target;
    qreal m_radius;
    QColor m_tint;
    QPixmap m_background;
    QWidget *m_content = nullptr;
};

} // namespace kavoru::ui
