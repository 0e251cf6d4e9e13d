/*
 * Runs the main window: a title bar, a notice for waits on the clinic database, and a stack of
 * screens whose top one is visible. A screen enters through push() or replaceAll(), and both first
 * pass it to connectScreen(), which ties its signals to the frame's slots. Those slots then change
 * the stack again, so navigation is a loop from screen signal to frame to next screen. Removed
 * screens are deleted later, because the signal that led to their removal may still be running in
 * them. The window also handles resizing at its own edges and delays its closing while work is
 * pending.
 */
#include "app/application_frame.h"

#include "access/doctor_profile_screen.h"
#include "app/admin_dashboard_screen.h"
#include "app/my_app.h"
#include "app/title_bar.h"
#include "app/welcome_screen.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/busy_wait.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "records/prescriptions_list_screen.h"
#include "records/special_prescriptions_screen.h"
#include "widgets/busy_notice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace kavoru::ui {
namespace {
constexpr int kResizeMargin = 6;
}

ApplicationFrame::ApplicationFrame(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("applicationFrame"));
    setWindowTitle(QStringLiteral("Kavoru System"));
    setMinimumSize(640, 480);
    resize(1280, 800);

    m_titleBar = new TitleBar(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("screenStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    // Over every screen: the work waits for a clinic file another computer holds, or for a
    // clinic server that is not answering.
    auto *busy = new BusyNotice(this);
    // BusyWatch only reports that the waiting state changed, so the kind of wait is read here and
    // handed over before the waiting flag.
    connect(&db::BusyWatch::instance(), &db::BusyWatch::waitingChanged, busy, [busy](bool waiting) {
        busy->setServerAway(db::BusyWatch::instance().isWaitingForServer());
        busy->setWaiting(waiting);
    });
    connect(busy, &BusyNotice::stopRequested, this, [] { db::BusyWatch::instance().cancelWaits(); });
    layout->addWidget(busy);
    layout->addWidget(m_stack, 1);

    // The index the stack sends is dropped; listeners get the widget itself.
    connect(m_stack, &QStackedWidget::currentChanged, this, [this] { emit currentScreenChanged(currentScreen()); });
    // Edge resizing of the frameless window.
    qApp->installEventFilter(this);
}

ApplicationFrame *ApplicationFrame::of(const QWidget *widget)
{
    // The walk starts at the widget itself and also crosses from a dialog to its parent, so a
    // dialog opened over a screen still finds the frame. A null widget skips the loop and gives
    // nullptr.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<ApplicationFrame *>(const_cast<QWidget *>(w)))
            return frame;
    return nullptr;
}

// Must run once per screen: the connections aren't unique, so a second call would make every
// signal act twice. The casts also accept subclasses, and the first branch that matches wins.
void ApplicationFrame::connectScreen(QWidget *screen)
{
    // Binds the screen to its own closing signal, so closeScreen() learns which screen asked.
    const auto closes = [this](QWidget *closing) { return [this, closing] { closeScreen(closing); }; };
    if (auto *welcome = qobject_cast<WelcomeScreen *>(screen)) {
        connect(welcome, &WelcomeScreen::clinicOpened, this, &ApplicationFrame::openClinic);
        connect(welcome, &WelcomeScreen::setupRequested, this, &ApplicationFrame::openSetupWizard);
    } else if (auto *wizard = qobject_cast<DoctorProfileScreen *>(screen)) {
        connect(wizard, &DoctorProfileScreen::clinicOpened, this, &ApplicationFrame::openClinic);
        connect(wizard, &DoctorProfileScreen::closed, this, closes(wizard));
    } else if (auto *dashboard = qobject_cast<AdminDashboardScreen *>(screen)) {
        connect(dashboard, &AdminDashboardScreen::loggedOut, this, &ApplicationFrame::showHome);
        connect(dashboard, &AdminDashboardScreen::pageOpened, this, &ApplicationFrame::pushPage);
    } else if (auto *list = qobject_cast<PrescriptionsListScreen *>(screen)) {
        connect(list, &PrescriptionsListScreen::pageOpened, this, &ApplicationFrame::pushPage);
        connect(list, &PrescriptionsListScreen::closed, this, closes(list));
    } else if (auto *special = qobject_cast<SpecialPrescriptionsScreen *>(screen)) {
        connect(special, &SpecialPrescriptionsScreen::pageOpened, this, &ApplicationFrame::pushPage);
    } else if (auto *prescription = qobject_cast<PrescriptionDesignScreen *>(screen)) {
        connect(prescription, &PrescriptionDesignScreen::closed, this, closes(prescription));
    }
}

void ApplicationFrame::pushPage(QWidget *page)
{
    if (page)
        push(page);
}

void ApplicationFrame::openClinic(const QString &dbPath)
{
    // Created without a parent; the stack takes ownership when the screen is added.
    replaceAll(new AdminDashboardScreen(dbPath));
}

void ApplicationFrame::showHome()
{
    replaceAll(MyApp::createHomeScreen());
}

void ApplicationFrame::openSetupWizard(const QString &serverUrl)
{
    auto *wizard = new DoctorProfileScreen;
    if (!serverUrl.isEmpty())
        wizard->useServerDatabase(serverUrl);
    push(wizard);
}

void ApplicationFrame::closeScreen(QWidget *screen)
{
    // A screen already taken off the stack can still emit before its deferred deletion; its
    // request is ignored here.
    if (!screen || m_stack->indexOf(screen) < 0)
        return;
    // The last screen can't be popped, as that would leave the window empty.
    if (m_stack->count() == 1) {
        showHome();
        return;
    }
    // Only the top screen can close itself; one below waits until it is uncovered.
    if (screen == m_stack->widget(m_stack->count() - 1))
        pop();
}

void ApplicationFrame::closeEvent(QCloseEvent *event)
{
    // A save that is still running finishes first (its PDF too), for at most kCloseWaitMs.
    if (PendingWork::count() > 0 && !m_closePending) {
        event->ignore();
        // Stays set, so the close() called by the timer or by the idle signal skips this block and
        // reaches the base class, even if work is still counted.
        m_closePending = true;
        // Blocks input to the screens, so the user can't start further work while the window
        // waits.
        setEnabled(false);
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] {
            diagnostics::logError(QStringLiteral("Closing with work still running: "),
                                  QString::number(PendingWork::count()));
            close();
        });
        connect(PendingWork::notifier(), &PendingWorkNotifier::idle, this, [this] { close(); });
        deadline->start(kCloseWaitMs);
        return;
    }
    QWidget::closeEvent(event);
}

void ApplicationFrame::push(QWidget *screen)
{
    connectScreen(screen);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
}

void ApplicationFrame::pop()
{
    if (m_stack->count() <= 1)
        return;
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    // removeWidget() only takes the widget out of the stack and doesn't delete it, hence the
    // explicit hide and deferred deletion.
    m_stack->removeWidget(top);
    top->hide();
    top->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

void ApplicationFrame::replaceAll(QWidget *screen)
{
    connectScreen(screen);
    m_stack->addWidget(screen);
    // The new screen becomes current before the old ones go, so currentScreenChanged is emitted
    // for it alone and not for each old screen uncovered on the way.
    m_stack->setCurrentWidget(screen);
    // The new screen was added last, so removing index 0 until one is left takes out only the old
    // ones.
    while (m_stack->count() > 1) {
        QWidget *old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

QWidget *ApplicationFrame::currentScreen() const
{
    return m_stack->currentWidget();
}

int ApplicationFrame::depth() const
{
    return m_stack->count();
}

Qt::Edges ApplicationFrame::edgesAt(const QPoint &globalPos) const
{
    Qt::Edges edges;
    if (isMaximized() || isFullScreen())
        return edges;
    // Needs global coordinates, since the event's local position is relative to the child that
    // received it.
    const QPoint p = mapFromGlobal(globalPos);
    if (p.x() < 0 || p.y() < 0 || p.x() >= width() || p.y() >= height())
        return edges;
    // Two edges can combine into a corner. In a 1280 x 800 window, x = 1276 is at least 1274 and y
    // = 3 is below 6, which gives right and top.
    if (p.x() < kResizeMargin)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - kResizeMargin)
        edges |= Qt::RightEdge;
    if (p.y() < kResizeMargin)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool ApplicationFrame::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // The application filter sees events of other windows and of objects that aren't widgets;
    // those pass through untouched.
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges = edgesAt(mouse->globalPosition().toPoint());

    // With a button held the cursor is left alone, so a drag that crosses an edge doesn't change
    // it.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        // Override cursors form a stack in Qt. One is pushed on reaching an edge, changed while
        // moving along edges, and restored once on leaving, so the pushes and restores stay
        // balanced.
        if (edges && !m_cursorOverridden) {
            QApplication::setOverrideCursor(shape);
            m_cursorOverridden = true;
        } else if (edges && m_cursorOverridden) {
            QApplication::changeOverrideCursor(shape);
        } else if (!edges && m_cursorOverridden) {
            QApplication::restoreOverrideCursor();
            m_cursorOverridden = false;
        }
    } else if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        // A press that starts a resize is swallowed, so the widget under the edge isn't clicked
        // too. If the platform can't start one, the press goes on as usual.
        if (QWindow *handle = windowHandle(); handle && handle->startSystemResize(edges))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kavoru::ui
