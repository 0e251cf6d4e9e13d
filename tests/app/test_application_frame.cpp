/*
 * Drives a real application frame with real screens and checks its stack of screens through
 * depth() and currentScreen(). One clinic database is created before the first test, and the
 * screens that need data are built on its path. Navigation is triggered from the screen's side, by
 * clicking its back button or emitting its signal, so the tests cover the connections the frame
 * makes when a screen is pushed. The data-driven tests run once per row with a new frame each
 * time, and the last test covers closing the window while work is pending.
 */
#include "access/doctor_profile_screen.h"
#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/welcome_screen.h"
#include "core/async.h"
#include "data/connection.h"
#include "records/prescriptions_list_screen.h"
#include "records/record_widgets.h"
#include "records/special_prescriptions_screen.h"
#include "support/ui_test_support.h"

#include <QAbstractButton>
#include <QPointer>
#include <QtTest>

using namespace kavoru;

class TestApplicationFrame : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Set in initTestCase and only read afterwards; make() must not be used for a database screen
    // before that.
    QString m_db;

    // A screen of the kind the frame is told to show, as the program makes it.
    QWidget *make(const QString &kind)
    {
        if (kind == QLatin1String("welcome"))
            return new ui::WelcomeScreen;
        if (kind == QLatin1String("setup wizard"))
            return new ui::DoctorProfileScreen;
        if (kind == QLatin1String("dashboard"))
            return new ui::AdminDashboardScreen(m_db);
        if (kind == QLatin1String("patient history"))
            return new ui::PrescriptionsListScreen(m_db,
                                                   ui::PrescriptionsListScreen::History{QStringLiteral("Zarmina")});
        if (kind == QLatin1String("special prescriptions"))
            return new ui::SpecialPrescriptionsScreen(m_db);
        // The 1 is the id of the prescription inserted in initTestCase, as it is for the renewal
        // page below.
        if (kind == QLatin1String("opened prescription"))
            return ui::recordwidgets::createDesignPage(m_db, 1, this, [] {});
        if (kind == QLatin1String("renewal"))
            return ui::recordwidgets::createRenewalPage(m_db, 1, this, [] {});
        // An unknown kind gives null, so a new row in a data function needs a matching branch
        // here.
        return nullptr;
    }

    // The user leaves `screen` by its back button, once the screen shows it.
    static bool goBack(QWidget *screen)
    {
        QAbstractButton *back = nullptr;
        // qWaitFor keeps processing events between checks, so a screen that builds its content
        // later still gets up to 5000 ms to show a button under either name.
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const char *name : {"backButton", "headerBackButton"}) {
                    back = screen->findChild<QAbstractButton *>(QString::fromLatin1(name));
                    // Visibility is measured relative to the screen, not to the display, so the
                    // button of a screen covered by another one still counts. The test that leaves
                    // the lower screen first depends on this.
                    if (back && back->isVisibleTo(screen))
                        return true;
                }
                return false;
            },
            5000);
        // The wait succeeds only right after a visible button was stored, so back is not null
        // here. On a timeout nothing is clicked and the false result fails the caller's QVERIFY.
        if (shown)
            back->click();
        return shown;
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        m_db = test::createClinic(m_env.path(QStringLiteral("clinic.db")), "doctor", "secret");
        // The explicit id 1 and the name Zarmina must match what make() passes to the prescription
        // pages and the patient history.
        db::Connection::open(m_db, db::Connection::Mode::OpenExisting)
            .exec(QStringLiteral("INSERT INTO prescriptions (id, patient_name, diagnosis, visit_date) "
                                 "VALUES (1, 'Zarmina', 'fever', '1403/09/27')"));
    }

    // A page left by its back button goes from the top of the stack; one below it waits until
    // it is uncovered; the last screen left shows the home screen.
    void backClosesTheTopScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("setup wizard") << "setup wizard";
        QTest::newRow("patient history") << "patient history";
        QTest::newRow("opened prescription") << "opened prescription";
        QTest::newRow("renewal") << "renewal";
    }
    void backClosesTheTopScreen()
    {
        QFETCH(QString, kind);
        ui::ApplicationFrame frame;
        frame.show();
        // QPointer turns null when its widget is destroyed, which lets the test observe deletion
        // without holding a dangling pointer.
        QPointer<QWidget> home = make(QStringLiteral("welcome"));
        frame.push(home);
        QPointer<QWidget> below = make(kind);
        QPointer<QWidget> top = make(kind);
        QVERIFY(below && top);
        frame.push(below);
        frame.push(top);
        QCOMPARE(frame.depth(), 3);
        // Leaving the covered screen changes nothing yet: the depth stays 3 and the top screen
        // stays current. The whole sequence of depths is 3, 3, 2, 1.
        QVERIFY(goBack(below));
        QCOMPARE(frame.depth(), 3);
        QCOMPARE(frame.currentScreen(), top.data());
        QVERIFY(goBack(top));
        QCOMPARE(frame.depth(), 2);
        QCOMPARE(frame.currentScreen(), below.data());
        // Polled because the popped screen may be destroyed only after control returns to the
        // event loop, later than the drop in depth.
        QTRY_VERIFY(top.isNull());
        QVERIFY(goBack(below));
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(frame.currentScreen(), home.data());

        QPointer<QWidget> alone = make(kind);
        // The stack now holds this one screen with no home below it, so leaving it must bring up a
        // new welcome screen: the depth stays 1 instead of falling to 0.
        frame.replaceAll(alone);
        QVERIFY(goBack(alone));
        QCOMPARE(frame.depth(), 1);
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(frame.currentScreen()));
        QVERIFY(frame.currentScreen() != home.data());
    }

    // A screen that opens a page asks the frame, which pushes it; no page, no push.
    void pagesArePushed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dashboard") << "dashboard";
        QTest::newRow("patient history") << "patient history";
        QTest::newRow("special prescriptions") << "special prescriptions";
    }
    void pagesArePushed()
    {
        QFETCH(QString, kind);
        ui::ApplicationFrame frame;
        QWidget *screen = make(kind);
        frame.push(screen);
        // Qt signals are public, so the test can emit them in the screen's place. The cast picks
        // the class that matches the row, since each class declares its own pageOpened.
        const auto open = [&](QWidget *page) {
            if (auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(screen))
                emit dashboard->pageOpened(page);
            else if (auto *list = qobject_cast<ui::PrescriptionsListScreen *>(screen))
                emit list->pageOpened(page);
            else if (auto *special = qobject_cast<ui::SpecialPrescriptionsScreen *>(screen))
                emit special->pageOpened(page);
        };
        // The null page comes first, while the depth is still 1, so a wrong push would show up as
        // 2.
        open(nullptr);
        QCOMPARE(frame.depth(), 1);
        auto *page = new QWidget;
        open(page);
        QCOMPARE(frame.depth(), 2);
        QCOMPARE(frame.currentScreen(), page);
    }

    // A login or a finished setup opens the clinic's dashboard in place of every screen;
    // logging out of it shows the home screen.
    void clinicOpensAndLogsOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("login from the welcome screen") << "welcome";
        QTest::newRow("setup wizard finished") << "setup wizard";
    }
    void clinicOpensAndLogsOut()
    {
        QFETCH(QString, kind);
        ui::ApplicationFrame frame;
        frame.push(make(QStringLiteral("welcome")));
        QWidget *screen = make(kind);
        // Two screens are stacked before the signal, so the later depth of 1 shows that the
        // dashboard replaced both and was not pushed as a third.
        frame.push(screen);
        if (auto *welcome = qobject_cast<ui::WelcomeScreen *>(screen))
            emit welcome->clinicOpened(m_db);
        else if (auto *wizard = qobject_cast<ui::DoctorProfileScreen *>(screen))
            emit wizard->clinicOpened(m_db);
        auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(frame.currentScreen());
        // The cast gives null for any other screen, and QVERIFY returns from the test before the
        // pointer is used.
        QVERIFY(dashboard);
        QCOMPARE(dashboard->dbPath(), m_db);
        QCOMPARE(frame.depth(), 1);
        emit dashboard->loggedOut();
        QCOMPARE(frame.depth(), 1);
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(frame.currentScreen()));
    }

    // A new clinic asked for on the welcome screen: the frame pushes the setup wizard, for a
    // file or for the empty database of a clinic server.
    void setupWizardIsPushed_data()
    {
        QTest::addColumn<QString>("serverUrl");
        // An empty URL stands for a clinic file; the expected isServerDatabase() value is derived
        // from it.
        QTest::newRow("clinic file") << QString();
        QTest::newRow("clinic server") << "postgresql://kavoru@127.0.0.1:5432/clinic";
    }
    void setupWizardIsPushed()
    {
        QFETCH(QString, serverUrl);
        ui::ApplicationFrame frame;
        auto *welcome = new ui::WelcomeScreen;
        frame.push(welcome);
        emit welcome->setupRequested(serverUrl);
        QCOMPARE(frame.depth(), 2);
        auto *wizard = qobject_cast<ui::DoctorProfileScreen *>(frame.currentScreen());
        QVERIFY(wizard);
        QCOMPARE(wizard->isServerDatabase(), !serverUrl.isEmpty());
        if (!serverUrl.isEmpty())
            QCOMPARE(wizard->dbFolder(), serverUrl);
    }

    // Closing the window while a save runs waits until it ended.
    void closingWaitsForRunningWork()
    {
        ui::ApplicationFrame frame;
        frame.push(new QWidget);
        frame.show();
        // The window must really be on screen first, otherwise the later visibility checks would
        // say nothing about closing.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        PendingWork::begin();
        // close() returns false when the close event is refused, while the frame remembers the
        // request in isClosingAfterWork().
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        QVERIFY(frame.isClosingAfterWork());
        // Runs the event loop for 50 ms with the work still pending, to catch a frame that closes
        // on a later event without waiting for the end.
        QTest::qWait(50);
        QVERIFY(frame.isVisible());
        PendingWork::end();
        // No second close() is made: the remembered request alone has to hide the window once the
        // pending count falls back to 0.
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(PendingWork::count(), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestApplicationFrame)
#include "test_application_frame.moc"
