/*
 * Saves and loads prescriptions under the storage rules of the different designs, which decide the
 * columns that are written, how a dose becomes four counts and what comes back on loading. Saved
 * rows are read back with plain SQL and loaded rows are put in with plain SQL, so that a mistake
 * made alike in save and load cannot cancel itself out. Each run gets a new environment and a
 * freshly seeded clinic, and the tests rely on those seeded rows. Failing saves are forced as
 * well, to see that they leave the clinic as it was.
 */
#include "core/prescription_design.h"
#include "data/database_helper.h"
#include "data/prescription_store.h"
#include "support/server_test_support.h"

#include <QFileInfo>
#include <QtTest>

using namespace kavoru;

namespace {

// The columns of `prescriptions` that hold a prescription's fields.
QStringList allColumns()
{
    // These names must equal what fieldName() returns for the fields: the edit test stores "old "
    // plus the field's name and compares it with "old " plus the column's name.
    return {"patient_name", "age", "weight", "visit_date", "diagnosis", "bp",
            "temperature",  "br",  "rr",     "spo2",       "complaint", "parhez"};
}

PrescriptionFields patient(const QString &name)
{
    return test::patientFields(name);
}

// Columns of `prescriptions` as stored, NULL as "<null>".
QHash<QString, QString> storedPrescription(const QString &dbPath, qint64 id)
{
    // Returns an empty hash when there is no such row. Looking up a column then gives an empty
    // string, the same as a column with empty text, so a test for emptiness needs the row's
    // existence settled first.
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    QHash<QString, QString> row;
    const QStringList columns = allColumns();
    // Column names cannot be bound as parameters, so they are put into the text from the fixed
    // list above; the id is bound.
    db::Statement s =
        c.prepare(QStringLiteral("SELECT %1 FROM prescriptions WHERE id = ?").arg(columns.join(QStringLiteral(", "))));
    s.bind(1, id);
    if (s.step())
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
    return row;
}

// Each line as "name|mg|qty|morning|noon|afternoon|night|frequency|timing|instruction".
QStringList storedItems(const QString &dbPath, qint64 id)
{
    // Sorted by rowid, so the result shows the order in which the lines were written. Cells 3 to 6
    // are the four counts and cell 7 is the frequency, positions that storedCounts() relies on.
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(
        QStringLiteral("SELECT medicine_name, milligram, qty, morning, noon, afternoon, night, frequency, timing, "
                       "usage_instruction FROM prescription_items WHERE prescription_id = ? ORDER BY rowid"));
    s.bind(1, id);
    QStringList rows;
    while (s.step()) {
        QStringList cells;
        for (int i = 0; i < 10; ++i)
            cells << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

qint64 count(const QString &dbPath, const QString &table)
{
    // The table name is joined into the SQL as it is, so callers pass fixed names.
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// Leaves the four counts of the line unset. Whatever the tests later find in those columns must
// have been worked out from the dose during the save.
MedicineLine line(const QString &name, const QString &dose, const QString &qty = QStringLiteral("3"))
{
    MedicineLine l;
    l.name = name;
    l.mg = QStringLiteral("500mg");
    l.qty = qty;
    l.dose = dose;
    l.timing = QStringLiteral("بعد از غذا");
    l.instruction = QStringLiteral("له اوبو سره");
    return l;
}

} // namespace

// The methods named _data supply rows for the test of the same name, and init() prepares a clinic
// before each of those rows. No test sees what another has written, so ids and counts can be
// compared with fixed numbers.
class TestPrescriptionStore : public QObject
{
    Q_OBJECT
    QString m_db;
    // Held by pointer so that it can be replaced for each run: init() makes a new one and
    // cleanup() drops it, and the clinic's name can stay the same.
    std::unique_ptr<test::TestEnvironment> m_env;

private slots:
    // Every test runs on a clinic file and on a clinic server.
    void initTestCase_data() { test::addEngineRows(); }
    void init()
    {
        KAVORU_SKIP_WITHOUT_SERVER();
        m_env = std::make_unique<test::TestEnvironment>();
        m_db = test::freshClinic(*m_env, QStringLiteral("clinic.db"));
        // The odd rows are there for the loading tests: ORS points to category 9, which doesn't
        // exist, the second names come as text, NULL and empty text, and one instruction is NULL.
        // The three medicines also account for the "id above 3" in addMedicine().
        test::runSql(
            m_db, QStringLiteral("INSERT INTO categories (id, name) VALUES (1, 'Antibiotics'), (2, 'مسکن');"
                                 "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                                 " ('Amoxicillin', 'Amoxil', 1), ('Paracetamol', NULL, 2), ('ORS', '', 9);"
                                 "INSERT INTO usage_instructions (instruction_text) VALUES ('Before sleep'), (NULL);"));
    }
    void cleanup() { m_env.reset(); }

    // A new prescription writes only the design's columns; the others stay NULL.
    void saveNew()
    {
        // Design Two has no complaint, so the value set below must not reach the table, while a
        // field that the design has but the user left blank is stored as empty text.
        const StorageRules &rules = designTwoRules().storage;
        PrescriptionFields fields = patient("احمد");
        fields.age = " 34 ";
        fields.bp = "120/80";
        fields.complaint = "not held by this design";
        // No id is passed, which asks for a new prescription; the return value is the id it was
        // given.
        const qint64 id = PrescriptionStore::save(m_db, rules, std::nullopt, fields,
                                                  {line("Amoxicillin", "1-0-0-1"), line("ORS", "0-1-0-1", "10")});
        const auto row = storedPrescription(m_db, id);
        QCOMPARE(row["patient_name"], QStringLiteral("احمد"));
        QCOMPARE(row["age"], QStringLiteral(" 34 ")); // as typed
        QCOMPARE(row["bp"], QStringLiteral("120/80"));
        QCOMPARE(row["weight"], QString()); // held but empty: empty text
        QCOMPARE(row["complaint"], QStringLiteral("<null>"));
        // Each dose is cut at its dashes into morning, noon, afternoon and night and is also kept
        // whole as the frequency: "0-1-0-1" becomes 0|1|0|1 followed by the dose itself.
        QCOMPARE(storedItems(m_db, id), (QStringList{"Amoxicillin|500mg|3|1|0|0|1|1-0-0-1|بعد از غذا|له اوبو سره",
                                                     "ORS|500mg|10|0|1|0|1|0-1-0-1|بعد از غذا|له اوبو سره"}));

        // A name alone is a prescription without lines.
        const qint64 second = PrescriptionStore::save(m_db, rules, std::nullopt, patient("B"), {});
        QVERIFY(second != id);
        QVERIFY(storedItems(m_db, second).isEmpty());
    }

    // The four count columns come from the dose through the design's defaults.
    void storedCounts_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("counts");
        // Four parts are taken over one by one, so "2-0-1-1" is stored as 2, 0, 1 and 1.
        QTest::newRow("two: full dose") << 2 << "2-0-1-1"
                                        << "2|0|1|1";
        // A dose with fewer than four parts isn't filled up from the left: "1-1" does not become
        // 1|1|0|0 but, in this design, four zeros.
        QTest::newRow("two: short dose") << 2 << "1-1"
                                         << "0|0|0|0";
        // There are still four parts here, the second of them empty. The gap is stored as empty
        // text and neither becomes 0 nor makes the dose count as short.
        QTest::newRow("two: empty count") << 2 << "1--0-1"
                                          << "1||0|1";
        // Design Three differs from the others for the same short dose and stores 1|0|0|1 where
        // they store zeros.
        QTest::newRow("three: short dose") << 3 << "1-1"
                                           << "1|0|0|1";
        // Parts beyond the fourth are dropped from the counts, while the frequency keeps all five.
        QTest::newRow("three: extra parts") << 3 << "1-1-1-1-1"
                                            << "1|1|1|1";
        QTest::newRow("four: short dose") << 4 << "1-1"
                                          << "0|0|0|0";
        QTest::newRow("six: short dose") << 6 << "1-1"
                                         << "0|0|0|0";
        QTest::newRow("six: full dose") << 6 << "1-0-1-0"
                                        << "1|0|1|0";
    }
    void storedCounts()
    {
        QFETCH(int, design);
        QFETCH(QString, dose);
        QFETCH(QString, counts);
        const qint64 id = PrescriptionStore::save(m_db, test::designRules(design).storage, std::nullopt, patient("P"),
                                                  {line("X", dose)});
        // value(0) gives an empty string if no line was stored, so the comparison fails in that
        // case instead of reading past the end of the list.
        const QStringList cells = storedItems(m_db, id).value(0).split(QLatin1Char('|'));
        QCOMPARE(cells.mid(3, 4).join(QLatin1Char('|')), counts);
        QCOMPARE(cells.value(7), dose); // frequency unchanged
    }

    // Editing updates the same row (only held columns) and replaces every line, in order.
    void editKeepsColumnsTheDesignLacks_data()
    {
        // The second column lists the fields a design has no place for. An edit under that design
        // must leave them with the value they had.
        QTest::addColumn<int>("design");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("two keeps the complaint") << 2 << QStringList{"complaint"};
        QTest::newRow("three keeps diet advice and spo2") << 3 << QStringList{"parhez", "spo2"};
        QTest::newRow("four keeps diet advice and spo2") << 4 << QStringList{"parhez", "spo2"};
        QTest::newRow("six keeps diet advice and spo2") << 6 << QStringList{"parhez", "spo2"};
    }
    void editKeepsColumnsTheDesignLacks()
    {
        QFETCH(int, design);
        QFETCH(QStringList, kept);
        // Design One holds all the fields, so saving under its rules fills each column with an
        // "old" value that the edit can then replace or leave.
        const StorageRules &all = designOneRules().storage;
        PrescriptionFields original;
        for (Field field : allFields())
            original.value(field) = "old " + fieldName(field);
        const qint64 id = PrescriptionStore::save(m_db, all, std::nullopt, original,
                                                  {line("A", "1-0-0-1"), line("B", "1-0-0-1"), line("C", "1-0-0-1")});

        const StorageRules &rules = test::designRules(design).storage;
        PrescriptionFields edited;
        for (Field field : allFields())
            edited.value(field) = "new " + fieldName(field);
        // Passing the id makes this an edit, which has to return that same id. The new lines drop
        // B and turn the order of A and C round, so leftovers and a wrong order would both show.
        QCOMPARE(PrescriptionStore::save(m_db, rules, id, edited, {line("C", "0-0-0-1"), line("A", "1-1-1-1")}), id);

        // Still one row: the edit has changed the prescription and not added a second.
        QCOMPARE(count(m_db, "prescriptions"), 1);
        const auto row = storedPrescription(m_db, id);
        // Makes sure the row was found at all, as the helper returns an empty hash otherwise.
        QCOMPARE(row.size(), allColumns().size());
        for (const QString &column : allColumns()) {
            // Under Design Two, for example, the complaint must still read "old complaint" while
            // the age reads "new age".
            const QString expected = (kept.contains(column) ? "old " : "new ") + column;
            QCOMPARE(row[column], expected);
        }
        const QStringList items = storedItems(m_db, id);
        // Two lines and not five: the three old ones are replaced, not added to.
        QCOMPARE(items.size(), 2);
        QVERIFY(items[0].startsWith("C|") && items[1].startsWith("A|"));
    }

    // A failed save leaves nothing half-written.
    void failedSaveWritesNothing()
    {
        const StorageRules &rules = designTwoRules().storage;
        // Saved before writes are refused, to have a prescription that the failing edit further
        // down could damage.
        const qint64 id = PrescriptionStore::save(m_db, rules, std::nullopt, patient("Old"), {line("A", "1-0-0-1")});
        // Lines cannot be written any more: the prescription row must not stay either.
        test::refuseWrites(m_db, "no_lines", "prescription_items", "INSERT", {}, "disk full");
        QVERIFY_THROWS_EXCEPTION(
            DbError, PrescriptionStore::save(m_db, rules, std::nullopt, patient("New"), {line("B", "1-0-0-1")}));
        // The prescription "New" must have been undone together with its refused line, so "Old" is
        // the one row left.
        QCOMPARE(count(m_db, "prescriptions"), 1);
        // An edit that fails keeps the old row and its old lines.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 PrescriptionStore::save(m_db, rules, id, patient("Changed"), {line("B", "1-0-0-1")}));
        // The edit changes the patient's name and replaces the lines in one go. When the new line
        // is refused, both the old name and the old line must still be there.
        QCOMPARE(storedPrescription(m_db, id)["patient_name"], QStringLiteral("Old"));
        QCOMPARE(storedItems(m_db, id).size(), 1);

        // A prescription deleted by another computer is not resurrected as stray lines.
        test::dropRefusal(m_db, "no_lines", "prescription_items");
        // The refusal has been lifted before this, so the next save can fail for no other reason
        // than the missing prescription.
        test::runSql(m_db, "DELETE FROM prescriptions; DELETE FROM prescription_items");
        // An update that hits no row isn't an error in SQL by itself. The save has to notice it
        // and stop, or the line would be stored for a prescription that doesn't exist.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 PrescriptionStore::save(m_db, rules, id, patient("X"), {line("B", "1-0-0-1")}));
        QCOMPARE(count(m_db, "prescription_items"), 0);

        // A clinic that is gone is not created again.
        const QString gone = test::missingClinicPath(*m_env);
        // Saving and loading both have to report the missing clinic. Opening a path in a mode that
        // creates files would instead leave an empty clinic behind, which the last check rules
        // out.
        QVERIFY_THROWS_EXCEPTION(DbError, PrescriptionStore::save(gone, rules, std::nullopt, patient("X"), {}));
        QVERIFY_THROWS_EXCEPTION(DbError, PrescriptionStore::load(gone, rules));
        QVERIFY(!QFileInfo::exists(gone));
    }

    // Loading turns stored rows back into lines as each design keeps them.
    void loadLines_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QStringList>("expected"); // name|name2|category|mg|qty|counts|dose|timing|instruction
        // Design One gives back both the counts and the stored frequency: a NULL count reads as 0
        // and a NULL frequency leaves the dose empty.
        QTest::newRow("one keeps everything")
            << 1
            << QStringList{"Amoxicillin|Amoxil|Antibiotics|500mg|3|1,0,0,1|1-0-0-1|t|i", "Deleted|||||0,2,0,0|||",
                           "ORS||||7|0,0,0,0|x||"};
        // Builds the dose from the four counts and ignores the frequency: NULL, 2, NULL, NULL
        // becomes "0-2-0-0", and the "x" stored for ORS is lost in favour of "0-0-0-0". The counts
        // themselves stay empty, hence the ",,,".
        QTest::newRow("two: dose from the counts")
            << 2
            << QStringList{"Amoxicillin|Amoxil|Antibiotics|500mg|3|,,,|1-0-0-1|t|i", "Deleted|||||,,,|0-2-0-0||",
                           "ORS||||7|,,,|0-0-0-0||"};
        // Takes the frequency as it stands, even "x", and falls back to "1-0-0-1" where it is
        // NULL; the count of 2 stored for "Deleted" plays no part.
        QTest::newRow("three: dose from frequency, no category")
            << 3
            << QStringList{"Amoxicillin|Amoxil||500mg|3|,,,|1-0-0-1|t|i", "Deleted|||||,,,|1-0-0-1||",
                           "ORS||||7|,,,|x||"};
        QTest::newRow("four: dose from the counts, no category")
            << 4
            << QStringList{"Amoxicillin|Amoxil||500mg|3|,,,|1-0-0-1|t|i", "Deleted|||||,,,|0-2-0-0||",
                           "ORS||||7|,,,|0-0-0-0||"};
        QTest::newRow("six: dose from the counts, no category")
            << 6
            << QStringList{"Amoxicillin|Amoxil||500mg|3|,,,|1-0-0-1|t|i", "Deleted|||||,,,|0-2-0-0||",
                           "ORS||||7|,,,|0-0-0-0||"};
    }
    void loadLines()
    {
        QFETCH(int, design);
        QFETCH(QStringList, expected);
        // The first line is complete, the second has a count but no frequency, the third a
        // frequency but no counts. "Deleted" isn't among the medicines, so its second name and
        // category must come back empty. The line of prescription 8 must not turn up under 7.
        test::runSql(
            m_db, "INSERT INTO prescriptions (id, patient_name, weight, complaint) VALUES (7, 'Zarina', NULL, 'cough');"
                  "INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, noon, "
                  "afternoon, night, frequency, timing, usage_instruction) VALUES (7, 'Amoxicillin', '500mg', NULL, "
                  "'1', '0', '0', '1', '1-0-0-1', 't', 'i');"
                  "INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, noon, "
                  "afternoon, night, frequency, timing, usage_instruction) VALUES (7, 'Deleted', NULL, '', NULL, '2', "
                  "NULL, NULL, NULL, NULL, NULL);"
                  "INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, noon, "
                  "afternoon, night, frequency, timing, usage_instruction) VALUES (7, 'ORS', NULL, '7', NULL, NULL, "
                  "NULL, NULL, 'x', NULL, NULL);"
                  "INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, noon, "
                  "afternoon, night, frequency, timing, usage_instruction) VALUES (8, 'Other prescription', NULL, "
                  "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
        const PrescriptionData data = PrescriptionStore::load(m_db, test::designRules(design).storage, 7);
        QVERIFY(data.prescription);
        QStringList lines;
        // Flattens each line into one string for comparison. The counts are joined by commas
        // inside one cell, so they can't be mistaken for a dose, which uses dashes.
        for (const MedicineLine &l : data.prescription->lines)
            lines << QStringList{l.name, l.name2,  l.category,
                                 l.mg,   l.qty,    QStringList{l.morning, l.noon, l.afternoon, l.night}.join(','),
                                 l.dose, l.timing, l.instruction}
                         .join('|');
        QCOMPARE(lines, expected);
        // Fields: null reads empty; only held columns are read.
        QCOMPARE(data.prescription->fields.patientName, QStringLiteral("Zarina"));
        QCOMPARE(data.prescription->fields.weight, QString());
        // Design Two alone of the five has no complaint and leaves the field empty, although the
        // row holds "cough".
        QCOMPARE(data.prescription->fields.complaint, design != 2 ? QStringLiteral("cough") : QString());
    }

    void loadMasterData()
    {
        const StorageRules &two = designTwoRules().storage;
        // Called without an id, load() brings the catalogue and the header but no prescription.
        PrescriptionData data = PrescriptionStore::load(m_db, two);
        QVERIFY(!data.header); // no profile row: the sample values stay
        QVERIFY(!data.prescription);
        QCOMPARE(data.catalogue.categories.size(), 2);
        QCOMPARE(data.catalogue.medicines.size(), 3);
        QCOMPARE(data.catalogue.medicines[0].name1, QStringLiteral("Amoxicillin"));
        // A NULL second name stays absent and isn't turned into empty text.
        QVERIFY(!data.catalogue.medicines[1].name2);
        QCOMPARE(data.catalogue.categoryName(data.catalogue.medicines[2].categoryId), QString()); // lost category
        QCOMPARE(data.catalogue.instructions.size(), 2);
        QVERIFY(!PrescriptionStore::load(m_db, two, 12345).prescription); // no such row

        test::runSql(
            m_db,
            "INSERT INTO doctor_profile (name_en, name_local, specialty_en, specialty_local, phone, address_local) "
            "VALUES ('dr. zahra', 'ډاکټره زهرا', 'Child health', NULL, NULL, 'کندهار')");
        data = PrescriptionStore::load(m_db, two);
        QVERIFY(data.header);
        // Under Design Two the English name and specialty are put in capitals, and the two NULL
        // columns are replaced: the local specialty by "متخصص", the phone by "-".
        QCOMPARE(*data.header, (HeaderValues{"DR. ZAHRA", "ډاکټره زهرا", "CHILD HEALTH", "متخصص", "-", "کندهار"}));
        // The same profile row under Design Three keeps the specialty as it was entered, so the
        // capitals come from the design and not from the stored data.
        QCOMPARE(PrescriptionStore::load(m_db, designThreeRules().storage).header->specialtyEn,
                 QStringLiteral("Child health"));
        // Design One gets no header even though a profile row now exists.
        QVERIFY(!PrescriptionStore::load(m_db, designOneRules().storage).header);

        // Design Six reads no categories; its header as Design Three's.
        const PrescriptionData six = PrescriptionStore::load(m_db, designSixRules().storage);
        QVERIFY(six.catalogue.categories.isEmpty());
        QCOMPARE(six.catalogue.medicines.size(), 3);
        QCOMPARE(six.catalogue.instructions.size(), 2);
        QCOMPARE(six.header->nameEn, QStringLiteral("DR. ZAHRA"));
        QCOMPARE(six.header->specialtyEn, QStringLiteral("Child health"));
    }

    void addMedicine()
    {
        const Medicine added = PrescriptionStore::addMedicine(m_db, "Cetirizine", QString(""), std::nullopt);
        // The clinic was seeded with three medicines, so the new one must have an id above those.
        QVERIFY(added.id > 3);
        QVERIFY(PrescriptionStore::medicineExists(m_db, "Cetirizine"));
        // Medicine names are compared with case, so a different spelling counts as another
        // medicine.
        QVERIFY(!PrescriptionStore::medicineExists(m_db, "cetirizine"));
        const QList<Medicine> all = PrescriptionStore::loadMedicines(m_db);
        // The new medicine stands last in the list. Sorted by name it would come before ORS and
        // Paracetamol, so the list isn't alphabetical.
        QCOMPARE(all.last().name1, QStringLiteral("Cetirizine"));
        // The empty second name that was passed in comes back as empty text, not as an absent
        // value; the category that was left out does come back absent.
        QCOMPARE(all.last().name2, std::optional<QString>(QString("")));
        QVERIFY(!all.last().categoryId);
    }
};

QTEST_GUILESS_MAIN(TestPrescriptionStore)
#include "test_prescription_store.moc"
