#pragma once

#include "prescription/designs/one/canvas_item.h"

#include <QFrame>
#include <QHash>
#include <QSet>

class QComboBox;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace kavoru::ui {

// The free-layout design's toolbox beside the sheet, 280 wide, light grey with a thin line on
// its left, scrolling vertically: the background settings (only while a picture is chosen),
// one button per prescription field (disabled, grey and ticked green while its element is on
// the sheet) and the two shapes.
class CanvasToolbox : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;

    explicit CanvasToolbox(QWidget *parent = nullptr);

    // Shows or hides the background settings; each showing starts from `opacity` and `fit`.
    void showBackgroundSettings(bool shown, qreal opacity, BackgroundFit fit);
    // The ids of the elements on the sheet.
    void setOnSheet(const QSet<QString> &ids);

    QPushButton *fieldButton(const QString &id) const { return m_fields.value(id); }
    QSlider *opacitySlider() const { return m_opacity; }
    QComboBox *fitBox() const { return m_fit; }
    QPushButton *removeBackgroundButton() const { return m_removeBackground; }
    QPushButton *lineButton() const { return m_line; }
    QPushButton *rectButton() const { return m_rect; }

signals:
    void fieldClicked(const kavoru::ui::ToolboxField &field);
    void shapeClicked(const QString &type);
    void opacityChanged(qreal opacity);
    void fitChanged(kavoru::ui::BackgroundFit fit);
    void removeBackgroundClicked();

private:
    QPushButton *buildToolboxButton(const ToolboxField &field, QWidget *parent);

    QWidget *m_background;
    QSlider *m_opacity;
    QComboBox *m_fit;
    QPushButton *m_removeBackground;
    QHash<QString, QPushButton *> m_fields;
    QPushButton *m_line;
    QPushButton *m_rect;
};

} // namespace kavoru::ui
