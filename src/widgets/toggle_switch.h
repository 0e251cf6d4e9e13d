#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace kavoru::ui {

// An on/off switch: a rounded track with a knob that slides to the end side when on (the
// track filled with the accent colour). A checkable button, so Space toggles it and screen
// readers announce its state; mirrored right to left.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    qreal m_position = 0; // 0 off .. 1 on, animated
    QVariantAnimation *m_animation;
};

} // namespace kavoru::ui
