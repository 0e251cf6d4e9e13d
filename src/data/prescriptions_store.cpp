#include "data/prescriptions_store.h"

#include "data/database_helper.h"
#include "data/schema.h"

namespace kavoru {
namespace {

db::Connection openClinic(const QString &dbPath)
{
    return DatabaseHelper::openDatabase(dbPath);
}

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
        if (!connection.hasTable(QStringLiteral("special_prescriptions")))
            connection.exec(schema::createSpecialPrescriptions(connection.engine()));
    });
}

void readListRows(db::Statement &s, QList<PrescriptionListRow> &rows)
{
    while (s.step()) {
        PrescriptionListRow row;
        row.id = s.integer(0);
        row.patientName = s.text(1);
        row.diagnosis = s.text(2);
        row.visitDate = s.text(3);
        row.lowerPatientName = row.patientName.toLower();
        row.lowerDiagnosis = row.diagnosis.toLower();
        if (s.columnCount() > 4) {
            row.patientId = s.integer(4);
            row.age = s.textOrEmpty(5);
            row.fatherName = s.textOrEmpty(6);
            row.sex = s.textOrEmpty(7);
            row.fileNumber = s.textOrEmpty(8);
        }
        rows.append(std::move(row));
    }
}

} // namespace

QList<PrescriptionListRow> PrescriptionsStore::loadList(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    // Sized up front: a clinic keeps years of prescriptions.
    const qint64 count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions"));
    // A clinic only read (a damaged file kept read-only) may not have had its patients added.
    db::Statement s = c.prepare(
        c.hasTable(QStringLiteral("patients"))
            ? QStringLiteral("SELECT r.id, r.patient_name, r.diagnosis, r.visit_date, r.patient_id, r.age, "
                             "p.father_name, p.sex, p.file_number FROM prescriptions r "
                             "LEFT JOIN patients p ON p.id = r.patient_id ORDER BY r.id DESC")
            : QStringLiteral("SELECT id, patient_name, diagnosis, visit_date FROM prescriptions ORDER BY id DESC"));
    QList<PrescriptionListRow> rows;
    rows.reserve(count);
    readListRows(s, rows);
    return rows;
}

QList<PrescriptionListRow> PrescriptionsStore::loadHistory(const QString &dbPath, const QString &patientName)
{
    db::Connection c = openClinic(dbPath);
    db::Statement s = c.prepare(QStringLiteral("SELECT id, patient_name, diagnosis, visit_date FROM prescriptions "
                                               "WHERE patient_name = ? ORDER BY patient_name DESC, id DESC"));
    s.bind(1, patientName);
    QList<PrescriptionListRow> rows;
    readListRows(s, rows);
    return rows;
}

void PrescriptionsStore::ensureSpecialTable(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    createSpecialTable(c);
}

QList<SpecialEntry> PrescriptionsStore::loadSpecialEntries(const QString &dbPath)
{
    db::Connection c = openClinic(dbPath);
    try {
        createSpecialTable(c);
    } catch (const DbError &) {
        // The query below tells whether the table is there.
    }
    QList<SpecialEntry> entries;
    const bool patients = schema::hasColumn(c, QStringLiteral("prescriptions"), QStringLiteral("patient_id"));
    db::Statement s =
        c.prepare(QStringLiteral("SELECT s.id AS special_id, s.title, s.original_prescription_id, "
                                 "p.patient_name, p.diagnosis, p.visit_date, %1, %2 "
                                 "FROM special_prescriptions s "
                                 "LEFT OUTER JOIN prescriptions p ON s.original_prescription_id = p.id "
                                 "ORDER BY s.id DESC")
                      .arg(db::RowCheck::stampExpression(c, specialCheck().table(), QLatin1StringView("s")),
                           patients ? QStringLiteral("p.patient_id") : QStringLiteral("NULL")));
    while (s.step()) {
        entries.append({s.integer(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.text(5), s.text(6)});
        entries.last().patientId = s.integer(7);
    }
    return entries;
}

qint64 PrescriptionsStore::addSpecial(const QString &dbPath, const QString &title, qint64 prescriptionId)
{
    db::Connection c = openClinic(dbPath);
    return db::writeTransaction(c, [&](db::Connection &connection) {
        db::Statement insert = connection.prepareInsert(
            QStringLiteral("INSERT INTO special_prescriptions (title, original_prescription_id) VALUES (?, ?)"));
        insert.bind(1, title).bind(2, prescriptionId).run();
        const qint64 id = insert.insertedId();
        specialCheck().stamp(connection, id);
        return id;
    });
}

db::EditResult PrescriptionsStore::renameSpecial(const QString &dbPath, const SpecialEntry &loaded,
                                                 const QString &title)
{
    db::Connection c = openClinic(dbPath);
    const db::RowVersion expected{{loaded.title}, loaded.changedAt};
    return db::writeTransaction(c, [&](db::Connection &connection) -> db::EditResult {
        if (db::EditResult conflict = specialCheck().verify(connection, loaded.specialId, expected))
            return conflict;
        connection.prepare(QStringLiteral("UPDATE special_prescriptions SET title = ? WHERE id = ?"))
            .bind(1, title)
            .bind(2, loaded.specialId)
            .run();
        specialCheck().stamp(connection, loaded.specialId);
        return std::nullopt;
    });
}

SpecialEntry PrescriptionsStore::specialOf(SpecialEntry loaded, const db::RowVersion &row)
{
    loaded.title = row.values.value(0);
    loaded.changedAt = row.changedAt;
    return loaded;
}

} // namespace kavoru
