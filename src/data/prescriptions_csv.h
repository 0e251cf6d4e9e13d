#pragma once

#include "data/csv_import.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kavoru::records {

// The twelve columns that travel, in file order; they are the header record too.
const QStringList &prescriptionCsvColumns();

// Every prescription as a CSV file: the header, then one record per prescription in
// ascending id, an absent value as an empty field, a cell a spreadsheet would run as a formula
// with an apostrophe before it (csv::guardFormula). Medicine lines, ids and special entries
// stay behind. UTF-8 without a byte-order mark, CR LF between records, none after the last.
// Throws DbError. Runs off the UI thread.
QByteArray exportPrescriptionsCsv(const QString &dbPath);

using ImportOutcome = kavoru::ImportOutcome;

// Adds the prescriptions of the CSV file at `filePath` to the clinic file at `dbPath`
// (importCsvRecords): the header must be the twelve columns under the delimiter that splits it
// so; a later record with fewer than twelve fields is skipped, and one with twelve or more
// gives a new prescription from its first twelve, untrimmed, an empty field as empty text.
// Inserts run in one writer transaction: when a record fails, the rows before it are committed
// and the outcome is Failed with their count. A busy file rolls the attempt back and the whole
// import runs again (db::retryWhileBusy). Never throws. Runs off the UI thread.
ImportOutcome importPrescriptionsCsv(const QString &dbPath, const QString &filePath);

} // namespace kavoru::records
