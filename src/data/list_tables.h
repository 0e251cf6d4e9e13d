#pragma once

#include "data/sqlite_connection.h"

#include <QList>
#include <QString>

namespace kavoru {

// The tables whose rows the list screens show and delete by id.
enum class ListTable {
    Categories,
    Medicines,
    UsageInstructions,
    Prescriptions,
    SpecialPrescriptions,
};

// Deletes the rows of `table` whose id is in `ids`: one statement "id = ?" per id, in the given
// order, all in one writer transaction, so a thousand ids cost one commit. When any id fails
// nothing is deleted and the failure is thrown (DbError); a file that stays busy is retried
// as a whole first. Deleting a prescription removes only its `prescriptions` row. Opens and
// closes the clinic file; call it off the UI thread.
void deleteRowsById(const QString &dbPath, ListTable table, const QList<qint64> &ids);

} // namespace kavoru
