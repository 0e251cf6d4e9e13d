#pragma once

#include "core/csv.h"
#include "core/csv_files.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kavoru {

namespace db {
class Connection;
}

// Stores one record of an import; returns whether it was stored (false: skipped).
using RecordWriter = std::function<bool(const csv::Row &record)>;

// Reads the UTF-8 CSV file at `filePath` and hands every record after the first (the header,
// whatever it holds) to the writer `prepare` makes for the clinic file at `dbPath`. All
// records go in one writer transaction: when a record fails, the records before it are
// committed and the outcome is Failed with their count. A busy file rolls the attempt back and
// the whole import runs again (db::retryWhileBusy). Fewer than two records is EmptyFile and
// leaves the file untouched; a file that is not UTF-8 is Failed. Never throws; runs off the
// UI thread. `prepare` runs inside each attempt's transaction (it may prepare statements).
ImportOutcome importCsvRecords(const QString &dbPath, const QString &filePath,
                               const std::function<RecordWriter(db::Connection &)> &prepare);

} // namespace kavoru
