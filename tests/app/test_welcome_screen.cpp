/*
 * Drives the welcome screen through its own buttons, menus and boxes and checks the outcome in the
 * widgets, the preferences store and the file system. One environment serves the whole run; init()
 * resets preferences, language, queued file-dialog answers and the address source before each
 * test, and cleanup() drops the frame. open() builds a frame around a new screen and waits for the
 * recent list, so what the screen reads at creation must be set up before it. Dialogs are found by
 * object name among the top-level windows, and their closing is polled.
 */
#include "access/doctor_profile_screen.h"
#include "access/login_dialog.h"
#include "app/application_frame.h"
#include "app/my_app.h"
#include "app/welcome_screen.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "core/version.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace kavoru;

class TestWelcomeScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Owns the window of the running test. It is declared after m_env, so even without cleanup()
    // it would be destroyed first.
    std::unique_ptr<ui::ApplicationFrame> m_frame;

    // A fresh frame with a welcome screen whose recent list has been read.
    ui::WelcomeScreen *open(int width = 1280)
    {
        // Assigning destroys the frame of an earlier open() in the same test, so widgets taken
        // from that frame must not be used afterwards.
        m_frame = std::make_unique<ui::ApplicationFrame>();
        auto *welcome = new ui::WelcomeScreen;
        m_frame->push(welcome);
        m_frame->resize(width, 800);
        m_frame->show();
        if (!QTest::qWaitForWindowExposed(m_frame.get()))
            qWarning("window not exposed");
        // The recent list is read asynchronously. Waiting here lets callers count tiles right
        // after open() without polling.
        if (!QTest::qWaitFor([welcome] { return !welcome->isLoading(); }))
            qWarning("recent list not loaded");
        return welcome;
    }

    QList<QPushButton *> tiles(ui::WelcomeScreen *w)
    {
        // The tests index this list by entry: tiles(w)[0] belongs to the first stored database.
        return w->findChildren<QPushButton *>(QStringLiteral("recentTile"));
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        test::initUiTests();
    }
    void init()
    {
        // The store is cleared before the language is set, because setLanguage() stores the
        // locale; the other way round would wipe it again. Each test thus starts with "en" stored
        // and no recent databases.
        prefs::clearAll();
        ui::MyApp::setLanguage(QStringLiteral("en"));
        ui::filedialogs::clearTestState();
        // An empty list stands for a machine without a network, so results do not depend on the
        // computer running the tests. A test that needs addresses installs its own function before
        // it creates the screen.
        kavoru::seams::setNetworkAddresses([] { return QList<seams::InterfaceAddress>{}; });
    }
    void cleanup()
    {
        // The frame goes while the test's address function is still installed; only then is that
        // function taken out.
        m_frame.reset();
        kavoru::seams::setNetworkAddresses({});
    }
    // By now cleanup() has destroyed the last frame, so no window made by open() outlives the
    // environment.
    void cleanupTestCase() { m_env.reset(); }

    void emptyStoreShowsNoHistory()
    {
        ui::WelcomeScreen *w = open();
        auto *noHistory = w->findChild<QLabel *>(QStringLiteral("noHistoryLabel"));
        // isVisible() is true only if the parents are shown as well, which open() has seen to.
        QVERIFY(noHistory->isVisible());
        QCOMPARE(noHistory->text(), i18n::tr("no_history"));
        QVERIFY(tiles(w).isEmpty());
        QVERIFY(test::controlsWithoutAccessibleName(w).isEmpty());
    }

    void entriesAreParsed()
    {
        // A stored entry is "name|path". The middle one has no separator, so its whole text
        // becomes the name and its path stays empty; it still gets a tile.
        prefs::setRecentDatabases({QStringLiteral("Kabul|C:/clinics/kabul.db"), QStringLiteral("no separator here"),
                                   QStringLiteral("ډاکټر احمد|/data/a.db")});
        ui::WelcomeScreen *w = open();
        const auto entries = w->recentDatabases();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QStringLiteral("Kabul"));
        QCOMPARE(entries[0].path, QStringLiteral("C:/clinics/kabul.db"));
        QCOMPARE(entries[1].name, QStringLiteral("no separator here"));
        QCOMPARE(entries[1].path, QString());
        QCOMPARE(tiles(w).size(), 3);
        QCOMPARE(tiles(w)[2]->findChild<QLabel *>(QStringLiteral("recentName"))->text(), QStringLiteral("ډاکټر احمد"));
        QVERIFY(test::controlsWithoutAccessibleName(w).isEmpty());
    }

    // Opening the same file twice leaves one entry for it, at the front, named by the file.
    void openingAFileTwice()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("open/clinic one.db")),
                                                QStringLiteral("doc"), QStringLiteral("pw"));
        // The first entry names the same file under another name. After the opens it has to be
        // replaced by one named "clinic one.db", while "Other" keeps its place behind it.
        prefs::setRecentDatabases({QStringLiteral("Old name|") + file, QStringLiteral("Other|/x/other.db")});
        ui::WelcomeScreen *w = open();
        for (int round = 0; round < 2; ++round) {
            // The answer must be queued before the click, since the click asks for a file and
            // takes the queued answer in place of a real dialog.
            ui::filedialogs::queueAnswer(file);
            w->findChild<QPushButton *>(QStringLiteral("openExistingClinicButton"))->click();
            ui::LoginDialog *login = nullptr;
            QTRY_VERIFY((login = test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog"))));
            // Nobody logs in during this test, and yet the file is remembered: picking a valid
            // clinic is enough for the history.
            login->reject();
            QTRY_VERIFY(!test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog")));
        }
        // The queue also recorded what was asked of it, one request per round, so the title and
        // the file extensions can be checked without a native dialog.
        const auto requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].title, i18n::tr("pick_db_dialog_title"));
        QCOMPARE(requests[0].extensions,
                 (QStringList{QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")}));
        // Remembered as the system writes the path; on Windows the entry stored with forward
        // slashes is the same file and goes.
        QTRY_COMPARE(prefs::recentDatabases(),
                     (QStringList{QStringLiteral("clinic one.db|") + QDir::toNativeSeparators(file),
                                  QStringLiteral("Other|/x/other.db")}));
        QTRY_COMPARE(tiles(w).size(), 2);

        // A cancelled dialog changes nothing.
        ui::filedialogs::queueAnswer(QString());
        w->findChild<QPushButton *>(QStringLiteral("openExistingClinicButton"))->click();
        // Polling for the absence of a dialog would succeed at once, so the test first gives a
        // wrongly opened one 50 ms to appear.
        QTest::qWait(50);
        QVERIFY(!test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog")));
    }

    void deleteRemovesFileAndEveryEntry()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("del/clinic.db")), QStringLiteral("doc"),
                                                QStringLiteral("pw"));
        // "A" and "B (Network)" point to one file. Deleting through A's menu has to take both
        // entries away and leave "Keep".
        prefs::setRecentDatabases(
            {QStringLiteral("A|") + file, QStringLiteral("Keep|/x/keep.db"), QStringLiteral("B (Network)|") + file});
        ui::WelcomeScreen *w = open();
        QToolButton *more = tiles(w)[0]->findChild<QToolButton *>(QStringLiteral("recentMoreButton"));
        QAction *remove = more->menu()->findChild<QAction *>(QStringLiteral("recentDeleteAction"));
        QVERIFY(remove);

        // "no" keeps everything.
        remove->trigger();
        // The dialog can be found right after trigger(), so the action must open it without
        // blocking; a nested exec() would hold the test at the line above.
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QVERIFY(confirm->maximumWidth() <= 368);
        QCOMPARE(confirm->noButton()->text(), i18n::tr("no"));
        confirm->noButton()->click();
        QTest::qWait(50);
        QVERIFY(QFile::exists(file));

        remove->trigger();
        // Looked up again because the earlier pointer belongs to the dialog that was answered with
        // "no".
        confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QCOMPARE(confirm->yesButton()->text(), i18n::tr("yes_delete"));
        // The message ends with the entry's name in brackets on a line of its own, so the user
        // sees which of two similar entries is meant.
        QVERIFY(
            confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text().endsWith(QStringLiteral("\n(A)")));
        confirm->yesButton()->click();
        QTRY_COMPARE(prefs::recentDatabases(), QStringList{QStringLiteral("Keep|/x/keep.db")});
        // Not polled: by the time the shortened list is stored, the file has to be gone already.
        QVERIFY(!QFile::exists(file));
        QTRY_COMPARE(tiles(w).size(), 1);

        // An entry whose file is already gone is removed without an error.
        tiles(w)[0]
            ->findChild<QToolButton *>(QStringLiteral("recentMoreButton"))
            ->menu()
            ->findChild<QAction *>(QStringLiteral("recentDeleteAction"))
            ->trigger();
        test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))->yesButton()->click();
        QTRY_VERIFY(prefs::recentDatabases().isEmpty());
        QTRY_VERIFY(w->findChild<QLabel *>(QStringLiteral("noHistoryLabel"))->isVisible());
    }

    void mainButtonsStackWhenNarrow()
    {
        ui::WelcomeScreen *w = open(1280);
        auto *create = w->findChild<QPushButton *>(QStringLiteral("createNewClinicButton"));
        auto *openButton = w->findChild<QPushButton *>(QStringLiteral("openExistingClinicButton"));
        // At 1280 pixels the two buttons stand side by side, 260 wide. At 700 they stand one above
        // the other, 320 wide and with the same left edge. The positions are polled because
        // layouts run from the event loop.
        QTRY_COMPARE(create->y(), openButton->y());
        QCOMPARE(create->width(), 260);
        m_frame->resize(700, 800);
        QTRY_VERIFY(openButton->y() > create->y());
        QCOMPARE(create->width(), 320);
        QCOMPARE(create->x(), openButton->x());
    }

    void languageBoxRelaysOut()
    {
        ui::WelcomeScreen *w = open();
        auto *box = w->findChild<QComboBox *>(QStringLiteral("languageBox"));
        QCOMPARE(box->size(), QSize(110, 30));
        QCOMPARE(box->currentText(), QStringLiteral("English"));
        auto *title = w->findChild<QPushButton *>(QStringLiteral("createNewClinicButton"));
        // The box holds English at 0, Pashto at 1 and Dari at 2. English comes last so that the
        // way back from right to left is tested too.
        for (const auto &[index, code, rtl] :
             {std::tuple{1, "ps", true}, std::tuple{2, "fa", true}, std::tuple{0, "en", false}}) {
            box->setCurrentIndex(index);
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by
            // the user, so the test emits it itself.
            emit box->activated(index);
            QCOMPARE(i18n::currentLanguage(), QString::fromLatin1(code));
            QCOMPARE(*prefs::locale(), QString::fromLatin1(code));
            QCOMPARE(w->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
            QCOMPARE(title->accessibleName(), i18n::tr("create_new_clinic"));
            // Re-labelling the screen must not move the box away from the language just chosen.
            QCOMPARE(box->currentIndex(), index);
        }
    }

    void addressLookup()
    {
        using seams::InterfaceAddress;
        // No network: the searching text stays.
        auto *screen = new ui::WelcomeScreen;
        // The spy is attached after the constructor has returned, so the lookup must report later,
        // through the event loop. The screen is neither pushed nor shown: creating it is enough to
        // start the lookup.
        QSignalSpy done(screen, &ui::WelcomeScreen::addressLookupFinished);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(screen->localIpAddress(), ui::WelcomeScreen::searchingText());
        // This screen was not given to a frame and has no parent, so the test deletes it.
        delete screen;
        ui::WelcomeScreen *w = nullptr;

        // The first IPv4 address in the system's order.
        seams::setNetworkAddresses([] {
            return QList<InterfaceAddress>{{QStringLiteral("eth0"), QHostAddress(QStringLiteral("fe80::1"))},
                                           {QStringLiteral("eth0"), QHostAddress(QStringLiteral("2001:db8::5"))},
                                           {QStringLiteral("wlan0"), QHostAddress(QStringLiteral("192.168.1.34"))},
                                           {QStringLiteral("eth1"), QHostAddress(QStringLiteral("10.0.0.7"))}};
        });
        w = open();
        QTRY_COMPARE(w->localIpAddress(), QStringLiteral("192.168.1.34"));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("welcomeSubtitle"))
                    ->text()
                    .contains(QStringLiteral("192.168.1.34:8080")));

        // The network dialog shows the address; refresh reopens it.
        w->findChild<QPushButton *>(QStringLiteral("connectNetworkButton"))->click();
        QDialog *dialog = test::findTopLevel<QDialog>(QStringLiteral("networkInfoDialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->maximumWidth() <= 440);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("serverAddress"))->text(),
                 QStringLiteral("http://192.168.1.34:8080"));
        QVERIFY(test::controlsWithoutAccessibleName(dialog).isEmpty());
        QPointer<QDialog> first = dialog;
        dialog->findChild<QPushButton *>(QStringLiteral("refreshIpButton"))->click();
        // The old dialog may be destroyed or merely hidden; both count as closed, and the QPointer
        // makes it possible to ask after deletion.
        QTRY_VERIFY(first.isNull() || !first->isVisible());
        QDialog *second = test::findTopLevel<QDialog>(QStringLiteral("networkInfoDialog"));
        QVERIFY(second && second != first.data());
        second->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QTRY_VERIFY(!test::findTopLevel<QDialog>(QStringLiteral("networkInfoDialog")));

        // A listing that fails shows "ip_not_found".
        seams::setNetworkAddresses([]() -> QList<InterfaceAddress> { throw std::runtime_error("no interfaces"); });
        w = open();
        QTRY_COMPARE(w->localIpAddress(), i18n::tr("ip_not_found"));
    }

    void aboutDialogAndWizard()
    {
        ui::WelcomeScreen *w = open();
        w->findChild<QPushButton *>(QStringLiteral("aboutUsButton"))->click();
        QDialog *about = test::findTopLevel<QDialog>(QStringLiteral("aboutUsDialog"));
        QVERIFY(about);
        QVERIFY(about->maximumWidth() <= 460);
        QVERIFY(about->findChild<QLabel *>(QStringLiteral("aboutVersion"))->text().contains(applicationVersion()));
        about->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QTRY_VERIFY(!test::findTopLevel<QDialog>(QStringLiteral("aboutUsDialog")));

        w->findChild<QPushButton *>(QStringLiteral("createNewClinicButton"))->click();
        // The wizard is pushed on top of the welcome screen, which stays underneath; hence a depth
        // of 2.
        QCOMPARE(m_frame->depth(), 2);
        QVERIFY(qobject_cast<ui::DoctorProfileScreen *>(m_frame->currentScreen()));
    }

    // The about text begins with the program's Latin name; in Pashto and Dari it still reads
    // right to left as a whole paragraph.
    void aboutTextFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("ps") << QStringLiteral("ps") << true;
        QTest::newRow("fa") << QStringLiteral("fa") << true;
    }
    void aboutTextFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        ui::MyApp::setLanguage(language);
        ui::WelcomeScreen *w = open();
        w->findChild<QPushButton *>(QStringLiteral("aboutUsButton"))->click();
        QDialog *about = test::findTopLevel<QDialog>(QStringLiteral("aboutUsDialog"));
        QVERIFY(about);
        QLabel *description = nullptr;
        // The description is recognised by the program's name in its text; if several labels held
        // it, the last one found would be used.
        for (QLabel *label : about->findChildren<QLabel *>())
            if (label->text().contains(QLatin1String("Kavoru System")))
                description = label;
        QVERIFY(description);
        // isRightToLeft() goes by the first strongly directional character, so a text that simply
        // began with Latin letters would count as left to right even in Pashto.
        QCOMPARE(description->text().isRightToLeft(), rightToLeft);
        QCOMPARE(about->layoutDirection() == Qt::RightToLeft, rightToLeft);
        about->reject();
    }

    // Screenshots for looking at the screen while working on it (not checked).
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("KAVORU_SHOTS"))
            QSKIP("set KAVORU_SHOTS to a folder to write screenshots");
        const QString dir = qEnvironmentVariable("KAVORU_SHOTS");
        prefs::setRecentDatabases(
            {QStringLiteral("demo.db|/tmp/kv/demo.db"),
             QStringLiteral(
                 "ډاکټر احمد|C:\\Users\\doc\\Documents\\Velmora_Clinic_Data\\velmora_clinic_management.db")});
        // Two languages at two widths give four pictures, for example welcome_en_1280.png and
        // welcome_ps_700.png.
        for (const char *lang : {"en", "ps"}) {
            ui::MyApp::setLanguage(QString::fromLatin1(lang));
            for (int width : {1280, 700}) {
                open(width);
                // Gives pending layout and paint events time to run before the picture is taken.
                QTest::qWait(100);
                test::saveScreenshot(
                    m_frame.get(),
                    QStringLiteral("%1/welcome_%2_%3.png").arg(dir, QString::fromLatin1(lang)).arg(width));
            }
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWelcomeScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_welcome_screen.moc"
