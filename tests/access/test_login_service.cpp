/*
 * Drives access::LoginService without a window and compares what its signals carry with real
 * preferences, clinic files and a share laid out as plain folders. Most cases fill a LoginRequest,
 * pass it to logIn(), which starts a service and waits for its one finished signal, and then check
 * the LoginOutcome together with what the login left in the preferences. The cases share one
 * TestEnvironment, so init() wipes preferences, recent log lines and folders before each row; a
 * row that relied on an earlier one would break. The last cases use the service directly, to check
 * overlapping starts and the loading of remembered network values.
 */
#include "access/login_service.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "support/server_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace kavoru;
using access::LoginOutcome;
using access::LoginRequest;
using Kind = LoginOutcome::Kind;

namespace {

// kHost and kShare are what a user types into the form, and also the two folder levels onShare()
// puts below the network root.
const QString kHost = QStringLiteral("192.168.1.20");
const QString kShare = QStringLiteral("Velmora_Clinic_Data");
// A recent entry is a name and a path joined by a bar. This one is stored before a login, so a
// case can tell an entry added in front of the list from a list that was replaced.
const QString kOldEntry = QStringLiteral("Old|/x/old.db");
// Outcomes and recent entries name a shared file in this form. It is compared as text, so host,
// folder and backslashes have to match exactly; the raw string keeps the two leading backslashes
// as written.
const QString kShareFile = QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\velmora_clinic_management.db)");
const QString kOtherShareFile = QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\mazar.db)");

// A file that cannot be opened, a missing one included, reads as a marker text. Two readings of a
// missing file are therefore equal, while a file created in between, even an empty one, differs
// from the marker.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The login without its dialog: the service runs on a QCoreApplication, as every case below
// does, and reads and writes the preferences, the share and the clinic files for real.
class TestLoginService : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Numbers the clinics of clinicOfEitherEngine() across its rows (either1.db, either2.db), so
    // no row opens the clinic of another.
    int m_clinics = 0;

    // The path on this computer of a file on the share (\\host\folder\name).
    QString onShare(const QString &name) const
    {
        return m_env->networkRoot() + QLatin1Char('/') + kHost + QLatin1Char('/') + kShare + QLatin1Char('/') + name;
    }
    // Lies in the folder "local", which init() removes, so each row starts without this file.
    QString localFile() const { return m_env->path(QStringLiteral("local/clinic.db")); }

    // A login started as the dialog starts it, waited for.
    LoginOutcome logIn(const LoginRequest &request)
    {
        // The spy is connected before start(), or a signal sent from within start() would be lost.
        access::LoginService service;
        QSignalSpy finished(&service, &access::LoginService::finished);
        service.start(request);
        // A login refused early may have sent its signal already. wait() waits for a further
        // signal, so without the isEmpty() check such a login would run into the ten seconds and
        // count as a timeout.
        if (finished.isEmpty() && !finished.wait(10000))
            return {Kind::Failed, QStringLiteral("<timeout>"), {}, {}};
        // QVERIFY cannot be used in a function that returns a value, so a timeout or a wrong
        // number of signals comes back as a Failed outcome with a marker text.
        if (finished.count() != 1)
            return {Kind::Failed, QStringLiteral("<finished %1 times>").arg(finished.count()), {}, {}};
        // The first signal's first argument, copied out before the spy and the service go with
        // this function.
        return finished.first().first().value<LoginOutcome>();
    }

    // Two days' copies of the clinic file at `path` (as the program names it: a share's file
    // by its \\host path) and a newer one of another clinic whose file has the same name;
    // returns the newest copy of `path`'s clinic.
    QString backUpTwice(const QString &path, const QString &fileName)
    {
        // Three copies end up in the folder, and the latest by date (16 December) belongs to the
        // other clinic. A search going by file name and date alone would pick that one; the right
        // answer is the copy of 15 December.
        const QString folder = data::backupsFolder();
        data::backupIfDue(path, folder, QDate(2026, 12, 14));
        const data::BackupResult newest = data::backupIfDue(path, folder, QDate(2026, 12, 15));
        // The same file name below another folder: name equal, path different.
        const QString other = test::createClinic(m_env->path(QStringLiteral("other/") + fileName),
                                                 QStringLiteral("doc"), QStringLiteral("secret"));
        data::backupIfDue(other, folder, QDate(2026, 12, 16));
        // The marker is not empty, so a backup that was not made fails the later comparison and
        // does not pass for "no copy expected".
        return newest.outcome == data::BackupResult::Outcome::Made ? newest.path : QStringLiteral("<no copy made>");
    }

private slots:
    // One environment lasts from here to cleanupTestCase(); init() empties the folders it lends to
    // the cases.
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }
    // Qt Test calls this before each data row too, not just once per test function. Without it, a
    // network row would leave its server and recent entry to the next row, which may expect none.
    void init()
    {
        prefs::clearAll();
        // outcomes() looks for "Login failed: " in the recent lines; clearing them makes sure a
        // match comes from the row at hand.
        diagnostics::clearRecentLines();
        for (const QString &folder : {m_env->networkRoot(), m_env->path(QStringLiteral("local")),
                                      m_env->path(QStringLiteral("other")), data::backupsFolder()}) {
            // The backups go as well, since a copy left by an earlier row could be offered in the
            // row that expects none.
            QDir(folder).removeRecursively();
        }
        // The root was just removed with the rest and has to exist again; host and share folders
        // come with the fixtures.
        QDir().mkpath(m_env->networkRoot());
    }
    void cleanupTestCase() { m_env.reset(); }

    // Each kind of login, from what lies on the disk and the share and what the form holds to
    // its outcome and what it remembers. The files: "clinic" (user doc, password secret),
    // "none", "damaged" (a text file), "damaged, copies" (damaged after two days' backups).
    void outcomes_data()
    {
        QTest::addColumn<QString>("localFixture");
        QTest::addColumn<QString>("shareFixture"); // velmora_clinic_management.db on the share
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("pickLocal"); // Browse picked the local file
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");       // the outcome's file: "local", a share path or ""
        QTest::addColumn<int>("cause");          // of a failed check
        QTest::addColumn<QString>("messageKey"); // the banner's translation key, if it has one
        QTest::addColumn<bool>("remembered");    // server, folder and recent entry written

        // The null text serves several columns: no fixture, an empty form field, no expected file
        // and no message key to check.
        const QString none;
        // For rows whose kind is not Failed, where the cause is not compared.
        const int noCause = -1;
        // Enums travel as int, so the columns need no type of their own.
        const auto cause = [](FailureCause c) { return int(c); };
        // clang-format off
        QTest::newRow("local login, blanks around the credentials")
            << "clinic" << none << false << none << none << false << "  doc " << " secret "
            << int(Kind::LoggedIn) << "local" << noCause << none << false;
        // "Secret" against "secret": case counts. The outcome still names the file, unlike the
        // rows where credentials are missing.
        QTest::newRow("local, wrong password")
            << "clinic" << none << false << none << none << false << "doc" << "Secret"
            << int(Kind::InvalidCredentials) << "local" << noCause << "invalid_credentials_error" << false;
        QTest::newRow("local, user name in another case")
            << "clinic" << none << false << none << none << false << "Doc" << "secret"
            << int(Kind::InvalidCredentials) << "local" << noCause << "invalid_credentials_error" << false;
        // Blanks around the name are dropped first, so three blanks count as no name. No file is
        // named, though a valid clinic lies there.
        QTest::newRow("empty user name")
            << "clinic" << none << false << none << none << false << "   " << "secret"
            << int(Kind::MissingCredentials) << none << noCause << "empty_credentials_error" << false;
        // A password of blanks is reported as missing, not as wrong.
        QTest::newRow("blank password")
            << "clinic" << none << false << none << none << false << "doc" << "  "
            << int(Kind::MissingCredentials) << none << noCause << "empty_credentials_error" << false;
        // Opening an SQLite database can create its file. The end of outcomes() therefore also
        // checks that this attempt left none behind.
        QTest::newRow("missing file")
            << "none" << none << false << none << none << false << "doc" << "secret"
            << int(Kind::Failed) << "local" << cause(FailureCause::CannotOpen) << "error_cause_cannot_open" << false;
        // No message key here: outcomes() checks the text about the absent backup by itself for
        // this cause.
        QTest::newRow("damaged file, no copy")
            << "damaged" << none << false << none << none << false << "doc" << "secret"
            << int(Kind::Failed) << "local" << cause(FailureCause::Damaged) << none << false;
        QTest::newRow("damaged file, copies")
            << "damaged, copies" << none << false << none << none << false << "doc" << "secret"
            << int(Kind::Failed) << "local" << cause(FailureCause::Damaged) << none << false;
        // The share does hold a clinic, so the refusal can only come from the blank server field.
        QTest::newRow("network, empty server")
            << none << "clinic" << true << "  " << kShare << false << "doc" << "secret"
            << int(Kind::MissingServer) << none << noCause << "empty_ip_port_error" << false;
        QTest::newRow("network, empty folder")
            << none << "clinic" << true << kHost << none << false << "doc" << "secret"
            << int(Kind::MissingServer) << none << noCause << "empty_ip_port_error" << false;
        QTest::newRow("network file not found")
            << none << "clinic" << true << "10.9.9.9" << kShare << false << "doc" << "secret"
            << int(Kind::NetworkNotFound) << none << noCause << none << false;
        QTest::newRow("network login, the port is no part of the share")
            << none << "clinic" << true << kHost + ":8080" << " " + kShare + " " << false << "doc" << "secret"
            << int(Kind::LoggedIn) << kShareFile << noCause << none << true;
        // Remembering depends on the file having been found, not on the password: compare "network
        // file not found", which writes nothing.
        QTest::newRow("network, wrong password still remembers")
            << none << "clinic" << true << kHost << kShare << false << "doc" << "wrong"
            << int(Kind::InvalidCredentials) << kShareFile << noCause << "invalid_credentials_error" << true;
        // The folder holds readme.txt and mazar.db but not the default name. The search has to
        // pass over the text file and settle on mazar.db.
        QTest::newRow("network, the folder's first clinic file of another name")
            << none << "mazar.db" << true << kHost << kShare << false << "doc" << "secret"
            << int(Kind::LoggedIn) << kOtherShareFile << noCause << none << true;
        // The copies are made under the \\host path, the name by which the login looks for them.
        // The share was found, so it is remembered despite the failure.
        QTest::newRow("network, damaged shared file, copies")
            << none << "damaged, copies" << true << kHost << kShare << false << "doc" << "secret"
            << int(Kind::Failed) << kShareFile << cause(FailureCause::Damaged) << none << true;
        // A picked file takes the place of server and folder, so their being empty is no
        // MissingServer. Both are then remembered as empty texts, and the pick as the last network
        // file.
        QTest::newRow("network, picked file without server or folder")
            << "clinic" << none << true << none << none << true << "doc" << "secret"
            << int(Kind::LoggedIn) << "local" << noCause << none << true;
        // The path used is the share's, yet the picked path is still what gets remembered as the
        // last network file.
        QTest::newRow("network, a picked file that is gone falls back to the share")
            << "none" << "clinic" << true << kHost << kShare << true << "doc" << "secret"
            << int(Kind::LoggedIn) << kShareFile << noCause << none << true;
        // clang-format on
    }
    void outcomes()
    {
        QFETCH(QString, localFixture);
        QFETCH(QString, shareFixture);
        QFETCH(bool, network);
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(bool, pickLocal);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(int, cause);
        QFETCH(QString, messageKey);
        QFETCH(bool, remembered);

        // The files, and the newest copy of the one that is damaged.
        QString newestCopy;
        // `path` is where the file is written, `named` is how the program calls it. They are the
        // same for the local file and differ for the share, where backups must go by the \\host
        // name.
        const auto lay = [&](const QString &fixture, const QString &path, const QString &named) {
            // Both lay nothing, but they part at request.path below: "none" still asks for the
            // local file, a null fixture for local.sqlite.
            if (fixture.isEmpty() || fixture == QLatin1String("none"))
                return;
            if (fixture == QLatin1String("mazar.db")) {
                test::writeFile(onShare(QStringLiteral("readme.txt")), "not a clinic");
                test::createClinic(onShare(fixture), QStringLiteral("doc"), QStringLiteral("secret"));
                return;
            }
            // A sound clinic comes first even for the damaged fixtures, because the backups are
            // taken from it; the damage has to follow them.
            test::createClinic(path, QStringLiteral("doc"), QStringLiteral("secret"));
            if (fixture == QLatin1String("damaged, copies"))
                newestCopy = backUpTwice(named, QFileInfo(path).fileName());
            // Matches both damaged fixtures. The 27 bytes repeated 200 times make 5400 bytes of
            // text in place of the database.
            if (fixture.startsWith(QLatin1String("damaged")))
                test::writeFile(path, QByteArray("plain text, not a database\n").repeated(200));
        };
        lay(localFixture, localFile(), localFile());
        lay(shareFixture, onShare(QStringLiteral("velmora_clinic_management.db")), kShareFile);
        // Read after the fixtures are laid and before the login, for the comparison at the end.
        const QByteArray localBefore = bytesOf(localFile());
        prefs::setRecentDatabases({kOldEntry});

        LoginRequest request;
        // A network login keeps this name in the recent list as "Kabul (Network)".
        request.name = QStringLiteral("Kabul");
        // Without a local file the welcome screen's path names none, and the share is searched
        // for the default file name.
        request.path = localFixture.isEmpty() ? m_env->path(QStringLiteral("local.sqlite")) : localFile();
        request.username = user;
        request.password = password;
        request.network = network;
        if (pickLocal)
            request.pickedFile = localFile();
        request.server = server;
        request.folder = folder;
        const LoginOutcome outcome = logIn(request);

        QCOMPARE(int(outcome.kind), kind);
        const QString expectedFile = file == QLatin1String("local") ? localFile() : file;
        QCOMPARE(outcome.path, expectedFile);
        if (kind == int(Kind::LoggedIn))
            QVERIFY(outcome.message().isEmpty());
        else
            QVERIFY(!outcome.message().isEmpty());
        // Compared by its beginning, as a message may go on with details after the translated
        // text.
        if (!messageKey.isEmpty())
            QVERIFY2(outcome.message().startsWith(i18n::tr(messageKey.toLatin1().constData())),
                     qPrintable(outcome.message()));
        if (kind == int(Kind::NetworkNotFound))
            QCOMPARE(outcome.message(),
                     QStringLiteral("وینډوز دې فولډر ته د لاسرسي اجازه ورنکړه او یا فایل پیدا نشو! لومړی د وینډوز "
                                    "File Sharing تنظیم کړئ یا لاندې د (فایل انتخابول) تڼۍ وکاروئ."));

        if (kind == int(Kind::Failed)) {
            // The cause counts for Failed alone; the other kinds carry noCause in their rows.
            QCOMPARE(int(outcome.failure.cause), cause);
            // The engine's text is in the log.
            QVERIFY(!diagnostics::recentLines().filter(QStringLiteral("Login failed: ") + expectedFile).isEmpty());
        }
        // A damaged file comes with its newest copy, never another clinic's, and the message
        // names it; without a copy it names none.
        QCOMPARE(outcome.newestBackup, newestCopy);
        if (!newestCopy.isEmpty())
            QVERIFY2(outcome.message().contains(QDir::toNativeSeparators(newestCopy)), qPrintable(outcome.message()));
        // The complement of the check above: damage without a copy has to be said in words.
        if (cause == int(FailureCause::Damaged) && newestCopy.isEmpty())
            QVERIFY(outcome.message().contains(i18n::tr("clinic_damaged_no_backup")));

        if (remembered) {
            QCOMPARE(prefs::lastServerIp(), std::optional(server.isEmpty() ? QString() : kHost));
            QCOMPARE(prefs::lastShareFolder().value_or(QStringLiteral("<none>")), folder.trimmed());
            QCOMPARE(prefs::lastNetworkFilePath(), pickLocal ? std::optional(localFile()) : std::nullopt);
            // The new entry goes in front and the older one stays behind it.
            QCOMPARE(prefs::recentDatabases(),
                     (QStringList{QStringLiteral("Kabul (Network)|") + expectedFile, kOldEntry}));
        } else {
            // Holds for local logins, incomplete forms and a share without a clinic: none of them
            // may touch what an earlier network login left.
            QVERIFY(!prefs::lastServerIp());
            QVERIFY(!prefs::lastShareFolder());
            QVERIFY(!prefs::lastNetworkFilePath());
            QCOMPARE(prefs::recentDatabases(), QStringList{kOldEntry});
        }
        // A login changes no clinic file and makes none.
        QCOMPARE(bytesOf(localFile()), localBefore);
        if (localFixture == QLatin1String("none"))
            QVERIFY(!QFile::exists(localFile()));
    }

    // The same clinic logged into again over the network keeps one recent entry, at the front.
    void networkLoginAgainKeepsOneEntry()
    {
        test::createClinic(onShare(QStringLiteral("velmora_clinic_management.db")), QStringLiteral("doc"),
                           QStringLiteral("secret"));
        // The stored entry has the same path as the coming login but another name. It has to give
        // way all the same, so comparing whole entries would not be enough and would leave two
        // lines for one clinic.
        prefs::setRecentDatabases({QStringLiteral("Kabul (Network)|") + kShareFile, kOldEntry});
        LoginRequest request;
        request.name = QStringLiteral("Kabul (Network)");
        request.username = QStringLiteral("doc");
        request.password = QStringLiteral("secret");
        request.network = true;
        request.server = kHost;
        request.folder = kShare;
        QCOMPARE(int(logIn(request).kind), int(Kind::LoggedIn));
        QCOMPARE(prefs::recentDatabases(),
                 (QStringList{QStringLiteral("Kabul (Network) (Network)|") + kShareFile, kOldEntry}));
    }

    // A clinic on a server logs in from the first tab as a clinic file does, and remembers
    // nothing of the network.
    void clinicOfEitherEngine_data()
    {
        QTest::addColumn<test::Engine>("engine");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        // Gives four rows, a right and a wrong password for each engine; addRow() formats the name
        // like printf.
        for (const auto &[engine, name] :
             {std::pair(test::Engine::File, "file"), std::pair(test::Engine::Server, "server")}) {
            QTest::addRow("%s: right password", name) << engine << QStringLiteral("secret") << int(Kind::LoggedIn);
            QTest::addRow("%s: wrong password", name)
                << engine << QStringLiteral("secrets") << int(Kind::InvalidCredentials);
        }
    }
    void clinicOfEitherEngine()
    {
        QFETCH(test::Engine, engine);
        QFETCH(QString, password);
        QFETCH(int, kind);
        // Stands before the clinic is made, so a skipped row creates nothing.
        KAVORU_SKIP_ROW_WITHOUT_SERVER(engine);
        const QString path =
            test::createClinic(test::newClinicPath(engine, *m_env, QStringLiteral("either%1.db").arg(++m_clinics)),
                               QStringLiteral("doc"), QStringLiteral("secret"));
        // `network` is left at its default, which makes this a login from the first tab; the
        // preferences checked at the end were cleared by init() and have to stay so.
        LoginRequest request;
        request.name = QStringLiteral("Kabul");
        request.path = path;
        request.username = QStringLiteral("doc");
        request.password = password;
        const LoginOutcome outcome = logIn(request);
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.path, path);
        QVERIFY(!prefs::lastServerIp());
        QVERIFY(prefs::recentDatabases().isEmpty());
    }

    // One login at a time: a second start while one runs is ignored.
    void oneLoginAtATime()
    {
        test::createClinic(localFile(), QStringLiteral("doc"), QStringLiteral("secret"));
        access::LoginService service;
        // One service takes all three starts, since the rule of one login at a time is kept by the
        // object.
        QSignalSpy finished(&service, &access::LoginService::finished);
        LoginRequest request;
        request.path = localFile();
        request.username = QStringLiteral("doc");
        request.password = QStringLiteral("secret");
        service.start(request);
        // True straight after start(), before the event loop has run: the login ends later and
        // reports by signal.
        QVERIFY(service.isRunning());
        // The password differs so that the outcome tells which request ran: LoggedIn for the
        // first, InvalidCredentials for this one.
        request.password = QStringLiteral("wrong");
        service.start(request);
        QVERIFY(finished.wait(10000));
        QVERIFY(!service.isRunning());
        // Leaves the event loop time for a second signal, which would come if the ignored start
        // had been queued.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(finished.first().first().value<LoginOutcome>().kind), int(Kind::LoggedIn));
        // Once it ended, the next one runs.
        service.start(request);
        QVERIFY(finished.wait(10000));
        // The request still holds the wrong password, so this outcome belongs to the third start
        // and not to the first.
        QCOMPARE(int(finished.last().first().value<LoginOutcome>().kind), int(Kind::InvalidCredentials));
    }

    // What the last network login left fills the next form; an empty text counts as none.
    void rememberedNetwork_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("picked");
        QTest::newRow("all three") << "10.1.2.3"
                                   << "Clinic"
                                   << "/x/picked.db";
        QTest::newRow("nothing") << QString() << QString() << QString();
        // These are empty but not null, so rememberedNetwork() stores them; the null texts of
        // "nothing" leave the preferences unset. Both have to load as no value.
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << "";
        QTest::newRow("server and folder, no pick") << "10.1.2.3"
                                                    << "Clinic" << QString();
    }
    void rememberedNetwork()
    {
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(QString, picked);
        // isNull() and not isEmpty(), or the row "empty texts" would store nothing and repeat the
        // row "nothing".
        if (!server.isNull())
            prefs::setLastServerIp(server);
        if (!folder.isNull())
            prefs::setLastShareFolder(folder);
        if (!picked.isNull())
            prefs::setLastNetworkFilePath(picked);
        access::LoginService service;
        QSignalSpy loaded(&service, &access::LoginService::rememberedNetworkLoaded);
        service.loadRememberedNetwork();
        // Waits without looking at the spy first, so it relies on the signal coming from the event
        // loop and not from within the call.
        QVERIFY(loaded.wait(5000));
        const auto remembered = loaded.first().first().value<access::RememberedNetwork>();
        const auto given = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        QCOMPARE(remembered.server, given(server));
        QCOMPARE(remembered.folder, given(folder));
        QCOMPARE(remembered.pickedFile, given(picked));
    }
};

// Makes a QCoreApplication. A widget created anywhere along the login would end the program, since
// widgets need a QApplication.
QTEST_GUILESS_MAIN(TestLoginService)
#include "test_login_service.moc"
