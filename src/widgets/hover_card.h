#pragma once

#include <QColor>
#include <QFrame>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace kavoru::ui {

// A white card with rounded corners and a soft shadow. Under the pointer its border takes
// the card's colour at 2 pixels and its shadow grows; the change takes 200 ms both ways.
// A clickable card is a button for the keyboard (Enter, Space) and for screen readers.
class HoverCard : public QFrame
{
    Q_OBJECT
public:
    explicit HoverCard(const QColor &color, QWidget *parent = nullptr);

    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    QColor color() const { return m_color; }

    // 0 at rest, 1 fully under the pointer.
    qreal hoverProgress() const { return m_progress; }
    // The border as it is drawn now.
    QColor borderColor() const;
    qreal borderWidth() const;

    static constexpr int kDuration = 200;
    static constexpr int kRadius = 14;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateTo(qreal target);
    void applyProgress(qreal progress);

    QColor m_color;
    bool m_clickable = false;
    bool m_pressed = false;
    qreal m_progress = 0.0;
    QVariantAnimation *m_animation;
    QGraphicsDropShadowEffect *m_shadow;
};

} // namespace kavoru::ui
