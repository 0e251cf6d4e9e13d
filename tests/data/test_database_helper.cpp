/*
 * Exercises how DatabaseHelper opens a clinic, keeps its schema and checks logins, on SQLite files
 * and, where a test server is configured, on PostgreSQL. The storage tests bring a database into a
 * chosen state, either through the program's own calls or through bare SQLite, then open it or log
 * in and compare tables, versions, rows or the cause carried by a DbError. Two login calls are
 * held side by side: checkLogin throws the cause, verifyLogin turns the same failure into false.
 * The busy policy, the read-only mark and the remembered server passwords outlive a single
 * connection, so the tests that set them undo them at their end.
 */
#include "data/database_helper.h"
#include "data/busy_wait.h"
#include "core/seams.h"
#include "core/server_address.h"
#include "data/pg_connection.h"
#include "data/prescriptions_store.h"
#include "data/schema.h"
#include "data/search_index.h"
#include "data/server_credentials.h"
#include "support/server_test_support.h"

#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace kavoru;

// Qt Test stores the cells of a data table by meta type, so the cause must be known to Qt before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(kavoru::FailureCause)

namespace {

// Lists the tables in name order, so that a plain list comparison works. SQLite's own tables, such
// as the sqlite_sequence that AUTOINCREMENT brings, are left out; on PostgreSQL clinic_schema is
// left out, because it holds the version number that a SQLite file keeps in user_version.
QStringList tables(db::Connection &c)
{
    QStringList names;
    db::Statement s = c.prepare(
        c.engine() == db::Engine::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                             "ORDER BY name")
            : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                             "AND table_name <> 'clinic_schema' ORDER BY table_name"));
    // The search index's tables are checked apart.
    const QStringList index = search::indexTableNames();
    // The index names are dropped here and not in the SQL, so one list serves both engines.
    while (s.step())
        if (!index.contains(s.text(0)))
            names << s.text(0);
    return names;
}

// Must stay in the order tables() returns, since list comparison minds the order. A new table goes
// in at its sorted place: prescription_items stands before prescriptions because the underscore
// sorts before the letter s.
const QStringList kAllTables = {
    QStringLiteral("categories"),
    QStringLiteral("doctor_profile"),
    QStringLiteral("medicines"),
    QStringLiteral("patients"),
    QStringLiteral("prescription_items"),
    QStringLiteral("prescriptions"),
    QStringLiteral("special_prescriptions"),
    QStringLiteral("usage_instructions"),
};

// A plain SQLite file made without the program, for files of older or foreign origin.
void makeRawDatabase(const QString &path, const QString &sql)
{
    // The file is created if it is missing, but its folder is not, so the folder must exist. On an
    // existing file the SQL runs on top of what is there.
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    // All statements of the text run in turn and the first error stops them, so one comparison
    // covers the whole script.
    QCOMPARE(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Gives the password column exactly as stored, for the profile with the lowest id, or a null
// string when there is no profile. It lets a test see whether a login rewrote the column.
QString storedPassword(const QString &path)
{
    db::Connection c = DatabaseHelper::openDatabase(path);
    db::Statement s = c.prepare(QStringLiteral("SELECT password FROM doctor_profile ORDER BY id"));
    return s.step() ? s.text(0) : QString();
}

} // namespace

// Qt Test runs each private slot as a test, in the order of declaration. A slot whose name ends in
// _data is not a test itself: it fills the table, and the slot of the same name without the ending
// runs once for each row. All run in one process and so share its global state.
class TestDatabaseHelper : public QObject
{
    Q_OBJECT
private slots:
    // The second call must find the work done: the counter stands at 1 after two calls, not at 2.
    void engineIsPreparedOnce()
    {
        DatabaseHelper::ensureFfiInitialized();
        DatabaseHelper::ensureFfiInitialized();
        QCOMPARE(DatabaseHelper::engineInitializations(), 1);
    }

    void createsFoldersFileAndSchema()
    {
        test::TestEnvironment env;
        // None of the three folders exists yet, so opening has to make the whole chain before the
        // file.
        const QString path = env.path(QStringLiteral("a/b/c/clinic.db"));
        {
            // The scope ends the connection and its statement before the file is looked at by its
            // path below.
            db::Connection c = DatabaseHelper::openClinicDatabase(path);
            QCOMPARE(tables(c), kAllTables);
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")), schema::kSchemaVersion);
            // The search index is there from the start, complete.
            QVERIFY(c.hasTable(QStringLiteral("prescriptions_search")));
            QVERIFY(c.hasTable(QStringLiteral("medicines_search")));
            // Rollback journal, not WAL: WAL is unsafe on network shares.
            db::Statement mode = c.prepare(QStringLiteral("PRAGMA journal_mode"));
            QVERIFY(mode.step());
            QCOMPARE(mode.text(0), QStringLiteral("delete"));
        }
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(search::status(path).ready);
    }

    // A program of an earlier version writes a clinic that has the search index as it always
    // did (its own SQLite, no function of this program's): the triggers keep the index of its
    // rows, and this program finds them.
    void olderProgramWritesBesideTheIndex()
    {
        // The rows take the ids 1, 2 and 3. Row 3 changes from Gul to Gul Ahmad and row 2 is
        // deleted, which leaves Ahmad Khan and Gul Ahmad: two matches for the first name and none
        // for the deleted one. Insert, update and delete triggers are thus each needed for the
        // counts to come out.
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("shared.db"));
        DatabaseHelper::openClinicDatabase(path).close();
        // The two integrity-check inserts are commands to SQLite's full-text search and add no
        // row. A damaged index makes them fail, and that shows up as a failed sqlite3_exec in the
        // helper.
        makeRawDatabase(path, QStringLiteral("PRAGMA user_version = 1;"
                                             "INSERT INTO prescriptions (patient_name, diagnosis) VALUES "
                                             "('Ahmad Khan', 'Flu'), ('زرمینه', 'ټوخی'), ('Gul', 'Cold');"
                                             "UPDATE prescriptions SET patient_name = 'Gul Ahmad' WHERE id = 3;"
                                             "DELETE FROM prescriptions WHERE id = 2;"
                                             "INSERT INTO medicines (name_1, name_2) VALUES ('Amoxicillin', 'Amoxil');"
                                             "INSERT INTO prescriptions_search (prescriptions_search) "
                                             "VALUES ('integrity-check');"
                                             "INSERT INTO medicines_search (medicines_search) "
                                             "VALUES ('integrity-check');"));
        // The version was set back to 1 above, so this opening meets a file that looks old but
        // already has its index, and must leave that index ready.
        DatabaseHelper::openClinicDatabase(path).close();
        QVERIFY(search::status(path).ready);
        PrescriptionQuery ahmad;
        // Written in capitals while the rows have Ahmad, so the search must also ignore case.
        ahmad.patient = QStringLiteral("AHMAD");
        QCOMPARE(PrescriptionsStore::count(path, ahmad), qint64(2));
        PrescriptionQuery pashto;
        pashto.patient = QStringLiteral("زرمینه");
        QCOMPARE(PrescriptionsStore::count(path, pashto), qint64(0));
    }

    // Version 1 without prescription_items gains the table and the patients, and keeps the
    // rest; its prescription gets its patient.
    void versionOneGainsItemsTable()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("old.db"));
        // The old table has no patient_id and there is no patients table. The join further down
        // can only find its one row if opening added the column, made a patient from the name Gul
        // and linked the two.
        makeRawDatabase(
            path, QStringLiteral("CREATE TABLE prescriptions (id INTEGER PRIMARY KEY AUTOINCREMENT, patient_name TEXT);"
                                 "INSERT INTO prescriptions (patient_name) VALUES ('Gul');"
                                 "PRAGMA user_version = 1;"));
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        // Only patients and prescription_items are added. A version 1 file does not receive the
        // other absent tables, such as categories, unlike the version 0 file in the next test.
        QCOMPARE(tables(c), (QStringList{QStringLiteral("patients"), QStringLiteral("prescription_items"),
                                         QStringLiteral("prescriptions")}));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions")), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions r JOIN patients p "
                                         "ON p.id = r.patient_id WHERE p.name = 'Gul'")),
                 1);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")), schema::kSchemaVersion);
    }

    // Version 0 with some tables gets the missing ones; existing rows stay.
    void versionZeroKeepsExistingTables()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("partial.db"));
        // The script sets no user_version, so it has SQLite's default of 0. The foreign column
        // odd_column serves as a marker: it would be gone if the table were dropped and made anew.
        makeRawDatabase(path,
                        QStringLiteral("CREATE TABLE medicines (id INTEGER PRIMARY KEY, name_1 TEXT, odd_column TEXT);"
                                       "INSERT INTO medicines (name_1, odd_column) VALUES ('Amoxicillin', 'x');"));
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        QCOMPARE(tables(c), kAllTables);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines WHERE odd_column = 'x'")), 1);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")), schema::kSchemaVersion);
    }

    // A higher version, made by a newer program, is opened without creation, keeps its
    // version and is only read from then on.
    void higherVersionIsOnlyRead()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("future.db"));
        // The 7 must stay above schema::kSchemaVersion; once the program's own version reaches it,
        // this file is no longer a newer one and the test needs a higher number.
        makeRawDatabase(path, QStringLiteral("CREATE TABLE doctor_profile (id INTEGER PRIMARY KEY, username TEXT);"
                                             "PRAGMA user_version = 7;"));
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")), 7);
        // A single table in the list shows that nothing was created beside it.
        QCOMPARE(tables(c), (QStringList{QStringLiteral("doctor_profile")}));
        QVERIFY(db::isNewerSchema(path));
        // Even a plain exec on the connection is refused, without going through writeTransaction.
        // QFAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        try {
            c.exec(QStringLiteral("INSERT INTO doctor_profile (username) VALUES ('x')"));
            QFAIL("a newer clinic was written");
        } catch (const DbError &error) {
            QCOMPARE(error.cause(), FailureCause::NewerSchema);
        }
    }

    // Bad inputs give an error to the caller, never a crash.
    void badPathsFail_data()
    {
        // The kind picks the branch in badPathsFail that prepares the path. The kind "empty" has
        // no branch there on purpose: the path simply stays an empty string.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FailureCause>("cause");
        QTest::newRow("not a database") << QStringLiteral("garbage") << FailureCause::Damaged;
        QTest::newRow("directory") << QStringLiteral("directory") << FailureCause::CannotOpen;
        QTest::newRow("empty path") << QStringLiteral("empty") << FailureCause::CannotOpen;
        QTest::newRow("read-only folder") << QStringLiteral("readonly") << FailureCause::CannotOpen;
        QTest::newRow("unreachable share") << QStringLiteral("share") << FailureCause::CannotOpen;
    }
    void badPathsFail()
    {
        QFETCH(QString, kind);
        QFETCH(FailureCause, cause);
        test::TestEnvironment env;
        QString path;
        if (kind == QLatin1String("garbage")) {
            path = env.path(QStringLiteral("notes.db"));
            // Repeated to 3,900 bytes, well past the 100 bytes of a SQLite header, so the content
            // is judged as a wrong header and not as a file that is too short.
            test::writeFile(path, QByteArray("These are not the pages of a database.\n").repeated(100));
        } else if (kind == QLatin1String("directory")) {
            path = env.path(QStringLiteral("folder.db"));
            QDir().mkpath(path);
        } else if (kind == QLatin1String("readonly")) {
            path = test::unwritableFolder(env) + QStringLiteral("/sub/clinic.db");
        } else if (kind == QLatin1String("share")) {
            // The network root is pointed at an ordinary file. Nothing can be found or created
            // beneath a file, so the share path fails as it would with its host gone.
            seams::setNetworkRoot(env.path(QStringLiteral("file-not-folder")));
            test::writeFile(env.path(QStringLiteral("file-not-folder")), "x");
            path = QStringLiteral(R"(\\10.0.0.9\Velmora_Clinic_Data\velmora_clinic_management.db)");
        }
        // Becomes true only for a DbError with a message, so the check after the block catches
        // both an opening that succeeded and an error without text.
        bool failed = false;
        try {
            DatabaseHelper::openClinicDatabase(path);
        } catch (const DbError &e) {
            failed = !e.message().isEmpty();
            QCOMPARE(e.cause(), cause);
        }
        QVERIFY(failed);
        // The same bad path goes through the login check, which must answer false and let no
        // exception out.
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("admin"), QStringLiteral("1234")));
    }

    void plainOpenNeedsExistingFile()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("missing.db"));
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseHelper::openDatabase(path));
        // A plain open must not leave an empty file behind, as SQLite's default open mode would.
        QVERIFY(!QFile::exists(path));
        // A statement on a file without the table fails with the engine's error.
        makeRawDatabase(path, QStringLiteral("CREATE TABLE other (x);"));
        db::Connection c = DatabaseHelper::openDatabase(path);
        try {
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines"));
            QFAIL("no error for a missing table");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains(QStringLiteral("no such table")));
            // A missing table is reported under the same cause as a missing column; only the
            // engine's message tells the two apart.
            QCOMPARE(e.cause(), FailureCause::MissingColumn);
        }
        // A file that only reads refuses the write as read-only.
        c.exec(QStringLiteral("PRAGMA query_only = 1"));
        // With query_only set, SQLite itself refuses the insert, although the file could be
        // written. The cause is the general ReadOnly, apart from KeptReadOnly and NewerSchema,
        // which the program's own rules give.
        try {
            c.exec(QStringLiteral("INSERT INTO other VALUES (1)"));
            QFAIL("no error for a write to a read-only connection");
        } catch (const DbError &e) {
            QCOMPARE(e.cause(), FailureCause::ReadOnly);
        }
    }

    void login_data()
    {
        QTest::addColumn<test::Engine>("engine");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        // Five rows for each of the two engines, ten in all. The password has letters outside
        // ASCII, so the right row also proves that its text survives storing and comparing, and
        // the wrong one is a beginning of the right one, so a partial match must not pass.
        for (const auto &[engine, name] :
             {std::pair(test::Engine::File, "file"), std::pair(test::Engine::Server, "server")}) {
            QTest::addRow("%s: right", name)
                << engine << QStringLiteral("Admin") << QStringLiteral("s3cret پاس") << true;
            QTest::addRow("%s: user name case differs", name)
                << engine << QStringLiteral("admin") << QStringLiteral("s3cret پاس") << false;
            QTest::addRow("%s: wrong password", name)
                << engine << QStringLiteral("Admin") << QStringLiteral("s3cret") << false;
            QTest::addRow("%s: empty", name) << engine << QString() << QString() << false;
            QTest::addRow("%s: injection text", name)
                << engine << QStringLiteral("' OR '1'='1") << QStringLiteral("' OR '1'='1") << false;
        }
    }
    void login()
    {
        QFETCH(test::Engine, engine);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        // Stands before any clinic is made, so a server row is skipped without touching a server
        // when none is configured.
        KAVORU_SKIP_ROW_WITHOUT_SERVER(engine);
        test::TestEnvironment env;
        const QString path = test::createClinic(test::newClinicPath(engine, env, QStringLiteral("c.db")),
                                                QStringLiteral("Admin"), QStringLiteral("s3cret پاس"));
        QCOMPARE(DatabaseHelper::verifyLogin(path, username, password), ok);
    }

    // An old plain-text password logs in once and is then replaced by a record.
    void plainTextPasswordIsUpgraded_data() { test::addEngineRows(); }
    void plainTextPasswordIsUpgraded()
    {
        QFETCH(test::Engine, engine);
        KAVORU_SKIP_ROW_WITHOUT_SERVER(engine);
        test::TestEnvironment env;
        const QString path = test::newClinicPath(engine, env, QStringLiteral("legacy.db"));
        {
            // The password is written straight into the column, as plain text, and the connection
            // is closed before the first login.
            db::Connection c = DatabaseHelper::openClinicDatabase(path);
            c.exec(QStringLiteral("INSERT INTO doctor_profile (username, password) VALUES ('doc', '1234')"));
        }
        // A failed login must not trigger the replacement, so the column is read again afterwards
        // and still has to hold 1234.
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), QStringLiteral("12345")));
        QCOMPARE(storedPassword(path), QStringLiteral("1234"));
        QVERIFY(DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), QStringLiteral("1234")));
        const QString record = storedPassword(path);
        QVERIFY(record.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
        // The second login with the same password is now checked against the record and no longer
        // against plain text.
        QVERIFY(DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), QStringLiteral("1234")));
        // The record itself must not work as a password, so a stored value that is not plain text
        // is never compared literally once it is a valid record.
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), record));
    }

    // A malformed record in the file is only ever the literal text, and the check is quick.
    void malformedRecordInFile()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("odd.db"));
        // The number field is 2,000,000,000 where the records this program writes have 600,000.
        // Working through such a count would hold up the login for a very long time, so the text
        // must be turned down as a record before any of that work begins.
        const QString hostile = QStringLiteral("pbkdf2-sha256$2000000000$c2FsdA==$a2V5");
        {
            db::Connection c = DatabaseHelper::openClinicDatabase(path);
            db::Statement s =
                c.prepare(QStringLiteral("INSERT INTO doctor_profile (username, password) VALUES (?, ?)"));
            s.bind(1, QStringLiteral("doc")).bind(2, hostile).run();
        }
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), QStringLiteral("anything")));
    }

    // The login tells its failures apart and creates nothing: a missing file stays missing
    // (no folder either), an empty file stays empty, a foreign database stays as it was.
    void loginFailuresByCause_data()
    {
        // The two kinds with a database differ in how far the check gets: "foreign" has no clinic
        // table at all, while "column" has a doctor_profile with a matching user but no password
        // column.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FailureCause>("cause");
        QTest::newRow("missing file") << QStringLiteral("missing") << FailureCause::CannotOpen;
        QTest::newRow("empty file") << QStringLiteral("empty") << FailureCause::EmptyFile;
        QTest::newRow("text file") << QStringLiteral("text") << FailureCause::Damaged;
        QTest::newRow("foreign database") << QStringLiteral("foreign") << FailureCause::NotAClinic;
        QTest::newRow("profile without password") << QStringLiteral("column") << FailureCause::MissingColumn;
    }
    void loginFailuresByCause()
    {
        QFETCH(QString, kind);
        QFETCH(FailureCause, cause);
        test::TestEnvironment env;
        // The folder "place" does not exist yet. The missing kind leaves it so, which lets the end
        // of the test prove that a login creates no folder.
        const QString path = env.path(QStringLiteral("place/clinic.db"));
        if (kind == QLatin1String("empty"))
            test::writeFile(path, QByteArray());
        else if (kind == QLatin1String("text"))
            test::writeFile(path, QByteArray("not a database\n").repeated(100));
        else if (kind != QLatin1String("missing"))
            QDir().mkpath(env.path(QStringLiteral("place")));
        // Comes after the folder has been made above, because SQLite creates a file but not its
        // folder.
        if (kind == QLatin1String("foreign"))
            makeRawDatabase(path, QStringLiteral("CREATE TABLE notes (x);"));
        if (kind == QLatin1String("column"))
            makeRawDatabase(path, QStringLiteral("CREATE TABLE doctor_profile (id INTEGER PRIMARY KEY, username TEXT);"
                                                 "INSERT INTO doctor_profile (username) VALUES ('doc');"
                                                 "PRAGMA user_version = 1;"));
        QFile file(path);
        // Keeps the bytes from before the login for the comparison at the end. For a missing file
        // the open fails and this stays empty, but that kind is checked by the absent folder
        // instead.
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        try {
            DatabaseHelper::checkLogin(path, QStringLiteral("doc"), QStringLiteral("x"));
            QFAIL("the login did not fail");
        } catch (const DbError &e) {
            QCOMPARE(e.cause(), cause);
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("doc"), QStringLiteral("x")));
        if (kind == QLatin1String("missing")) {
            QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("place"))));
        } else {
            // The comparison is byte for byte and comes after both login calls, so neither of them
            // may have written even a header or a version.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
    }

    // A wait for a file another connection holds is announced after half a second and ends
    // with its operation; stopping the waits makes a waiting login fail as busy at once.
    void busyWaitIsAnnouncedAndStopped()
    {
        test::TestEnvironment env;
        const QString path =
            test::createClinic(env.path(QStringLiteral("busy.db")), QStringLiteral("doc"), QStringLiteral("pw"));
        // The budget of 60 seconds is far above the 5 second limits used below, so the waiting
        // login can end as busy within them only because the waits were stopped, not because its
        // budget ran out.
        db::BusyPolicy policy;
        policy.busyTimeoutMs = 300;
        policy.retryBudgetMs = 60000;
        db::setBusyPolicy(policy);
        db::Connection holder = DatabaseHelper::openDatabase(path);
        // An exclusive transaction under a rollback journal also shuts out readers, so a login
        // that only reads has to wait as well.
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO categories (name) VALUES ('held');"));
        // Announced from the waiting thread; received here, on the UI thread, as a screen does.
        QObject receiver;
        // The receiver lives in the test's thread, so a signal from the waiting thread is queued
        // and delivered while a QTRY macro runs the event loop. The list is therefore touched by
        // one thread only and needs no lock.
        QList<bool> waiting;
        connect(&db::BusyWatch::instance(), &db::BusyWatch::waitingChanged, &receiver,
                [&waiting](bool isWaiting) { waiting.append(isWaiting); });
        // Written by the login thread and read only after join(), which makes the plain variable
        // sound to share; the atomic flag beside it is what may be polled while the thread still
        // runs.
        std::optional<FailureCause> cause;
        std::atomic<bool> loginEnded{false};
        QElapsedTimer clock;
        clock.start();
        // The error is caught inside the thread, because an exception leaving a thread's function
        // ends the whole process.
        std::jthread login([&] {
            try {
                DatabaseHelper::checkLogin(path, QStringLiteral("doc"), QStringLiteral("pw"));
            } catch (const DbError &e) {
                cause = e.cause();
            }
            loginEnded = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(waiting.count(), 1, 5000);
        // The clock was started before the thread, so the time measured is at least the wait
        // itself; a smaller value would mean the announcement came too early.
        QVERIFY(clock.elapsed() >= db::kAnnounceWaitAfterMs);
        QCOMPARE(waiting.at(0), true);
        QVERIFY(db::BusyWatch::instance().isWaiting());
        db::BusyWatch::instance().cancelWaits();
        // Polled instead of joined at once, so that the event loop keeps running and a login that
        // ignored the stop is reported after 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(loginEnded.load(), 5000);
        login.join();
        QVERIFY(cause == FailureCause::Busy);
        // The end of the wait is also a queued signal and may arrive after the thread is gone,
        // hence another QTRY. The list now reads true, false.
        QTRY_COMPARE(waiting.count(), 2);
        QCOMPARE(waiting.at(1), false);
        QVERIFY(!db::BusyWatch::instance().isWaiting());

        // A wait that ends by itself is announced and ended the same way; the next work after
        // a stop waits as usual.
        std::jthread committer([&holder] {
            // 900 ms is longer than the half second before a wait is announced, so this wait is
            // announced too, and then ends when the rollback frees the file. Until the join below
            // only this thread may use the holder.
            QThread::msleep(900);
            holder.exec(QStringLiteral("ROLLBACK"));
        });
        QVERIFY(DatabaseHelper::checkLogin(path, QStringLiteral("doc"), QStringLiteral("pw")));
        committer.join();
        // The second wait adds another true and false to the list, which makes four entries, the
        // last at index 3.
        QTRY_COMPARE(waiting.count(), 4);
        QCOMPARE(waiting.at(3), false);
        // The policy holds for the whole process, so the defaults are put back for the tests that
        // follow.
        db::setBusyPolicy({});
    }

    // A clinic kept read-only is read as usual, refuses every write with its own cause and is
    // not changed; released, it is written again.
    void keptReadOnlyRefusesWrites()
    {
        test::TestEnvironment env;
        const QString path =
            test::createClinic(env.path(QStringLiteral("kept.db")), QStringLiteral("doc"), QStringLiteral("pw"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are taken before the mark is set, so the later comparison covers the login,
        // the opening and the refused write together.
        const QByteArray before = file.readAll();
        file.close();
        // The mark is set for a path, not on a connection: it also holds for the connection opened
        // after it, until it is released with false.
        db::keepReadOnly(path, true);
        QVERIFY(DatabaseHelper::checkLogin(path, QStringLiteral("doc"), QStringLiteral("pw")));
        {
            db::Connection c = DatabaseHelper::openClinicDatabase(path);
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM doctor_profile")), 1);
            try {
                // The insert sits in a write transaction, the way to write that the program
                // offers, and the refusal has to reach the caller through it with its own cause.
                db::writeTransaction(
                    c, [](db::Connection &w) { w.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('x')")); });
                QFAIL("a write went into a clinic kept read-only");
            } catch (const DbError &e) {
                QCOMPARE(e.cause(), FailureCause::KeptReadOnly);
            }
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // Released before the next opening, so the new connection may write again.
        db::keepReadOnly(path, false);
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        c.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('x')"));
        // A count of 1 and not 2 shows that the refused insert left nothing behind.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM categories")), 1);
    }

    // UNC paths reach the same files through the network root.
    void loginThroughShare()
    {
        test::TestEnvironment env;
        // The folders below "network" mirror the share path: first the host, then the share, then
        // the file. The login then names the same file in its backslash form.
        test::createClinic(env.path(QStringLiteral("network/192.168.1.20/Velmora_Clinic_Data/clinic.db")),
                           QStringLiteral("doc"), QStringLiteral("pw"));
        QVERIFY(DatabaseHelper::verifyLogin(QStringLiteral(R"(\\192.168.1.20\Velmora_Clinic_Data\clinic.db)"),
                                            QStringLiteral("doc"), QStringLiteral("pw")));
    }

    // A second connection waits for another one's write instead of failing at once.
    void busyFileIsWaitedFor()
    {
        test::TestEnvironment env;
        const QString path = env.path(QStringLiteral("busy.db"));
        DatabaseHelper::openClinicDatabase(path);
        db::Connection writer = DatabaseHelper::openDatabase(path);
        // Takes SQLite's write lock at once, before the other connection tries, so the insert
        // further down is sure to meet a held file.
        writer.exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO categories (name) VALUES ('a');"));
        std::jthread committer([&writer] {
            // The commit comes from a second thread because this one is blocked in its own insert
            // meanwhile. The writer connection is left to that thread until the join.
            QThread::msleep(300);
            writer.exec(QStringLiteral("COMMIT"));
        });
        db::Connection other = DatabaseHelper::openDatabase(path);
        other.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('b')"));
        committer.join();
        // Both rows must be there: the one committed late and the one that waited for it.
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM categories")), 2);
    }

    // An empty server database gets the eight tables and the current version, as a new file
    // does; one the previous program set back to version 1 gets the current version and a
    // missing table again; a second open only reads.
    void serverSchema()
    {
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        test::TestEnvironment env;
        // A database of its own, still empty, so the first opening has to create everything.
        const QString url = test::newServerDatabase(env);
        {
            db::Connection c = DatabaseHelper::openClinicDatabase(url);
            QCOMPARE(c.engine(), db::Engine::PostgreSQL);
            QCOMPARE(tables(c), kAllTables);
            QCOMPARE(c.scalar(QStringLiteral("SELECT version FROM clinic_schema")), schema::kSchemaVersion);
            // As the previous program leaves it.
            c.exec(QStringLiteral("UPDATE clinic_schema SET version = 1; DROP TABLE prescription_items"));
        }
        // This opening meets version 1 and no prescription_items, and has to put both right in one
        // go.
        db::Connection c = DatabaseHelper::openClinicDatabase(url);
        // Counts the rows that carry the current version, since the version is a table row here: 0
        // would mean it was not raised, and 2 that it was entered twice.
        QCOMPARE(
            c.scalar(
                QStringLiteral("SELECT COUNT(*) FROM clinic_schema WHERE version = %1").arg(schema::kSchemaVersion)),
            1);
        QCOMPARE(tables(c), kAllTables);
        // Ids start at 1 and are handed out once, deleted or not.
        db::Statement insert = c.prepareInsert(QStringLiteral("INSERT INTO categories (name) VALUES (?)"));
        // prepareInsert, unlike prepare, lets insertedId tell which id the server gave the row.
        insert.bind(1, QStringLiteral("a")).run();
        QCOMPARE(insert.insertedId(), 1);
        c.exec(QStringLiteral("DELETE FROM categories"));
        // The statement is used a second time, so it is reset before new values are bound.
        insert.reset();
        insert.bind(1, QStringLiteral("b")).run();
        // The table was emptied in between, yet the id is 2 and not 1 again, so an old reference
        // can never point at a new row.
        QCOMPARE(insert.insertedId(), 2);
        QCOMPARE(c.idHighWater(QStringLiteral("categories")), 2);
    }

    // What goes wrong reaching a server is told apart, the password never shows in the text,
    // and the login check turns every one of them into false.
    void serverFailures_data()
    {
        // The kinds are plain literals; Qt Test converts them to QString for a column of that
        // type.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FailureCause>("cause");
        QTest::newRow("wrong password") << "password" << FailureCause::AccessDenied;
        QTest::newRow("no password") << "no password" << FailureCause::AccessDenied;
        QTest::newRow("no such database") << "database" << FailureCause::DatabaseMissing;
        QTest::newRow("nobody listens") << "port" << FailureCause::ServerUnreachable;
        QTest::newRow("not a server address") << "garbage" << FailureCause::CannotOpen;
    }
    void serverFailures()
    {
        QFETCH(QString, kind);
        QFETCH(FailureCause, cause);
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        test::TestEnvironment env;
        // Starts from the address of a real, fresh database, and each kind then spoils one part of
        // it, so that the cause can come from that part alone.
        ServerAddress address = *ServerAddress::fromUrl(test::newServerDatabase(env));
        const QString wrong = QStringLiteral("Wr0ng-pass-ٹیسٹ");
        address.password = wrong;
        QString url;
        if (kind == QLatin1String("password")) {
            url = address.url();
            db::rememberServerPassword(url, wrong);
        } else if (kind == QLatin1String("no password")) {
            // A user name made up for the test, with any remembered password for its URL dropped,
            // so the connection is tried without one.
            address.user = QStringLiteral("kavoru_test_nobody");
            url = address.url();
            db::forgetServerPassword(url);
        } else if (kind == QLatin1String("database")) {
            address.database = QStringLiteral("kavoru_no_such_clinic");
            url = address.url();
            // The right password is remembered here, so the server lets the user in and the
            // missing database is the first thing that can fail.
            db::rememberServerPassword(url, ServerAddress::fromUrl(test::serverUrl())->password);
        } else if (kind == QLatin1String("port")) {
            // Nothing is expected to listen on port 1, so the connection is refused before any
            // password matters.
            address.port = 1;
            url = address.url();
        } else {
            // Only the scheme with nothing after it, which has to fail as an address and not as an
            // unreachable server.
            url = QStringLiteral("postgresql://");
        }
        try {
            DatabaseHelper::openClinicDatabase(url);
            QFAIL("no failure");
        } catch (const DbError &e) {
            QCOMPARE(e.cause(), cause);
            // The password was chosen to be unlike any other text, so finding it in the message
            // could only mean that it leaked into it.
            QVERIFY2(!e.message().contains(wrong), qPrintable(e.message()));
        }
        QVERIFY(!DatabaseHelper::verifyLogin(url, QStringLiteral("doctor"), QStringLiteral("pw")));
        // Remembered passwords outlast the connection, so the entry is removed for each row, also
        // where none was kept.
        db::forgetServerPassword(url);
    }
};

// Runs the tests under an application object without a GUI, which still provides the event loop
// that the queued signals of the busy test need. The moc file is included below because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "test_database_helper.moc"
