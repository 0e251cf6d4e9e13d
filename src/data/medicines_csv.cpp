/*
 * Writes the medicine catalogue to CSV text and reads such a file back in, with the same three
 * columns both ways. The export gathers all rows in memory, closes the connection and then encodes
 * them. The import hands importCsvRecords a function that prepares its statements on the given
 * connection and returns the writer for single rows. That writer finds or creates the category
 * first, then inserts the medicine; a medicine already in the table is not looked for, so each
 * named row is inserted as a new one.
 */
#include "data/medicines_csv.h"

#include "core/csv.h"
#include "core/seams.h"
#include "data/database_helper.h"

#include <QHash>

#include <memory>
#include <optional>

namespace kavoru::catalogue {

QByteArray exportMedicinesCsv(const QString &dbPath)
{
    QList<csv::Row> rows;
    rows.append({QStringLiteral("name_1"), QStringLiteral("name_2"), QStringLiteral("category_name")});
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    db::Statement query =
        connection.prepare(QStringLiteral("SELECT m.name_1, m.name_2, c.name FROM medicines m "
                                          "LEFT OUTER JOIN categories c ON c.id = m.category_id ORDER BY m.id ASC"));
    while (query.step()) {
        // An absent value is an empty field.
        rows.append({query.text(0), query.text(1), query.text(2)});
        for (QString &field : rows.last())
            if (field.isNull())
                field = QLatin1String("");
    }
    connection.close();
    // A spreadsheet must not run a cell as a formula; the import takes the guard off again.
    return csv::encodeUtf8(csv::guardFormulas(std::move(rows)));
}

ImportOutcome importMedicinesCsv(const QString &dbPath, const QString &filePath)
{
    static const QStringList columns{QStringLiteral("name_1"), QStringLiteral("name_2"),
                                     QStringLiteral("category_name")};
    return importCsvRecords(dbPath, filePath, columns, [](db::Connection &connection) -> RecordWriter {
        struct Statements {
            db::Statement findCategory;
            db::Statement addCategory;
            db::Statement addMedicine;
            // Names already looked up in this attempt. Nobody else can write while the
            // transaction holds the file, so the answer of the first look-up stays true.
            QHash<QString, qint64> categoryIds;
        };
        // The writer holds the statements and the cache through this pointer, so they live as long
        // as it does, and copies of it share them.
        auto s = std::make_shared<Statements>(Statements{
            connection.prepare(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1")),
            connection.prepareInsert(QStringLiteral("INSERT INTO categories (name) VALUES (?)")),
            connection.prepare(QStringLiteral("INSERT INTO medicines (name_1, name_2, category_id) VALUES (?, ?, ?)")),
            {}});
        // Returns the reason a row was skipped, or nullopt once its medicine is inserted.
        return [s](const csv::Row &row) -> std::optional<SkippedLine::Reason> {
            const QString name1 = row.at(0).trimmed();
            const QString name2 = row.at(1).trimmed();
            const QString categoryName = row.at(2).trimmed();

            std::optional<qint64> categoryId;
            if (!categoryName.isEmpty()) {
                if (const auto it = s->categoryIds.constFind(categoryName); it != s->categoryIds.cend()) {
                    categoryId = *it;
                } else {
                    // With several categories of one name the lowest id is taken. For two rows in
                    // Syrup, a new category, the first inserts it and keeps its id, and the second
                    // reads that id from the hash without a query.
                    s->findCategory.bind(1, categoryName);
                    if (s->findCategory.step()) {
                        categoryId = s->findCategory.integer(0);
                    } else {
                        s->addCategory.bind(1, categoryName);
                        s->addCategory.run();
                        categoryId = s->addCategory.insertedId();
                        s->addCategory.reset();
                    }
                    s->findCategory.reset();
                    s->categoryIds.insert(categoryName, *categoryId);
                }
            }
            // A row without a first name may still have created its category.
            if (name1.isEmpty())
                return SkippedLine::Reason::NoName;

            s->addMedicine.bind(1, name1).bind(2, name2);
            // The statement is reused from row to row, so parameter 3 is set in both cases.
            if (categoryId)
                s->addMedicine.bind(3, *categoryId);
            else
                s->addMedicine.bindNull(3);
            s->addMedicine.run();
            s->addMedicine.reset();
            return std::nullopt;
        };
    });
}

} // namespace kavoru::catalogue
