/*
 * Checks the texts, ticking, repainting and layout of the live clock widget against a clock that
 * stands still until a test moves it. ManualClock is installed once for the whole run through the
 * seam the widget reads its time from, so a test sets m_clock.now first and then builds or watches
 * a widget. PaintCounter listens in on single widgets to show which of them a tick repaints.
 */
#include "app/live_clock_widget.h"
#include "app/my_app.h"
#include "core/seams.h"
#include "support/ui_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

using namespace kavoru;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // A filter sees the events of this one widget, not those of its children, so host, label and
    // clock can be counted apart.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

// A clock the test moves by hand; read from the UI thread only.
struct ManualClock {
    QDateTime now;
    void install()
    {
        // The function holds a pointer to this object, so the object must stay in place while it
        // is installed; cleanupTestCase takes it out again.
        seams::setNow([this] { return now; });
    }
};

} // namespace

class TestLiveClock : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    ManualClock m_clock;

private slots:
    void initTestCase()
    {
        test::initUiTests();
        m_clock.install();
    }
    void cleanupTestCase() { seams::setNow({}); }
    // Needed before each row, because texts() ends with "fa" set.
    void init() { ui::MyApp::setLanguage(QStringLiteral("en")); }

    void texts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shamsi");
        QTest::addColumn<QString>("gregorian");
        // Hour 0 is written as 12 AM. The date lies 15 days after the next row's 21 December, the
        // first of the month, and so is its 16th.
        QTest::newRow("just after midnight")
            << QDateTime(QDate(2025, 1, 5), QTime(0, 0, 5)) << QStringLiteral("12:00:05 AM")
            << QStringLiteral("1403 مرغومی 16") << QStringLiteral("2025 / 01 / 05");
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 21), QTime(13, 7, 9)) << QStringLiteral("01:07:09 PM")
                                   << QStringLiteral("1403 مرغومی 1") << QStringLiteral("2024 / 12 / 21");
        // Noon is 12 PM, and 21 March opens the year 1404. The row below is the second before that
        // day begins, on the 30th of the last month, which has 30 days only in a leap year.
        QTest::newRow("new year") << QDateTime(QDate(2025, 3, 21), QTime(12, 0, 0)) << QStringLiteral("12:00:00 PM")
                                  << QStringLiteral("1404 وري 1") << QStringLiteral("2025 / 03 / 21");
        QTest::newRow("last day of the year")
            << QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59)) << QStringLiteral("11:59:59 PM")
            << QStringLiteral("1403 کب 30") << QStringLiteral("2025 / 03 / 20");
    }
    void texts()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, time);
        QFETCH(QString, shamsi);
        QFETCH(QString, gregorian);
        m_clock.now = now;
        ui::LiveClockWidget clock;
        QCOMPARE(clock.timeText(), time);
        QCOMPARE(clock.shamsiText(), shamsi);
        QCOMPARE(clock.gregorianText(), gregorian);
        QCOMPARE(ui::LiveClockWidget::convertToShamsi(now), shamsi);

        // The language changes nothing: Latin digits, "AM"/"PM", the same order.
        for (const char *language : {"ps", "fa"}) {
            ui::MyApp::setLanguage(QString::fromLatin1(language));
            ui::LiveClockWidget other;
            QCOMPARE(other.timeText(), time);
            QCOMPARE(other.shamsiText(), shamsi);
            QCOMPARE(other.gregorianText(), gregorian);
        }
    }

    // Each second the clock reads the time again and repaints itself -- only itself.
    void ticksAndRepaintsOnlyItself()
    {
        m_clock.now = QDateTime(QDate(2025, 1, 5), QTime(9, 15, 0));
        QWidget host;
        host.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&host);
        auto *label = new QLabel(QStringLiteral("Current time"), &host);
        auto *clock = new ui::LiveClockWidget(&host);
        layout->addWidget(label);
        layout->addWidget(clock);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(clock->isTicking());
        // Lets the first paints pass, so the counters attached next see only what the ticks cause.
        QTest::qWait(50);

        PaintCounter hostPaints(&host);
        PaintCounter labelPaints(label);
        PaintCounter clockPaints(clock);
        const QRect geometry = clock->geometry();
        m_clock.now = m_clock.now.addSecs(1);
        // The manual clock does not run on, so this text can appear only if the widget reads the
        // time again by itself. The limit leaves room for more than one tick.
        QTRY_COMPARE_WITH_TIMEOUT(clock->timeText(), QStringLiteral("09:15:01 AM"), 2500);
        m_clock.now = m_clock.now.addSecs(1);
        QTRY_COMPARE_WITH_TIMEOUT(clock->timeText(), QStringLiteral("09:15:02 AM"), 2500);
        // The text can change before its paint event arrives, so the count is polled.
        QTRY_VERIFY(clockPaints.count >= 2);
        // Qt also paints what lies beneath a widget that is not opaque, so the host stays at 0
        // only if the clock fills its own area.
        QCOMPARE(hostPaints.count, 0);
        QCOMPARE(labelPaints.count, 0);
        QCOMPARE(clock->geometry(), geometry);

        // Hidden, the clock stops; shown again, it is up to date at once.
        clock->hide();
        QVERIFY(!clock->isTicking());
        m_clock.now = m_clock.now.addSecs(60);
        clock->show();
        QVERIFY(clock->isTicking());
        // 09:15:02 and 60 seconds. Compared without waiting, so showing the widget has to refresh
        // it before any tick.
        QCOMPARE(clock->timeText(), QStringLiteral("09:16:02 AM"));
    }

    // At the hinted width the texts fit in the hinted height; at the minimum width, which must be
    // smaller, the widget has to ask for more height.
    void narrowPlaceStacksTheDates()
    {
        m_clock.now = QDateTime(QDate(2025, 1, 5), QTime(9, 15, 0));
        ui::LiveClockWidget clock;
        const QSize line = clock.sizeHint();
        QCOMPARE(clock.heightForWidth(line.width()), line.height());
        QVERIFY(clock.heightForWidth(clock.minimumSizeHint().width()) > line.height());
        QVERIFY(clock.minimumSizeHint().width() < line.width());
    }
};

// The application object has to exist before any widget and outlive them, so it is made before the
// test object.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestLiveClock test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_live_clock.moc"
