/*
 * Removes rows from one of the clinic's list tables: the enum value picks a fixed DELETE text,
 * which is prepared once and run for each id inside a single transaction.
 */
#include "data/list_tables.h"

#include "data/database_helper.h"

namespace kavoru {
namespace {

QString deleteStatement(ListTable table)
{
    switch (table) {
    case ListTable::Categories:
        return QStringLiteral("DELETE FROM categories WHERE id = ?");
    case ListTable::Medicines:
        return QStringLiteral("DELETE FROM medicines WHERE id = ?");
    case ListTable::UsageInstructions:
        return QStringLiteral("DELETE FROM usage_instructions WHERE id = ?");
    case ListTable::Prescriptions:
        return QStringLiteral("DELETE FROM prescriptions WHERE id = ?");
    // This table shares the return after the switch. A new enumerator needs its own case, or its
    // ids would be deleted from special_prescriptions.
    case ListTable::SpecialPrescriptions:
        break;
    }
    return QStringLiteral("DELETE FROM special_prescriptions WHERE id = ?");
}

} // namespace

void deleteRowsById(const QString &dbPath, ListTable table, const QList<qint64> &ids)
{
    // An empty list leaves before the file is opened.
    if (ids.isEmpty())
        return;
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    db::writeTransaction(connection, [&](db::Connection &c) {
        db::Statement statement = c.prepare(deleteStatement(table));
        for (qint64 id : ids) {
            statement.bind(1, id);
            statement.run();
            statement.reset();
        }
    });
}

} // namespace kavoru
