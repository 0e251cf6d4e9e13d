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

    // Screens say what happened through signals, and the frame decides what comes next. A
    // screen it shows is connected by the names of its signals:
    //   clinicOpened(QString) -> the dashboard of that clinic file replaces every screen;
    //   loggedOut()           -> the home screen replaces every screen;
    //   closed()              -> the screen is popped (or, when it is the last, the home
    //                            screen replaces it);
    //   pageOpened(QWidget*)  -> the page is pushed over it (a page pushed over a page: a
    //                            patient's history opens a prescription or a renewal).
    void push(QWidget *screen);
    // Removes the top screen (deleted later) and shows the one below; does nothing when only
    // one screen is left.
    void pop();
    // Removes every screen (deleted later) and shows `screen` alone.
    void replaceAll(QWidget *screen);

    QWidget *currentScreen() const;
    int depth() const;
    TitleBar *titleBar() const { return m_titleBar; }


public slots:
    // The dashboard of the clinic file at `dbPath` replaces every screen.
    void openClinic(const QString &dbPath);
    // The home screen replaces every screen.
    void showHome();

public:
    // How long closing the window waits for a save that is still running.
    static constexpr int kCloseWaitMs = 10000;
    // True while a close waits for running saves.
    bool isClosingAfterWork() const { return m_closePending; }

signals:
    void currentScreenChanged(QWidget *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void screenClosed();
    void pushPage(QWidget *page);

private:
    void connectScreen(QWidget *screen);
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    TitleBar *m_titleBar;
    QStackedWidget *m_stack;
    bool m_cursorOverridden = false;
    bool m_closePending = false;
};

} // namespace kavoru::ui
