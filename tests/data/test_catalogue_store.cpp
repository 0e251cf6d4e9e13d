// The stores below the list screens and the dashboard, against a real clinic file and a real
// clinic server: every test runs once for each engine.
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/list_tables.h"
#include "data/medicines_csv.h"
#include "data/overview_store.h"
#include "support/server_test_support.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <functional>

using namespace kavoru;

namespace {

// Names the catalogue table a test row works on. opsFor turns it into the matching store calls.
enum class Kind {
    Categories,
    Medicines,
    Instructions
};

// The store's operations on one catalogue table, reduced to (id, text) rows.
struct Ops {
    // Takes the clinic path and the text, and gives back the id of the new row.
    std::function<qint64(const QString &, const QString &)> add;
    // Looks the id up among the loaded rows first, so an id that is not there leads to no store
    // call at all.
    std::function<void(const QString &, qint64, const QString &)> update;
    // Keeps the order in which the store returns the rows, because the tests compare it.
    std::function<QList<QPair<qint64, QString>>(const QString &)> load;
    std::function<void(const QString &, const QList<qint64> &)> remove;
};

// Builds the operations for one table, so that a single test body can run against all three. Store
// functions whose signature already fits are passed as they are. The others are wrapped to turn
// their own row types into id and text.
Ops opsFor(Kind kind)
{
    switch (kind) {
    case Kind::Categories:
        return {CatalogueStore::addCategory,
                [](const QString &path, qint64 id, const QString &text) {
                    // The store's update wants the row as it was read together with the new text,
                    // so the row is loaded again right before the change. QVERIFY leaves only this
                    // lambda when it fails: the failure is recorded, but the calling test runs on.
                    for (const Category &c : CatalogueStore::loadCategories(path))
                        if (c.id == id)
                            QVERIFY(!CatalogueStore::updateCategory(path, c, text));
                },
                [](const QString &path) {
                    QList<QPair<qint64, QString>> rows;
                    for (const Category &c : CatalogueStore::loadCategories(path))
                        rows.append({c.id, c.name});
                    return rows;
                },
                CatalogueStore::deleteCategories};
    case Kind::Medicines:
        // The id 0 is only a placeholder. The real one is taken from the medicine that the store
        // returns.
        return {[](const QString &path, const QString &text) {
                    return CatalogueStore::addMedicine(path, Medicine{0, text, QString(), std::nullopt}).id;
                },
                [](const QString &path, qint64 id, const QString &text) {
                    // An empty query filters nothing, and the default page request is enough for
                    // the few rows these tests add.
                    for (const MedicineEntry &m : CatalogueStore::loadMedicinePage(path, {}, PageRequest{}))
                        if (m.id == id)
                            QVERIFY(!CatalogueStore::updateMedicine(path, m.asMedicine(),
                                                                    Medicine{id, text, QString(), std::nullopt}));
                },
                [](const QString &path) {
                    QList<QPair<qint64, QString>> rows;
                    for (const MedicineEntry &m : CatalogueStore::loadMedicinePage(path, {}, PageRequest{}))
                        rows.append({m.id, m.name1});
                    return rows;
                },
                [](const QString &path, const QList<qint64> &ids) {
                    // Only the id list is filled in, and the two other parts of the selection stay
                    // empty.
                    CatalogueStore::deleteMedicineSelection(path, MedicineSelection{ids, {}, {}});
                }};
    // Leaves the switch for the return below it. That way every path returns a value and no
    // default label is needed, so a compiler can still warn about a kind that is not handled.
    case Kind::Instructions:
        break;
    }
    return {CatalogueStore::addUsageInstruction,
            [](const QString &path, qint64 id, const QString &text) {
                for (const UsageInstruction &u : CatalogueStore::loadUsageInstructions(path))
                    if (u.id == id)
                        QVERIFY(!CatalogueStore::updateUsageInstruction(path, u, text));
            },
            [](const QString &path) {
                QList<QPair<qint64, QString>> rows;
                for (const UsageInstruction &u : CatalogueStore::loadUsageInstructions(path))
                    rows.append({u.id, u.text});
                return rows;
            },
            CatalogueStore::deleteUsageInstructions};
}

// SQLite's file change counter (header bytes 24..27): one step per committed write
// transaction in the rollback-journal mode the clinic files use.
quint32 fileChangeCounter(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened or is too short gives 0. Compare counters only where the clinic
    // is a file, since on a server 0 would say nothing about commits.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The counter is the last four of these 28 bytes, so nothing beyond them has to be read.
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return 0;
    // SQLite stores header numbers with the high byte first, whatever the machine: the bytes 0, 0,
    // 1, 2 mean 258.
    return qFromBigEndian<quint32>(header.constData() + 24);
}

} // namespace

// Qt Test passes column values as QVariant, so an enum used in addColumn and QFETCH must be known
// to the meta-type system.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(ListTable)

class TestCatalogueStore : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Counts the clinics made so far. It numbers their names, and the import test uses it for its
    // CSV file as well.
    int m_files = 0;

    // The number goes up before it is used, so each call asks for a new name and no test finds
    // rows left by an earlier one.
    QString freshClinic() { return test::freshClinic(m_env, QStringLiteral("clinic%1.db").arg(++m_files)); }

    // Counts through a connection of its own and so sees only what has been committed. The table
    // name is joined into the text because SQL cannot bind an identifier.
    static qint64 count(const QString &path, const QString &table)
    {
        db::Connection c = DatabaseHelper::openDatabase(path);
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

private slots:
    // Rows added here are global data: Qt Test runs each test once per engine row, and for each of
    // those once per row of the test's own table.
    void initTestCase_data() { test::addEngineRows(); }
    // Runs before every single test row, so rows for the server engine can be skipped one by one
    // where no server is available.
    void init() { KAVORU_SKIP_WITHOUT_SERVER(); }

    // Add, update, load (newest first) and delete by ids, the same on each catalogue table.
    void addUpdateLoadDelete_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("categories") << Kind::Categories;
        QTest::newRow("medicines") << Kind::Medicines;
        QTest::newRow("usage instructions") << Kind::Instructions;
    }
    void addUpdateLoadDelete()
    {
        QFETCH(Kind, kind);
        const Ops ops = opsFor(kind);
        const QString path = freshClinic();
        const qint64 a = ops.add(path, QStringLiteral("alpha"));
        const qint64 b = ops.add(path, QStringLiteral("بیټا"));
        const qint64 c = ops.add(path, QStringLiteral("gamma"));
        // Ids must grow with each insert, as the newest-first order expected below is the order of
        // falling ids.
        QVERIFY(a < b && b < c);
        using Rows = QList<QPair<qint64, QString>>;
        QCOMPARE(ops.load(path), (Rows{{c, "gamma"}, {b, "بیټا"}, {a, "alpha"}}));

        ops.update(path, b, QStringLiteral("beta"));
        ops.update(path, 999, QStringLiteral("gone")); // a vanished row: nothing changes
        QCOMPARE(ops.load(path), (Rows{{c, "gamma"}, {b, "beta"}, {a, "alpha"}}));

        // An id without a row is passed over and does not stop the others: a and c go, b stays.
        ops.remove(path, {c, 999, a});
        QCOMPARE(ops.load(path), (Rows{{b, "beta"}}));
        // An empty list deletes nothing. It must never turn into a delete without a condition.
        ops.remove(path, {});
        QCOMPARE(ops.load(path).size(), 1);

        // A missing clinic is an error both for reading and for writing. An empty list, or a new
        // file made on the way, would hide that the data is not there.
        QVERIFY_THROWS_EXCEPTION(DbError, ops.load(test::missingClinicPath(m_env)));
        QVERIFY_THROWS_EXCEPTION(DbError, ops.add(test::missingClinicPath(m_env), "x"));
    }

    // The medicines list: its category's name by join, none for a category that is gone, the
    // second name as stored; searched by either name and by category; the categories are read
    // when the medicines cannot be.
    void medicineListing()
    {
        const QString path = freshClinic();
        const qint64 vitamins = CatalogueStore::addCategory(path, QStringLiteral("Vitamins"));
        const qint64 gone = CatalogueStore::addCategory(path, QStringLiteral("Gone"));
        // The three medicines cover the cases of the second name, which are text, none and empty
        // text, and those of the category: present, deleted later and never set.
        const Medicine first = CatalogueStore::addMedicine(path, {0, "Vit C", QString("Ascorbic"), vitamins});
        const Medicine second = CatalogueStore::addMedicine(path, {0, "ORS", std::nullopt, gone});
        const Medicine third = CatalogueStore::addMedicine(path, {0, "Zinc", QString(""), std::nullopt});
        // Deletes only the category. The medicine that refers to it must remain, with its category
        // id unchanged.
        CatalogueStore::deleteCategories(path, {gone});

        const QList<Category> categories = CatalogueStore::loadCategories(path);
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories.first().name, QStringLiteral("Vitamins"));
        // The newest comes first, so the order is Zinc, ORS, Vit C.
        const QList<MedicineEntry> medicines = CatalogueStore::loadMedicinePage(path, {}, PageRequest{});
        QCOMPARE(medicines.size(), 3);
        const MedicineEntry &zinc = medicines.at(0);
        const MedicineEntry &ors = medicines.at(1);
        const MedicineEntry &vitC = medicines.at(2);
        QCOMPARE(zinc.id, third.id);
        QVERIFY(!zinc.categoryId);
        QVERIFY(zinc.categoryName.isNull());
        // A null string and an empty one both answer true to isEmpty, so isNull is asked too. Only
        // that tells "stored as empty text" from "not stored".
        QVERIFY(!zinc.name2.isNull() && zinc.name2.isEmpty()); // stored as empty text
        QCOMPARE(ors.id, second.id);
        QCOMPARE(ors.categoryId, std::optional<qint64>(gone)); // the id stays, the name is gone
        QVERIFY(ors.categoryName.isNull());
        QVERIFY(ors.name2.isNull());
        QCOMPARE(vitC.id, first.id);
        QCOMPARE(vitC.name2, QStringLiteral("Ascorbic"));
        QCOMPARE(vitC.categoryName, QStringLiteral("Vitamins"));

        // Searched by either name, case ignored, and by category; counted alike.
        // The ids found, the count last.
        auto found = [&](const MedicineQuery &query) {
            // The page and the count come from two separate calls. Putting both in one list makes
            // every comparison below check that they apply the same filter.
            QList<qint64> ids;
            for (const MedicineEntry &m : CatalogueStore::loadMedicinePage(path, query, PageRequest{}))
                ids << m.id;
            return ids << CatalogueStore::countMedicines(path, query);
        };
        QCOMPARE(found({QStringLiteral("ASCOR"), std::nullopt}), (QList<qint64>{first.id, 1}));
        // "c" is in "Zinc", and in both "Vit C" and "Ascorbic", but not in "ORS". A medicine that
        // matches by both names is still listed and counted once.
        QCOMPARE(found({QStringLiteral("c"), std::nullopt}), (QList<qint64>{third.id, first.id, 2}));
        // Text and category must both match: Zinc has no category and drops out.
        QCOMPARE(found({QStringLiteral("c"), vitamins}), (QList<qint64>{first.id, 1}));
        // The filter works on the id stored with the medicine, so it still finds ORS although the
        // category row is gone.
        QCOMPARE(found({{}, gone}), (QList<qint64>{second.id, 1}));
        // The names are searched one at a time. A search in a joined text such as "Vit C
        // (Ascorbic)" would find this.
        QCOMPARE(found({QStringLiteral("c (ascorbic"), std::nullopt}), QList<qint64>{0}); // never across the names

        // The update gets the row as it was read and the new values. No second name and no
        // category in the new values clear the stored ones.
        QVERIFY(!CatalogueStore::updateMedicine(path, vitC.asMedicine(),
                                                {first.id, "Vit C 500", std::nullopt, std::nullopt}));
        const QList<MedicineEntry> updated = CatalogueStore::loadMedicinePage(path, {}, PageRequest{});
        // The changed medicine is still at index 2: the order follows the age of the row, not its
        // name or last change.
        QCOMPARE(updated.at(2).name1, QStringLiteral("Vit C 500"));
        QVERIFY(updated.at(2).name2.isNull());
        QVERIFY(!updated.at(2).categoryId);

        {
            // The block ends the connection before the store opens its own, so the dropped table
            // is not held by a transaction or lock left here.
            db::Connection c = DatabaseHelper::openDatabase(path);
            c.exec(QStringLiteral("DROP TABLE medicines"));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, CatalogueStore::loadMedicinePage(path, {}, PageRequest{}));
        // The categories do not depend on the medicines table, so one broken list does not take
        // the other with it.
        QCOMPARE(CatalogueStore::loadCategories(path).size(), 1);
    }

    // A thousand ids go in one transaction: one commit when they all go, nothing deleted when
    // one of them fails in the middle.
    void deleteManyIdsInOneTransaction_data()
    {
        // The same table twice: the enum for the call under test, the SQL name for the test's own
        // statements.
        QTest::addColumn<ListTable>("table");
        QTest::addColumn<QString>("name");
        QTest::newRow("categories") << ListTable::Categories << "categories";
        QTest::newRow("medicines") << ListTable::Medicines << "medicines";
        QTest::newRow("usage instructions") << ListTable::UsageInstructions << "usage_instructions";
        QTest::newRow("prescriptions") << ListTable::Prescriptions << "prescriptions";
        QTest::newRow("special prescriptions") << ListTable::SpecialPrescriptions << "special_prescriptions";
    }
    void deleteManyIdsInOneTransaction()
    {
        QFETCH(ListTable, table);
        QFETCH(QString, name);
        const QString path = freshClinic();
        QList<qint64> ids;
        {
            // All rows are put in within one transaction, as a commit for each of a thousand
            // inserts would be slow.
            db::Connection c = DatabaseHelper::openDatabase(path);
            db::Transaction t(c);
            db::Statement insert = c.prepare(QStringLiteral("INSERT INTO %1 (id) VALUES (?)").arg(name));
            for (qint64 id = 1; id <= 1000; ++id) {
                // The statement is prepared once and used again. It has to be reset after each run
                // before the next id can be bound.
                insert.bind(1, id).run();
                insert.reset();
                ids.append(id);
            }
            // An unrelated row that must stay.
            c.prepare(QStringLiteral("INSERT INTO %1 (id) VALUES (5000)").arg(name)).run();
            t.commit();
        }
        // Makes the database itself refuse to delete row 500, so the failure comes in the middle
        // of the work and with a text the test can recognise.
        test::refuseWrites(path, QStringLiteral("keep_500"), name, QStringLiteral("DELETE"),
                           QStringLiteral("old.id = 500"), QStringLiteral("row 500 is kept"));
        // The change counter exists only in a clinic file. For the server the row counts alone
        // must prove the result.
        const bool file = test::currentEngine() == test::Engine::File;

        // 1..1000 with 500 in the middle of the order: the rows before it were deleted by
        // their statements, and are back after the failure.
        const quint32 before = fileChangeCounter(path);
        // Written out by hand because the exception's message is examined, which a plain check for
        // the exception type would not allow.
        try {
            deleteRowsById(path, table, ids);
            QFAIL("the delete did not fail");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("row 500 is kept")), qPrintable(e.message()));
            // A refused row is not a lock held by somebody else. Reported as busy, it would
            // suggest that trying again could help.
            QVERIFY(!e.isBusy());
        }
        // The 1000 rows and the unrelated row 5000 are all there, so the rows deleted before the
        // failure have come back.
        QCOMPARE(count(path, name), qint64(1001));
        // A rolled-back transaction leaves the counter as it was. A step here would mean that part
        // of the delete had been committed.
        if (file)
            QCOMPARE(fileChangeCounter(path), before);

        test::dropRefusal(path, QStringLiteral("keep_500"), name);
        // Read again after the refusal is dropped, because that is a write too and moves the
        // counter on.
        const quint32 beforeDelete = fileChangeCounter(path);
        deleteRowsById(path, table, ids);
        // Exactly one step, however many statements the thousand ids were split into. Two or more
        // would mean that a failure between them could leave the job half done.
        if (file)
            QCOMPARE(fileChangeCounter(path), beforeDelete + 1);
        // Only row 5000 is left.
        QCOMPARE(count(path, name), qint64(1));
    }

    // A medicines import whose row fails keeps everything written before the failure, also
    // what the failing row itself wrote first (its new category), and nothing after it.
    void importKeepsWhatCameBeforeAFailure()
    {
        const QString path = freshClinic();
        // The trigger condition is on the medicine's name, so the category of the same CSV row can
        // still be written before the refusal.
        test::refuseWrites(path, QStringLiteral("refuse"), QStringLiteral("medicines"), QStringLiteral("INSERT"),
                           QStringLiteral("NEW.name_1 = 'boom'"), QStringLiteral("boom refused"));
        const QString csv = m_env.path(QStringLiteral("import%1.csv").arg(m_files));
        // Row by row: A creates category X, B has no category, boom creates Y and then fails, and
        // C with its category Z is never reached.
        test::writeFile(csv, "name_1,name_2,category_name\r\nA,,X\r\nB,,\r\nboom,,Y\r\nC,,Z");
        const catalogue::ImportOutcome outcome = catalogue::importMedicinesCsv(path, csv);
        QCOMPARE(outcome.kind, catalogue::ImportOutcome::Kind::Failed);
        // Counts the medicines stored, A and B. Category Y is kept as well but is not part of this
        // number.
        QCOMPARE(outcome.imported, 2);
        QVERIFY2(outcome.failure.details.contains(QStringLiteral("boom refused")), qPrintable(outcome.failure.details));
        QStringList medicines;
        // The page has the newest first, so each entry is put in front to get back the order of
        // the CSV file.
        for (const MedicineEntry &m : CatalogueStore::loadMedicinePage(path, {}, PageRequest{}))
            medicines.prepend(m.name1 + u'|' + m.categoryName);
        QCOMPARE(medicines, (QStringList{"A|X", "B|"}));
        QStringList categories;
        for (const Category &c : CatalogueStore::loadCategories(path))
            categories.prepend(c.name);
        // Y is there although its medicine was refused, and Z is not, which shows that the import
        // stopped at the failing row.
        QCOMPARE(categories, (QStringList{"X", "Y"}));
    }

    // The dashboard's overview: the first profile's names with their fallbacks, and the
    // counts of the four lists; a file without a profile gives counts only.
    void overview_data()
    {
        QTest::addColumn<QString>("profileSql");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("specialty");
        QTest::newRow("local names") << "INSERT INTO doctor_profile (name_local, name_en, specialty_local, "
                                        "specialty_en) VALUES ('ډاکټر احمد', 'Ahmad', 'ماشومان', 'Children')"
                                     << true << "ډاکټر احمد"
                                     << "ماشومان";
        // Without local names the English ones are shown.
        QTest::newRow("english names") << "INSERT INTO doctor_profile (name_en, specialty_en) VALUES "
                                          "('Ahmad', 'Children')"
                                       << true << "Ahmad"
                                       << "Children";
        // A profile with no name at all still gives a title, the Pashto word for doctor, while the
        // specialty just stays empty.
        QTest::newRow("no names") << "INSERT INTO doctor_profile (username) VALUES ('doc')" << true << "ډاکټر"
                                  << "";
        // The first profile is the one with the lowest id, not the one inserted first: 3 wins over
        // 7.
        QTest::newRow("first profile") << "INSERT INTO doctor_profile (id, name_en) VALUES (7, 'Later'), "
                                          "(3, 'First')"
                                       << true << "First"
                                       << "";
        // No profile gives empty names and not the fallback title, so hasProfile is what tells the
        // two cases apart.
        QTest::newRow("no profile") << "" << false << ""
                                    << "";
    }
    void overview()
    {
        QFETCH(QString, profileSql);
        QFETCH(bool, hasProfile);
        QFETCH(QString, name);
        QFETCH(QString, specialty);
        const QString path = freshClinic();
        // The semicolon in front separates the profile insert from the rest. With no profile it
        // only closes an empty statement. The four lists get 3, 2, 1 and 4 rows, all different, so
        // counts put in the wrong place would show.
        test::runSql(path, profileSql
                               + QStringLiteral(";INSERT INTO prescriptions (patient_name) VALUES ('a'), ('b'), ('c');"
                                                "INSERT INTO medicines (name_1) VALUES ('m'), ('n');"
                                                "INSERT INTO categories (name) VALUES ('k');"
                                                "INSERT INTO usage_instructions (instruction_text) VALUES "
                                                "('u'), ('v'), ('w'), ('x')"));
        // The overview is filled through a reference. Its counts are optional, which keeps "not
        // read" apart from a count of zero.
        Overview o;
        OverviewStore::load(path, o);
        QCOMPARE(o.hasProfile, hasProfile);
        QCOMPARE(o.doctorName, name);
        QCOMPARE(o.doctorSpecialty, specialty);
        QCOMPARE(o.prescriptions, std::optional<qint64>(3));
        QCOMPARE(o.medicines, std::optional<qint64>(2));
        QCOMPARE(o.categories, std::optional<qint64>(1));
        QCOMPARE(o.instructions, std::optional<qint64>(4));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueStore)
#include "test_catalogue_store.moc"
