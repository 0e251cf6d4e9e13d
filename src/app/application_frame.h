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

    // Screens say what happened through signals of their own, and the frame decides what
    // comes next. Each kind of screen the frame shows is connected by its typed signals when
    // it is pushed (connectScreen()):
    //   WelcomeScreen               clinicOpened -> openClinic; setupRequested -> openSetupWizard
    //   DoctorProfileScreen         clinicOpened -> openClinic; closed -> closeScreen
    //   AdminDashboardScreen        loggedOut -> showHome; pageOpened -> pushPage
    //   PrescriptionsListScreen     pageOpened -> pushPage; closed -> closeScreen (a patient's
    //                               history is a page that opens pages of its own)
    //   SpecialPrescriptionsScreen  pageOpened -> pushPage
    //   PrescriptionDesignScreen    closed -> closeScreen (an opened prescription, a renewal)
    // A widget of another kind is shown as it is.
    void push(QWidget *screen);
    // Removes the top screen (deleted later) and shows the one below; does nothing when only
    // one screen is left.
    void pop();
    // Removes every screen (deleted later) and shows `screen` alone.
    void replaceAll(QWidget *screen);

    QWidget *currentScreen() const;
    int depth() const;
    TitleBar *titleBar() const { return m_titleBar; }

    // What the screens' signals ask for (whoever shows a screen of its own may connect them
    // too). The dashboard of the clinic file at `dbPath` replaces every screen.
    void openClinic(const QString &dbPath);
    // The home screen replaces every screen.
    void showHome();
    // The setup wizard of a new clinic is pushed; with `serverUrl`, the clinic is created in
    // that (empty) server database.
    void openSetupWizard(const QString &serverUrl = {});
    // `screen` is popped when it is the top one; when it is the last, the home screen
    // replaces it. A screen below the top one waits until it is uncovered.
    void closeScreen(QWidget *screen);
    // `page` (if any) is pushed over the current screen.
    void pushPage(QWidget *page);

    // How long closing the window waits for a save that is still running.
    static constexpr int kCloseWaitMs = 10000;
    // True while a close waits for running saves.
    bool isClosingAfterWork() const { return m_closePending; }

signals:
    void currentScreenChanged(QWidget *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectScreen(QWidget *screen);
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    TitleBar *m_titleBar;
    QStackedWidget *m_stack;
    bool m_cursorOverridden = false;
    bool m_closePending = false;
};

} // namespace kavoru::ui
