/*
 * Runs the start-up path against a real window and checks what the user would then see: language,
 * reading direction, title bar, fonts and the stack of screens. The tests go through start(),
 * which stores a locale if given one, initialises the application, then creates and shows the
 * frame. Each test makes its TestEnvironment before the frame, so by reverse destruction the
 * environment outlives the window. Window and layout changes arrive through the event loop, which
 * is why those checks poll with QTRY_VERIFY.
 */
#include "app/application_frame.h"
#include "app/my_app.h"
#include "app/title_bar.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "support/ui_test_support.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace kavoru;

class TestStartup : public QObject
{
    Q_OBJECT
private:
    // Starts the program's window as main() does, with `stored` in the preferences store.
    std::unique_ptr<ui::ApplicationFrame> start(const std::optional<QString> &stored)
    {
        // This has to come before initialise(), which picks the start language from the store.
        // With nullopt nothing is written, which is how the first-launch case is made.
        if (stored)
            prefs::setLocale(*stored);
        ui::MyApp::initialise(*qApp);
        std::unique_ptr<ui::ApplicationFrame> frame(ui::MyApp::createMainWindow());
        frame->show();
        // QVERIFY cannot stand here: it expands to a plain return, and this function returns a
        // pointer. A timeout therefore only warns and the test goes on.
        if (!QTest::qWaitForWindowExposed(frame.get()))
            qWarning("window not exposed");
        return frame;
    }

private slots:
    void languageAtStart_data()
    {
        QTest::addColumn<bool>("hasStored");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("first launch") << false << QString() << QStringLiteral("fa") << true;
        QTest::newRow("Pashto") << true << QStringLiteral("ps") << QStringLiteral("ps") << true;
        // A stored code the program has no language for ends in English, not in the "fa" of a
        // first launch.
        QTest::newRow("unknown code") << true << QStringLiteral("de") << QStringLiteral("en") << false;
        QTest::newRow("English") << true << QStringLiteral("en") << QStringLiteral("en") << false;
    }
    void languageAtStart()
    {
        QFETCH(bool, hasStored);
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        test::TestEnvironment env;
        auto frame = start(hasStored ? std::optional<QString>(stored) : std::nullopt);

        QCOMPARE(i18n::currentLanguage(), language);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Kavoru System"));
        QVERIFY(frame->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(frame->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(frame->titleBar()->height(), 36);
        QCOMPARE(frame->titleBar()->titleLabel()->text(), i18n::tr("app_title"));
        // Start-up does not rewrite what is stored.
        QCOMPARE(prefs::locale().has_value(), hasStored);

        // Qt's own captions: Dari for Pashto and Dari, English otherwise.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        // translate() hands back the source text when no translator knows it, so an unchanged
        // "Cancel" means English; in the right-to-left rows it has to differ.
        QCOMPARE(cancel != QLatin1String("Cancel"), rightToLeft);
        QVERIFY(test::controlsWithoutAccessibleName(frame.get()).isEmpty());
    }

    // A change at run time re-lays out and re-labels what is shown, without a restart.
    void languageChangeAtRunTime()
    {
        test::TestEnvironment env;
        auto frame = start(QStringLiteral("fa"));
        // Taken before the change and read after it, so this same label object must have received
        // the new text.
        QLabel *title = frame->titleBar()->titleLabel();
        const QString dariClose = frame->titleBar()->closeButton()->toolTip();
        ui::MyApp::setLanguage(QStringLiteral("en"));
        QCOMPARE(frame->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(frame->titleBar()->closeButton()->toolTip(), QStringLiteral("Close"));
        QVERIFY(dariClose != QStringLiteral("Close"));
        QCOMPARE(title->text(), i18n::tr("app_title"));
        // start() stored "fa", so finding "en" here shows that setLanguage() also writes the
        // preference.
        QCOMPARE(*prefs::locale(), QStringLiteral("en"));
        // Title bar buttons follow the direction: close is at the far end of the reading order.
        QTRY_VERIFY(frame->titleBar()->closeButton()->x() > frame->titleBar()->minimizeButton()->x());
        ui::MyApp::setLanguage(QStringLiteral("ps"));
        QCOMPARE(frame->layoutDirection(), Qt::RightToLeft);
        QTRY_VERIFY(frame->titleBar()->closeButton()->x() < frame->titleBar()->minimizeButton()->x());
    }

    void titleBarButtons()
    {
        test::TestEnvironment env;
        auto frame = start(QStringLiteral("en"));
        ui::TitleBar *bar = frame->titleBar();
        // The point is the middle of the bar: 18 is half of its 36-pixel height.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 18));
        QTRY_VERIFY(frame->isMaximized());
        QCOMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
        bar->maximizeButton()->click();
        QTRY_VERIFY(!frame->isMaximized());
        bar->closeButton()->click();
        QTRY_VERIFY(!frame->isVisible());
    }

    // "Bahij" falls back to the bundled Vazirmatn, "Segoe UI" to the system's sans font.
    void fonts()
    {
        test::TestEnvironment env;
        auto frame = start(QStringLiteral("en"));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Bahij"))).family(), QStringLiteral("Vazirmatn"));
        const QString clock = QFontInfo(QFont(QStringLiteral("Segoe UI"))).family();
        QVERIFY2(!clock.isEmpty() && clock != QStringLiteral("Vazirmatn"), qPrintable(clock));
        // Pashto letters have glyphs in the local-script font.
        const QFontMetrics metrics{QFont(QStringLiteral("Bahij"))};
        // Each of these letters is one UTF-16 unit, so walking the string by QChar tests whole
        // letters.
        for (QChar c : QStringLiteral("ټډړښږځڅګڼېۍ"))
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
    }

    void screenStack()
    {
        test::TestEnvironment env;
        auto frame = start(QStringLiteral("en"));
        QCOMPARE(frame->depth(), 1);
        // QPointer turns null when its widget is destroyed, which lets the end of the test see
        // that replaceAll() deletes the old screen.
        QPointer<QWidget> home = frame->currentScreen();
        auto *page = new QWidget;
        frame->push(page);
        QCOMPARE(frame->currentScreen(), page);
        QCOMPARE(ui::ApplicationFrame::of(page), frame.get());
        frame->pop();
        QCOMPARE(frame->currentScreen(), home.data());
        frame->pop(); // the last screen stays
        QCOMPARE(frame->depth(), 1);
        auto *other = new QWidget;
        frame->replaceAll(other);
        QCOMPARE(frame->depth(), 1);
        QCOMPARE(frame->currentScreen(), other);
        QTRY_VERIFY(home.isNull());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStartup test;
    // qExec() returns non-zero when a test failed, and that becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "test_startup.moc"
