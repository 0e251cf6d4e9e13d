/*
 * Tests the quick health check and the daily backup on real clinic files, each built in its own
 * test environment. The helpers build a clinic with a chosen number of medicines, hash a file and
 * count its medicines: equal hashes show that a file was left alone, and the count tells whose
 * copy a backup is. Outcomes and statuses are compared as int.
 */
#include "core/log.h"
#include "data/clinic_backup.h"
#include "data/clinic_health.h"
#include "data/sqlite_connection.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace kavoru;
using Status = data::HealthReport::Status;
using Outcome = data::BackupResult::Outcome;

namespace {

// A clinic with a catalogue of `medicines` lines, like a clinic in use.
QString clinicWithMedicines(const QString &path, int medicines)
{
    test::createClinic(path, QStringLiteral("doctor"), QStringLiteral("secret"));
    db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
    // One transaction holds all the inserts; without it SQLite would commit each row on its own,
    // which is slow for hundreds of rows.
    db::Transaction transaction(connection);
    db::Statement insert = connection.prepare(QStringLiteral("INSERT INTO medicines (name_1, name_2) VALUES (?, ?)"));
    for (int i = 1; i <= medicines; ++i) {
        insert.bind(1, QStringLiteral("Medicine %1").arg(i))
            .bind(2, QStringLiteral("Second name of medicine %1").arg(i))
            .run();
        // The statement is prepared once and run for every row, so it has to be reset before the
        // next values are bound.
        insert.reset();
    }
    transaction.commit();
    return path;
}

// Gives an empty array when the file cannot be opened. An existing file of zero bytes still gives
// a 32-byte digest, so a missing file and an empty one compare as different.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

qint64 medicineCount(const QString &path)
{
    db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
    return connection.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines"));
}

} // namespace

class TestClinicChecks : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs quickCheck once for each row here, and QFETCH finds the columns by these names.
    void quickCheck_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("status");
        QTest::newRow("intact") << "none" << int(Status::Ok);
        QTest::newRow("last kilobyte cut off") << "truncate" << int(Status::Damaged);
        QTest::newRow("not a database") << "garbage" << int(Status::Damaged);
        QTest::newRow("missing") << "missing" << int(Status::Unknown);
    }
    void quickCheck()
    {
        QFETCH(QString, damage);
        QFETCH(int, status);
        test::TestEnvironment env;
        const QString path = clinicWithMedicines(env.path("clinic.db"), 903);
        if (damage == u"truncate") {
            QFile file(path);
            // Only the tail goes: the start of the file, with SQLite's header, stays as it was.
            QVERIFY(file.resize(file.size() - 1024));
        } else if (damage == u"garbage") {
            // 15 bytes repeated 400 times, so 6000 bytes of plain text stand where the database
            // was.
            test::writeFile(path, QByteArray("name_1,name_2\r\n").repeated(400));
        } else if (damage == u"missing") {
            QVERIFY(QFile::remove(path));
        }
        // Taken after the damage, since the damaged state is what the check must leave as it is.
        // For the missing file the hash is empty, and a file created by the check would change it.
        const QByteArray before = fileHash(path);
        const QStringList filesBefore = QDir(env.root()).entryList(QDir::Files);

        const data::HealthReport report = data::quickCheck(path);
        QCOMPARE(int(report.status), status);
        QVERIFY(!report.text.isEmpty());
        // Holds both ways: a good file must report exactly "ok", a damaged or missing one must
        // not.
        QCOMPARE(report.text == u"ok", status == int(Status::Ok));
        // The check only reads: the file is unchanged and no journal appeared beside it.
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(env.root()).entryList(QDir::Files), filesBefore);
    }

    // One copy a day; the newest fourteen of a clinic are kept, those of another clinic with
    // the same file name are not touched.
    void backupRotation()
    {
        test::TestEnvironment env;
        const QString clinic = clinicWithMedicines(env.path("a/clinic.db"), 5);
        // Same file name in another folder; 5 medicines against 2 tell the copies apart.
        const QString namesake = clinicWithMedicines(env.path("b/clinic.db"), 2);
        const QString folder = env.path("Backups");
        const QDate first(2026, 3, 1);

        QCOMPARE(int(data::backupIfDue(namesake, folder, first).outcome), int(Outcome::Made));
        data::BackupResult last;
        // Fifteen days, 1 to 15 March, are one more than is kept, so the copy of 1 March goes and
        // 2 March is the oldest left. The list runs from newest to oldest.
        for (int day = 0; day < 15; ++day) {
            last = data::backupIfDue(clinic, folder, first.addDays(day));
            QCOMPARE(int(last.outcome), int(Outcome::Made));
        }
        const QStringList copies = data::backupsOf(clinic, folder);
        QCOMPARE(copies.size(), data::kBackupsKept);
        QCOMPARE(copies.first(), last.path);
        QVERIFY(copies.first().endsWith(QStringLiteral("-2026-03-15.db")));
        QVERIFY(copies.last().endsWith(QStringLiteral("-2026-03-02.db")));
        QVERIFY(QFileInfo(copies.first()).fileName().startsWith(QStringLiteral("clinic-")));
        QCOMPARE(medicineCount(copies.first()), 5);
        QCOMPARE(data::backupsOf(namesake, folder).size(), 1);
        QCOMPARE(medicineCount(data::backupsOf(namesake, folder).first()), 2);

        // A second login the same day makes no second copy, even after a change.
        const QByteArray copied = fileHash(last.path);
        {
            // The inner block closes this connection before the next backup is asked for.
            db::Connection connection = db::Connection::open(clinic, db::Connection::Mode::OpenExisting);
            connection.exec(QStringLiteral("INSERT INTO medicines (name_1) VALUES ('new')"));
        }
        const data::BackupResult again = data::backupIfDue(clinic, folder, first.addDays(14));
        QCOMPARE(int(again.outcome), int(Outcome::AlreadyDone));
        QCOMPARE(again.path, last.path);
        QCOMPARE(fileHash(last.path), copied);
        // The one extra file is the namesake's copy.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), data::kBackupsKept + 1);
        QVERIFY(diagnostics::recentLines().isEmpty());
    }

    // A file that cannot be copied is logged and reported, never thrown, and leaves nothing
    // behind in the folder.
    void failedBackup_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("folder cannot be made") << "folder";
    }
    void failedBackup()
    {
        QFETCH(QString, problem);
        test::TestEnvironment env;
        const QString clinic = env.path("clinic.db");
        QString folder = env.path("Backups");
        if (problem != u"missing")
            test::writeFile(clinic, QByteArray(4096, 'x'));
        if (problem == u"folder") {
            // The source is a good clinic here, so only the folder can make the backup fail: no
            // directory can be made below a plain file.
            clinicWithMedicines(env.path("good.db"), 1);
            test::writeFile(env.path("blocker"), "a file where the folder would be");
            folder = env.path("blocker/Backups");
        }
        const QString source = problem == u"folder" ? env.path("good.db") : clinic;

        const data::BackupResult result = data::backupIfDue(source, folder, QDate(2026, 5, 1));
        QCOMPARE(int(result.outcome), int(Outcome::Failed));
        QVERIFY(!result.error.isEmpty());
        const QStringList lines = diagnostics::recentLines();
        // Needs the lines logged by earlier rows to be gone, as all rows run in one process.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QStringLiteral("Clinic backup failed: ") + result.error);
        // A folder that was never made also lists no files, so this holds for it too.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // The folder lies beside the diagnostic log, so tests and the program agree on it.
    void backupsFolderFollowsTheLog()
    {
        test::TestEnvironment env;
        // backupsFolder takes no argument, so the environment must exist before the call.
        QCOMPARE(data::backupsFolder(), env.path("Backups"));
    }
};

QTEST_GUILESS_MAIN(TestClinicChecks)
#include "test_clinic_checks.moc"
