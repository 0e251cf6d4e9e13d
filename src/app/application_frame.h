#pragma once

#include <QWidget>

class QStackedWidget;

namespace kavoru::ui {

class TitleBar;

// The program's one window: frameless, with its own title bar above a stack of screens.
// Screens move on by replacing the stack (login -> dashboard, logout -> welcome) or by
// pushing a page over the current one and popping it again (the setup wizard, an opened
// prescription).
class ApplicationFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ApplicationFrame(QWidget *parent = nullptr);

    // The frame that shows `widget` (walking up its parents), or nullptr.
    static ApplicationFrame *of(const QWidget *widget);

    void push(QWidget *screen);
    // Removes the top screen (deleted later) and shows the one below; does nothing when only
    // one screen is left.
    void pop();
    // Removes every screen (deleted later) and shows `screen` alone.
    void replaceAll(QWidget *screen);

    QWidget *currentScreen() const;
    int depth() const;
    TitleBar *titleBar() const { return m_titleBar; }

signals:
    void currentScreenChanged(QWidget *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    TitleBar *m_titleBar;
    QStackedWidget *m_stack;
    bool m_cursorOverridden = false;
};

} // namespace kavoru::ui
