#pragma once

#include "core/csv.h"
#include "core/csv_files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kavoru {

namespace db {
class Connection;
}

// Stores one record of an import: nothing when it was stored, else why it was skipped.
using RecordWriter = std::function<std::optional<SkippedLine::Reason>(const csv::Row &record)>;

// Reads the UTF-8 CSV file at `filePath` as a table whose header names `columns`
// (csv::decodeTable: the delimiter is the one that splits the header into them) and hands
// every record after the header that has at least as many fields as `columns`, each field with
// the apostrophe an export put before a formula taken off (csv::unguardFormula), to the writer
// `prepare` makes for the clinic file at `dbPath`. A record with fewer fields, one with an
// unclosed quote and one the writer refuses are listed in `skipped` with their line. All
// records go in one writer transaction: when a record fails, the records before it are
// committed and the outcome is Failed with their count. A busy file rolls the attempt back and
// the whole import runs again (db::retryWhileBusy). A header that fits no delimiter is
// WrongHeader, no record after the header EmptyFile, records none of which is usable
// NoUsableRow; these leave the file untouched (but for what a refused record's writer wrote
// before refusing it, see importMedicinesCsv). A file that is not UTF-8 is Failed. Never
// throws; runs off the UI thread. `prepare` runs inside each attempt's transaction (it may
// prepare statements).
ImportOutcome importCsvRecords(const QString &dbPath, const QString &filePath, const QStringList &columns,
                               const std::function<RecordWriter(db::Connection &)> &prepare);

} // namespace kavoru
