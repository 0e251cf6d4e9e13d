// The saved prescriptions below the record screens: the list's windows, its search (the same
// rows found on a clinic file and a clinic server, through the search index or without it),
// select all and its delete, an older clinic's index, the special entries with their left
// join, and the CSV exchange, against a real clinic file and a real clinic server.
#include "core/csv.h"
#include "data/database_helper.h"
#include "data/prescriptions_csv.h"
#include "data/prescriptions_store.h"
#include "data/search_index.h"
#include "data/sqlite_connection.h"
#include "support/server_test_support.h"

#include <QFile>
#include <QtTest>

using namespace kavoru;

namespace {

using Kind = records::ImportOutcome::Kind;

db::Connection openDb(const QString &path)
{
    return db::Connection::open(path, db::Connection::Mode::OpenExisting);
}

// Every stored prescription as its twelve columns, NULL as "<null>", in id order.
QList<QStringList> storedRows(const QString &path)
{
    db::Connection c = openDb(path);
    db::Statement s = c.prepare(QStringLiteral("SELECT %1 FROM prescriptions ORDER BY id")
                                    .arg(records::prescriptionCsvColumns().join(QStringLiteral(", "))));
    QList<QStringList> rows;
    while (s.step()) {
        QStringList row;
        for (int i = 0; i < 12; ++i)
            row << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
        rows << row;
    }
    return rows;
}

QList<qint64> idsOf(const QList<PrescriptionListRow> &rows)
{
    QList<qint64> ids;
    for (const PrescriptionListRow &row : rows)
        ids << row.id;
    return ids;
}

// Every row `query` finds, read a window at a time below the last key, as a list scrolls.
QList<qint64> everyId(const QString &path, const PrescriptionQuery &query, int window = 3)
{
    QList<qint64> ids;
    PageRequest page;
    page.limit = window;
    for (;;) {
        const QList<PrescriptionListRow> rows = PrescriptionsStore::loadPage(path, query, page);
        ids << idsOf(rows);
        if (rows.size() < window)
            return ids;
        page.before = rows.last().id;
    }
}

PrescriptionQuery searchFor(const QString &patient, const QString &diagnosis)
{
    PrescriptionQuery query;
    query.patient = patient;
    query.diagnosis = diagnosis;
    return query;
}

// The rows of the search table: names and diagnoses in English, Pashto and Dari, with case,
// accents, a trailing space, NULLs, and every character a query language or a pattern gives a
// meaning to.
const char *const kSearchRows = "INSERT INTO prescriptions (patient_name, diagnosis) VALUES "
                                "('Ahmad Khan', 'Flu'), (NULL, 'Cough'), ('Mahmood ', 'flu fever'), "
                                "('زرمینه', NULL), ('AHMAD wali', 'Upper respiratory tract infection'), "
                                "('ګل مکۍ', 'د ستوني التهاب'), ('فاطمه', 'سرما خوردگی'), "
                                "('O''Brien \"Jr\" %_\\', 'x AND y OR z*'), ('Émile Zola', 'ÉCZÉMA'), "
                                "('ahmadzai', 'NEAR(a b)')";

// The search index of a clinic file made incomplete (as while an older clinic's rows are being
// added), so searches look in the rows; `restore` puts it back.
void setIndexComplete(const QString &path, bool complete)
{
    test::runSql(path, complete ? QStringLiteral("UPDATE search_index_state SET indexed_to = high_water")
                                : QStringLiteral("UPDATE search_index_state SET indexed_to = -1"));
}

QStringList twelve(const QString &first)
{
    QStringList fields{first};
    for (int i = 2; i <= 12; ++i)
        fields << QStringLiteral("v%1").arg(i);
    return fields;
}

} // namespace

class TestPrescriptionsStore : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_files = 0;

    QString file(const QByteArray &bytes)
    {
        const QString path = m_env.path(QStringLiteral("in%1.csv").arg(++m_files));
        test::writeFile(path, bytes);
        return path;
    }

private slots:
    // Every test runs on a clinic file and on a clinic server.
    void initTestCase_data() { test::addEngineRows(); }

    void init()
    {
        KAVORU_SKIP_WITHOUT_SERVER();
        m_db = test::createClinic(test::newClinicPath(m_env, QStringLiteral("clinic%1.db").arg(++m_files)),
                                  QStringLiteral("doctor"), QStringLiteral("pw"));
    }

    void listIsNewestFirstWithNulls()
    {
        {
            db::Connection c = openDb(m_db);
            c.exec(QStringLiteral("INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES "
                                  "('Ahmad KHAN', 'Flu', '1403/01/02'), (NULL, NULL, NULL), ('زرمینه', 'Ağrı', '')"));
        }
        const QList<PrescriptionListRow> rows = PrescriptionsStore::loadPage(m_db, {}, PageRequest{});
        QCOMPARE(idsOf(rows), (QList<qint64>{3, 2, 1}));
        QCOMPARE(rows.at(0).visitDate, QString(""));
        QVERIFY(!rows.at(0).visitDate.isNull()); // empty text is not absent
        QVERIFY(rows.at(1).patientName.isNull());
        QVERIFY(rows.at(1).diagnosis.isNull());
        QCOMPARE(rows.at(2).patientName, QStringLiteral("Ahmad KHAN"));
        QCOMPARE(PrescriptionsStore::count(m_db, {}), qint64(3));
    }

    // Windows of a long list: the first, one in the middle, the last; below the last key read,
    // or from a key passed over rows; while another computer adds prescriptions, which come
    // above the top the list started with and shift nothing.
    void windowsAreKeysetPages()
    {
        test::runSql(m_db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                          "WHERE i < 25) INSERT INTO prescriptions (patient_name, diagnosis) "
                                          "SELECT 'Patient ' || i, CASE WHEN i % 2 = 0 THEN 'even' ELSE 'odd' END "
                                          "FROM n"));
        auto window = [this](std::optional<qint64> before, qint64 skip) {
            return idsOf(PrescriptionsStore::loadPage(m_db, {}, PageRequest{before, skip, 10}));
        };
        const QList<qint64> first = window(std::nullopt, 0);
        QCOMPARE(first, (QList<qint64>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16}));
        const qint64 top = first.first();

        // Another computer saves two prescriptions while the list is scrolled.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, diagnosis) VALUES "
                                          "('Late one', 'odd'), ('Late two', 'even')"));
        const QList<qint64> middle = window(first.last(), 0);
        QCOMPARE(middle, (QList<qint64>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6}));
        // The same window reached from the top the list started with, passing over a window.
        QCOMPARE(window(top + 1, 10), middle);
        const QList<qint64> last = window(middle.last(), 0);
        QCOMPARE(last, (QList<qint64>{5, 4, 3, 2, 1}));
        QCOMPARE(PrescriptionsStore::count(m_db, {}, top), qint64(25));
        QCOMPARE(PrescriptionsStore::count(m_db, {}), qint64(27));
        // The keys the list starts a window from, one every 10 rows below the top.
        QCOMPARE(PrescriptionsStore::pageKeys(m_db, {}, top, 10), (QList<qint64>{16, 6}));
        // A search's windows, and one patient's history, the same way.
        const PrescriptionQuery odd = searchFor({}, QStringLiteral("ODD"));
        QCOMPARE(everyId(m_db, odd), (QList<qint64>{26, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1}));
        QCOMPARE(PrescriptionsStore::pageKeys(m_db, odd, 25, 4), (QList<qint64>{19, 11, 3}));
        PrescriptionQuery history;
        history.exactName = QStringLiteral("Patient 7");
        QCOMPARE(everyId(m_db, history), QList<qint64>{7});
    }

    // One table of searches, run on a clinic file and on a clinic server (the engine rows of
    // this test): each finds the same rows on both. On a file, searches of three letters or
    // more go through the search index and shorter ones through the rows; each is also run with
    // the index set aside, and finds the same.
    void searchFindsTheSameRowsOnEitherEngine_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("nothing typed") << ""
                                       << "" << QList<qint64>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        QTest::newRow("Latin, any case") << "ahmad"
                                         << "" << QList<qint64>{10, 5, 1};
        QTest::newRow("Latin, inside a name") << "AHM"
                                              << "" << QList<qint64>{10, 5, 3, 1};
        QTest::newRow("two letters") << "hm"
                                     << "" << QList<qint64>{10, 5, 3, 1};
        QTest::newRow("one letter") << "A"
                                    << "" << QList<qint64>{10, 9, 5, 3, 1};
        QTest::newRow("a trailing space is kept") << "mahmood "
                                                  << "" << QList<qint64>{3};
        QTest::newRow("no one has it with the space") << "khan "
                                                      << "" << QList<qint64>{};
        QTest::newRow("accented capitals") << "émile"
                                           << "éczé" << QList<qint64>{9};
        QTest::newRow("Pashto") << "مکۍ"
                                << "التهاب" << QList<qint64>{6};
        QTest::newRow("Pashto, two letters") << "زر"
                                             << "" << QList<qint64>{4};
        QTest::newRow("Dari") << "فاطمه"
                              << "خوردگی" << QList<qint64>{7};
        QTest::newRow("both boxes") << "ahmad"
                                    << "FLU" << QList<qint64>{1};
        QTest::newRow("a diagnosis alone") << ""
                                           << "flu" << QList<qint64>{3, 1};
        QTest::newRow("no name holds no text") << "a"
                                               << "cough" << QList<qint64>{};
        QTest::newRow("quotes") << "o'brien \"jr"
                                << "" << QList<qint64>{8};
        QTest::newRow("a double quote alone") << "\""
                                              << "" << QList<qint64>{8};
        QTest::newRow("pattern characters") << "%_\\"
                                            << "" << QList<qint64>{8};
        QTest::newRow("a percent sign alone") << "%"
                                              << "" << QList<qint64>{8};
        QTest::newRow("an underscore alone") << "_"
                                             << "" << QList<qint64>{8};
        QTest::newRow("query words") << ""
                                     << "and y or z*" << QList<qint64>{8};
        QTest::newRow("a query function") << ""
                                          << "near(a" << QList<qint64>{10};
        QTest::newRow("a column filter") << "{patient_name} : ahmad"
                                         << "" << QList<qint64>{};
        QTest::newRow("not across the two boxes' columns") << "ahmad khan flu"
                                                           << "" << QList<qint64>{};
    }
    void searchFindsTheSameRowsOnEitherEngine()
    {
        QFETCH(QString, patient);
        QFETCH(QString, diagnosis);
        QFETCH(QList<qint64>, found);
        test::runSql(m_db, QString::fromUtf8(kSearchRows));
        // A server's indexes are made by build(); a file's by its triggers.
        search::build(m_db);
        QVERIFY(search::status(m_db).ready);
        const PrescriptionQuery query = searchFor(patient, diagnosis);
        QCOMPARE(everyId(m_db, query), found);
        QCOMPARE(PrescriptionsStore::count(m_db, query), qint64(found.size()));
        if (test::currentEngine() == test::Engine::File) {
            setIndexComplete(m_db, false);
            QVERIFY(!search::status(m_db).ready);
            QCOMPARE(everyId(m_db, query), found);
            QCOMPARE(PrescriptionsStore::count(m_db, query), qint64(found.size()));
            setIndexComplete(m_db, true);
        }
    }

    // "Select all" under a search and its delete: the result as it was (a prescription saved
    // since is not part of it), but the rows unticked, with the ids ticked one by one; all in
    // one transaction.
    void selectAllDeletesTheResultOfItsSearch()
    {
        test::runSql(m_db, QString::fromUtf8(kSearchRows));
        const PrescriptionQuery ahmad = searchFor(QStringLiteral("ahmad"), {});
        const qint64 top = everyId(m_db, ahmad).first();
        QCOMPARE(top, qint64(10));
        QCOMPARE(PrescriptionsStore::idsAmong(m_db, ahmad, top, {1, 2, 5, 11}), (QList<qint64>{1, 5}));
        // Rows read under another search tell whether they are part of the selected result.
        QList<PrescriptionListRow> rows = PrescriptionsStore::loadPage(
            m_db, searchFor(QStringLiteral("a"), {}), PageRequest{}, SelectedResult<PrescriptionQuery>{ahmad, top});
        QList<qint64> marked;
        for (const PrescriptionListRow &row : rows)
            if (row.inSelectedResult)
                marked << row.id;
        QCOMPARE(marked, (QList<qint64>{10, 5, 1}));

        // Another computer saves an Ahmad meanwhile.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, diagnosis) "
                                          "VALUES ('Ahmad Late', 'Flu')"));
        PrescriptionSelection selection;
        selection.ids = {7};
        selection.all = SelectedResult<PrescriptionQuery>{ahmad, top};
        selection.except = {5};
        QCOMPARE(PrescriptionsStore::deleteSelection(m_db, selection), qint64(3));
        QCOMPARE(everyId(m_db, {}), (QList<qint64>{11, 9, 8, 6, 5, 4, 3, 2}));
        // The search index follows the deletions.
        QCOMPARE(everyId(m_db, ahmad), (QList<qint64>{11, 5}));

        // A failing row leaves every row in place.
        test::refuseWrites(m_db, QStringLiteral("refuse"), QStringLiteral("prescriptions"), QStringLiteral("DELETE"),
                           QStringLiteral("OLD.id = 3"), QStringLiteral("refused by the clinic"));
        selection.ids = {};
        selection.all = SelectedResult<PrescriptionQuery>{searchFor(QStringLiteral("m"), {}), 11};
        selection.except = {};
        QVERIFY_THROWS_EXCEPTION(DbError, PrescriptionsStore::deleteSelection(m_db, selection));
        QCOMPARE(everyId(m_db, {}), (QList<qint64>{11, 9, 8, 6, 5, 4, 3, 2}));
    }

    // A clinic of an earlier version gets its index at its first open: what is written from
    // then on is indexed at once (by any program), the rows that were there are added by the
    // build, with its progress, a batch per transaction; a build cut short goes on where it
    // stopped. Searches find the right rows before, during and after.
    void olderClinicGetsItsIndex()
    {
        if (test::currentEngine() == test::Engine::Server) {
            // A server's index is made by build() alone; searches do not depend on it.
            test::runSql(m_db, QString::fromUtf8(kSearchRows));
            QVERIFY(!search::status(m_db).ready);
            QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ahmad"), {})), (QList<qint64>{10, 5, 1}));
            QList<qint64> steps;
            search::build(m_db, [&](qint64 done, qint64 total) {
                steps << done << total;
                return true;
            });
            QCOMPARE(steps.last(), steps.at(steps.size() - 2));
            QVERIFY(search::status(m_db).ready);
            QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ahmad"), {})), (QList<qint64>{10, 5, 1}));
            return;
        }
        test::runSql(m_db, QString::fromUtf8(kSearchRows));
        // As the previous version left the clinic: no index, no triggers.
        test::runSql(m_db, QStringLiteral("DROP TABLE prescriptions_search; DROP TABLE medicines_search; "
                                          "DROP TABLE search_index_state"));
        DatabaseHelper::openClinicDatabase(m_db);
        search::Status status = search::status(m_db);
        QVERIFY(!status.ready);
        QCOMPARE(status.done, qint64(0));
        QCOMPARE(status.total, qint64(10));
        // Written before the build, as another (older) program writes: a new row, a renamed
        // one, a deleted one.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, diagnosis) VALUES "
                                          "('Ahmad New', 'Flu'); "
                                          "UPDATE prescriptions SET patient_name = 'Ahmad Renamed' WHERE id = 3; "
                                          "DELETE FROM prescriptions WHERE id = 5"));
        const QList<qint64> ahmads{11, 10, 3, 1};
        QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ahmad"), {})), ahmads);
        // Cut short after its first batch, then done.
        int calls = 0;
        search::build(
            m_db, [&](qint64, qint64) { return ++calls == 1; }, 4);
        status = search::status(m_db);
        QVERIFY(!status.ready);
        QCOMPARE(status.done, qint64(4));
        QCOMPARE(status.total, qint64(9));
        QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ahmad"), {})), ahmads);
        QList<qint64> done;
        search::build(
            m_db,
            [&](qint64 rows, qint64 total) {
                done << rows;
                return total == 9;
            },
            4);
        QCOMPARE(done, (QList<qint64>{4, 8, 9}));
        QVERIFY(search::status(m_db).ready);
        for (const QString &needle : {QStringLiteral("ahmad"), QStringLiteral("renamed"), QStringLiteral("wali")})
            QCOMPARE(everyId(m_db, searchFor(needle, {})), everyId(m_db, searchFor(needle.left(2), {})));
        QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ahmad"), {})), ahmads);
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions_search (prescriptions_search) "
                                          "VALUES ('integrity-check')"));
    }

    // One patient's history: the name as stored, exactly (case, spaces, letters), newest
    // first; the clinic has the index that serves it.
    void historyIsOneNameExactlyNewestFirst()
    {
        test::runSql(m_db,
                     QStringLiteral(
                         "INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES "
                         "('Ahmad Khan', 'Flu', '1403/01/02'), ('ahmad khan', 'Cold', '1403/01/03'), "
                         "('زرمینه', 'تبه', '1403/02/01'), ('Ahmad Khan ', 'x', ''), (NULL, NULL, NULL), "
                         "('Ahmad Khan', NULL, '1403/01/09'), ('زرمینې', 'y', ''), ('زرمینه', 'ټوخی', '1403/02/07')"));
        auto history = [](const QString &name) {
            PrescriptionQuery query;
            query.exactName = name;
            return query;
        };
        auto ids = [&](const QString &name) {
            QList<qint64> found;
            for (const PrescriptionListRow &row : PrescriptionsStore::loadPage(m_db, history(name), PageRequest{}))
                found << (row.patientName == name ? row.id : -row.id);
            return found;
        };
        QCOMPARE(ids(QStringLiteral("Ahmad Khan")), (QList<qint64>{6, 1}));
        QCOMPARE(ids(QStringLiteral("زرمینه")), (QList<qint64>{8, 3}));
        QCOMPARE(ids(QStringLiteral("ahmad")), QList<qint64>());
        QCOMPARE(ids(QStringLiteral("Ahmad%")), QList<qint64>()); // no pattern matching
        const PrescriptionListRow newest =
            PrescriptionsStore::loadPage(m_db, history(QStringLiteral("Ahmad Khan")), PageRequest{}).first();
        QVERIFY(newest.diagnosis.isNull());
        QCOMPARE(newest.visitDate, QStringLiteral("1403/01/09"));

        db::Connection c = openDb(m_db);
        if (c.engine() == db::Engine::PostgreSQL) {
            QVERIFY(c.hasTable(QStringLiteral("prescriptions_patient_name"))); // to_regclass
        } else {
            db::Statement plan = c.prepare(
                QStringLiteral("EXPLAIN QUERY PLAN SELECT id, patient_name, diagnosis, visit_date FROM prescriptions "
                               "WHERE patient_name = ? ORDER BY patient_name DESC, id DESC"));
            plan.bind(1, QStringLiteral("Ahmad Khan"));
            QStringList steps;
            while (plan.step())
                steps << plan.text(3);
            QVERIFY2(steps.join(QLatin1Char(' ')).contains(QLatin1String("INDEX prescriptions_patient_name")),
                     qPrintable(steps.join(QLatin1Char(' '))));
            QVERIFY2(!steps.join(QLatin1Char(' ')).contains(QLatin1String("TEMP B-TREE")),
                     qPrintable(steps.join(QLatin1Char(' '))));
        }
    }

    void specialEntriesOutliveTheirPrescription()
    {
        {
            db::Connection c = openDb(m_db);
            c.exec(QStringLiteral("DROP TABLE special_prescriptions;"
                                  "INSERT INTO prescriptions (patient_name, visit_date) VALUES "
                                  "('Ahmad', '1403/01/02'), ('Bibi', '1403/02/03');"
                                  "INSERT INTO prescription_items (prescription_id, medicine_name) "
                                  "VALUES (1, 'Amoxicillin')"));
        }
        // A clinic without the table: the load makes it and lists nothing.
        QVERIFY(PrescriptionsStore::loadSpecialPage(m_db, {}, PageRequest{}).isEmpty());

        const qint64 first = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Flu plan"), 1);
        const qint64 twin = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Flu plan"), 1);
        const qint64 other = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Bibi"), 2);
        QVERIFY(first != twin);
        PrescriptionsStore::deleteSelection(m_db, PrescriptionSelection{{1}, {}, {}});
        SpecialEntry loadedTwin;
        for (const SpecialEntry &e : PrescriptionsStore::loadSpecialPage(m_db, {}, PageRequest{}))
            if (e.specialId == twin)
                loadedTwin = e;
        QVERIFY(!PrescriptionsStore::renameSpecial(m_db, loadedTwin, QStringLiteral("Renamed")));

        const QList<SpecialEntry> entries = PrescriptionsStore::loadSpecialPage(m_db, {}, PageRequest{});
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).specialId, other);
        QCOMPARE(entries.at(0).patientName, QStringLiteral("Bibi"));
        QCOMPARE(entries.at(1).specialId, twin);
        QCOMPARE(entries.at(1).title, QStringLiteral("Renamed"));
        QCOMPARE(entries.at(2).title, QStringLiteral("Flu plan")); // its twin kept its title
        for (int i : {1, 2}) {
            QCOMPARE(entries.at(i).originalPrescriptionId, qint64(1));
            QVERIFY(entries.at(i).patientName.isNull());
            QVERIFY(entries.at(i).visitDate.isNull());
        }
        // The deleted prescription's lines stay; removing an entry leaves its prescription.
        QCOMPARE(openDb(m_db).scalar(QStringLiteral("SELECT COUNT(*) FROM prescription_items")), qint64(1));
        PrescriptionsStore::removeSpecial(m_db, other);
        QCOMPARE(PrescriptionsStore::countSpecial(m_db, {}), qint64(2));
        QCOMPARE(PrescriptionsStore::count(m_db, {}), qint64(1));
        // Searched by title and by the patient's name (a lost prescription has none).
        QCOMPARE(
            PrescriptionsStore::loadSpecialPage(m_db, SpecialQuery{QStringLiteral("FLU"), {}}, PageRequest{}).size(),
            1);
        QVERIFY(
            PrescriptionsStore::loadSpecialPage(m_db, SpecialQuery{{}, QStringLiteral("a")}, PageRequest{}).isEmpty());
    }

    void exportOfEmptyTableIsTheHeaderAlone()
    {
        QCOMPARE(records::exportPrescriptionsCsv(m_db),
                 QByteArray("patient_name,age,weight,visit_date,diagnosis,bp,temperature,br,rr,"
                            "spo2,complaint,parhez"));
        const records::ImportOutcome outcome =
            records::importPrescriptionsCsv(m_db, file(records::exportPrescriptionsCsv(m_db)));
        QCOMPARE(outcome.kind, Kind::EmptyFile);
    }

    void roundTripKeepsEveryText()
    {
        const QStringList tricky{QStringLiteral("Ali, son of \"Omar\""),
                                 QStringLiteral("07"),
                                 QStringLiteral(" 12 "),
                                 QStringLiteral("1403/01/02"),
                                 QStringLiteral("line one\r\nline two"),
                                 QString(""),
                                 QStringLiteral("37.5"),
                                 QStringLiteral("80"),
                                 QStringLiteral("18"),
                                 QStringLiteral("98%"),
                                 QStringLiteral("ټوخی; تبه|درد"),
                                 QStringLiteral("\"salt\"")};
        {
            db::Connection c = openDb(m_db);
            db::Statement s =
                c.prepare(QStringLiteral("INSERT INTO prescriptions (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
                              .arg(records::prescriptionCsvColumns().join(QStringLiteral(", "))));
            for (int i = 0; i < 12; ++i)
                s.bind(i + 1, tricky.at(i));
            s.run();
            // A row of NULLs travels as empty fields and comes back as empty text.
            c.exec(QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Only name')"));
            c.exec(QStringLiteral("INSERT INTO prescription_items (prescription_id, medicine_name) "
                                  "VALUES (1, 'Amoxicillin')"));
        }
        const QByteArray bytes = records::exportPrescriptionsCsv(m_db);
        QVERIFY(!bytes.endsWith("\r\n"));
        QVERIFY(bytes.contains("\"Ali, son of \"\"Omar\"\"\",07,\" 12 \","));

        const records::ImportOutcome outcome = records::importPrescriptionsCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, Kind::Imported);
        QCOMPARE(outcome.imported, 2);
        const QList<QStringList> rows = storedRows(m_db);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2), tricky);
        QStringList onlyName(12, QString(""));
        onlyName[0] = QStringLiteral("Only name");
        QCOMPARE(rows.at(3), onlyName);
        // Doubled without medicine lines; the age stays the text 07.
        QCOMPARE(openDb(m_db).scalar(QStringLiteral("SELECT COUNT(*) FROM prescription_items")), qint64(1));
        const QString isText = test::currentEngine() == test::Engine::File
                                   ? QStringLiteral("typeof(age) = 'text'")
                                   : QStringLiteral("pg_typeof(age) = 'text'::regtype");
        QCOMPARE(openDb(m_db).scalar(
                     QStringLiteral("SELECT COUNT(*) FROM prescriptions WHERE %1 AND age = '07'").arg(isText)),
                 qint64(2));
        // Imported prescriptions get their patients: one a name, the imported copy with its original.
        QCOMPARE(openDb(m_db).scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions WHERE patient_id IS NULL")),
                 qint64(0));
        QCOMPARE(openDb(m_db).scalar(QStringLiteral("SELECT COUNT(*) FROM patients")), qint64(2));
        QCOMPARE(openDb(m_db).scalar(QStringLiteral("SELECT COUNT(DISTINCT patient_id) FROM prescriptions "
                                                    "WHERE patient_name = 'Only name'")),
                 qint64(1));
        // The imported rows are found (a file's search index takes them at the end of the import).
        QCOMPARE(everyId(m_db, searchFor(QStringLiteral("ONLY NAME"), {})), (QList<qint64>{4, 2}));
        QCOMPARE(everyId(m_db, searchFor(QStringLiteral("son of"), {})), (QList<qint64>{3, 1}));
        if (test::currentEngine() == test::Engine::File) {
            QVERIFY(search::status(m_db).ready);
            test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions_search (prescriptions_search) "
                                              "VALUES ('integrity-check')"));
        }
    }

    // Cells a spreadsheet would run leave with an apostrophe before them and come back exact.
    void roundTripKeepsFormulaCells()
    {
        const QStringList formulas{QStringLiteral("=HYPERLINK(\"http://evil\",\"Click\")"),
                                   QStringLiteral("+93"),
                                   QStringLiteral("-"),
                                   QStringLiteral("1403/01/02"),
                                   QStringLiteral("=cmd|' /C calc'!A0"),
                                   QStringLiteral("@SUM(A1)"),
                                   QStringLiteral("'=already"),
                                   QStringLiteral("'37"),
                                   QStringLiteral("\tindented"),
                                   QStringLiteral("\r=x"),
                                   QStringLiteral("a=b"),
                                   QStringLiteral("-5")};
        {
            db::Connection c = openDb(m_db);
            db::Statement s =
                c.prepare(QStringLiteral("INSERT INTO prescriptions (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
                              .arg(records::prescriptionCsvColumns().join(QStringLiteral(", "))));
            for (int i = 0; i < 12; ++i)
                s.bind(i + 1, formulas.at(i));
            s.run();
        }
        const QByteArray bytes = records::exportPrescriptionsCsv(m_db);
        QCOMPARE(bytes.mid(bytes.indexOf("\r\n") + 2),
                 QByteArray("\"'=HYPERLINK(\"\"http://evil\"\",\"\"Click\"\")\",'+93,'-,1403/01/02,"
                            "\"'=cmd|' /C calc'!A0\",'@SUM(A1),''=already,'37,\"'\tindented\",\"'\r=x\",a=b,'-5"));
        const records::ImportOutcome outcome = records::importPrescriptionsCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, Kind::Imported);
        QCOMPARE(storedRows(m_db), (QList<QStringList>{formulas, formulas}));
    }

    void importReadsWhatSpreadsheetsWrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QList<QStringList>>("stored"); // the rows stored, in order

        const QByteArray header = csv::encodeUtf8({records::prescriptionCsvColumns()});
        auto rec = [](const QStringList &fields) { return csv::encodeUtf8({fields}); };
        QStringList eleven = twelve(QStringLiteral("Eleven"));
        eleven.removeLast();
        QStringList fourteen = twelve(QStringLiteral("Fourteen"));
        fourteen << QStringLiteral("x13") << QStringLiteral("x14");

        QTest::newRow("eleven fields skipped, fourteen cut to twelve")
            << header + "\r\n" + rec(eleven) + "\r\n" + rec(fourteen) << 1
            << QList<QStringList>{twelve(QStringLiteral("Fourteen"))};
        QTest::newRow("semicolons and a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QByteArray(header).replace(',', ';') + "\r\n"
                   + rec(twelve(QStringLiteral("Semi"))).replace(',', ';') + "\r\n"
            << 1 << QList<QStringList>{twelve(QStringLiteral("Semi"))};
        // Semicolon files whose texts hold commas (unquoted, as semicolon locales write them),
        // and comma files whose texts hold semicolons: the header decides.
        QStringList commas = twelve(QStringLiteral("Commas"));
        QStringList semicolons = twelve(QStringLiteral("Semicolons"));
        for (int i = 1; i < 12; ++i) {
            commas[i] = QStringLiteral("%1, %1").arg(commas[i]);
            semicolons[i] = QStringLiteral("%1; %1").arg(semicolons[i]);
        }
        QTest::newRow("semicolons, texts with commas")
            << QByteArray(header).replace(',', ';') + "\r\n" + commas.join(u';').toUtf8() << 1
            << QList<QStringList>{commas};
        QTest::newRow("commas, texts with semicolons")
            << header + "\r\n" + semicolons.join(u',').toUtf8() << 1 << QList<QStringList>{semicolons};
        QTest::newRow("unclosed quote costs its line only")
            << header + "\r\n" + rec(twelve(QStringLiteral("A"))) + "\r\n\"" + rec(twelve(QStringLiteral("Open")))
                   + "\r\n" + rec(twelve(QStringLiteral("B"))) + "\r\n" + rec(twelve(QStringLiteral("C")))
            << 3
            << QList<QStringList>{twelve(QStringLiteral("A")), twelve(QStringLiteral("B")),
                                  twelve(QStringLiteral("C"))};
        QStringList flu = twelve(QStringLiteral("Flu"));
        flu[4] = QStringLiteral("Flu, mild");
        QTest::newRow("unclosed quote before a quoted field")
            << header + "\r\n\"" + rec(twelve(QStringLiteral("Open"))) + "\r\n" + rec(flu) << 1
            << QList<QStringList>{flu};
        QTest::newRow("blank records dropped, LF endings")
            << header + "\n,,,,,,,,,,,\n\n" + rec(twelve(QStringLiteral("Lf"))) << 1
            << QList<QStringList>{twelve(QStringLiteral("Lf"))};
    }
    void importReadsWhatSpreadsheetsWrite()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, imported);
        QFETCH(QList<QStringList>, stored);
        const records::ImportOutcome outcome = records::importPrescriptionsCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, Kind::Imported);
        QCOMPARE(outcome.imported, imported);
        QCOMPARE(storedRows(m_db), stored);
    }

    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << QByteArray() << int(Kind::EmptyFile);
        QTest::newRow("blank lines") << QByteArray("\r\n,\r\n") << int(Kind::EmptyFile);
        QTest::newRow("a space is no header") << QByteArray("\r\n ,\r\n") << int(Kind::WrongHeader);
        QTest::newRow("first line is data, not a header")
            << csv::encodeUtf8({twelve(QStringLiteral("Lost")), twelve(QStringLiteral("Kept"))})
            << int(Kind::WrongHeader);
        QTest::newRow("no usable record")
            << csv::encodeUtf8({records::prescriptionCsvColumns(), {"a", "b"}}) + "\r\n\"open,1,2,3,4,5,6,7,8,9,10,11"
            << int(Kind::NoUsableRow);
        QTest::newRow("header alone") << csv::encodeUtf8({records::prescriptionCsvColumns()}) << int(Kind::EmptyFile);
        QTest::newRow("not UTF-8") << QByteArray("patient_name\r\nAhmad \xFF\xFE,1,2,3,4,5,6,7,8,9,10,11")
                                   << int(Kind::Failed);
    }
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        const records::ImportOutcome outcome = records::importPrescriptionsCsv(m_db, file(bytes));
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.imported, 0);
        QVERIFY(storedRows(m_db).isEmpty());
    }

    void failingRecordKeepsTheRowsBeforeIt()
    {
        test::refuseWrites(m_db, QStringLiteral("refuse"), QStringLiteral("prescriptions"), QStringLiteral("INSERT"),
                           QStringLiteral("NEW.patient_name = 'Boom'"), QStringLiteral("refused by the clinic"));
        const QByteArray bytes = csv::encodeUtf8({records::prescriptionCsvColumns(), twelve(QStringLiteral("One")),
                                                  twelve(QStringLiteral("Two")), twelve(QStringLiteral("Boom")),
                                                  twelve(QStringLiteral("After"))});
        const records::ImportOutcome outcome = records::importPrescriptionsCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, Kind::Failed);
        QCOMPARE(outcome.imported, 2);
        QVERIFY(outcome.failure.details.contains(QStringLiteral("refused by the clinic")));
        QCOMPARE(storedRows(m_db).size(), 2);
        // The index holds the two rows kept and goes on taking rows written after.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Onward')"));
        QCOMPARE(PrescriptionsStore::count(m_db, searchFor(QStringLiteral("one"), {})), qint64(1));
        QCOMPARE(PrescriptionsStore::count(m_db, searchFor(QStringLiteral("onward"), {})), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestPrescriptionsStore)
#include "test_prescriptions_store.moc"
