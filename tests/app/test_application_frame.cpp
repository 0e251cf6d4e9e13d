#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/welcome_screen.h"
#include "core/async.h"
#include "support/ui_test_support.h"

#include <QPointer>
#include <QtTest>

using namespace kavoru;

namespace {

// A screen that reports what happened, as the real ones do.
class ReportingScreen : public QWidget
{
    Q_OBJECT
signals:
    void clinicOpened(const QString &dbPath);
    void closed();
    void loggedOut();
};

} // namespace

class TestApplicationFrame : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void initTestCase() { test::initUiTests(); }

    // Screens signal; the frame decides what comes next.
    void screensSignalTheFrameNavigates()
    {
        ui::ApplicationFrame frame;
        auto *below = new ReportingScreen;
        frame.push(below);
        auto *page = new ReportingScreen;
        frame.push(page);
        QCOMPARE(frame.depth(), 2);
        // Only the top screen closes itself.
        emit below->closed();
        QCOMPARE(frame.depth(), 2);
        emit page->closed();
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(frame.currentScreen(), below);

        const QString db = test::createClinic(m_env.path(QStringLiteral("clinic.db")), "doctor", "secret");
        emit below->clinicOpened(db);
        auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(frame.currentScreen());
        QVERIFY(dashboard);
        QCOMPARE(dashboard->dbPath(), db);
        QCOMPARE(frame.depth(), 1);
        emit dashboard->loggedOut();
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(frame.currentScreen()));
        // The last screen closing shows the home screen.
        auto *alone = new ReportingScreen;
        frame.replaceAll(alone);
        emit alone->closed();
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(frame.currentScreen()));
    }

    // Closing the window while a save runs waits until it ended.
    void closingWaitsForRunningWork()
    {
        ui::ApplicationFrame frame;
        frame.push(new QWidget);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        PendingWork::begin();
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        QVERIFY(frame.isClosingAfterWork());
        QTest::qWait(50);
        QVERIFY(frame.isVisible());
        PendingWork::end();
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(PendingWork::count(), 0);
    }
};

QTEST_MAIN(TestApplicationFrame)
#include "test_application_frame.moc"
