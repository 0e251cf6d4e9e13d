/*
 * Reads the prescriptions list and the special entries in windows, counts them and changes them. A
 * query is first turned into a db::ListSource (tables, conditions, bound values), which the shared
 * db:: helpers then page, count, sample or delete from, so a list and its count rest on the same
 * conditions. Each public call opens its own connection; what outlives a call is the special
 * entries' row check and a locked set of clinics known to have patients. A special entry's stamp
 * is read with its page and compared again when it is renamed.
 */
#include "data/prescriptions_store.h"

#include "data/database_helper.h"
#include "data/schema.h"
#include "data/search_index.h"

#include <QSet>

#include <mutex>

namespace kavoru {
namespace {

db::Connection openClinic(const QString &dbPath)
{
    return DatabaseHelper::openDatabase(dbPath);
}

// Whether the clinic has its patients (one only read, a damaged file kept read-only, may not
// have had them added). A clinic that has them keeps them: that is remembered, so a window's
// read asks once.
bool hasPatients(db::Connection &c, const QString &dbPath)
{
    // Shared by the calls of all threads, so `known` is touched only under the mutex. Only a yes
    // is stored: a clinic without the table is asked again next time and is noticed once the table
    // has been added.
    static std::mutex mutex;
    static QSet<QString> known;
    {
        // Held for the lookup alone, so no thread waits on another's database query. Two threads
        // may then both ask and both insert, which leaves one entry in the set.
        const std::lock_guard lock(mutex);
        if (known.contains(dbPath))
            return true;
    }
    if (!c.hasTable(QStringLiteral("patients")))
        return false;
    const std::lock_guard lock(mutex);
    known.insert(dbPath);
    return true;
}

// Only the title is compared, so a change to the prescription an entry points to is no conflict
// for a rename. The page's stamp expression, verify() and stamp() must all go through this one
// check.
const db::RowCheck &specialCheck()
{
    static const db::RowCheck check(QLatin1StringView("special_prescriptions"), {QLatin1StringView("title")});
    return check;
}

void createSpecialTable(db::Connection &connection)
{
    // A single statement commits by itself; while the clinic is busy it is simply tried again.
    // A table that is there is left alone (a server user may lack the right to create one).
    db::retryWhileBusy([&] {
        // Asked inside the retried step, so a new attempt sees a table that another computer made
        // meanwhile.
        if (!connection.hasTable(QStringLiteral("special_prescriptions")))
            connection.exec(schema::createSpecialPrescriptions(connection.engine()));
    });
}

// readListRow() reads these by position, so a new column must be added there too. The patientless
// list below puts NULL in place 4 to keep the age at 5 in both.
const QString kPageColumns = QStringLiteral("r.id, r.patient_name, r.diagnosis, r.visit_date, r.patient_id, r.age, "
                                            "p.father_name, p.sex, p.file_number");
// A clinic without its patients has no patient column either.
const QString kPatientlessColumns = QStringLiteral("r.id, r.patient_name, r.diagnosis, r.visit_date, NULL, r.age");

// The statements' parts for `query`. With `forPage`, the patients' facts are joined (when the
// clinic has them: one only read, a damaged file kept read-only, may not have had them added).
// `driven`: rows are read in the search index's order when a needle goes through it and the
// list is not one patient's history (which its own index narrows better).
db::ListSource prescriptionSource(db::Connection &c, const QString &dbPath, const PrescriptionQuery &query,
                                  bool forPage, bool *joinedPatients = nullptr, bool allowDriven = true)
{
    search::TextSearch text(c, dbPath, search::prescriptions(), QLatin1StringView("r"));
    text.require({QLatin1StringView("patient_name")}, query.patient);
    text.require({QLatin1StringView("diagnosis")}, query.diagnosis);
    // A patient id or an exact name makes it a history; when both are set, the id alone is used
    // further down.
    const bool history = query.patientId != 0 || query.exactName;
    const bool driven = allowDriven && text.usesIndex() && !history;
    const bool patients = forPage && hasPatients(c, dbPath);
    if (joinedPatients)
        *joinedPatients = patients;
    db::ListSource source;
    // A count, a key list or a deletion needs no more than ids, so when the index alone can answer
    // the search the prescriptions table is left out. A page never comes this way, because it
    // reads the row's other columns.
    if (!forPage && driven && text.onlyIndex()) {
        text.applyIndexOnly(source);
        return source;
    }
    // A left join, so a prescription without a patient, or whose patient is gone, stays in the
    // list with empty facts.
    text.setFrom(source, patients ? QStringLiteral(" LEFT JOIN patients p ON p.id = r.patient_id") : QString(), driven);
    if (query.patientId != 0)
        source.add(QStringLiteral("r.patient_id = ?"), {query.patientId});
    else if (query.exactName)
        source.add(QStringLiteral("r.patient_name = ?"), {*query.exactName});
    text.apply(source, driven);
    return source;
}

PrescriptionListRow readListRow(const db::Statement &s, bool patients, bool flagged)
{
    PrescriptionListRow row;
    row.id = s.integer(0);
    row.patientName = s.text(1);
    row.diagnosis = s.text(2);
    row.visitDate = s.text(3);
    row.patientId = s.integer(4);
    row.age = s.textOrEmpty(5);
    // Position of the flag column, which loadPage() appends last: 9 after the three patient
    // columns, 6 without them.
    int next = 6;
    if (patients) {
        row.fatherName = s.textOrEmpty(6);
        row.sex = s.textOrEmpty(7);
        row.fileNumber = s.textOrEmpty(8);
        next = 9;
    }
    if (flagged)
        row.inSelectedResult = s.integer(next) != 0;
    return row;
}

} // namespace

QList<PrescriptionListRow>
PrescriptionsStore::loadPage(const QString &dbPath, const PrescriptionQuery &query, const PageRequest &page,
                             const std::optional<SelectedResult<PrescriptionQuery>> &selected)
{
    db::Connection c = openClinic(dbPath);
    bool patients = false;
    // `patients` comes back telling whether `p` was joined. The column list and readListRow() must
    // both follow it, or the statement would name a missing table or the values would be read from
    // the wrong places.
    const db::ListSource source = prescriptionSource(c, dbPath, query, true, &patients);
    QString columns = patients ? kPageColumns : kPatientlessColumns;
    QList<db::Value> columnValues;
    // Built without the index's order, so its conditions are written against `r` and can be tested
    // on a row of the page's own query.
    if (selected) {
        // Whether each row belongs to the result selected whole: its conditions as one test.
        const db::ListSource whole = prescriptionSource(c, dbPath, selected->query, false, nullptr, false);
        columns += QStringLiteral(", CASE WHEN r.id <= ? AND %1 THEN 1 ELSE 0 END").arg(whole.condition());
        // In the order of the question marks: the top id first, then the conditions' values. With
        // top 500, row 501 gets 0 even if it matches the selected search.
        columnValues << selected->top << whole.values;
    }
    QList<PrescriptionListRow> rows;
    rows.reserve(page.limit);
    db::readPage(c, source, columns, columnValues, page,
                 [&](const db::Statement &s) { rows.append(readListRow(s, patients, selected.has_value())); });
    return rows;
}

qint64 PrescriptionsStore::count(const QString &dbPath, const PrescriptionQuery &query, std::optional<qint64> top)
{
    db::Connection c = openClinic(dbPath);
    // Not for a page, so the patients are not joined and the index alone may answer.
    return db::countRows(c, prescriptionSource(c, dbPath, query, false), top);
}

QList<qint64> PrescriptionsStore::pageKeys(const QString &dbPath, const PrescriptionQuery &query, qint64 top, int every)
{
    db::Connection c = openClinic(dbPath);
    return db::everyNthKey(c, prescriptionSource(c, dbPath, query, false), top, every);
}

QList<qint64> PrescriptionsStore::idsAmong(const QString &dbPath, const PrescriptionQuery &query, qint64 top,
                                           const QList<qint64> &ids)
{
    db::Connection c = openClinic(dbPath);
    // The index's order is turned off here: the given ids already narrow the rows, and the search
    // is only a test on them.
    return db::keysAmong(c, prescriptionSource(c, dbPath, query, false, nullptr, false), top, ids);
}

qint64 PrescriptionsStore::deleteSelection(const QString &dbPath, const PrescriptionSelection &selection)
{
    db::Connection c = openClinic(dbPath);
    // The exceptions apply to the result selected whole, not to ids chosen one by one.
    const QSet<qint64> kept(selection.except.cbegin(), selection.except.cend());
    return db::writeTransaction(c, [&](db::Connection &t) {
        // Counted inside the transaction's function, so a retried attempt starts afresh. The
        // single ids go first; a row that is also in the whole result is gone by the second step
        // and counts once. With ids {3} and a whole result up to 10 except 5, row 3 goes, then the
        // matching rows up to 10 other than 5.
        qint64 deleted = db::deleteIds(t, QLatin1StringView("prescriptions"), selection.ids);
        if (selection.all)
            deleted += db::deleteRows(t, prescriptionSource(t, dbPath, selection.all->query, false),
                                      QLatin1StringView("prescriptions"), selection.all->top, kept);
        return deleted;
    });
}

// Unlike the list calls, this one lets a failure to create the table reach the caller.
void PrescriptionsStore::ensureSpecialTable(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    createSpecialTable(c);
}

namespace {

db::ListSource specialSource(db::Connection &c, const QString &dbPath, const SpecialQuery &query)
{
    db::ListSource source;
    // An entry whose prescription was deleted stays in the list with null facts, but a search by
    // patient leaves it out, as a null name holds no text.
    source.from = QStringLiteral("special_prescriptions s LEFT OUTER JOIN prescriptions p "
                                 "ON s.original_prescription_id = p.id");
    source.key = QStringLiteral("s.id");
    search::requireInRows(c, dbPath, source, {QStringLiteral("s.title")}, query.title);
    search::requireInRows(c, dbPath, source, {QStringLiteral("p.patient_name")}, query.patient);
    return source;
}

// The special entries' table, made when the clinic lacks it; a failure shows in the query after.
void tryCreateSpecialTable(db::Connection &c)
{
    try {
        createSpecialTable(c);
    } catch (const DbError &) {
        // The query below tells whether the table is there.
    }
}

} // namespace

QList<SpecialEntry> PrescriptionsStore::loadSpecialPage(const QString &dbPath, const SpecialQuery &query,
                                                        const PageRequest &page)
{
    db::Connection c = openClinic(dbPath);
    tryCreateSpecialTable(c);
    // Without the column a NULL takes its place, so the patient stays at position 7 and reads as
    // 0.
    const bool patients = schema::hasColumn(c, QStringLiteral("prescriptions"), QStringLiteral("patient_id"));
    const QString columns =
        QStringLiteral("s.id, s.title, s.original_prescription_id, p.patient_name, p.diagnosis, p.visit_date, %1, %2")
            .arg(db::RowCheck::stampExpression(c, specialCheck().table(), QLatin1StringView("s")),
                 patients ? QStringLiteral("p.patient_id") : QStringLiteral("NULL"));
    QList<SpecialEntry> entries;
    db::readPage(c, specialSource(c, dbPath, query), columns, {}, page, [&](const db::Statement &s) {
        // Filled by position: the values must follow the order of SpecialEntry's fields, with the
        // stamp at 6 becoming `changedAt`, which renameSpecial() compares later.
        entries.append({s.integer(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.text(5), s.text(6)});
        entries.last().patientId = s.integer(7);
    });
    return entries;
}

qint64 PrescriptionsStore::countSpecial(const QString &dbPath, const SpecialQuery &query, std::optional<qint64> top)
{
    db::Connection c = openClinic(dbPath);
    tryCreateSpecialTable(c);
    return db::countRows(c, specialSource(c, dbPath, query), top);
}

QList<qint64> PrescriptionsStore::specialPageKeys(const QString &dbPath, const SpecialQuery &query, qint64 top,
                                                  int every)
{
    // Does not create the table, so on a clinic that lacks it loadSpecialPage(), countSpecial() or
    // ensureSpecialTable() has to come first; otherwise the query throws. addSpecial() needs the
    // same.
    db::Connection c = openClinic(dbPath);
    return db::everyNthKey(c, specialSource(c, dbPath, query), top, every);
}

qint64 PrescriptionsStore::addSpecial(const QString &dbPath, const QString &title, qint64 prescriptionId)
{
    db::Connection c = openClinic(dbPath);
    return db::writeTransaction(c, [&](db::Connection &connection) {
        db::Statement insert = connection.prepareInsert(
            QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) VALUES (?, ?)"));
        insert.bind(1, title).bind(2, prescriptionId).run();
        const qint64 id = insert.insertedId();
        // Stamped in the same transaction as the insert, so no other computer sees the entry
        // without its stamp.
        specialCheck().stamp(connection, id);
        return id;
    });
}

db::EditResult PrescriptionsStore::renameSpecial(const QString &dbPath, const SpecialEntry &loaded,
                                                 const QString &title)
{
    db::Connection c = openClinic(dbPath);
    // The values stand in the order of specialCheck()'s columns, here the title alone.
    const db::RowVersion expected{{loaded.title}, loaded.changedAt};
    return db::writeTransaction(c, [&](db::Connection &connection) -> db::EditResult {
        // Checked in the transaction that writes, so nobody can change the entry between the check
        // and the update. If two computers load "Flu" and the first renames it, the second finds
        // another title here and gets the conflict back with nothing written.
        if (db::EditResult conflict = specialCheck().verify(connection, loaded.specialId, expected))
            return conflict;
        connection.prepare(QStringLiteral("UPDATE special_prescriptions SET title = ? WHERE id = ?"))
            .bind(1, title)
            .bind(2, loaded.specialId)
            .run();
        // The new stamp makes copies loaded earlier out of date, the caller's `loaded` included:
        // another rename needs the entry read again.
        specialCheck().stamp(connection, loaded.specialId);
        return std::nullopt;
    });
}

SpecialEntry PrescriptionsStore::specialOf(SpecialEntry loaded, const db::RowVersion &row)
{
    // Only the title and the stamp are replaced; the id and the prescription's facts stay as
    // loaded. A row without values gives a null title.
    loaded.title = row.values.value(0);
    loaded.changedAt = row.changedAt;
    return loaded;
}

} // namespace kavoru
