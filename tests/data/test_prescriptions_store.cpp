// The saved prescriptions below the record screens: the list, the special entries with their
// left join, and the CSV exchange, against a real clinic file and a real clinic server.
#include "core/csv.h"
#include "data/prescriptions_csv.h"
#include "data/prescriptions_store.h"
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
        const QList<PrescriptionListRow> rows = PrescriptionsStore::loadList(m_db);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).id, qint64(3));
        QCOMPARE(rows.at(0).visitDate, QString(""));
        QVERIFY(!rows.at(0).visitDate.isNull()); // empty text is not absent
        QVERIFY(rows.at(1).patientName.isNull());
        QVERIFY(rows.at(1).diagnosis.isNull());
        QCOMPARE(rows.at(2).lowerPatientName, QStringLiteral("ahmad khan"));
        QCOMPARE(rows.at(2).lowerDiagnosis, QStringLiteral("flu"));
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
        auto ids = [this](const QString &name) {
            QList<qint64> found;
            for (const PrescriptionListRow &row : PrescriptionsStore::loadHistory(m_db, name))
                found << (row.patientName == name ? row.id : -row.id);
            return found;
        };
        QCOMPARE(ids(QStringLiteral("Ahmad Khan")), (QList<qint64>{6, 1}));
        QCOMPARE(ids(QStringLiteral("زرمینه")), (QList<qint64>{8, 3}));
        QCOMPARE(ids(QStringLiteral("ahmad")), QList<qint64>());
        QCOMPARE(ids(QStringLiteral("Ahmad%")), QList<qint64>()); // no pattern matching
        const PrescriptionListRow newest = PrescriptionsStore::loadHistory(m_db, QStringLiteral("Ahmad Khan")).first();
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
        QVERIFY(PrescriptionsStore::loadSpecialEntries(m_db).isEmpty());

        const qint64 first = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Flu plan"), 1);
        const qint64 twin = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Flu plan"), 1);
        const qint64 other = PrescriptionsStore::addSpecial(m_db, QStringLiteral("Bibi"), 2);
        QVERIFY(first != twin);
        PrescriptionsStore::deletePrescriptions(m_db, {1});
        SpecialEntry loadedTwin;
        for (const SpecialEntry &e : PrescriptionsStore::loadSpecialEntries(m_db))
            if (e.specialId == twin)
                loadedTwin = e;
        QVERIFY(!PrescriptionsStore::renameSpecial(m_db, loadedTwin, QStringLiteral("Renamed")));

        const QList<SpecialEntry> entries = PrescriptionsStore::loadSpecialEntries(m_db);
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
        QCOMPARE(PrescriptionsStore::loadSpecialEntries(m_db).size(), 2);
        QCOMPARE(PrescriptionsStore::loadList(m_db).size(), 1);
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
    }
};

QTEST_GUILESS_MAIN(TestPrescriptionsStore)
#include "test_prescriptions_store.moc"
