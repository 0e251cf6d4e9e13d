// The patients: a clinic of the previous schema getting them, the previous program's writes
// linked later, a clinic of a newer schema only read, namesakes kept apart, suggestions and
// the merge of two records of one person; on a clinic file and on a clinic server.
#include "data/clinic_backup.h"
#include "data/database_helper.h"
#include "data/patient_store.h"
#include "data/schema.h"
#include "support/server_test_support.h"

#include <QDir>
#include <QtTest>

using namespace kavoru;

namespace {

db::Connection openDb(const QString &path)
{
    return db::Connection::open(path, db::Connection::Mode::OpenExisting);
}

// Reads the version where each engine keeps it: a clinic server in the table clinic_schema, a
// clinic file in SQLite's own user_version field.
qint64 storedVersion(const QString &path)
{
    db::Connection c = openDb(path);
    return c.engine() == db::Engine::PostgreSQL ? c.scalar(QStringLiteral("SELECT MAX(version) FROM clinic_schema"))
                                                : c.scalar(QStringLiteral("PRAGMA user_version"));
}

// What the previous program does when it opens the clinic: its version replaces the newer one.
void setVersion(const QString &path, int version)
{
    // On a server the old rows must go before the insert. storedVersion() takes the highest
    // version, so a 1 added beside a newer number would not count as going back.
    test::runSql(path,
                 db::isServerPath(path)
                     ? QStringLiteral("DELETE FROM clinic_schema; INSERT INTO clinic_schema VALUES (%1)").arg(version)
                     : QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// A clinic as the previous program made it: the seven tables of version 1, no patients.
QString previousClinic(test::TestEnvironment &env, const QString &fileName)
{
    const QString path = test::newClinicPath(env, fileName);
    {
        // The connection lives in this inner block so that it is gone before the version is
        // written below through another one.
        db::Connection c = db::Connection::open(path, db::Connection::Mode::OpenOrCreate);
        const bool server = c.engine() == db::Engine::PostgreSQL;
        if (server) {
            // The server needs its version table made first, as it has no counterpart to
            // user_version; the file branch can start with the clinic's tables at once.
            c.exec(schema::pg::kCreateSchemaVersion);
            for (const QLatin1StringView statement : schema::pg::kCreationStep)
                c.exec(statement);
        } else {
            for (const QLatin1StringView statement : schema::kCreationStep)
                c.exec(statement);
        }
    }
    // The version goes in last, once the tables stand. From then on the clinic looks like one of
    // version 1, which is what makes openClinicDatabase() upgrade it.
    if (db::isServerPath(path))
        test::runSql(path, QStringLiteral("INSERT INTO clinic_schema VALUES (1)"));
    else
        setVersion(path, 1);
    return path;
}

// patient_name -> the name of the patient its prescription is linked to ("-" for none), in id order.
QStringList links(const QString &path)
{
    db::Connection c = openDb(path);
    // The LEFT JOIN keeps prescriptions without a patient in the result; an inner join would drop
    // them and hide a missing link. Ordering by r.id lets the tests compare the whole list at
    // once.
    db::Statement s = c.prepare(QStringLiteral(
        "SELECT r.patient_name, p.name, p.id FROM prescriptions r LEFT JOIN patients p ON p.id = r.patient_id "
        "ORDER BY r.id"));
    QStringList out;
    // A NULL name is written as "<null>" to tell it from a blank one. Whether a patient is linked
    // is judged by p.id, which is NULL just when the join found nobody. A linked row reads
    // "Mohammad Nabi -> Mohammad Nabi#1", an unlinked one "<null> -> -".
    while (s.step())
        out << (s.isNull(0) ? QStringLiteral("<null>") : s.text(0)) + QStringLiteral(" -> ")
                   + (s.isNull(2) ? QStringLiteral("-") : s.text(1) + QLatin1Char('#') + s.text(2));
    return out;
}

qint64 count(const QString &path, const QString &sql)
{
    return openDb(path).scalar(sql);
}

// Keeps the order of the rows, so a comparison with a list of ids checks the sorting as well as
// the content.
QList<qint64> idsOf(const QList<PrescriptionListRow> &rows)
{
    QList<qint64> ids;
    for (const PrescriptionListRow &row : rows)
        ids << row.id;
    return ids;
}

} // namespace

// Each test makes a clinic of its own, puts rows in through PatientStore or plain SQL, and then
// looks at the result through the store and through the helpers above. Plain SQL stands in for the
// previous program and sets up links directly, so that the store's reading is not tested against
// its own writing alone.
class TestPatientStore : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // The environment lasts for the whole class, so tests and data rows are kept apart by file
    // name: the counter gives clinic1.db, clinic2.db and so on.
    int m_clinics = 0;

    QString nextName() { return QStringLiteral("clinic%1.db").arg(++m_clinics); }

private slots:
    // Rows added here are global data in Qt Test: each test function runs once per engine, and one
    // with its own _data function once per engine and row.
    void initTestCase_data() { test::addEngineRows(); }
    // Qt Test calls init() before each run of a test, so a skip here leaves out that run and not
    // the whole class.
    void init() { KAVORU_SKIP_WITHOUT_SERVER(); }

    // One patient per distinct stored name, exactly as stored; nameless prescriptions stay
    // without one; a copy is made first; a second open changes nothing; the spellings that
    // look alike are offered as merges, not joined.
    void previousClinicGetsOnePatientPerName()
    {
        const QString path = previousClinic(m_env, nextName());
        // The rows get the ids 1 to 6 in this order. The first two share a name but differ in age
        // (7 and 64), to show that the upgrade goes by name alone; the third differs from them
        // just in case; the last two have a NULL name and one of blanks.
        test::runSql(
            path,
            QStringLiteral(
                "INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis) VALUES "
                "('Mohammad Nabi', '7', '22', '2026-01-10', 'Otitis media'), "
                "('Mohammad Nabi', '64', '81', '2026-02-01', 'Hypertension'), "
                "('mohammad nabi', '7', '22', '2026-03-05', 'Otitis media'), "
                "('زرمینه', '30', '', '2026-03-06', 'تبه'), (NULL, NULL, NULL, NULL, NULL), ('  ', '', '', '', '')"));
        // Other tests use the same environment, so the folder may already hold copies. Counting
        // before and after the open shows what this one open added.
        const QStringList before = QDir(data::backupsFolder()).entryList(QDir::Files);

        DatabaseHelper::openClinicDatabase(path);

        QCOMPARE(storedVersion(path), qint64(schema::kSchemaVersion));
        const QStringList linked = links(path);
        // Patients are numbered by the first appearance of their name: rows 1 and 2 share patient
        // 1, the lower-case spelling gets 2 and زرمینه gets 3. The NULL and the blank name get
        // nobody.
        QCOMPARE(linked,
                 (QStringList{QStringLiteral("Mohammad Nabi -> Mohammad Nabi#1"),
                              QStringLiteral("Mohammad Nabi -> Mohammad Nabi#1"),
                              QStringLiteral("mohammad nabi -> mohammad nabi#2"), QStringLiteral("زرمینه -> زرمینه#3"),
                              QStringLiteral("<null> -> -"), QStringLiteral("   -> -")}));
        // A patient made by the upgrade has no file number of its own to bring along and gets its
        // id as text.
        QCOMPARE(PatientStore::load(path, 2)->fileNumber, QStringLiteral("2"));
        QCOMPARE(QDir(data::backupsFolder()).entryList(QDir::Files).size(), before.size() + 1);

        // The clinic now has the current version. Repeating the open must neither link anything
        // anew nor make a second set of patients.
        DatabaseHelper::openClinicDatabase(path);
        QCOMPARE(links(path), linked);
        QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM patients")), qint64(3));

        const QList<SuspectedMerge> merges = PatientStore::suspectedMerges(path);
        QCOMPARE(merges.size(), 1);
        // Of a suggested pair the record with the lower id comes first. The two names here differ
        // in case alone.
        QCOMPARE(merges.first().first.id, qint64(1));
        QCOMPARE(merges.first().second.id, qint64(2));
    }

    // The previous program keeps working beside this one: it reads its columns, stores its
    // prescriptions without a patient and puts its version back; the next open links them, to
    // the one patient of that exact name, or, where namesakes share it, to a patient of its own.
    void previousProgramsWritesAreLinkedLater()
    {
        // This clinic already has the current schema and its patients. Setting the version back to
        // 1 further down therefore makes the upgrade run over tables that it finds in place, and
        // it must leave the existing patients as they are.
        const QString path = test::freshClinic(m_env, nextName());
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        // The same Patient value is used twice with another father's name. create() doesn't look
        // for an existing person of that name, so this yields two namesakes.
        const qint64 boy = PatientStore::create(path, nabi);
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        const qint64 man = PatientStore::create(path, nabi);
        Patient zarmina;
        zarmina.name = QStringLiteral("زرمینه");
        const qint64 her = PatientStore::create(path, zarmina);

        // The previous program's own statements, which name only the columns it knows.
        test::runSql(
            path,
            QStringLiteral(
                "INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis, bp, temperature, br, "
                "rr, spo2, complaint, parhez) VALUES "
                "('زرمینه', '30', '', '2026-04-01', 'x', '', '', '', '', '', '', ''), "
                "('Mohammad Nabi', '7', '23', '2026-04-02', 'y', '', '', '', '', '', '', '')"));
        setVersion(path, 1);
        {
            db::Connection c = openDb(path);
            // Reads by the old column names while the newer schema is in place, which shows that
            // the upgrade neither removed nor renamed a column that the previous program asks for.
            db::Statement s = c.prepare(QStringLiteral(
                "SELECT id, patient_name, age, weight, visit_date, diagnosis, bp, temperature, br, rr, spo2, "
                "complaint, parhez FROM prescriptions ORDER BY id"));
            QVERIFY(s.step());
            QCOMPARE(s.text(1), QStringLiteral("زرمینه"));
        }

        DatabaseHelper::openClinicDatabase(path);

        QCOMPARE(storedVersion(path), qint64(schema::kSchemaVersion));
        // One patient bears this exact name, so prescription 1 can go to her without doubt.
        QCOMPARE(idsOf(PatientStore::history(path, her)), (QList<qint64>{1}));
        QVERIFY(PatientStore::history(path, boy).isEmpty());
        QVERIFY(PatientStore::history(path, man).isEmpty());
        const QList<PatientSummary> nabis = PatientStore::list(path, QStringLiteral("Mohammad Nabi"));
        // Two patients already share the name and nothing in the row says whose it is, so the
        // upgrade makes a third instead of guessing. With the boy and the man that gives three.
        QCOMPARE(nabis.size(), 3);
        // The new patient leads the list because it alone has a prescription. Its weight 23 and
        // the date 2026-04-02 come from that row, and its id is above hers since it was created
        // last.
        QCOMPARE(nabis.first().prescriptions, qint64(1));
        QCOMPARE(nabis.first().lastWeight, QStringLiteral("23"));
        QCOMPARE(nabis.first().lastWeightDate, QStringLiteral("2026-04-02"));
        QVERIFY(nabis.first().patient.id > her);
    }

    // A clinic saved by a newer program is opened, read and left as it is: nothing is written,
    // and a write fails with its cause.
    void newerClinicIsOnlyRead()
    {
        const QString path = test::freshClinic(m_env, nextName());
        // The row has a name and no patient. If the open did its usual linking, a patient Ahmad
        // would appear, and the count of patients at the end would be 1 instead of 0.
        test::runSql(path, QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Ahmad')"));
        setVersion(path, schema::kSchemaVersion + 1);

        db::Connection opened = DatabaseHelper::openClinicDatabase(path);
        opened.close();
        QVERIFY(db::isNewerSchema(path));
        QCOMPARE(PrescriptionsStore::count(path, {}), qint64(1));
        // Written as try and catch because the cause of the error matters, not just that one is
        // thrown. QFAIL leaves the function, so a write that succeeds cannot slip through to the
        // checks below.
        try {
            Patient patient;
            patient.name = QStringLiteral("Karim");
            PatientStore::create(path, patient);
            QFAIL("a write into a newer clinic was let through");
        } catch (const DbError &error) {
            QCOMPARE(error.cause(), FailureCause::NewerSchema);
        }
        // The higher number has to survive the open: putting the own version in its place would
        // make the clinic look like one this program may write to.
        QCOMPARE(storedVersion(path), qint64(schema::kSchemaVersion + 1));
        QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM patients")), qint64(0));
    }

    // Two people of one name stay two: each history holds that patient's prescriptions only,
    // and the list shows what tells them apart.
    void namesakesStayApart()
    {
        const QString path = test::freshClinic(m_env, nextName());
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        nabi.sex = QStringLiteral("m");
        nabi.birthYear = 2019;
        // Saved without a file number, so the boy's number becomes his id, which is checked below;
        // the man gets "A-17" before his record is saved.
        const qint64 boy = PatientStore::create(path, nabi);
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        nabi.birthYear = 1962;
        nabi.fileNumber = QStringLiteral("A-17");
        const qint64 man = PatientStore::create(path, nabi);
        // The first arg() fills both places marked %1, so prescriptions 1 and 3 belong to the boy
        // and prescription 2 to the man.
        test::runSql(path,
                     QStringLiteral("INSERT INTO prescriptions (patient_name, age, weight, diagnosis, patient_id) "
                                    "VALUES ('Mohammad Nabi', '7', '22', 'Otitis media', %1), "
                                    "('Mohammad Nabi', '64', '81', 'Hypertension', %2), "
                                    "('Mohammad Nabi', '7', '', 'Follow-up', %1)")
                         .arg(boy)
                         .arg(man));

        // Histories run from newest to oldest. The rows carry no visit date, so the higher id
        // counts as newer: 3 before 1.
        QCOMPARE(idsOf(PatientStore::history(path, boy)), (QList<qint64>{3, 1}));
        QCOMPARE(idsOf(PatientStore::history(path, man)), (QList<qint64>{2}));
        // The page has the same order, ids 3, 2, 1, so index 1 is the man's prescription and index
        // 2 the boy's first one. Father's name, file number and sex come from the patient's
        // record, the age from the prescription itself.
        const QList<PrescriptionListRow> rows = PrescriptionsStore::loadPage(path, {}, PageRequest{});
        QCOMPARE(rows.at(1).patientId, man);
        QCOMPARE(rows.at(1).fatherName, QStringLiteral("Abdul Wahid"));
        QCOMPARE(rows.at(1).fileNumber, QStringLiteral("A-17"));
        QCOMPARE(rows.at(1).age, QStringLiteral("64"));
        QCOMPARE(rows.at(2).fileNumber, QString::number(boy));
        QCOMPARE(rows.at(2).sex, QStringLiteral("m"));
        const std::optional<PatientSummary> small = PatientStore::summary(path, boy);
        QCOMPARE(small->lastWeight, QStringLiteral("22")); // the newest weight written, not the empty one
        // Worked out from the year of birth: 2026 - 2019 = 7.
        QCOMPARE(small->patient.ageIn(2026), std::optional<int>(7));
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Latin, case ignored") << QStringLiteral("moh") << QStringList{QStringLiteral("Mohammad Nabi")};
        QTest::newRow("a later word") << QStringLiteral("nab") << QStringList{QStringLiteral("Mohammad Nabi")};
        QTest::newRow("father's name") << QStringLiteral("gul") << QStringList{QStringLiteral("Mohammad Nabi")};
        QTest::newRow("Pashto") << QStringLiteral("زرم") << QStringList{QStringLiteral("زرمینه")};
        // Typed with an Arabic keyboard's yeh: "زرمين".
        QTest::newRow("Arabic yeh for the Dari one")
            << QStringLiteral("\u0632\u0631\u0645\u064A\u0646") << QStringList{QStringLiteral("زرمینه")};
        // "ammad" does occur in "Mohammad", but a match must begin where a word begins.
        QTest::newRow("not inside a word") << QStringLiteral("ammad") << QStringList{};
        // In SQL's LIKE a bare % stands for any text and would bring up all three patients. Taken
        // as a letter it finds the one name that starts with it.
        QTest::newRow("a pattern is a letter") << QStringLiteral("%") << QStringList{QStringLiteral("%Ali")};
        // As a LIKE pattern _ would match any single character; taken as a letter it occurs in
        // none of the names.
        QTest::newRow("an underscore is a letter") << QStringLiteral("_") << QStringList{};
        // Blanks alone count as nothing typed and give an empty list, not the whole clinic.
        QTest::newRow("nothing typed") << QStringLiteral("  ") << QStringList{};
    }

    void suggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        const QString path = test::freshClinic(m_env, nextName());
        // All rows search among the same three patients, so each also shows who must not turn up.
        // The last has no father's name, which the search has to cope with.
        for (const auto &[name, father] : {std::pair{QStringLiteral("Mohammad Nabi"), QStringLiteral("Gul Agha")},
                                           {QStringLiteral("زرمینه"), QStringLiteral("احمد")},
                                           {QStringLiteral("%Ali"), QString()}}) {
            Patient patient;
            patient.name = name;
            patient.fatherName = father;
            PatientStore::create(path, patient);
        }
        QStringList found;
        for (const PatientSummary &summary : PatientStore::suggest(path, typed))
            found << summary.patient.name;
        QCOMPARE(found, names);
    }

    // Namesakes come with the one seen most recently first, then the newest record.
    void suggestionsSeenLastFirst()
    {
        const QString path = test::freshClinic(m_env, nextName());
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        const qint64 first = PatientStore::create(path, nabi);
        const qint64 second = PatientStore::create(path, nabi);
        const qint64 third = PatientStore::create(path, nabi);
        // The arguments are swapped on purpose: prescription 1 goes to the second patient and
        // prescription 2 to the first, so the order of visits is the reverse of the order in which
        // the records were made.
        test::runSql(path, QStringLiteral("INSERT INTO prescriptions (patient_name, patient_id) VALUES "
                                          "('Mohammad Nabi', %1), ('Mohammad Nabi', %2)")
                               .arg(second)
                               .arg(first));
        QList<qint64> ids;
        for (const PatientSummary &summary : PatientStore::suggest(path, QStringLiteral("Mohammad")))
            ids << summary.patient.id;
        // The first patient has the latest prescription, the second the one before. The third has
        // none and comes last, although its record is the newest.
        QCOMPARE(ids, (QList<qint64>{first, second, third}));
        // The third argument caps the number of suggestions: three match, two are returned.
        QCOMPARE(PatientStore::suggest(path, QStringLiteral("Mohammad"), 2).size(), 2);
    }

    // Two records of one person become one: the prescriptions move, nothing either record
    // knew is lost, the other record goes; a record that is gone is refused.
    void mergeKeepsEverything()
    {
        const QString path = test::freshClinic(m_env, nextName());
        // The two records are filled to cover each case of a merge: a field that just the kept one
        // has (notes), fields that just the other has (father, year, phone), and one that both
        // have (allergies).
        Patient first;
        first.name = QStringLiteral("Mohammad Nabi");
        first.allergies = QStringLiteral("Penicillin");
        first.notes = QStringLiteral("asthma");
        const qint64 kept = PatientStore::create(path, first);
        Patient second;
        second.name = QStringLiteral("mohammad nabi");
        second.fatherName = QStringLiteral("Gul Agha");
        second.birthYear = 2019;
        second.phone = QStringLiteral("0700 123 456");
        second.allergies = QStringLiteral("penicillin, Sulfa");
        const qint64 gone = PatientStore::create(path, second);
        // Prescription 1 belongs to the kept record, 2 and 3 to the one that will go, as %2 is
        // filled in twice.
        test::runSql(path, QStringLiteral("INSERT INTO prescriptions (patient_name, patient_id) VALUES "
                                          "('Mohammad Nabi', %1), ('mohammad nabi', %2), ('mohammad nabi', %2)")
                               .arg(kept)
                               .arg(gone));

        // The order of the ids decides the outcome: the first record stays and the second is
        // dissolved into it.
        PatientStore::merge(path, kept, gone);

        QCOMPARE(idsOf(PatientStore::history(path, kept)), (QList<qint64>{3, 2, 1}));
        QVERIFY(!PatientStore::load(path, gone));
        const Patient merged = *PatientStore::load(path, kept);
        // Where both records have a name, the kept one's spelling wins; fields it left empty are
        // filled from the other.
        QCOMPARE(merged.name, QStringLiteral("Mohammad Nabi"));
        QCOMPARE(merged.fatherName, QStringLiteral("Gul Agha"));
        QCOMPARE(merged.birthYear, std::optional<int>(2019));
        QCOMPARE(merged.phone, QStringLiteral("0700 123 456"));
        // Allergies are joined entry by entry with case ignored: "penicillin" is already there as
        // "Penicillin" and is left out, "Sulfa" is added behind it.
        QCOMPARE(merged.allergies, QStringLiteral("Penicillin, Sulfa"));
        QCOMPARE(merged.notes, QStringLiteral("asthma"));
        QVERIFY(PatientStore::suspectedMerges(path).isEmpty());

        // The second id no longer exists, so repeating the merge must end in NotFound, and the
        // history checked afterwards must still hold its three prescriptions.
        try {
            PatientStore::merge(path, kept, gone);
            QFAIL("a merge with a record that is gone was let through");
        } catch (const DbError &error) {
            QCOMPARE(error.cause(), FailureCause::NotFound);
        }
        QCOMPARE(PatientStore::history(path, kept).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPatientStore)
#include "test_patient_store.moc"
