/*
 * Drives the login dialog as a user would, by typing, clicking and picking files, and checks the
 * banner, the screen shown, the saved preferences and the bytes on disk. A typical test creates a
 * clinic file, calls open() to put a dialog over a welcome screen, fills the fields, then calls
 * login(), which blocks until the dialog reports an outcome. The test environment lives for the
 * whole run, so files made by one test are still there for the next, while preferences, queued
 * file answers and log lines are reset before each test row. open() has to come before the field
 * helpers, since they all work on the current dialog.
 */
#include "access/login_dialog.h"
#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/my_app.h"
#include "app/welcome_screen.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "data/busy_wait.h"
#include "data/clinic_backup.h"
#include "data/connection.h"
#include "data/database_helper.h"
#include "widgets/busy_notice.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace kavoru;

namespace {
// A file that cannot be opened gives a marker text instead of empty bytes, so it does not compare
// equal to a file that exists and is empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Serves both as the folder that sharedFile() builds on disk and as the text typed into the
// dialog, so the two must stay the same. It is also the expected default of the folder field when
// nothing is saved.
const QString kShare = QStringLiteral("Velmora_Clinic_Data");
const QString kHost = QStringLiteral("192.168.1.20");
} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Replaced by each open(), so a test that opens twice gets a fresh frame and welcome screen.
    std::unique_ptr<ui::ApplicationFrame> m_frame;
    // A guarded pointer because the dialog deletes itself on close: after a login it can turn null
    // at any turn of the event loop, so check it before use there.
    QPointer<ui::LoginDialog> m_dialog;

    // A frame with a welcome screen and the login dialog for (name, path) over it.
    ui::LoginDialog *open(const QString &name, const QString &path)
    {
        // The new frame is fully built before the assignment destroys the previous one, so for a
        // short time both exist.
        m_frame = std::make_unique<ui::ApplicationFrame>();
        auto *welcome = new ui::WelcomeScreen;
        m_frame->push(welcome);
        m_frame->show();
        m_dialog = new ui::LoginDialog(name, path, welcome);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        // As the welcome screen opens it: a login shows the clinic.
        connect(m_dialog.data(), &ui::LoginDialog::loggedIn, welcome, &ui::WelcomeScreen::clinicOpened);
        // Returns at once instead of running a nested loop as exec() would, which lets the test go
        // on to drive the dialog.
        m_dialog->open();
        QTest::qWait(20); // the saved network fields arrive
        return m_dialog;
    }

    // Looks the box up by object name. An unknown name gives null, and the callers use the result
    // unchecked, so renaming a field in the dialog crashes these tests rather than failing them
    // politely.
    QLineEdit *field(const char *name) { return m_dialog->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    void fill(const QString &user, const QString &password)
    {
        field("usernameField")->setText(user);
        field("passwordField")->setText(password);
    }

    void setServer(const QString &server, const QString &folder)
    {
        // clear() and setText() do not count as user edits in Qt, while key clicks do. Typing
        // therefore also triggers what the dialog does on an edit, such as forgetting a picked
        // file. An empty server sends no keys and just leaves the field blank.
        field("serverField")->clear();
        QTest::keyClicks(field("serverField"), server); // typed, as a user would
        field("shareFolderField")->clear();
        QTest::keyClicks(field("shareFolderField"), folder); // typed, as the doctor types it
    }

    // Clicks login and waits for the outcome; the banner text, or "" after a login.
    QString login()
    {
        // Both spies exist before the click, so an outcome signalled during the click itself is
        // counted too.
        QSignalSpy failed(m_dialog.data(), &ui::LoginDialog::loginFailed);
        QSignalSpy loggedIn(m_dialog.data(), &ui::LoginDialog::loggedIn);
        m_dialog->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        // Runs the event loop until either signal arrives, for at most 10 seconds. The timeout
        // text matches no expected message, so a hung login shows up as a failed comparison.
        if (!QTest::qWaitFor([&] { return failed.count() + loggedIn.count() > 0; }, 10000))
            return QStringLiteral("<timeout>");
        // The login count is tested first because the dialog may already be deleted after a
        // success; only the failure branch touches it. A failure without a banner gives "<no
        // message>", which keeps it distinct from the empty string that means success.
        return loggedIn.count() ? QString() : m_dialog->errorMessage().value_or(QStringLiteral("<no message>"));
    }

    QString sharedFile(const QString &host, const QString &name)
    {
        return m_env->networkRoot() + QLatin1Char('/') + host + QLatin1Char('/') + kShare + QLatin1Char('/') + name;
    }

    // Empty when the current screen is not the dashboard, so comparing the result with a path
    // checks both that the screen changed and that it shows the right file.
    QString dashboardPath()
    {
        auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen());
        return dashboard ? dashboard->dbPath() : QString();
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        test::initUiTests();
    }
    // Qt Test calls this before each test function and before each data row. Without it a "Login
    // failed: " line or a saved server from an earlier row could satisfy or break a later check.
    void init()
    {
        prefs::clearAll();
        ui::filedialogs::clearTestState();
        diagnostics::clearRecentLines();
    }
    // Runs even when a check has made the test return early, so no frame or dialog outlives its
    // row.
    void cleanup() { m_frame.reset(); }
    void cleanupTestCase() { m_env.reset(); }

    void localLogin()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("local/clinic.db")), QStringLiteral("doc"),
                                                QStringLiteral("secret"));
        open(QStringLiteral("clinic.db"), file);
        QVERIFY(test::controlsWithoutAccessibleName(m_dialog).isEmpty());
        // The network tab's boxes and Browse are named too.
        m_dialog->setSelectedTab(1);
        QVERIFY(test::controlsWithoutAccessibleName(m_dialog).isEmpty());
        m_dialog->setSelectedTab(0);
        QCOMPARE(m_dialog->findChild<QLabel *>(QStringLiteral("loginDatabaseName"))->text(),
                 QStringLiteral("clinic.db"));
        // The clinic was created with "doc" and "secret", so this login only succeeds if the
        // spaces around both the user name and the password are dropped.
        fill(QStringLiteral("  doc "), QStringLiteral(" secret "));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), file);
        // One screen on the stack means the dashboard took the place of the welcome screen instead
        // of being pushed on top of it.
        QCOMPARE(m_frame->depth(), 1);
        // The dialog may be hidden or already deleted by now, and either is fine. The null test
        // comes first so that a deleted dialog is not asked whether it is visible.
        QTRY_VERIFY(m_dialog.isNull() || !m_dialog->isVisible());
        // A local login writes nothing about the network.
        QVERIFY(!prefs::lastServerIp());
        QVERIFY(prefs::recentDatabases().isEmpty());
    }

    // A clinic's name or folder that looks like markup is shown as written, tool tip included.
    void markupInNamesShowsAsWritten()
    {
        const QString name = QStringLiteral("<b>clinic</b> <img src=\"x.png\">.db");
        open(name, m_env->path(QStringLiteral("markup/clinic.db")));
        QVERIFY2(test::labelsNotShowing(m_dialog, name).isEmpty(),
                 qPrintable(test::labelsNotShowing(m_dialog, name).join(u'\n')));
        QCOMPARE(test::shownText(m_dialog->findChild<QLabel *>(QStringLiteral("loginDatabaseName"))), name);
        m_dialog->setSelectedTab(1);
        const QString folder = QStringLiteral("<u>Clinic</u>");
        field("shareFolderField")->clear();
        QTest::keyClicks(field("shareFolderField"), folder); // typed, as the doctor types it
        QVERIFY2(test::labelsNotShowing(m_dialog, folder).isEmpty(),
                 qPrintable(test::labelsNotShowing(m_dialog, folder).join(u'\n')));
        int tips = 0;
        for (const QLabel *label : m_dialog->findChildren<QLabel *>()) {
            // Finds the folder in either form, escaped as &lt;u&gt;Clinic&lt;/u&gt; or raw. The
            // check inside then asks what a reader would see: a raw name rendered as rich text
            // would lose its tags and fail.
            if (label->toolTip().contains(folder.toHtmlEscaped()) || label->toolTip().contains(folder)) {
                ++tips;
                QVERIFY2(test::shownText(label->toolTip(), Qt::AutoText).contains(folder),
                         qPrintable(label->toolTip()));
            }
        }
        // Also keeps the loop from passing without having checked a single tool tip.
        QCOMPARE(tips, 1); // the path line's
    }

    // What the banner says, situation by situation.
    void messages_data()
    {
        // The first column is a key that messages() switches on, the second the text the banner
        // must start with. The translations are looked up while the rows are built, so they follow
        // the language set at that moment.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty user name") << QStringLiteral("empty user") << i18n::tr("empty_credentials_error");
        QTest::newRow("blank password") << QStringLiteral("blank password") << i18n::tr("empty_credentials_error");
        QTest::newRow("network, empty server") << QStringLiteral("empty server") << i18n::tr("empty_ip_port_error");
        QTest::newRow("network file not found")
            << QStringLiteral("no share") << ui::LoginDialog::networkNotFoundMessage();
        QTest::newRow("wrong password") << QStringLiteral("wrong") << i18n::tr("invalid_credentials_error");
        QTest::newRow("user name case") << QStringLiteral("case") << i18n::tr("invalid_credentials_error");
        QTest::newRow("deleted file") << QStringLiteral("deleted") << i18n::tr("error_cause_cannot_open");
    }
    void messages()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        // The row's tag is part of the file name, as in "m/wrong password.db", so each row works
        // on its own clinic and the deleted one affects no other.
        QString file = test::createClinic(m_env->path(QStringLiteral("m/%1.db").arg(QTest::currentDataTag())),
                                          QStringLiteral("doc"), QStringLiteral("secret"));
        if (situation == QLatin1String("deleted")) {
            QFile::remove(file);
        }
        open(QStringLiteral("x"), file);
        // Starts from credentials that would log in; each situation below then spoils one thing,
        // so the banner can only be about that.
        fill(QStringLiteral("doc"), QStringLiteral("secret"));
        if (situation == QLatin1String("empty user"))
            field("usernameField")->setText(QStringLiteral("   "));
        if (situation == QLatin1String("blank password"))
            field("passwordField")->setText(QStringLiteral("  "));
        // Differs from the real password in the first letter's case only, so this row also shows
        // that passwords are case sensitive.
        if (situation == QLatin1String("wrong"))
            field("passwordField")->setText(QStringLiteral("Secret"));
        if (situation == QLatin1String("case"))
            field("usernameField")->setText(QStringLiteral("Doc"));
        if (situation == QLatin1String("empty server") || situation == QLatin1String("no share")) {
            m_dialog->setSelectedTab(1);
            setServer(situation == QLatin1String("no share") ? QStringLiteral("10.9.9.9") : QString(), kShare);
        }
        const QString shown = login();
        // The banner may add detail on further lines. Requiring the line break after the expected
        // text still pins its wording: "A" accepts "A" and "A\ndetail", but not "A and more".
        QVERIFY2(shown == expected || shown.startsWith(expected + QLatin1Char('\n')), qPrintable(shown));
        // The dialog stays with every field kept.
        QVERIFY(m_dialog && m_dialog->isVisible());
        QVERIFY(!m_dialog->isLoading());
        QVERIFY(m_dialog->findChild<QPushButton *>(QStringLiteral("loginButton"))->isEnabled());
        auto *banner = m_dialog->findChild<QFrame *>(QStringLiteral("errorBanner"));
        QVERIFY(banner->isVisible());
        // Its light red box comes from its style class.
        QCOMPARE(banner->property("kvClass").toString(), QStringLiteral("danger"));
        QVERIFY(!field("usernameField")->text().isEmpty() || situation == QLatin1String("empty user"));
        if (situation == QLatin1String("deleted")) {
            // A login creates no clinic.
            QVERIFY(!QFile::exists(file));
        }
        // Switching the tab clears the banner.
        m_dialog->setSelectedTab(m_dialog->selectedTab() == 0 ? 1 : 0);
        QVERIFY(!m_dialog->errorMessage());
    }

    // A file that is no sound clinic is told apart from wrong credentials and left exactly as
    // it was; the right credentials do not get past it either.
    void badClinicFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // Three kinds of damage share this message; the remaining kinds each have their own.
        const QString damaged = damagedClinicMessage(QString());
        QTest::newRow("truncated") << QStringLiteral("truncated") << damaged;
        QTest::newRow("header overwritten") << QStringLiteral("header") << damaged;
        QTest::newRow("text file named .db") << QStringLiteral("text") << damaged;
        QTest::newRow("empty file") << QStringLiteral("empty") << i18n::tr("error_cause_empty_file");
        QTest::newRow("database of another program")
            << QStringLiteral("foreign") << i18n::tr("error_cause_not_a_clinic");
        QTest::newRow("profile without password column")
            << QStringLiteral("column") << i18n::tr("error_cause_missing_column");
    }
    void badClinicFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QString file = m_env->path(QStringLiteral("bad/%1.db").arg(kind));
        if (kind == QLatin1String("truncated") || kind == QLatin1String("header")) {
            test::createClinic(file, QStringLiteral("doc"), QStringLiteral("secret"));
            {
                // The inner block ends the connection before the file is changed as plain bytes
                // below, so nothing held by the database engine is written over the damage
                // afterwards.
                db::Connection c = DatabaseHelper::openDatabase(file);
                // Counts from 1 and adds a row while i is below 2000, which gives 2000 medicines.
                // They make the file large enough that cutting it in half takes away real content
                // and not just a little of the tail.
                c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                      "INSERT INTO medicines (name_1, name_2) SELECT 'Medicine ' || i, 'x' FROM n"));
            }
            QFile f(file);
            if (kind == QLatin1String("truncated")) {
                QVERIFY(f.resize(f.size() / 2));
            } else {
                // ReadWrite keeps the existing content, whereas WriteOnly would empty the file.
                // Only the first 100 bytes, the length of an SQLite header, are replaced, and the
                // tables behind them stay intact.
                QVERIFY(f.open(QIODevice::ReadWrite));
                f.write(QByteArray(100, 'X'));
            }
        } else if (kind == QLatin1String("text")) {
            test::writeFile(file, QByteArray("plain text, not a database\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            test::writeFile(file, QByteArray());
        } else if (kind == QLatin1String("foreign")) {
            // A perfectly valid database that merely lacks the clinic's tables, so it must not be
            // reported as damaged.
            db::Connection c = db::Connection::open(file, db::Connection::Mode::OpenOrCreate);
            c.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
        } else if (kind == QLatin1String("column")) {
            // The user "doc" does exist here, but there is no password column to check against.
            // That must be reported as a fault of the file, not as a wrong password.
            db::Connection c = db::Connection::open(file, db::Connection::Mode::OpenOrCreate);
            c.exec(QStringLiteral("CREATE TABLE doctor_profile (id INTEGER PRIMARY KEY, username TEXT);"
                                  "INSERT INTO doctor_profile (username) VALUES ('doc');"));
        }
        // Read after the branches above have closed their files and connections, so it is exactly
        // the state that the login meets.
        const QByteArray before = bytesOf(file);

        open(QStringLiteral("x"), file);
        fill(QStringLiteral("doc"), QStringLiteral("secret"));
        const QString shown = login();
        QVERIFY2(shown == expected || shown.startsWith(expected + QLatin1Char('\n')), qPrintable(shown));
        QVERIFY(shown != i18n::tr("invalid_credentials_error"));
        QCOMPARE(bytesOf(file), before);
        // SQLite keeps its rollback journal under this name while it writes, so a leftover one
        // would mean that the login had tried to change the file.
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
        // The engine's own text is in the log, not in the banner's first line.
        QVERIFY(!diagnostics::recentLines().filter(QStringLiteral("Login failed: ")).isEmpty());
    }

    // A file another computer holds: after a moment the dialog says so with a turning ring,
    // "Stop waiting" ends the wait at once, and the banner says the file is in use.
    void busyFile()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("busy/clinic.db")), QStringLiteral("doc"),
                                                QStringLiteral("secret"));
        const QByteArray before = bytesOf(file);
        db::BusyPolicy policy;
        policy.busyTimeoutMs = 200;
        // Far longer than the 10 seconds allowed below, so a wait that ends within the test was
        // ended by the button and not by the budget running out.
        policy.retryBudgetMs = 60000;
        db::setBusyPolicy(policy);
        db::Connection holder = DatabaseHelper::openDatabase(file);
        // The exclusive transaction stays open and keeps the file locked against the login until
        // the ROLLBACK below.
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO categories (name) VALUES ('held');"));

        open(QStringLiteral("x"), file);
        fill(QStringLiteral("doc"), QStringLiteral("secret"));
        // The steps are done by hand here because login() would block until the outcome, and the
        // notice has to be observed while the wait is still going on.
        QSignalSpy failed(m_dialog.data(), &ui::LoginDialog::loginFailed);
        QElapsedTimer clock;
        clock.start();
        m_dialog->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        auto *notice = m_dialog->findChild<ui::BusyNotice *>(QStringLiteral("busyNotice"));
        QVERIFY(notice);
        QTest::qWait(250);
        QVERIFY(!notice->isVisible()); // not before half a second
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 3000);
        // The clock started before the click, so this proves that the notice did not appear
        // earlier than the announced delay.
        QVERIFY(clock.elapsed() >= db::kAnnounceWaitAfterMs);
        QCOMPARE(notice->text(), i18n::tr("busy_waiting"));
        QVERIFY(test::controlsWithoutAccessibleName(m_dialog).isEmpty());
        notice->findChild<QPushButton *>(QStringLiteral("stopWaitingButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 3000);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!notice->isVisible());
        QVERIFY(m_dialog->errorMessage().value_or(QString()).startsWith(i18n::tr("error_cause_busy")));
        // Frees the lock and drops the uncommitted category, which is why the bytes can be
        // compared with the first reading and why the last login can succeed.
        holder.exec(QStringLiteral("ROLLBACK"));
        // The policy is shared by the whole process, so the defaults go back before the next login
        // and the next test.
        db::setBusyPolicy({});
        QCOMPARE(bytesOf(file), before);
        // Once the file is free, the same login goes through.
        QCOMPARE(login(), QString());
    }

    // Cancelled while the credentials are checked: the right credentials open no clinic, and
    // the dialog, opened again, logs in as before.
    void cancelWhileChecking()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("cancel/clinic.db")), QStringLiteral("doc"),
                                                QStringLiteral("secret"));
        open(QStringLiteral("x"), file);
        // Cancel closes the dialog, and this test opens the same object again, so it must survive
        // the close.
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        fill(QStringLiteral("doc"), QStringLiteral("secret"));
        QSignalSpy loggedIn(m_dialog.data(), &ui::LoginDialog::loggedIn);
        m_dialog->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        // Still loading right after the click, as the result has not been delivered yet. Cancel
        // therefore really falls in the middle of the check.
        QVERIFY(m_dialog->isLoading());
        m_dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        // Ends on a login, on the dialog's deletion or on the end of loading, whichever comes
        // first. Waiting matters: counting logins at once would miss one that arrives late.
        QVERIFY(QTest::qWaitFor([&] { return loggedIn.count() > 0 || !m_dialog || !m_dialog->isLoading(); }, 10000));
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(m_frame->currentScreen()));
        QVERIFY(m_dialog);
        m_dialog->open();
        // The fields are not filled again, so this also relies on the cancelled dialog having kept
        // the credentials.
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), file);
    }

    // A server with a port: only the address names the share and is remembered; the server,
    // folder and recent entry are written before the credentials are checked.
    void networkLoginRemembersBeforeChecking()
    {
        const QString file = test::createClinic(sharedFile(kHost, QStringLiteral("velmora_clinic_management.db")),
                                                QStringLiteral("doc"), QStringLiteral("secret"));
        Q_UNUSED(file);
        // An older entry, in the form name|path, shows further down that a new one is put in front
        // and does not replace the list.
        prefs::setRecentDatabases({QStringLiteral("Old|/x/old.db")});
        open(QStringLiteral("Kabul"), m_env->path(QStringLiteral("local.sqlite")));
        m_dialog->setSelectedTab(1);
        setServer(kHost + QStringLiteral(":8080"), kShare);
        QCOMPARE(m_dialog->pathLineText(), QStringLiteral("مسیر: \\\\192.168.1.20\\Velmora_Clinic_Data"));
        fill(QStringLiteral("doc"), QStringLiteral("wrong"));
        // The password is wrong on purpose: everything checked next must have been saved although
        // this login failed.
        QCOMPARE(login(), i18n::tr("invalid_credentials_error"));
        const QString unc = QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\velmora_clinic_management.db)");
        QCOMPARE(*prefs::lastServerIp(), kHost);
        QCOMPARE(*prefs::lastShareFolder(), kShare);
        QVERIFY(!prefs::lastNetworkFilePath());
        QCOMPARE(prefs::recentDatabases(),
                 (QStringList{QStringLiteral("Kabul (Network)|") + unc, QStringLiteral("Old|/x/old.db")}));

        field("passwordField")->setText(QStringLiteral("secret"));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), unc);
        // The second login uses the same path, so it adds no entry: Kabul and Old are still the
        // only two.
        QCOMPARE(prefs::recentDatabases().size(), 2);
    }

    // The welcome screen's file name is looked for on the share; a second network login from a
    // " (Network)" entry doubles the suffix but keeps one entry per path.
    void networkNameReuseAndSuffix()
    {
        test::createClinic(sharedFile(kHost, QStringLiteral("herat.db")), QStringLiteral("doc"), QStringLiteral("pw"));
        // A second clinic in the same folder makes the test meaningful: herat.db has to be chosen
        // by its name, not because it is the only file.
        test::createClinic(sharedFile(kHost, QStringLiteral("velmora_clinic_management.db")), QStringLiteral("doc"),
                           QStringLiteral("pw"));
        const QString unc = QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\herat.db)");
        open(QStringLiteral("Herat (Network)"), QStringLiteral(R"(C:\Users\doc\herat.db)"));
        m_dialog->setSelectedTab(1);
        setServer(kHost, kShare);
        fill(QStringLiteral("doc"), QStringLiteral("pw"));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), unc);
        QCOMPARE(prefs::recentDatabases(), QStringList{QStringLiteral("Herat (Network) (Network)|") + unc});
    }

    void firstDbFileInTheFolder()
    {
        // A host of its own, because the files other tests put under the usual one stay for the
        // whole run and would be candidates here.
        const QString host = QStringLiteral("192.168.1.21");
        test::writeFile(sharedFile(host, QStringLiteral("readme.txt")), "x");
        test::createClinic(sharedFile(host, QStringLiteral("mazar.db")), QStringLiteral("doc"), QStringLiteral("pw"));
        // With no path there is no file name to look for on the share, and mazar.db is left as the
        // only .db file beside a text file that must be passed over.
        open(QStringLiteral("x"), QString());
        m_dialog->setSelectedTab(1);
        setServer(host, kShare);
        fill(QStringLiteral("doc"), QStringLiteral("pw"));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), QStringLiteral(R"(\\192.168.1.21\Velmora_Clinic_Data\mazar.db)"));
    }

    // A picked file wins even with empty fields and is remembered; typing in the server field
    // forgets it; a remembered pick that vanished falls back to server and folder.
    void pickedFile()
    {
        // Kept as the system writes it (backslashes on Windows).
        const QString picked = QDir::toNativeSeparators(test::createClinic(
            m_env->path(QStringLiteral("picked/clinic.db")), QStringLiteral("doc"), QStringLiteral("pw")));
        open(QStringLiteral("x"), QString());
        m_dialog->setSelectedTab(1);
        field("serverField")->clear();
        field("shareFolderField")->clear();
        // Queued before the click, so the answer is ready when Browse asks for a file and no real
        // file dialog is needed.
        ui::filedialogs::queueAnswer(picked);
        m_dialog->findChild<QPushButton *>(QStringLiteral("browseButton"))->click();
        QTRY_COMPARE(m_dialog->pickedNetworkFile().value_or(QString()), picked);
        QCOMPARE(ui::filedialogs::takeRequests().first().title,
                 QStringLiteral("له شبکې څخه د کلینیک ډیټابیس فایل وټاکئ"));
        QCOMPARE(m_dialog->pathLineText(), QStringLiteral("ټاکل شوی فایل: ") + picked);
        fill(QStringLiteral("doc"), QStringLiteral("pw"));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), picked);
        QCOMPARE(*prefs::lastNetworkFilePath(), picked);

        // Restored when the dialog opens again; typing in the server field drops it.
        open(QStringLiteral("x"), QString());
        // The pick comes back from the preferences, which are reset between tests but not between
        // two open() calls in one test.
        QTRY_COMPARE(m_dialog->pickedNetworkFile().value_or(QString()), picked);
        QTest::keyClick(field("serverField"), Qt::Key_Backspace);
        QVERIFY(!m_dialog->pickedNetworkFile());

        // A remembered pick that is gone: the share is used.
        QFile::remove(picked);
        const QString unc = QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\velmora_clinic_management.db)");
        test::createClinic(sharedFile(kHost, QStringLiteral("velmora_clinic_management.db")), QStringLiteral("doc"),
                           QStringLiteral("pw"));
        open(QStringLiteral("x"), QString());
        // The pick is restored although its file is gone, and although typing dropped it in the
        // previous dialog: that edit did not touch the saved path. Falling back to the share
        // happens only at login.
        QTRY_VERIFY(m_dialog->pickedNetworkFile().has_value());
        m_dialog->setSelectedTab(1);
        field("serverField")->setText(kHost); // set without typing: the pick stays
        field("shareFolderField")->setText(kShare);
        fill(QStringLiteral("doc"), QStringLiteral("pw"));
        QCOMPARE(login(), QString());
        QCOMPARE(dashboardPath(), unc);
    }

    void savedNetworkInfoFillsFields()
    {
        prefs::setLastServerIp(QStringLiteral("10.1.2.3"));
        prefs::setLastShareFolder(QStringLiteral("Clinic"));
        open(QStringLiteral("x"), QString());
        // Retried because the saved values reach the fields some time after the dialog opens.
        QTRY_COMPARE(field("serverField")->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(field("shareFolderField")->text(), QStringLiteral("Clinic"));
        prefs::clearAll();
        open(QStringLiteral("x"), QString());
        QCOMPARE(field("serverField")->text(), QString::fromLatin1(ui::LoginDialog::kDefaultServerAddress));
        QCOMPARE(field("shareFolderField")->text(), kShare);
        QCOMPARE(field("serverField")->placeholderText(), QString::fromLatin1(ui::LoginDialog::kDefaultServerAddress));
    }

    // Enter logs in from the user name, server and folder boxes, not from the password box.
    void enterKey()
    {
        const QString file = test::createClinic(m_env->path(QStringLiteral("enter/clinic.db")), QStringLiteral("doc"),
                                                QStringLiteral("pw"));
        open(QStringLiteral("x"), file);
        fill(QStringLiteral("doc"), QStringLiteral("pw"));
        QSignalSpy loggedIn(m_dialog.data(), &ui::LoginDialog::loggedIn);
        QTest::keyClick(field("passwordField"), Qt::Key_Return);
        // Gives a login wrongly started by the password box time to finish; without the pause a
        // count of zero would prove nothing.
        QTest::qWait(300);
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(m_dialog->isVisible());
        QTest::keyClick(field("usernameField"), Qt::Key_Return);
        QTRY_COMPARE(loggedIn.count(), 1);
    }

    void revealWhileHeld()
    {
        open(QStringLiteral("x"), QString());
        auto *reveal = m_dialog->findChild<QToolButton *>(QStringLiteral("revealPasswordButton"));
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Password);
        // Press and release are sent separately, since a single click would leave no moment to see
        // the password shown.
        QTest::mousePress(reveal, Qt::LeftButton);
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(reveal, Qt::LeftButton);
        QCOMPARE(field("passwordField")->echoMode(), QLineEdit::Password);
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("KAVORU_SHOTS"))
            QSKIP("set KAVORU_SHOTS to a folder to write screenshots");
        const QString dir = qEnvironmentVariable("KAVORU_SHOTS");
        // The damaged, empty and busy files' messages in each language.
        const QString damaged = m_env->path(QStringLiteral("shots/clinic.db"));
        test::createClinic(damaged, QStringLiteral("doc"), QStringLiteral("pw"));
        // The backup is made while the clinic is still sound; the next line overwrites the file
        // with text. Swapping the two would leave no good copy to back up.
        data::backupIfDue(damaged, data::backupsFolder(), QDate(2026, 12, 15));
        test::writeFile(damaged, QByteArray("plain text, not a database\n").repeated(200));
        test::writeFile(m_env->path(QStringLiteral("shots/empty.db")), QByteArray());
        // Three languages times two files give six pictures, such as login_empty_ps.png. The
        // language is set before open(), so each dialog is built in it.
        for (const char *lang : {"en", "ps", "fa"}) {
            ui::MyApp::setLanguage(QString::fromLatin1(lang));
            for (const QString &name : {QStringLiteral("clinic.db"), QStringLiteral("empty.db")}) {
                open(name, m_env->path(QStringLiteral("shots/") + name));
                fill(QStringLiteral("doc"), QStringLiteral("pw"));
                login();
                test::saveScreenshot(m_dialog, QStringLiteral("%1/login_%2_%3.png")
                                                   .arg(dir, QFileInfo(name).baseName(), QString::fromLatin1(lang)));
            }
        }
        for (const char *lang : {"en", "fa"}) {
            ui::MyApp::setLanguage(QString::fromLatin1(lang));
            open(QStringLiteral("velmora_clinic_management.db"), m_env->path(QStringLiteral("shot.db")));
            // The empty password makes the login fail, which puts a banner into the picture and
            // keeps the dialog open for the network shot.
            fill(QStringLiteral("doc"), QString());
            login();
            test::saveScreenshot(m_dialog, QStringLiteral("%1/login_local_%2.png").arg(dir, QString::fromLatin1(lang)));
            m_dialog->setSelectedTab(1);
            setServer(QStringLiteral("10.9.9.9"), kShare);
            fill(QStringLiteral("doc"), QStringLiteral("pw"));
            login();
            test::saveScreenshot(m_dialog,
                                 QStringLiteral("%1/login_network_%2.png").arg(dir, QString::fromLatin1(lang)));
        }
        // The loop above ends in "fa", so without this line the process would be left in that
        // language.
        ui::MyApp::setLanguage(QStringLiteral("en"));
    }
};

int main(int argc, char **argv)
{
    // Widgets need the application object first. Being declared before the test, it is also
    // destroyed after it, so any frame still held goes while the application exists.
    QApplication app(argc, argv);
    TestLoginDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_login_dialog.moc"
