/*
 * A spinner widget that asks for a square of its diameter and whose colour can change while it
 * turns; its visibility alone starts and stops it.
 */
#pragma once

#include "widgets/theme.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kavoru::ui {

// An indeterminate progress ring: an arc turning while the ring is visible.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr, int diameter = 32, QColor color = colors::accent,
                          int strokeWidth = 3);
    QSize sizeHint() const override;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_stroke;
    QColor m_color;
    // Degrees turned, 0 to 360, written by the animation and read when painting.
    int m_angle = 0;
    QVariantAnimation *m_animation;
};

} // namespace kavoru::ui
