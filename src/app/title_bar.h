#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace kavoru::ui {

// The program's own title bar of the frameless window: the title as the drag area
// (double-click maximises or restores), then minimise, maximise/restore and close.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    explicit TitleBar(QWidget *parent = nullptr);

    QToolButton *minimizeButton() const { return m_minimize; }
    QToolButton *maximizeButton() const { return m_maximize; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }

    void toggleMaximized();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMaximizeButton();
    void retranslate();

    QLabel *m_title;
    QToolButton *m_minimize;
    QToolButton *m_maximize;
    QToolButton *m_close;
    QPoint m_dragOffset;
    bool m_manualDrag = false;
};

} // namespace kavoru::ui
