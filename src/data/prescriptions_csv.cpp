/*
 * Turns a clinic's prescriptions into CSV bytes and reads such a file back in. Both directions
 * take their columns and order from one list, so the SELECT, the header record and the INSERT
 * agree. The import hands importCsvRecords a factory that prepares one INSERT and returns the
 * writer called for the records; a second step on its own connection then links prescriptions to
 * patients.
 */
#include "data/prescriptions_csv.h"

#include "core/csv.h"
#include "core/seams.h"
#include "core/log.h"
#include "data/database_helper.h"

#include <memory>

#include <optional>

namespace kavoru::records {

const QStringList &prescriptionCsvColumns()
{
    // The names go into the SQL as they stand, so each must be a column of `prescriptions`.
    // Changing the list or its order also changes which files the import accepts.
    static const QStringList columns{
        QStringLiteral("patient_name"), QStringLiteral("age"),       QStringLiteral("weight"),
        QStringLiteral("visit_date"),   QStringLiteral("diagnosis"), QStringLiteral("bp"),
        QStringLiteral("temperature"),  QStringLiteral("br"),        QStringLiteral("rr"),
        QStringLiteral("spo2"),         QStringLiteral("complaint"), QStringLiteral("parhez")};
    return columns;
}

QByteArray exportPrescriptionsCsv(const QString &dbPath)
{
    const QStringList &columns = prescriptionCsvColumns();
    QList<csv::Row> rows;
    rows.append(columns);
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    db::Statement query = connection.prepare(
        QStringLiteral("SELECT %1 FROM prescriptions ORDER BY id ASC").arg(columns.join(QStringLiteral(", "))));
    while (query.step()) {
        csv::Row row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.append(query.isNull(i) ? QString(QLatin1String("")) : query.text(i));
        rows.append(std::move(row));
    }
    // The rows are all in memory by now, so the file is let go before the encoding.
    connection.close();
    // A spreadsheet must not run a cell as a formula; the import takes the guard off again.
    return csv::encodeUtf8(csv::guardFormulas(std::move(rows)));
}

ImportOutcome importPrescriptionsCsv(const QString &dbPath, const QString &filePath)
{
    ImportOutcome outcome =
        importCsvRecords(dbPath, filePath, prescriptionCsvColumns(), [](db::Connection &connection) -> RecordWriter {
            const QStringList &columns = prescriptionCsvColumns();
            const int fieldCount = int(columns.size());
            // Shared, because the returned writer still uses the statement after this factory has
            // returned. With 12 columns the VALUES list is one "?" followed by eleven times ", ?".
            auto insert = std::make_shared<db::Statement>(connection.prepare(
                QStringLiteral("INSERT INTO prescriptions (%1) VALUES (?%2)")
                    .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(fieldCount - 1))));
            return [insert, fieldCount](const csv::Row &record) -> std::optional<SkippedLine::Reason> {
                for (int f = 0; f < fieldCount; ++f) {
                    const QString &field = record.at(f);
                    // Empty text, never NULL.
                    insert->bind(f + 1, field.isNull() ? QString(QLatin1String("")) : field);
                }
                insert->run();
                insert->reset();
                return std::nullopt;
            };
        });
    // The imported prescriptions get their patients. They are imported all the same when this
    // fails: their histories then go by their names.
    try {
        // Runs whatever the outcome, since a failed import may have left its earlier records
        // committed.
        db::Connection connection = DatabaseHelper::openDatabase(dbPath);
        if (connection.hasTable(QStringLiteral("patients")))
            db::writeTransaction(connection, [](db::Connection &c) { DatabaseHelper::linkPrescriptionsToPatients(c); });
    } catch (const DbError &error) {
        diagnostics::logError(QStringLiteral("Imported prescriptions not linked to patients: "), error.message());
    }
    return outcome;
}

} // namespace kavoru::records
