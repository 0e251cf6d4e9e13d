// A clinic on a server, as the doctor reaches it: "Connect to a clinic server" on the welcome
// screen, the clinic's own login (or the setup wizard for an empty database), the recent list
// that remembers the server without its password, and the settings card that moves a clinic
// file to a server or writes a server clinic to a file. Against the test server.
#include "access/doctor_profile_screen.h"
#include "access/login_dialog.h"
#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/my_app.h"
#include "app/server_clinic_opener.h"
#include "app/welcome_screen.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/server_address.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "data/clinic_backup.h"
#include "data/clinic_transfer.h"
#include "data/database_helper.h"
#include "data/pg_connection.h"
#include "data/profile_store.h"
#include "data/server_credentials.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/prescription_test_support.h"
#include "settings/clinic_server_card.h"
#include "settings/settings_screen.h"
#include "support/server_test_support.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/busy_notice.h"
#include "widgets/message_dialog.h"
#include "widgets/server_connect_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace kavoru;
using ui::ServerConnectDialog;

// init() builds a new environment for each test and cleanup() takes it down, so recent entries and
// stored passwords start empty. The tests of the welcome screen get their window from
// openWelcome(); those of the settings card and the sheet show their widget directly and leave
// m_frame empty. Two passwords run through the tests and must not be mixed up: that of the
// database server, typed into the connect dialog, and that of the clinic's own login.
class TestServerConnect : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Declared after m_env, so it is destroyed first even without cleanup(): the screens go before
    // the files they work on.
    std::unique_ptr<ui::ApplicationFrame> m_frame;

    // Assigning m_frame destroys the window of an earlier call, which is how a test begins a new
    // session. Pointers into the old window are not to be used after that.
    ui::WelcomeScreen *openWelcome()
    {
        m_frame = std::make_unique<ui::ApplicationFrame>();
        auto *welcome = new ui::WelcomeScreen;
        m_frame->push(welcome);
        m_frame->resize(1100, 760);
        m_frame->show();
        // The recent list is loaded in the background, and its tiles can be looked for only once
        // that is done. A timeout is only logged, because QVERIFY returns without a value and so
        // cannot stand in a function that returns a pointer.
        if (!QTest::qWaitFor([welcome] { return !welcome->isLoading(); }))
            qWarning("recent list not loaded");
        return welcome;
    }

    // Fills the dialog with the test server's details for `url` and `password`.
    static void fill(ServerConnectDialog *dialog, const QString &url, const QString &password)
    {
        // The address must parse, as the result is used unchecked. The password is a parameter of
        // its own, so a test can type a wrong one. The TLS box is left alone; tests that need it
        // tick it after this call.
        const ServerAddress address = *ServerAddress::fromUrl(url);
        dialog->findChild<QLineEdit *>(QStringLiteral("serverHostField"))->setText(address.host);
        dialog->findChild<QSpinBox *>(QStringLiteral("serverPortField"))->setValue(address.port);
        dialog->findChild<QLineEdit *>(QStringLiteral("serverDatabaseField"))->setText(address.database);
        dialog->findChild<QLineEdit *>(QStringLiteral("serverUserField"))->setText(address.user);
        dialog->findChild<QLineEdit *>(QStringLiteral("serverPasswordField"))->setText(password);
    }

    // Null while no such dialog is open, so the tests use it both to wait for the dialog and to
    // show that it has gone.
    static ServerConnectDialog *connectDialog()
    {
        return test::findTopLevel<ServerConnectDialog>(QStringLiteral("serverConnectDialog"));
    }

    // The password is part of the configured server address, so this may be called only when a
    // test server is set, which init() checks first.
    static QString testPassword() { return ServerAddress::fromUrl(test::serverUrl())->password; }

    // The preferences and the log as written on disk: a password must never be in them.
    QByteArray writtenSettings() const
    {
        QByteArray all;
        for (const QString &name : {m_env->preferencesFile(), m_env->path(QStringLiteral("kavoru.log"))}) {
            QFile file(name);
            // A file that does not exist yet adds nothing. The result can therefore be empty, and
            // then it holds no password either.
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private slots:
    void initTestCase() { test::initUiTests(); }
    void init()
    {
        // Skipping here leaves both pointers empty, and no test body runs without a server.
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        m_env = std::make_unique<test::TestEnvironment>();
        // Several tests count the recent entries or expect none, so nothing may be left from
        // before.
        prefs::clearAll();
        ui::MyApp::setLanguage(QStringLiteral("en"));
        ui::filedialogs::clearTestState();
        // An empty list in place of the machine's own addresses, so the tests do not depend on the
        // network they run in.
        seams::setNetworkAddresses([] { return QList<seams::InterfaceAddress>{}; });
    }
    void cleanup()
    {
        // A failed check leaves its test at once, with dialogs still open. They are closed while
        // the window they may belong to still exists; then the window goes, and last the
        // environment under it.
        test::closeOpenDialogs();
        m_frame.reset();
        m_env.reset();
    }

    // The server goes away while a prescription is saved: the doctor is told, what was typed
    // stays on the sheet, nothing half-written is on the server, and once the server is back
    // the same prescription saves.
    void aLostServerKeepsWhatWasTyped()
    {
        const QString url =
            test::createClinic(test::newServerDatabase(*m_env), QStringLiteral("doctor"), QStringLiteral("pw"));
        // Moves the user's home folder into the environment, so that what is written below it
        // stays out of the real one. The variable is removed again at the end.
        qputenv("USERPROFILE", QFile::encodeName(m_env->path(QStringLiteral("home"))));
        db::BusyPolicy policy;
        // The save gives up on a lost server after 1.5 seconds, so the error comes well within the
        // 20 seconds allowed for it below.
        policy.lostServerBudgetMs = 1500;
        db::setBusyPolicy(policy);
        // The screen talks to the server through the relay, while the checks use the direct
        // address. They can thus look into the database even while the screen is cut off.
        test::TcpRelay relay(url);
        {
            // The scope ends the screen before the policy and the home folder are put back.
            ui::SheetFormScreen screen(ui::DesignRegistry::entry(2), relay.url());
            QVERIFY(test::waitLoaded(screen));
            screen.findChild<QLineEdit *>(QStringLiteral("strip_patient_name"))->setText(QStringLiteral("زرمینه"));
            screen.draft()->addLine(test::medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-0-1")));
            // The connection breaks when the first item is about to be sent, and the server never
            // receives that statement. The save is under way by then, so anything it has written
            // before this point has to be undone.
            relay.cutWhenSent("INSERT INTO prescription_items", test::TcpRelay::CutPoint::BeforeForwarding);
            screen.saveButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(test::currentMessage(), 20000);
            QCOMPARE(test::currentMessage()->kind(), ui::MessageDialog::Kind::Error);
            test::currentMessage()->button()->click();
            // The screen may still be finishing the failed save when the message closes, and a new
            // save must not start before that is over.
            QTRY_VERIFY(!screen.session()->isSaving());
            QCOMPARE(test::text(&screen, "strip_patient_name"), QStringLiteral("زرمینه"));
            QCOMPARE(screen.draft()->lines().size(), 1);
            // Both tables are counted: a prescription without its items would be the half-written
            // state that must not occur.
            QCOMPARE(test::scalar(url, QStringLiteral("SELECT COUNT(*) FROM prescriptions")), 0);
            QCOMPARE(test::scalar(url, QStringLiteral("SELECT COUNT(*) FROM prescription_items")), 0);

            relay.resume();
            // Nothing is typed again. The save works with the patient and the line that stayed on
            // the sheet.
            QVERIFY(!test::saveAndConfirm(screen).isEmpty());
        }
        QCOMPARE(test::storedText(url, QStringLiteral("SELECT patient_name FROM prescriptions")),
                 QStringLiteral("زرمینه"));
        // One line was added, so one row is right; a second would mean that the failed attempt had
        // left its item behind.
        QCOMPARE(test::scalar(url, QStringLiteral("SELECT COUNT(*) FROM prescription_items")), 1);
        // An empty policy brings back the default values, as the short limit would otherwise hold
        // for the tests that follow.
        db::setBusyPolicy({});
        qunsetenv("USERPROFILE");
    }

    // An empty server database: connecting leads to the setup wizard, which creates the clinic
    // there and opens the dashboard on it. The server is remembered without its password, which
    // goes to the credential store only.
    void emptyDatabaseGetsTheSetupWizard()
    {
        const QString url = test::newServerDatabase(*m_env);
        // Without a remembered password the connection can succeed only with the one typed into
        // the dialog.
        db::forgetServerPassword(url);
        ui::WelcomeScreen *welcome = openWelcome();
        welcome->findChild<QPushButton *>(QStringLiteral("connectServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        ServerConnectDialog *dialog = connectDialog();
        QVERIFY(test::controlsWithoutAccessibleName(dialog).isEmpty());
        fill(dialog, url, testPassword());
        dialog->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();

        // The connection is made in the background. The wizard coming up as the current screen is
        // the sign that the database was reached and found empty.
        QTRY_VERIFY(qobject_cast<ui::DoctorProfileScreen *>(m_frame->currentScreen()));
        auto *wizard = qobject_cast<ui::DoctorProfileScreen *>(m_frame->currentScreen());
        QVERIFY(wizard->isServerDatabase());
        // For a server clinic the place where a folder would stand holds the server's address.
        QCOMPARE(wizard->dbFolder(), url);
        QVERIFY(!connectDialog());
        // The credential store is keyed by the address without the password, the same text the
        // recent list keeps.
        QCOMPARE(m_env->storedPasswords().value(url), testPassword());
        QVERIFY(!prefs::recentDatabases().isEmpty());
        // An entry has a part before the bar and the address after it, so comparing the end shows
        // that the address was stored exactly, with no password in it.
        QVERIFY(prefs::recentDatabases().first().endsWith(QLatin1Char('|') + url));

        wizard->findChild<QLineEdit *>(QStringLiteral("nameLocalField"))->setText(QStringLiteral("ډاکټر زرمینه"));
        // One button serves all the steps. Each click is followed by a wait for the step number,
        // since a click that came too early would still act on the step before. On step 2 the same
        // button creates the clinic.
        auto *next = wizard->findChild<QPushButton *>(QStringLiteral("mainButton"));
        next->click();
        QTRY_COMPARE(wizard->currentStep(), 1);
        next->click();
        QTRY_COMPARE(wizard->currentStep(), 2);
        // This is the clinic's own account, which the wizard creates; it has nothing to do with
        // the user of the database server.
        wizard->findChild<QLineEdit *>(QStringLiteral("usernameField"))->setText(QStringLiteral("zarmina"));
        wizard->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("clinic pw"));
        wizard->findChild<QLineEdit *>(QStringLiteral("confirmPasswordField"))->setText(QStringLiteral("clinic pw"));
        next->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen()), 15000);
        QCOMPARE(qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen())->dbPath(), url);
        // Asks the server directly, so the account is known to be stored there and not just
        // accepted by the screen.
        QVERIFY(DatabaseHelper::verifyLogin(url, QStringLiteral("zarmina"), QStringLiteral("clinic pw")));
        QVERIFY(prefs::recentDatabases().first().endsWith(QLatin1Char('|') + url));
        // Checked last, when connecting, creating and opening have all had their chance to write
        // something.
        QVERIFY(!writtenSettings().contains(testPassword().toUtf8()));
    }

    // A server holding a clinic: its own login follows, and after it the dashboard. The next
    // session opens it from the recent list with the stored password, straight to the login.
    void clinicOnServerThenRecentEntry()
    {
        const QString url =
            test::createClinic(test::newServerDatabase(*m_env), QStringLiteral("doctor"), QStringLiteral("pass word"));
        // Creating the clinic used the server's password; forgetting it makes the dialog the only
        // source.
        db::forgetServerPassword(url);
        ui::WelcomeScreen *welcome = openWelcome();
        welcome->findChild<QPushButton *>(QStringLiteral("connectServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        fill(connectDialog(), url, testPassword());
        connectDialog()->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        QTRY_VERIFY(test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog")));
        auto *login = test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog"));
        // The connection to the server is made by now. What is asked for here is the login stored
        // inside the clinic.
        login->findChild<QLineEdit *>(QStringLiteral("usernameField"))->setText(QStringLiteral("doctor"));
        login->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("pass word"));
        login->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen()), 15000);
        QCOMPARE(qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen())->dbPath(), url);
        // The day's backup of a server clinic: a clinic file of its rows, in the Backups folder.
        QTRY_COMPARE_WITH_TIMEOUT(data::backupsOf(url, data::backupsFolder()).size(), 1, 15000);
        // The checksums are taken from a file and from a server database and still have to match,
        // so they stand for the rows and not for the way either side stores them.
        QCOMPARE(data::clinicChecksums(data::backupsOf(url, data::backupsFolder()).first()),
                 data::clinicChecksums(url));

        // A new session: nothing in memory, the password comes from the credential store.
        db::forgetServerPassword(url);
        // A connection that is still open would need no password and would hide a missing one, so
        // the idle ones are closed as well.
        db::closeIdleServerConnections();
        welcome = openWelcome();
        const QList<QPushButton *> tiles = welcome->findChildren<QPushButton *>(QStringLiteral("recentTile"));
        // One connection, one tile: opening the dashboard must not have added a second entry for
        // the same server.
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles.first()->accessibleDescription(), url);
        tiles.first()->click();
        QTRY_VERIFY(test::findTopLevel<ui::LoginDialog>(QStringLiteral("loginDialog")));
        // With the password found in the store there is nothing to ask, so only the clinic's login
        // may be open.
        QTRY_VERIFY(!connectDialog());
        QVERIFY(!writtenSettings().contains(testPassword().toUtf8()));
    }

    // What goes wrong stays in the dialog, honestly and in the user's language, with every
    // field kept; a wrong password is neither kept nor written anywhere.
    void failuresStayInTheDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("key");
        // The last column is the key of the expected text, looked up in the language of the row.
        QTest::newRow("wrong password") << "en" << true << "error_cause_access_denied";
        QTest::newRow("nobody listens, Dari") << "fa" << false << "error_cause_server_unreachable";
    }
    void failuresStayInTheDialog()
    {
        QFETCH(QString, language);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, key);
        ui::MyApp::setLanguage(language);
        // Both rows start from a database that exists, so the password or the port is the only
        // thing wrong.
        ServerAddress address = *ServerAddress::fromUrl(test::newServerDatabase(*m_env));
        // Port 1 stands for a server on which nobody listens; the password typed in that row is
        // the right one.
        if (!wrongPassword)
            address.port = 1;
        const QString password = wrongPassword ? QStringLiteral("not-the-password-123") : testPassword();
        // Done after the port was changed, because passwords are kept by address and the port is
        // part of it.
        db::forgetServerPassword(address.url());
        ui::WelcomeScreen *welcome = openWelcome();
        welcome->findChild<QPushButton *>(QStringLiteral("connectServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        ServerConnectDialog *dialog = connectDialog();
        // Dari runs from right to left, so the dialog has to be mirrored in that row and not in
        // the English one.
        QCOMPARE(dialog->layoutDirection(), i18n::isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
        fill(dialog, address.url(), password);
        dialog->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        // An attempt that cannot reach its server may take a while to give up, hence the long
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->errorText().isEmpty(), 15000);
        QVERIFY(!dialog->isBusy());
        // Only the beginning is compared, as details of the failure may follow the translated
        // sentence.
        QVERIFY2(dialog->errorText().startsWith(i18n::tr(key.toLatin1().constData())), qPrintable(dialog->errorText()));
        QVERIFY(!dialog->errorText().contains(password));
        // The database and the password have to stand as typed, so the user can correct one field
        // and try again.
        QCOMPARE(dialog->address().database, address.database);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("serverPasswordField"))->text(), password);
        QVERIFY(m_env->storedPasswords().isEmpty());
        QVERIFY(prefs::recentDatabases().isEmpty());
        // Asked only for the wrong password. In the other row the password is right, and the test
        // says nothing about whether it is still held in memory.
        if (wrongPassword)
            QVERIFY(!db::rememberedServerPassword(address.url()));
        // In the first row this looks for the mistyped password, which must not reach the disk
        // either.
        QVERIFY(!writtenSettings().contains(password.toUtf8()));
        dialog->reject();
        ui::MyApp::setLanguage(QStringLiteral("en"));
    }

    // A save that waits for a server that went away says so over every screen, in the user's
    // language, and goes on once the server is back.
    void theWaitingNoticeNamesTheServer()
    {
        const QString url =
            test::createClinic(test::newServerDatabase(*m_env), QStringLiteral("doctor"), QStringLiteral("pw"));
        // Set before the window is built, so the notice has this language from the start.
        ui::MyApp::setLanguage(QStringLiteral("ps"));
        openWelcome();
        test::TcpRelay relay(url);
        // A write through the relay before the cut shows that this way to the server works, so the
        // wait that follows comes from the cut alone.
        CatalogueStore::addCategory(relay.url(), QStringLiteral("before"));
        relay.cutNow();
        // Written by the saving thread and read by this one while both run, so it has to be
        // atomic. The failure needs no such care, as it is read only after join().
        std::atomic<bool> ended{false};
        std::optional<Failure> failure;
        // The save blocks while it waits for the server. On a thread of its own it leaves the
        // event loop here free to show the notice.
        std::thread save([&] {
            failure = failureOf([&] { CatalogueStore::addCategory(relay.url(), QStringLiteral("after")); });
            ended = true;
        });
        // The notice is part of the window even when nothing waits, so it is looked up once and
        // then only its visibility changes.
        auto *notice = m_frame->findChild<ui::BusyNotice *>(QStringLiteral("busyNotice"));
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 5000);
        // The expected text is read straight from the Pashto table, so a notice in any other
        // language fails even if the current language were wrong.
        QCOMPARE(notice->text(), i18n::loadTexts(QStringLiteral("ps")).value(QStringLiteral("busy_waiting_server")));
        relay.resume();
        // Polling keeps the events of the window running, which a bare join() would stop. Once the
        // flag is set, join() has hardly anything left to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 15000);
        save.join();
        // No failure means that the waiting save went through after the server came back, without
        // a second call.
        QVERIFY(!failure);
        QTRY_VERIFY(!notice->isVisible());
        ui::MyApp::setLanguage(QStringLiteral("en"));
    }

    // A server whose own certificate is to be trusted shows its fingerprint first; trusted,
    // it is remembered and the clinic's login follows; refused, nothing is kept and the
    // dialog stays with its fields.
    void trustOnFirstUseInTheDialog_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("trusted") << true;
        QTest::newRow("refused") << false;
    }
    void trustOnFirstUseInTheDialog()
    {
        QFETCH(bool, trust);
        // The test server serves TLS (scripts/pg_cluster.sh names its certificate).
            QVERIFY2(!test::serverCertificateFile().isEmpty(), "KAVORU_TEST_PG_CERT is not set beside KAVORU_TEST_PG_URL");
        const QString url =
            test::createClinic(test::newServerDatabase(*m_env), QStringLiteral("doctor"), QStringLiteral("pw"));
        // Trust is kept by host and port, not by database, so these two are what the lookups below
        // need.
        const ServerAddress plain = *ServerAddress::fromUrl(url);
        db::forgetServerPassword(url);
        ui::WelcomeScreen *welcome = openWelcome();
        // Set up before anything is clicked, so that no signal can be missed. For the refused row
        // the count has to stay at 0.
        QSignalSpy ready(welcome->findChild<ui::ServerClinicOpener *>(), &ui::ServerClinicOpener::readyForLogin);
        welcome->findChild<QPushButton *>(QStringLiteral("connectServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        ServerConnectDialog *dialog = connectDialog();
        fill(dialog, url, testPassword());
        dialog->findChild<QCheckBox *>(QStringLiteral("serverTlsBox"))->setChecked(true);
        auto *check = dialog->findChild<QComboBox *>(QStringLiteral("serverCertificateCheck"));
        // With TLS ticked the choice of how to check the certificate has to be on view and carry a
        // name for screen readers.
        QVERIFY(check->isVisibleTo(dialog));
        QVERIFY(!check->accessibleName().isEmpty());
        QVERIFY(dialog->address().pinsCertificate); // the choice offered first
        dialog->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("trustCertificateDialog")),
                                 10000);
        auto *ask = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("trustCertificateDialog"));
        // Worked out from the certificate file itself, so the dialog is compared with a source
        // that does not pass through the connection.
        const QString fingerprint = test::fingerprintOfPem(test::serverCertificateFile());
        QVERIFY(!fingerprint.isEmpty());
        QString shown;
        // The text may be spread over several labels, so all of them are joined before the search.
        for (const QLabel *label : ask->findChildren<QLabel *>())
            shown += label->text();
        // The dialog breaks the line where the fingerprint has its character 47, so that character
        // is taken out of the expected text and the line breaks out of the shown one. With
        // two-digit groups and a sign between them, 16 groups take 32 + 15 = 47 characters, which
        // makes index 47 the sign after the 16th.
        QVERIFY2(shown.remove(QLatin1Char('\n')).contains(QString(fingerprint).remove(47, 1)), qPrintable(shown));
        // Showing the question alone must not store any trust.
        QVERIFY(!db::trustedServerCertificate(plain.host, plain.port));
        if (trust) {
            ask->yesButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
            QCOMPARE(db::trustedServerCertificate(plain.host, plain.port), std::optional(fingerprint));
            const QStringList recent = prefs::recentDatabases();
            QCOMPARE(recent.size(), 1);
            // The entry remembers that the certificate is pinned, so opening it later uses the
            // same kind of check.
            QVERIFY2(recent.first().contains(QStringLiteral("certificate=pinned")), qPrintable(recent.first()));
            // Section 1 of the entry is what follows the first bar, the address itself. Forgetting
            // the server has to take the trust with it, and the next row also relies on starting
            // without any.
            ui::ServerClinicOpener::forgetServer(
                ServerAddress::fromUrl(recent.first().section(QLatin1Char('|'), 1))->url());
            QVERIFY(!db::trustedServerCertificate(plain.host, plain.port));
        } else {
            ask->noButton()->click();
            // The refusal has to travel back to the attempt that is waiting for it; only then is
            // the dialog free again.
            QTRY_VERIFY(!dialog->isBusy());
            QVERIFY(dialog->isVisible());
            QCOMPARE(ready.count(), 0);
            QVERIFY(!db::trustedServerCertificate(plain.host, plain.port));
            QVERIFY(prefs::recentDatabases().isEmpty());
            QCOMPARE(dialog->address().database, plain.database);
            dialog->reject();
        }
    }

    // The settings move an open clinic file to an empty server database; the copy on the
    // server has the file's rows. A server clinic writes itself out to a clinic file.
    // Moving to a server whose own certificate is to be trusted asks for it first; a database
    // of another program is refused as such.
    void settingsMoveTrustsTheServerFirst()
    {
        // The test server serves TLS (scripts/pg_cluster.sh names its certificate).
            QVERIFY2(!test::serverCertificateFile().isEmpty(), "KAVORU_TEST_PG_CERT is not set beside KAVORU_TEST_PG_URL");
        const QString file = test::createClinic(m_env->path(QStringLiteral("clinic.db")), QStringLiteral("doctor"),
                                                QStringLiteral("pw"));
        const QString other = test::newServerDatabase(*m_env);
        // A table that no clinic has, filled with rows, makes this the database of another
        // program.
        test::runSql(other, QStringLiteral("CREATE TABLE invoices (id BIGINT); INSERT INTO invoices VALUES (1), (2)"));
        // Both databases are on the same server. Trust given while moving into this one therefore
        // covers the other, too.
        const QString url = test::newServerDatabase(*m_env);
        const ServerAddress plain = *ServerAddress::fromUrl(url);
        ui::ClinicServerCard card(file);
        card.show();
        QSignalSpy finished(&card, &ui::ClinicServerCard::transferFinished);
        // Opens the dialog and starts one move. If the dialog does not appear, the macro leaves
        // only this lambda, before the missing dialog would be used.
        auto moveInto = [&](const QString &target) {
            card.findChild<QPushButton *>(QStringLiteral("moveToServerButton"))->click();
            QTRY_VERIFY(connectDialog());
            fill(connectDialog(), target, testPassword());
            connectDialog()->findChild<QCheckBox *>(QStringLiteral("serverTlsBox"))->setChecked(true);
            connectDialog()->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        };

        moveInto(url);
        QTRY_VERIFY_WITH_TIMEOUT(test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("trustCertificateDialog")),
                                 10000);
        QCOMPARE(finished.count(), 0); // nothing is copied before the server is trusted
        test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("trustCertificateDialog"))->yesButton()->click();
        // The first argument of the signal tells whether the transfer succeeded.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QCOMPARE(finished.first().first().toBool(), true);
        // The stored fingerprint must be that of the server's certificate file, not merely some
        // value.
        QCOMPARE(db::trustedServerCertificate(plain.host, plain.port),
                 std::optional(test::fingerprintOfPem(test::serverCertificateFile())));
        QCOMPARE(data::clinicChecksums(url), data::clinicChecksums(file));
        QTRY_VERIFY(test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        // Closed so that the second move starts with no message in front of it.
        test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))->button()->click();

        // The same server again: trusted already, not asked; another program's data refused.
        moveInto(other);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
        QVERIFY(!test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("trustCertificateDialog")));
        // The spy keeps the first transfer as well, so the second is its last entry.
        QCOMPARE(finished.last().first().toBool(), false);
        // The translated text goes on with details in parentheses. Cutting it at the first one
        // leaves the fixed beginning, which can be compared in full.
        QVERIFY2(
            connectDialog()->errorText().startsWith(i18n::tr("move_target_foreign").section(QLatin1Char('('), 0, 0)),
            qPrintable(connectDialog()->errorText()));
        // Naming the table found lets the user see whose data is in the way.
        QVERIFY(connectDialog()->errorText().contains(QStringLiteral("invoices")));
        connectDialog()->reject();
        // All the tests use the same host and port, so trust left here would reach the ones that
        // ask for it.
        db::forgetServerCertificate(plain.host, plain.port);
    }

    // Takes one clinic full circle, from a file to the server and from there to a second file,
    // comparing checksums after each leg. In between it tries to move into the database that is
    // now filled.
    void settingsMoveAndWriteOut()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("clinic.db")), QStringLiteral("doctor"),
                                                QStringLiteral("pw"));
        // Rows beyond those of a new clinic, so the checksums also cover data that was entered
        // later.
        test::runSql(file, QStringLiteral("INSERT INTO medicines (name_1) VALUES ('Amoxicillin'), ('ORS')"));
        const QString url = test::newServerDatabase(*m_env);
        db::forgetServerPassword(url);

        ui::ClinicServerCard card(file);
        card.show();
        card.findChild<QPushButton *>(QStringLiteral("moveToServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        fill(connectDialog(), url, testPassword());
        // The spy is in place before the click that starts the transfer, and it goes on counting
        // through the second attempt.
        QSignalSpy finished(&card, &ui::ClinicServerCard::transferFinished);
        connectDialog()->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QCOMPARE(finished.first().first().toBool(), true);
        QTRY_VERIFY(test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        auto *message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Success);
        QCOMPARE(message->titleText(), i18n::tr("move_done_title"));
        QCOMPARE(data::clinicChecksums(url), data::clinicChecksums(file));
        // A successful move also keeps the password for the new address, so the clinic can be
        // opened from there without typing it again.
        QCOMPARE(m_env->storedPasswords().value(url), testPassword());
        message->button()->click();

        // Moving again into the same database is refused: it is not empty any more.
        card.findChild<QPushButton *>(QStringLiteral("moveToServerButton"))->click();
        QTRY_VERIFY(connectDialog());
        fill(connectDialog(), url, testPassword());
        connectDialog()->findChild<QPushButton *>(QStringLiteral("serverConnectButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
        // The refusal is reported as a finished transfer without success, and the dialog stays
        // open with the reason.
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(
            connectDialog()->errorText().startsWith(i18n::tr("move_target_not_empty").section(QLatin1Char('('), 0, 0)));
        connectDialog()->reject();

        ui::ClinicServerCard serverCard(url);
        serverCard.show();
        // A clinic that is already on a server is not offered the move; its card has the way out
        // to a file instead.
        QVERIFY(!serverCard.findChild<QPushButton *>(QStringLiteral("moveToServerButton")));
        const QString copy = m_env->path(QStringLiteral("copies/clinic copy.db"));
        // The answer has to be queued before the button is clicked, because the click asks for a
        // file name at once and no real file dialog could be answered here.
        ui::filedialogs::queueAnswer(copy);
        QSignalSpy written(&serverCard, &ui::ClinicServerCard::transferFinished);
        serverCard.findChild<QPushButton *>(QStringLiteral("exportClinicFileButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 15000);
        QCOMPARE(written.first().first().toBool(), true);
        // Compared with the first file, not with the server, so a loss on either leg would show.
        QCOMPARE(data::clinicChecksums(copy), data::clinicChecksums(file));
        QTRY_VERIFY(test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))->button()->click();
    }
};

QTEST_MAIN(TestServerConnect)
#include "test_server_connect.moc"
