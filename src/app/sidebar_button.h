#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace kavoru::ui {

// One entry of the dashboard's sidebar: a symbol and, while the sidebar is expanded, a label
// after it; collapsed, the symbol alone, centred (the label then becomes the tooltip). The
// entry has three looks -- plain, under the pointer, selected -- and moves between them in
// 200 ms.
class SidebarButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor symbol;
        QColor text;
        bool bold = false;
    };

    SidebarButton(const QString &iconName, QWidget *parent = nullptr);

    // The looks of a navigation entry: transparent with grey, light grey with accent, accent
    // with white.
    static Look plainLook();
    static Look hoverLook();
    static Look selectedLook();
    void setLooks(const Look &plain, const Look &hover, const Look &selected);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // Font family and size of the label (bold comes from the look).
    void setLabelFont(const QFont &font);

    // The look as it is drawn now (in the middle of a change, a blend of two looks).
    Look currentLook() const { return m_current; }
    Look targetLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 46;
    static constexpr int kIconSize = 22;
    static constexpr int kDuration = 200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshLook(bool animate);
    void updateToolTip();

    QString m_iconName;
    QFont m_labelFont;
    bool m_selected = false;
    bool m_expanded = true;
    bool m_hovered = false;
    Look m_plain;
    Look m_hover;
    Look m_selectedLook;
    Look m_from;
    Look m_to;
    Look m_current;
    QVariantAnimation *m_animation;
};

} // namespace kavoru::ui
