#include "data/medicines_csv.h"

#include "core/csv.h"
#include "core/seams.h"
#include "data/database_helper.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <optional>

namespace kavoru::catalogue {

QByteArray exportMedicinesCsv(const QString &dbPath)
{
    QList<csv::Row> rows;
    rows.append({QStringLiteral("name_1"), QStringLiteral("name_2"), QStringLiteral("category_name")});
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    db::Statement query = connection.prepare(
        QStringLiteral("SELECT m.name_1, m.name_2, c.name FROM medicines m "
                       "LEFT OUTER JOIN categories c ON c.id = m.category_id ORDER BY m.id ASC"));
    while (query.step()) {
        // An absent value is an empty field.
        rows.append({query.text(0), query.text(1), query.text(2)});
        for (QString &field : rows.last())
            if (field.isNull())
                field = QLatin1String("");
    }
    connection.close();
    return csv::encodeUtf8(rows);
}

QString writeExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(seams::toLocalPath(path));
    // Some network shares refuse the rename of a finished temporary file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

namespace {

ImportOutcome failed(const QString &error, int imported = 0)
{
    return {ImportOutcome::Kind::Failed, imported, error};
}

// One attempt at the import, in one writer transaction. A busy file (at the start, at any row
// or at the commit) is thrown on after the transaction was rolled back, so that the caller
// runs the whole import again; any other failure of a row commits the rows before it.
ImportOutcome importRows(db::Connection &connection, const QList<csv::Row> &rows)
{
    int imported = 0;
    db::Transaction transaction(connection);
    try {
        db::Statement findCategory = connection.prepare(
            QStringLiteral("SELECT id FROM categories WHERE name = ? LIMIT 1"));
        db::Statement addCategory =
            connection.prepare(QStringLiteral("INSERT INTO categories (name) VALUES (?)"));
        db::Statement addMedicine = connection.prepare(QStringLiteral(
            "INSERT INTO medicines (name_1, name_2, category_id) VALUES (?, ?, ?)"));
        // Names already looked up in this attempt. Nobody else can write while the
        // transaction holds the file, so the answer of the first look-up stays true.
        QHash<QString, qint64> categoryIds;

        for (qsizetype i = 1; i < rows.size(); ++i) {
            const csv::Row &row = rows.at(i);
            if (row.size() < 3)
                continue;
            const QString name1 = row.at(0).trimmed();
            const QString name2 = row.at(1).trimmed();
            const QString categoryName = row.at(2).trimmed();

            std::optional<qint64> categoryId;
            if (!categoryName.isEmpty()) {
                if (const auto it = categoryIds.constFind(categoryName); it != categoryIds.cend()) {
                    categoryId = *it;
                } else {
                    findCategory.bind(1, categoryName);
                    if (findCategory.step()) {
                        categoryId = findCategory.integer(0);
                    } else {
                        addCategory.bind(1, categoryName);
                        addCategory.run();
                        addCategory.reset();
                        categoryId = connection.lastInsertRowId();
                    }
                    findCategory.reset();
                    categoryIds.insert(categoryName, *categoryId);
                }
            }
            // A row without a first name may still have created its category.
            if (name1.isEmpty())
                continue;

            addMedicine.bind(1, name1).bind(2, name2);
            if (categoryId)
                addMedicine.bind(3, *categoryId);
            else
                addMedicine.bindNull(3);
            addMedicine.run();
            addMedicine.reset();
            ++imported;
        }
    } catch (const db::DbError &rowError) {
        if (rowError.isBusy())
            throw;
        // Keep what was inserted before the failing row, then report it.
        try {
            transaction.commit();
        } catch (const db::DbError &commitError) {
            if (commitError.isBusy())
                throw;
            imported = 0; // the engine had rolled the transaction back already
        }
        return failed(rowError.message(), imported);
    }
    transaction.commit();
    return {ImportOutcome::Kind::Imported, imported, {}};
}

} // namespace

ImportOutcome importMedicinesCsv(const QString &dbPath, const QString &filePath)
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
    const QList<csv::Row> rows = csv::decode(*text);
    if (rows.size() < 2)
        return {ImportOutcome::Kind::EmptyFile, 0, {}};

    try {
        db::Connection connection = DatabaseHelper::openDatabase(dbPath);
        return db::retryWhileBusy([&] { return importRows(connection, rows); });
    } catch (const db::DbError &e) {
        return failed(e.message(), 0);
    }
}

} // namespace kavoru::catalogue
