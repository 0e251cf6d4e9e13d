#pragma once

#include "data/csv_import.h"

#include <QByteArray>
#include <QString>

namespace kavoru::catalogue {

// The medicine catalogue as a CSV file: a header row "name_1", "name_2", "category_name",
// then one row per medicine in the order of the table, the category's name empty when the
// medicine has none or its category is gone; a cell a spreadsheet would run as a formula gets an
// apostrophe before it (csv::guardFormula). UTF-8 without a byte-order mark. Throws
// DbError. Runs off the UI thread.
QByteArray exportMedicinesCsv(const QString &dbPath);

using ImportOutcome = kavoru::ImportOutcome;

// Reads the CSV file at `filePath` into the clinic file at `dbPath` (importCsvRecords): the
// header must be "name_1", "name_2", "category_name" under the delimiter that splits it so;
// every later row with at least three fields gives a medicine named by its trimmed first field
// (a row without a first name is skipped as NoName, though it creates its category), its
// trimmed second field as second name, and the category whose name equals the trimmed third
// field exactly, created when there is none. Inserts run in one writer transaction; when a row
// fails, the rows before it are committed and the outcome is Failed. A busy file is not a
// failing row: while another computer holds the file, the transaction is rolled back and the
// whole import runs again (for up to the retry budget of db::busyPolicy()); if the file stays
// busy the outcome is Failed with nothing imported. Never throws. Runs off the UI thread.
ImportOutcome importMedicinesCsv(const QString &dbPath, const QString &filePath);

} // namespace kavoru::catalogue
