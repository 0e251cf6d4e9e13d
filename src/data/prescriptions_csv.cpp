#include "data/prescriptions_csv.h"

#include "core/csv.h"
#include "core/seams.h"
#include "data/database_helper.h"

#include <QFile>

#include <optional>

namespace kavoru::records {

const QStringList &prescriptionCsvColumns()
{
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
    db::Statement query = connection.prepare(QStringLiteral("SELECT %1 FROM prescriptions ORDER BY id ASC")
                                                 .arg(columns.join(QStringLiteral(", "))));
    while (query.step()) {
        csv::Row row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.append(query.isNull(i) ? QString(QLatin1String("")) : query.text(i));
        rows.append(std::move(row));
    }
    connection.close();
    return csv::encodeUtf8(rows);
}

namespace {

ImportOutcome failed(const QString &error, int imported = 0)
{
    return {ImportOutcome::Kind::Failed, imported, error};
}

// One attempt, in one writer transaction. A busy file is thrown on after the rollback, so
// that the caller runs the whole import again; any other failure commits the rows before it.
ImportOutcome insertRecords(db::Connection &connection, const QList<csv::Row> &records)
{
    const QStringList &columns = prescriptionCsvColumns();
    const auto fieldCount = columns.size();
    int imported = 0;
    db::Transaction transaction(connection);
    try {
        db::Statement insert = connection.prepare(
            QStringLiteral("INSERT INTO prescriptions (%1) VALUES (?%2)")
                .arg(columns.join(QStringLiteral(", ")),
                     QStringLiteral(", ?").repeated(fieldCount - 1)));
        for (qsizetype i = 1; i < records.size(); ++i) {
            const csv::Row &record = records.at(i);
            if (record.size() < fieldCount)
                continue;
            for (int f = 0; f < fieldCount; ++f) {
                const QString &field = record.at(f);
                // Empty text, never NULL.
                insert.bind(f + 1, field.isNull() ? QString(QLatin1String("")) : field);
            }
            insert.run();
            insert.reset();
            ++imported;
        }
    } catch (const db::DbError &recordError) {
        if (recordError.isBusy())
            throw;
        try {
            transaction.commit();
        } catch (const db::DbError &commitError) {
            if (commitError.isBusy())
                throw;
            imported = 0; // the engine had rolled the transaction back already
        }
        return failed(recordError.message(), imported);
    }
    transaction.commit();
    return {ImportOutcome::Kind::Imported, imported, {}};
}

} // namespace

ImportOutcome importPrescriptionsCsv(const QString &dbPath, const QString &filePath)
{
    QFile file(seams::toLocalPath(filePath));
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    file.close();

    const std::optional<QString> text = csv::fromUtf8(bytes);
    if (!text)
        return failed(QStringLiteral("The file is not valid UTF-8 text."));
    const QList<csv::Row> records = csv::decode(*text);
    if (records.size() < 2)
        return {ImportOutcome::Kind::EmptyFile, 0, {}};

    try {
        db::Connection connection = DatabaseHelper::openDatabase(dbPath);
        return db::retryWhileBusy([&] { return insertRecords(connection, records); });
    } catch (const db::DbError &e) {
        return failed(e.message());
    }
}

} // namespace kavoru::records
