// Moving a clinic between a file and a server: every table with its ids, checked row by row,
// into an empty clinic only; and the daily backup of a server clinic, a clinic file.
#include "data/catalogue_store.h"
#include "data/clinic_backup.h"
#include "data/clinic_transfer.h"
#include "data/search_index.h"
#include "data/database_helper.h"
#include "data/prescription_store.h"
#include "data/prescriptions_store.h"
#include "core/prescription_design.h"
#include "core/server_address.h"
#include "support/server_test_support.h"

#include <QtTest>

using namespace kavoru;
using Kind = data::TransferOutcome::Kind;

namespace {

// A clinic in use: texts in three scripts, NULLs beside empty texts, lines whose prescription
// was deleted, special entries, and ids that were handed out and deleted again at the end of
// each table (a moved clinic must not give them out a second time).
QString clinicInUse(const QString &path)
{
    test::createClinic(path, QStringLiteral("doctor"), QStringLiteral("pass word"));
    const QString items =
        QStringLiteral("INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, noon, "
                       "afternoon, night, frequency, timing, usage_instruction) VALUES ");
    test::runSql(
        path,
        QStringLiteral(
            "INSERT INTO categories (name) VALUES ('Antibiotics'), ('د درد ضد'), ('gone');"
            "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1), "
            "  ('پاراسیټامول', NULL, 2), ('ORS', '', NULL), ('Old', 'x', 3);"
            "INSERT INTO usage_instructions (instruction_text) VALUES ('بعد از غذا'), (NULL), ('');"
            "INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis, complaint, parhez) VALUES "
            "  ('زرمینه', '34', '', '1403/01/02', 'Flu', NULL, 'کم مالګه'), ('Ahmad', ' 07 ', NULL, NULL, NULL, NULL, "
            "NULL),"
            "  ('deleted', NULL, NULL, NULL, NULL, NULL, NULL), ('last, deleted', NULL, NULL, NULL, NULL, NULL, NULL);"
            "%1 (1, 'Amoxicillin', '500mg', '3', '1', '0', '0', '1', '1-0-0-1', 'After meal', 'له اوبو سره'),"
            "  (1, 'ORS', NULL, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL), (3, 'Stray', NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL),"
            "  (2, 'Zinc', '20mg', '10', '1', '1', '1', '1', '1-1-1-1', NULL, NULL);"
            "INSERT INTO special_prescriptions (title, original_prescription_id) VALUES ('Flu plan', 1), ('Gone', 3);"
            "DELETE FROM prescriptions WHERE id IN (3, 4); DELETE FROM categories WHERE id = 3;"
            "DELETE FROM usage_instructions WHERE id = 3;"
            "UPDATE prescriptions SET design = 3 WHERE id = 1")
            .arg(items));
    return path;
}

// A clinic as most are: the newest row of every table still there, so its highest id is the
// highest ever given.
QString clinicWithNewestRows(const QString &path)
{
    test::createClinic(path, QStringLiteral("doctor"), QStringLiteral("pass word"));
    test::runSql(
        path,
        QStringLiteral(
            "INSERT INTO categories (name) VALUES ('Antibiotics'), ('د درد ضد');"
            "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1), ('ORS', NULL, 2);"
            "INSERT INTO usage_instructions (instruction_text) VALUES ('بعد از غذا'), ('Before sleep');"
            "INSERT INTO prescriptions (patient_name, diagnosis) VALUES ('زرمینه', 'Flu'), ('Ahmad', NULL);"
            "INSERT INTO prescription_items (prescription_id, medicine_name, qty) VALUES (1, 'Amoxicillin', '3'), "
            "  (1, 'ORS', '1'), (2, 'Zinc', '10');"
            "INSERT INTO special_prescriptions (title, original_prescription_id) VALUES ('Flu plan', 1)"));
    return path;
}

MedicineLine line(const QString &name, const QString &qty)
{
    MedicineLine medicine;
    medicine.name = name;
    medicine.qty = qty;
    return medicine;
}

} // namespace

class TestClinicTransfer : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;

private slots:
    void init()
    {
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        m_env = std::make_unique<test::TestEnvironment>();
    }
    void cleanup() { m_env.reset(); }

    // A file moved to a server and written back to a file gives the same rows, ids included;
    // the clinic works on both afterwards and gives out no id it had given out before.
    void fileToServerAndBack()
    {
        const QString file = clinicInUse(m_env->path(QStringLiteral("clinic.db")));
        const QList<data::TableCheck> original = data::clinicChecksums(file);
        const QString server = test::newServerDatabase(*m_env);

        QList<qint64> progress;
        const data::TransferOutcome moved =
            data::copyClinic(file, server, [&](qint64 done, qint64 total) { progress << done << total; });
        QCOMPARE(int(moved.kind), int(Kind::Copied));
        QCOMPARE(moved.source, original);
        QCOMPARE(moved.target, original);
        QCOMPARE(data::clinicChecksums(server), original);
        QCOMPARE(data::clinicChecksums(file), original);              // the file was only read
        QCOMPARE(progress.last(), qint64(1 + 2 + 4 + 2 + 2 + 2 + 4)); // every row counted
        QCOMPARE(progress.at(progress.size() - 2), progress.last());

        QVERIFY(DatabaseHelper::verifyLogin(server, QStringLiteral("doctor"), QStringLiteral("pass word")));
        const QString back = m_env->path(QStringLiteral("back/clinic.db"));
        const data::TransferOutcome written = data::writeClinicFile(server, back);
        QCOMPARE(int(written.kind), int(Kind::Copied));
        QCOMPARE(data::clinicChecksums(back), original);
        QVERIFY(!QFileInfo::exists(back + QStringLiteral(".part")));
        // The design each prescription was printed on goes along, and its absence too.
        for (const QString &clinic : {server, back}) {
            QCOMPARE(PrescriptionStore::storedDesign(clinic, 1), std::optional<int>(3));
            QCOMPARE(PrescriptionStore::storedDesign(clinic, 2), std::nullopt);
        }

        // New rows take new ids everywhere: 5 after prescriptions 1 to 4, 4 after categories 1 to 3.
        for (const QString &clinic : {file, server, back}) {
            const qint64 id = PrescriptionStore::save(clinic, test::designRules(2).storage, std::nullopt,
                                                      test::patientFields(QStringLiteral("new")), {});
            QCOMPARE(id, 5);
            QCOMPARE(CatalogueStore::addCategory(clinic, QStringLiteral("new")), 4);
            QCOMPARE(CatalogueStore::addUsageInstruction(clinic, QStringLiteral("new")), 4);
        }
        // A file copy's search index is made when its list first opens (the rows copied are left
        // to the build); a row written since is in it at once. Searches find the same before.
        QVERIFY(!search::status(back).ready);
        PrescriptionQuery saved;
        saved.patient = QStringLiteral("NEW");
        const qint64 found = PrescriptionsStore::count(back, saved);
        QVERIFY(found > 0);
        search::build(back);
        QVERIFY(search::status(back).ready);
        QCOMPARE(PrescriptionsStore::count(back, saved), found);
        test::runSql(back, QStringLiteral("INSERT INTO prescriptions_search (prescriptions_search) "
                                          "VALUES ('integrity-check')"));

        // The lines of the new prescription 5 are its own: stray line 3 stays with deleted 3.
        QCOMPARE(PrescriptionStore::load(server, test::designRules(2).storage, 5).prescription->lines.size(), 0);
        QCOMPARE(PrescriptionStore::load(back, test::designRules(2).storage, 1).prescription->lines.size(), 2);
        QCOMPARE(PrescriptionStore::load(back, test::designRules(2).storage, 1).prescription->lines.at(1).name,
                 QStringLiteral("ORS"));
    }

    // A moved clinic takes new rows in every table, whichever way it went: each table's next
    // id follows the highest copied, and a prescription's lines are stored with it.
    void moveThenWriteEveryTable_data()
    {
        QTest::addColumn<bool>("toServer");
        QTest::newRow("file to server") << true;
        QTest::newRow("server to file") << false;
    }
    void moveThenWriteEveryTable()
    {
        QFETCH(bool, toServer);
        const QString source =
            clinicWithNewestRows(toServer ? m_env->path(QStringLiteral("clinic.db")) : test::newServerDatabase(*m_env));
        const QString target = toServer ? test::newServerDatabase(*m_env) : m_env->path(QStringLiteral("back.db"));
        const data::TransferOutcome moved =
            toServer ? data::copyClinic(source, target) : data::writeClinicFile(source, target);
        QCOMPARE(int(moved.kind), int(Kind::Copied));

        const StorageRules &rules = test::designRules(2).storage;
        const QList<MedicineLine> lines{line(QStringLiteral("Paracetamol"), QStringLiteral("2")),
                                        line(QStringLiteral("پاراسیټامول"), QStringLiteral("1"))};
        const qint64 id =
            PrescriptionStore::save(target, rules, std::nullopt, test::patientFields(QStringLiteral("new")), lines);
        QCOMPARE(id, 3);
        const QList<MedicineLine> stored = PrescriptionStore::load(target, rules, 3).prescription->lines;
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).name, QStringLiteral("Paracetamol"));
        QCOMPARE(stored.at(1).name, QStringLiteral("پاراسیټامول"));
        // The lines copied stay with their own prescriptions.
        QCOMPARE(PrescriptionStore::load(target, rules, 1).prescription->lines.size(), 2);
        QCOMPARE(PrescriptionStore::load(target, rules, 2).prescription->lines.size(), 1);

        Medicine medicine;
        medicine.name1 = QStringLiteral("Zinc");
        medicine.categoryId = 1;
        QCOMPARE(CatalogueStore::addMedicine(target, medicine).id, 3);
        QCOMPARE(CatalogueStore::addCategory(target, QStringLiteral("Vitamins")), 3);
        QCOMPARE(CatalogueStore::addUsageInstruction(target, QStringLiteral("With water")), 3);
        QCOMPARE(PrescriptionsStore::addSpecial(target, QStringLiteral("Cough plan"), id), 2);
        QCOMPARE(PrescriptionsStore::countSpecial(target, {}), qint64(2));
    }

    // A clinic file of an older program, without the prescriptions' design column, moves to a
    // server whole (every prescription without a design), and the server clinic stores designs.
    void olderClinicWithoutDesignsMoves()
    {
        const QString file = clinicInUse(m_env->path(QStringLiteral("clinic.db")));
        test::runSql(file, QStringLiteral("ALTER TABLE prescriptions DROP COLUMN design"));
        const QList<data::TableCheck> original = data::clinicChecksums(file);
        const QString server = test::newServerDatabase(*m_env);
        const data::TransferOutcome moved = data::copyClinic(file, server);
        QCOMPARE(int(moved.kind), int(Kind::Copied));
        QCOMPARE(data::clinicChecksums(server), original);
        QCOMPARE(PrescriptionStore::storedDesign(server, 1), std::nullopt);
        QCOMPARE(PrescriptionStore::load(server, test::designRules(2).storage, 1).prescription->fields.patientName,
                 QStringLiteral("زرمینه"));
        const qint64 id = PrescriptionStore::save(server, test::designRules(2).storage, std::nullopt,
                                                  test::patientFields(QStringLiteral("new")), {}, 6);
        QCOMPARE(PrescriptionStore::storedDesign(server, id), std::optional<int>(6));
        // The file was only read: it still has no design column.
        QCOMPARE(PrescriptionStore::storedDesign(file, 1), std::nullopt);
        QCOMPARE(data::clinicChecksums(file), original);
    }

    // A database of another program is left alone, whether it holds rows or only a table, in
    // the clinic's schema or in another one.
    void notIntoAnotherProgramsDatabase_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("named");
        QTest::newRow("a table with rows")
            << QStringLiteral("CREATE TABLE invoices (id BIGINT PRIMARY KEY, total TEXT); "
                              "INSERT INTO invoices VALUES (1, '10'), (2, '20')")
            << QStringLiteral("invoices");
        QTest::newRow("an empty table") << QStringLiteral("CREATE TABLE invoices (id BIGINT)")
                                        << QStringLiteral("invoices");
        QTest::newRow("a view") << QStringLiteral("CREATE VIEW totals AS SELECT 1 AS one") << QStringLiteral("totals");
        QTest::newRow("a clinic's table name in another schema")
            << QStringLiteral("CREATE SCHEMA billing; CREATE TABLE billing.medicines (id BIGINT)")
            << QStringLiteral("billing.medicines");
    }
    void notIntoAnotherProgramsDatabase()
    {
        QFETCH(QString, setup);
        QFETCH(QString, named);
        const QString file = clinicInUse(m_env->path(QStringLiteral("clinic.db")));
        const QString server = test::newServerDatabase(*m_env);
        test::runSql(server, setup);
        const data::TransferOutcome outcome = data::copyClinic(file, server);
        QCOMPARE(int(outcome.kind), int(Kind::TargetHoldsOtherData));
        QCOMPARE(outcome.table, named);
        // Not even the clinic's tables were made there.
        db::Connection connection = DatabaseHelper::openDatabase(server);
        QVERIFY(!connection.hasTable(QStringLiteral("doctor_profile")));
        QVERIFY(!connection.hasTable(QStringLiteral("clinic_schema")));
    }

    // A target that holds any row is left alone: two clinics are never mixed.
    void onlyIntoAnEmptyClinic()
    {
        const QString file = clinicInUse(m_env->path(QStringLiteral("clinic.db")));
        const QString server = test::newServerDatabase(*m_env);
        test::createClinic(server, QStringLiteral("other"), QStringLiteral("pw"));
        const QList<data::TableCheck> before = data::clinicChecksums(server);
        const data::TransferOutcome outcome = data::copyClinic(file, server);
        QCOMPARE(int(outcome.kind), int(Kind::TargetNotEmpty));
        QCOMPARE(outcome.table, QStringLiteral("doctor_profile"));
        QCOMPARE(data::clinicChecksums(server), before);
    }

    // A copy that fails half-way leaves the target empty, and an old file without the
    // special prescriptions moves all the same.
    void aFailedCopyLeavesNothing()
    {
        const QString file = clinicInUse(m_env->path(QStringLiteral("clinic.db")));
        const QString server = test::newServerDatabase(*m_env);
        DatabaseHelper::openClinicDatabase(server);
        test::refuseWrites(server, QStringLiteral("no_lines"), QStringLiteral("prescription_items"),
                           QStringLiteral("INSERT"), {}, QStringLiteral("no room"));
        QVERIFY_THROWS_EXCEPTION(DbError, data::copyClinic(file, server));
        for (const data::TableCheck &check : data::clinicChecksums(server))
            QCOMPARE(check.rows, 0);

        test::dropRefusal(server, QStringLiteral("no_lines"), QStringLiteral("prescription_items"));
        test::runSql(file, QStringLiteral("DROP TABLE special_prescriptions"));
        QCOMPARE(int(data::copyClinic(file, server).kind), int(Kind::Copied));
        QCOMPARE(data::clinicChecksums(server), data::clinicChecksums(file));
    }

    // The daily backup of a server clinic is a clinic file of the same rows, named after the
    // database, kept and rotated like a file clinic's.
    void serverBackupIsAClinicFile()
    {
        const QString server = test::newServerDatabase(*m_env);
        QCOMPARE(int(data::copyClinic(clinicInUse(m_env->path(QStringLiteral("c.db"))), server).kind),
                 int(Kind::Copied));
        const QString folder = m_env->path(QStringLiteral("Backups"));
        const data::BackupResult result = data::backupIfDue(server, folder, QDate(2026, 3, 1));
        QCOMPARE(int(result.outcome), int(data::BackupResult::Outcome::Made));
        const QString database = ServerAddress::fromUrl(server)->database;
        QVERIFY2(QFileInfo(result.path).fileName().startsWith(database + QLatin1Char('-')), qPrintable(result.path));
        QVERIFY(result.path.endsWith(QStringLiteral("-2026-03-01.db")));
        QCOMPARE(data::clinicChecksums(result.path), data::clinicChecksums(server));
        QCOMPARE(data::backupsOf(server, folder), QStringList{result.path});
        QCOMPARE(int(data::backupIfDue(server, folder, QDate(2026, 3, 1)).outcome),
                 int(data::BackupResult::Outcome::AlreadyDone));
        QVERIFY(DatabaseHelper::verifyLogin(result.path, QStringLiteral("doctor"), QStringLiteral("pass word")));
    }
};

QTEST_GUILESS_MAIN(TestClinicTransfer)
#include "test_clinic_transfer.moc"
