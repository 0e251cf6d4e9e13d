// Two computers edit the same entry: the second save is checked against the row as it was
// loaded, on a clinic file and on a clinic server alike.
#include "core/seams.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/prescription_store.h"
#include "data/prescriptions_store.h"
#include "data/profile_store.h"
#include "data/row_check.h"
#include "support/server_test_support.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

using namespace kavoru;

namespace {

// Plays two computers editing one clinic: an entry is loaded, another write may touch its row, and
// the prepared save must then either land or be refused. opsFor turns a Subject into a set of
// closures, so that one test body can drive six kinds of entry through their own stores. An empty
// db::EditResult means the save went through; a filled one carries the conflict, with the row as
// it now stands. The narrower tests call the stores or db::verifyWithLines directly, for waiting,
// lines, compared columns and missing stamps. Each test works on a fresh clinic, and cleanup drops
// any clock a test has set.
enum class Subject {
    Category,
    Medicine,
    Instruction,
    Special,
    Profile,
    Prescription
};

// What the other computer does between this computer's load and its save.
enum class OtherWrite {
    Nothing,
    SavedByThisProgram,    // its own checked save, stamped
    SavedSameText,         // its save stored the text that was loaded
    ChangedByOlderProgram, // a plain UPDATE that leaves the stamp as it was
    Deleted,
};

// A save prepared from a load: runs the store's edit with the row as it was loaded.
using PreparedSave = std::function<db::EditResult(const QString &text)>;

// The closures take the path on each call and keep no connection, so a test can let other writes
// happen between them. `add` returns the new row's id, `load` returns a save bound to what was
// read, and `replace` starts from the row found in a conflict instead of from a load.
struct Ops {
    QString table;
    QString column;                                 // the edited text column
    std::function<qint64(const QString &path)> add; // a row whose edited text is "first"
    // Reads the row at once; the returned save keeps that copy however often it is called. The
    // main test relies on this when it calls the same save a second time to show that the old load
    // is refused. An empty function means the id was not found.
    std::function<PreparedSave(const QString &path, qint64 id)> load;
    // The save over the row a conflict found.
    std::function<db::EditResult(const QString &path, const db::RowConflict &, const QString &text)> replace;
    // Used to index both changedColumns and theirs.values of a conflict. It stays 0 where the
    // edited text is the first checked column; the prescription sets its own place.
    int columnIndex = 0; // the edited column's place among the checked ones
};

// Takes the texts by value and changes one of them, so the other texts are saved exactly as they
// were loaded.
ProfileTexts withNameEn(ProfileTexts texts, const QString &text)
{
    texts.nameEn = text;
    return texts;
}

// Each case returns its own closures except Profile, which breaks out of the switch to the return
// at the end.
Ops opsFor(Subject subject)
{
    switch (subject) {
    case Subject::Category:
        return {QStringLiteral("categories"), QStringLiteral("name"),
                [](const QString &path) { return CatalogueStore::addCategory(path, QStringLiteral("first")); },
                [](const QString &path, qint64 id) -> PreparedSave {
                    // The matching entry is copied into the returned closure, because the loaded
                    // list is gone once this lambda returns. That copy is the loaded state the
                    // later save is checked against.
                    for (const Category &c : CatalogueStore::loadCategories(path))
                        if (c.id == id)
                            return [path, c](const QString &text) {
                                return CatalogueStore::updateCategory(path, c, text);
                            };
                    return {};
                },
                [](const QString &path, const db::RowConflict &conflict, const QString &text) {
                    // categoryOf rebuilds a Category from the values the conflict carried, and
                    // that takes the place of the loaded one. The check therefore compares the row
                    // with what the conflict found, not with the first load.
                    return CatalogueStore::updateCategory(
                        path, CatalogueStore::categoryOf(conflict.id, conflict.theirs), text);
                }};
    case Subject::Medicine:
        return {QStringLiteral("medicines"), QStringLiteral("name_1"),
                [](const QString &path) {
                    // The id 0 passed in is only a placeholder; the id the test goes on with is
                    // taken from the returned Medicine.
                    return CatalogueStore::addMedicine(
                               path, Medicine{0, QStringLiteral("first"), QStringLiteral("second"), std::nullopt})
                        .id;
                },
                [](const QString &path, qint64 id) -> PreparedSave {
                    for (const MedicineEntry &m : CatalogueStore::loadMedicinePage(path, {}, PageRequest{}))
                        if (m.id == id)
                            return [path, m](const QString &text) {
                                // The edit starts as a copy of the loaded medicine and changes one
                                // name. The second name and the category go back as loaded, so a
                                // conflict can be pinned to a single column.
                                Medicine edited = m.asMedicine();
                                edited.name1 = text;
                                return CatalogueStore::updateMedicine(path, m.asMedicine(), edited);
                            };
                    return {};
                },
                [](const QString &path, const db::RowConflict &conflict, const QString &text) {
                    // The edit is built on their row and not on the first load, so a second name
                    // or category they had changed would be kept while name1 is replaced.
                    const Medicine theirs = CatalogueStore::medicineOf(conflict.id, conflict.theirs);
                    Medicine edited = theirs;
                    edited.name1 = text;
                    return CatalogueStore::updateMedicine(path, theirs, edited);
                }};
    case Subject::Instruction:
        return {QStringLiteral("usage_instructions"), QStringLiteral("instruction_text"),
                [](const QString &path) { return CatalogueStore::addUsageInstruction(path, QStringLiteral("first")); },
                [](const QString &path, qint64 id) -> PreparedSave {
                    for (const UsageInstruction &u : CatalogueStore::loadUsageInstructions(path))
                        if (u.id == id)
                            return [path, u](const QString &text) {
                                return CatalogueStore::updateUsageInstruction(path, u, text);
                            };
                    return {};
                },
                [](const QString &path, const db::RowConflict &conflict, const QString &text) {
                    return CatalogueStore::updateUsageInstruction(
                        path, CatalogueStore::usageInstructionOf(conflict.id, conflict.theirs), text);
                }};
    case Subject::Special:
        return {QStringLiteral("special_prescriptions"), QStringLiteral("title"),
                [](const QString &path) { return PrescriptionsStore::addSpecial(path, QStringLiteral("first"), 1); },
                [](const QString &path, qint64 id) -> PreparedSave {
                    for (const SpecialEntry &e : PrescriptionsStore::loadSpecialPage(path, {}, PageRequest{}))
                        if (e.specialId == id)
                            return [path, e](const QString &text) {
                                return PrescriptionsStore::renameSpecial(path, e, text);
                            };
                    return {};
                },
                [](const QString &path, const db::RowConflict &conflict, const QString &text) {
                    // specialOf takes an entry rather than an id, so one is made with just the id
                    // filled in, and the conflict's values are then applied to it.
                    SpecialEntry loaded;
                    loaded.specialId = conflict.id;
                    return PrescriptionsStore::renameSpecial(
                        path, PrescriptionsStore::specialOf(loaded, conflict.theirs), text);
                }};
    case Subject::Prescription: {
        // An opened prescription of Design Two: its diagnosis is the edited text, its line
        // stays as it was.
        const StorageRules &rules = test::designRules(2).storage;
        // Builds the complete set of fields anew for each save. Two saves made with it differ in
        // nothing but the diagnosis.
        const auto fieldsWith = [](const QString &diagnosis) {
            PrescriptionFields fields = test::patientFields(QStringLiteral("Zarmina"));
            fields.diagnosis = diagnosis;
            return fields;
        };
        MedicineLine line;
        line.name = QStringLiteral("Amoxicillin");
        line.dose = QStringLiteral("1-0-1-0");
        const QList<MedicineLine> lines{line};
        // The closures outlive this case, so fieldsWith and the lines are copied into them. The
        // rules are held by reference: the object they come from must live at least as long as the
        // returned Ops.
        Ops ops{QStringLiteral("prescriptions"), QStringLiteral("diagnosis"),
                [=, &rules](const QString &path) {
                    return PrescriptionStore::save(path, rules, std::nullopt, fieldsWith(QStringLiteral("first")),
                                                   lines);
                },
                [=, &rules](const QString &path, qint64 id) -> PreparedSave {
                    // A prescription is checked by its version, not by the whole loaded entry. The
                    // version is copied into the save here, so it stays that of this load even
                    // when the row changes later.
                    const PrescriptionData data = PrescriptionStore::load(path, rules, id);
                    if (!data.prescription)
                        return {};
                    return [=, &rules, version = data.prescription->version](const QString &text) {
                        return PrescriptionStore::saveEdit(path, rules, id, version, fieldsWith(text), lines).conflict;
                    };
                },
                [=, &rules](const QString &path, const db::RowConflict &conflict, const QString &text) {
                    // The version to check against is put together from the row values and the
                    // medicine lines in the conflict, since a prescription's save checks both.
                    return PrescriptionStore::saveEdit(path, rules, conflict.id,
                                                       PrescriptionVersion{conflict.theirs, conflict.theirLines},
                                                       fieldsWith(text), lines)
                        .conflict;
                }};
        // The checked columns follow the order of heldFields, so the diagnosis has its index there
        // and not 0. Changing the order in the design's rules moves this index along with it.
        ops.columnIndex = int(rules.heldFields.indexOf(Field::Diagnosis));
        return ops;
    }
    case Subject::Profile:
        break;
    }
    return {QStringLiteral("doctor_profile"), QStringLiteral("name_en"),
            [](const QString &path) {
                // Passing no loaded profile says that none was there, which creates the first one.
                // saveProfile returns a conflict or nothing, never an id, so the id is read back
                // afterwards; -1 on a conflict makes the caller's check for a positive id fail.
                const db::EditResult result =
                    ProfileStore::saveProfile(path, std::nullopt,
                                              ProfileTexts{QStringLiteral("first"), QStringLiteral("ډاکټر"), QString(),
                                                           QString(), QStringLiteral("0700"), QString()});
                return result ? qint64(-1) : ProfileStore::loadFirst(path)->id;
            },
            [](const QString &path, qint64) -> PreparedSave {
                // The id is not needed, as the store hands out its first profile. Unlike the other
                // subjects this never returns an empty function: the loaded profile is
                // dereferenced when the save runs, so a profile must exist at the time of loading.
                const std::optional<DoctorProfile> loaded = ProfileStore::loadFirst(path);
                return [path, loaded](const QString &text) {
                    return ProfileStore::saveProfile(path, loaded, withNameEn(loaded->texts(), text));
                };
            },
            [](const QString &path, const db::RowConflict &conflict, const QString &text) {
                // Dereferenced without a test, so this may be called only for a conflict whose row
                // still exists. The main test returns on a deleted row before it gets here.
                const std::optional<DoctorProfile> theirs = ProfileStore::profileOf(conflict);
                return ProfileStore::saveProfile(path, theirs, withNameEn(theirs->texts(), text));
            }};
}

// The edited text of row `id` as stored, "<gone>" when the row is not there.
QString storedText(const QString &path, const Ops &ops, qint64 id)
{
    // Reads by plain SQL on a connection of its own, so the answer does not depend on the store
    // being tested. Table and column are put into the text because a placeholder can stand for a
    // value but not for a name.
    db::Connection c = DatabaseHelper::openDatabase(path);
    db::Statement s = c.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(ops.column, ops.table));
    s.bind(1, id);
    return s.step() ? s.text(0) : QStringLiteral("<gone>");
}

} // namespace

// Lets the two enums travel as QVariant values, which the columns of a data-driven test need. The
// macro must stand outside any namespace, hence its place here.
Q_DECLARE_METATYPE(Subject)
Q_DECLARE_METATYPE(OtherWrite)

class TestEditConflicts : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Grows over the whole run and is not reset between tests, so each clinic gets a new name:
    // clinic1.db, clinic2.db and so on, even when one test makes several.
    int m_files = 0;

    QString freshClinic() { return test::freshClinic(*m_env, QStringLiteral("clinic%1.db").arg(++m_files)); }

private slots:
    // Rows added in initTestCase_data are global: Qt Test runs each test function once per engine
    // row, combined with that function's own data rows.
    void initTestCase_data() { test::addEngineRows(); }
    void init()
    {
        // Placed before the environment is made, so a skipped run creates none.
        KAVORU_SKIP_WITHOUT_SERVER();
        m_env = std::make_unique<test::TestEnvironment>();
    }
    void cleanup()
    {
        // A failing QCOMPARE or QVERIFY returns from the test at once, past any reset further
        // down. Clearing the clock here keeps a fixed time from leaking into the next test.
        seams::setNow({});
        m_env.reset();
    }

    // This computer loads an entry, the other computer writes it, this one saves "mine".
    void aSaveOverAnotherComputersChange_data()
    {
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<OtherWrite>("other");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("whenKnown");
        const std::pair<const char *, Subject> subjects[] = {
            {"category", Subject::Category}, {"medicine", Subject::Medicine}, {"instruction", Subject::Instruction},
            {"special", Subject::Special},   {"profile", Subject::Profile},   {"prescription", Subject::Prescription},
        };
        for (const auto &entry : subjects) {
            const char *name = entry.first;
            const Subject subject = entry.second;
            // Starts a row with its label and subject and returns it, so the four remaining
            // columns are streamed on behind. Six subjects with five cases each give 30 rows, such
            // as "category, deleted".
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", name, what) << subject;
            };
            row("untouched") << OtherWrite::Nothing << false << false << false;
            row("saved by this program") << OtherWrite::SavedByThisProgram << true << false << true;
            // No conflict is expected although the row was written in between: what counts is
            // whether the values differ from the loaded ones.
            row("saved with the same text") << OtherWrite::SavedSameText << false << false << false;
            // The stamp still has its old value here, so it cannot be what reveals the change. The
            // differing text must do that, and the conflict then has to leave the time unknown
            // instead of giving an old one.
            row("changed by an older program") << OtherWrite::ChangedByOlderProgram << true << false << false;
            row("deleted") << OtherWrite::Deleted << true << true << false;
        }
    }
    void aSaveOverAnotherComputersChange()
    {
        QFETCH(Subject, subject);
        QFETCH(OtherWrite, other);
        QFETCH(bool, conflict);
        QFETCH(bool, deleted);
        QFETCH(bool, whenKnown);
        const Ops ops = opsFor(subject);
        const QString path = freshClinic();
        const qint64 id = ops.add(path);
        QVERIFY(id > 0);

        // Must come before the other computer's write: this load is what makes the save out of
        // date.
        const PreparedSave mine = ops.load(path, id);
        QVERIFY(mine);
        // Includes milliseconds, so a stamp cut to whole seconds would not compare equal. The
        // clock hands out local time while the expected value is UTC; QDateTime compares the
        // moment, so the two still match.
        const QDateTime theirTime(QDate(2026, 3, 4), QTime(10, 20, 30, 400), Qt::UTC);
        seams::setNow([theirTime] { return theirTime.toLocalTime(); });
        switch (other) {
        case OtherWrite::Nothing:
            break;
        case OtherWrite::SavedByThisProgram:
            // Loads afresh and saves at once, so the other computer's save passes its own check
            // and changes the row by the normal path.
            QVERIFY(!ops.load(path, id)(QStringLiteral("theirs")));
            break;
        case OtherWrite::SavedSameText:
            QVERIFY(!ops.load(path, id)(QStringLiteral("first")));
            break;
        case OtherWrite::ChangedByOlderProgram:
            test::runSql(
                path, QStringLiteral("UPDATE %1 SET %2 = 'theirs' WHERE id = %3").arg(ops.table, ops.column).arg(id));
            break;
        case OtherWrite::Deleted:
            test::runSql(path, QStringLiteral("DELETE FROM %1 WHERE id = %2").arg(ops.table).arg(id));
            break;
        }
        const QString before = storedText(path, ops, id);
        // The fixed clock is dropped before this computer saves. A conflict can then report
        // theirTime only by reading it from the stored row.
        seams::setNow({});

        const db::EditResult result = mine(QStringLiteral("mine"));
        QCOMPARE(result.has_value(), conflict);
        if (!conflict) {
            // Covers both the untouched row and the one saved with the same text: the edit has to
            // be stored, not merely reported as free of conflict.
            QCOMPARE(storedText(path, ops, id), QStringLiteral("mine"));
            return;
        }
        // Nothing was written, and the conflict tells what is there now and when it came.
        QCOMPARE(storedText(path, ops, id), before);
        // For a deleted row the comparison above is "<gone>" with "<gone>", so a refused save must
        // not bring the row back either.
        QCOMPARE(result->id, id);
        QCOMPARE(result->kind, deleted ? db::RowConflict::Kind::Deleted : db::RowConflict::Kind::Changed);
        QCOMPARE(result->changedAt.isValid(), whenKnown);
        if (whenKnown)
            QCOMPARE(result->changedAt, theirTime);
        if (deleted) {
            QVERIFY(result->theirs.values.isEmpty());
            return;
        }
        // Exactly one column may be named. The row's other checked columns were left alone, and
        // listing one of them would report a change nobody made.
        QCOMPARE(result->changedColumns, QList<int>{ops.columnIndex});
        QCOMPARE(result->theirs.values.value(ops.columnIndex), QStringLiteral("theirs"));

        // Replacing theirs: saved over the row the conflict found, the edit lands.
        QVERIFY(!ops.replace(path, *result, QStringLiteral("mine")));
        QCOMPARE(storedText(path, ops, id), QStringLiteral("mine"));
        // ... but only over that row: a save still holding the first load is refused again.
        const db::EditResult again = mine(QStringLiteral("stale"));
        // `mine` still holds "first" from its original load while the row now holds "mine". The
        // refusal must show that newer text, not the "theirs" of the earlier conflict.
        QVERIFY(again.has_value());
        QCOMPARE(again->theirs.values.value(ops.columnIndex), QStringLiteral("mine"));
        QCOMPARE(storedText(path, ops, id), QStringLiteral("mine"));
    }

    // The other computer's transaction holds the row while this save starts: the save waits
    // for it and is then checked against what it stored (committed) or left (rolled back).
    void aSaveWaitingForTheOtherComputersTransaction_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }
    void aSaveWaitingForTheOtherComputersTransaction()
    {
        QFETCH(bool, commit);
        const QString path = freshClinic();
        const qint64 id = CatalogueStore::addCategory(path, QStringLiteral("first"));
        const Category loaded = CatalogueStore::loadCategories(path).at(0);

        db::Connection holder = DatabaseHelper::openDatabase(path);
        const bool server = test::currentEngine() == test::Engine::Server;
        // On a file, BEGIN IMMEDIATE takes the write lock straight away; on the server a plain
        // BEGIN is enough, as the UPDATE then locks the row. The transaction is left open on this
        // connection so that the writer meets it.
        holder.exec(QStringLiteral("%1; UPDATE categories SET name = 'theirs' WHERE id = %2")
                        .arg(server ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))
                        .arg(id));
        // Atomic because this thread reads it while the writer may be setting it. The result and
        // the error text are plain variables and are read only after join.
        std::atomic<bool> done = false;
        db::EditResult result;
        QString error;
        std::thread writer([&] {
            // An exception leaving a thread's function would end the whole process, so the error
            // is kept as text and checked on the main thread.
            try {
                result = CatalogueStore::updateCategory(path, loaded, QStringLiteral("mine"));
            } catch (const DbError &e) {
                error = e.message();
            }
            done = true;
        });
        // Gives the writer time to start and run into the held row. If it has finished by then, it
        // did not wait for the open transaction.
        QThread::msleep(400);
        const bool waited = !done;
        // Must come before join: the writer is waiting for this transaction, so joining first
        // would leave each side waiting for the other.
        holder.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        writer.join();
        // Checked only after join, because a failing QVERIFY returns from the function, and
        // destroying a thread that was not joined ends the program.
        QVERIFY(waited);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // After a commit the row holds "theirs" against the loaded "first", so the save is
        // refused. After a rollback it holds "first" again, and "mine" is stored.
        QCOMPARE(result.has_value(), commit);
        QCOMPARE(CatalogueStore::loadCategories(path).at(0).name,
                 commit ? QStringLiteral("theirs") : QStringLiteral("mine"));
        if (commit)
            QCOMPARE(result->theirs.values, QList<QString>{QStringLiteral("theirs")});
    }

    // A row checked with its lines (a prescription and its medicine lines), inside one
    // writing transaction as a save runs it.
    void aRowWithItsLines_data()
    {
        QTest::addColumn<QString>("otherSql"); // what the other computer did
        QTest::addColumn<bool>("rowChanged");
        QTest::addColumn<bool>("linesChanged");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("untouched") << QString() << false << false << false;
        QTest::newRow("a line's dose") << QStringLiteral(
            "UPDATE prescription_items SET qty = '3' WHERE medicine_name = 'B'")
                                       << false << true << false;
        QTest::newRow("a line added") << QStringLiteral(
            "INSERT INTO prescription_items (prescription_id, medicine_name, qty) "
            "VALUES (1, 'C', '1')") << false
                                      << true << false;
        // The order of the lines counts: the same two lines come back as B, A where A, B was
        // loaded, and that is a change.
        QTest::newRow("the lines written again in another order")
            << QStringLiteral("DELETE FROM prescription_items WHERE prescription_id = 1;"
                              "INSERT INTO prescription_items (prescription_id, medicine_name, qty) VALUES "
                              "(1, 'B', '2'), (1, 'A', '1')")
            << false << true << false;
        // Deleting and inserting makes new rows, yet no change is expected, as only the name and
        // quantity in their order are compared.
        QTest::newRow("the lines written again the same")
            << QStringLiteral("DELETE FROM prescription_items WHERE prescription_id = 1;"
                              "INSERT INTO prescription_items (prescription_id, medicine_name, qty) VALUES "
                              "(1, 'A', '1'), (1, 'B', '2')")
            << false << false << false;
        // The added line belongs to prescription 2, so it must stay out of the lines read for
        // prescription 1.
        QTest::newRow("another prescription's line")
            << QStringLiteral("INSERT INTO prescription_items (prescription_id, "
                              "medicine_name) VALUES (2, 'Z')")
            << false << false << false;
        QTest::newRow("the diagnosis") << QStringLiteral("UPDATE prescriptions SET diagnosis = 'flu' WHERE id = 1")
                                       << true << false << false;
        QTest::newRow("both") << QStringLiteral("UPDATE prescriptions SET diagnosis = 'flu' WHERE id = 1;"
                                                "DELETE FROM prescription_items WHERE medicine_name = 'A'")
                              << true << true << false;
        // Neither the row nor its lines are flagged as changed: a deletion is reported by the
        // conflict's kind alone.
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM prescriptions WHERE id = 1") << false << false << true;
    }
    void aRowWithItsLines()
    {
        QFETCH(QString, otherSql);
        QFETCH(bool, rowChanged);
        QFETCH(bool, linesChanged);
        QFETCH(bool, deleted);
        const QString path = freshClinic();
        test::runSql(path, QStringLiteral("INSERT INTO prescriptions (id, patient_name, diagnosis) VALUES "
                                          "(1, 'Ahmad', 'cold'), (2, 'Bibi', 'cough');"
                                          "INSERT INTO prescription_items (prescription_id, medicine_name, qty) VALUES "
                                          "(1, 'A', '1'), (1, 'B', '2')"));
        // A single checked column, so a changed diagnosis is column 0. The lines are found through
        // prescription_id and compared by name and quantity.
        const db::RowCheck row(QLatin1StringView("prescriptions"), {QLatin1StringView("diagnosis")});
        const db::LinesCheck lines(QLatin1StringView("prescription_items"), QLatin1StringView("prescription_id"),
                                   {QLatin1StringView("medicine_name"), QLatin1StringView("qty")});
        // Takes the loaded state as arguments so that it can run twice: first against the original
        // load, then against what the conflict found.
        const auto check = [&](const db::RowVersion &loaded, const db::LoadedLines &loadedLines) {
            db::Connection c = DatabaseHelper::openDatabase(path);
            return db::writeTransaction(
                c, [&](db::Connection &tx) { return db::verifyWithLines(tx, row, 1, loaded, lines, loadedLines); });
        };
        db::RowVersion loaded;
        db::LoadedLines loadedLines;
        {
            // The block closes this connection before the other computer's SQL runs. The row was
            // inserted just above, so the read can be dereferenced.
            db::Connection c = DatabaseHelper::openDatabase(path);
            loaded = *row.read(c, 1);
            loadedLines = lines.read(c, 1);
        }
        // Each line is a list of texts in the order the columns were given, here name and then
        // quantity.
        QCOMPARE(loadedLines, (db::LoadedLines{{"A", "1"}, {"B", "2"}}));
        if (!otherSql.isEmpty())
            test::runSql(path, otherSql);

        const db::EditResult result = check(loaded, loadedLines);
        QCOMPARE(result.has_value(), rowChanged || linesChanged || deleted);
        if (!result)
            return;
        QCOMPARE(result->kind, deleted ? db::RowConflict::Kind::Deleted : db::RowConflict::Kind::Changed);
        QCOMPARE(result->linesChanged, linesChanged);
        QCOMPARE(result->changedColumns.isEmpty(), !rowChanged);
        if (deleted)
            return;
        // Checked again over what the conflict found: nothing differs any more.
        QVERIFY(!check(result->theirs, linesChanged ? result->theirLines : loadedLines));
    }

    // The compared values: NULL and an empty text are the same; a medicine's other columns
    // count too.
    void theComparedColumns_data()
    {
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QList<int>>("changed");
        // The numbers are places among a medicine's checked columns: name_1 is 0, name_2 is 1 and
        // category_id is 2. Emptying "b" gives {1}, and changing both names gives {0, 1}, in
        // ascending order.
        QTest::newRow("second name emptied") << "b" << QStringLiteral("name_2 = ''") << QList<int>{1};
        QTest::newRow("second name made NULL") << "b" << QStringLiteral("name_2 = NULL") << QList<int>{1};
        QTest::newRow("category set") << "b" << QStringLiteral("category_id = 7") << QList<int>{2};
        QTest::newRow("both names") << "b" << QStringLiteral("name_1 = 'x', name_2 = 'y'") << QList<int>{0, 1};
        QTest::newRow("a NULL second name where it was empty") << "" << QStringLiteral("name_2 = NULL") << QList<int>{};
    }
    void theComparedColumns()
    {
        QFETCH(QString, name2);
        QFETCH(QString, otherSql);
        QFETCH(QList<int>, changed);
        const QString path = freshClinic();
        // Added without a category, so setting category_id to 7 differs from the loaded NULL.
        const Medicine added = CatalogueStore::addMedicine(path, Medicine{0, QStringLiteral("a"), name2, std::nullopt});
        const Medicine loaded = CatalogueStore::loadMedicinePage(path, {}, PageRequest{}).at(0).asMedicine();
        test::runSql(path, QStringLiteral("UPDATE medicines SET %1 WHERE id = %2").arg(otherSql).arg(added.id));
        Medicine edited = loaded;
        // Gives the save something to write. The check still compares the stored row with
        // `loaded`, so this new name must not appear among the changed columns.
        edited.name1 = QStringLiteral("edited");
        const db::EditResult result = CatalogueStore::updateMedicine(path, loaded, edited);
        if (changed.isEmpty()) {
            QVERIFY(!result);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->changedColumns, changed);
    }

    // A clinic whose tables lack the stamp (its server user may not add a column): edits
    // are checked all the same, only their time is not known.
    void aClinicWithoutStamps()
    {
        const QString path = freshClinic();
        test::runSql(path, QStringLiteral("ALTER TABLE categories DROP COLUMN changed_at"));
        const qint64 id = CatalogueStore::addCategory(path, QStringLiteral("first"));
        const Category loaded = CatalogueStore::loadCategories(path).at(0);
        QVERIFY(loaded.changedAt.isNull());
        QVERIFY(!CatalogueStore::updateCategory(path, loaded, QStringLiteral("second")));
        // Saves with the same `loaded` once more. It still holds "first" while the row holds
        // "second", so the values alone must cause the refusal.
        const db::EditResult result = CatalogueStore::updateCategory(path, loaded, QStringLiteral("third"));
        QVERIFY(result);
        QVERIFY(!result->changedAt.isValid());
        QCOMPARE(result->theirs.values, QList<QString>{QStringLiteral("second")});
        QCOMPARE(CatalogueStore::loadCategories(path).at(0).name, QStringLiteral("second"));
        QCOMPARE(CatalogueStore::loadCategories(path).at(0).id, id);
    }

    // A clinic an older program made gets the stamps at its next open; its rows have none
    // until they are written.
    void anOlderClinicGetsTheStamps()
    {
        const QString path = freshClinic();
        QString drop;
        for (QLatin1StringView table : db::kStampedTables)
            drop += QStringLiteral("ALTER TABLE %1 DROP COLUMN changed_at;").arg(table);
        test::runSql(path, drop + QStringLiteral("INSERT INTO categories (name) VALUES ('old')"));
        {
            // openDatabase leaves the tables as they are, which shows that the stamps are really
            // missing before the clinic is opened properly. The block closes this connection
            // before that happens.
            db::Connection c = DatabaseHelper::openDatabase(path);
            QVERIFY(!db::hasChangeStamps(c));
        }
        // This is the call that adds the columns. The clinic is then checked as a whole and table
        // by table, so a table left out is named in the failure.
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        QVERIFY(db::hasChangeStamps(c));
        for (QLatin1StringView table : db::kStampedTables)
            QVERIFY2(db::RowCheck::hasStamp(c, table), table.data());
        c.close();
        const Category old = CatalogueStore::loadCategories(path).at(0);
        QCOMPARE(old.name, QStringLiteral("old"));
        QVERIFY(old.changedAt.isNull());
        const QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
        // The fixed time makes the first stamp predictable: a row without one is saved, and
        // reading it back must give this moment to the millisecond.
        seams::setNow([now] { return now.toLocalTime(); });
        QVERIFY(!CatalogueStore::updateCategory(path, old, QStringLiteral("new")));
        QCOMPARE(db::RowCheck::parseStamp(CatalogueStore::loadCategories(path).at(0).changedAt), now);
    }

    // A profile another computer made while this one showed none is not overwritten.
    void aProfileMadeMeanwhile()
    {
        const QString path = freshClinic();
        QVERIFY(!ProfileStore::loadFirst(path));
        QVERIFY(
            !ProfileStore::saveProfile(path, std::nullopt, ProfileTexts{QStringLiteral("Dr. A"), {}, {}, {}, {}, {}}));
        // Still says that no profile was loaded, though "Dr. A" is now stored. The save must be
        // refused instead of replacing it or adding a second one.
        const db::EditResult result =
            ProfileStore::saveProfile(path, std::nullopt, ProfileTexts{QStringLiteral("Dr. B"), {}, {}, {}, {}, {}});
        QVERIFY(result);
        QCOMPARE(result->kind, db::RowConflict::Kind::Changed);
        // Only the English name differs from the empty state this computer started from; the other
        // five texts were left empty.
        QCOMPARE(result->changedColumns, QList<int>{0});
        QCOMPARE(ProfileStore::loadFirst(path)->nameEn, std::optional<QString>(QStringLiteral("Dr. A")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEditConflicts)
#include "test_edit_conflicts.moc"
