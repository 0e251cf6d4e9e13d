#pragma once

#include "widgets/theme.h"

#include <QColor>
#include <QWidget>

namespace kavoru::ui {

// A grey placeholder shape with a light band sweeping across it, shown where content is
// still loading. Every shimmer box of the program runs on one shared clock, and the band's
// position is measured in window coordinates, so boxes side by side shimmer as one surface.
// The band moves towards the end of the reading direction. The box animates only while it
// is visible.
class ShimmerBox : public QWidget
{
    Q_OBJECT
public:
    // A box of a fixed height that takes the width it is given; `radius` rounds its corners.
    explicit ShimmerBox(int height, int radius = 12, QWidget *parent = nullptr);
    ~ShimmerBox() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static inline const QColor kBaseColor = colors::shimmerBase;
    static inline const QColor kHighlightColor = colors::shimmerGlow;
    // One sweep across the window, in milliseconds.
    static constexpr int kPeriod = 1500;

    // The phase of the shared clock, 0..1 (for tests: it moves while a box is shown).
    static qreal phase();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_height;
    int m_radius;
    bool m_running = false;
};

} // namespace kavoru::ui
