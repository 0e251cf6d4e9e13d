#pragma once

#include "core/csv.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kavoru {

namespace db {
class Connection;
}

// What a CSV import of the clinic's data did.
struct ImportOutcome {
    enum class Kind { Imported, EmptyFile, Failed };
    Kind kind = Kind::Failed;
    int imported = 0;  // records stored (and kept, also when a later record failed)
    QString error;     // the failure's text when Failed
};

// Writes exported bytes to `path`, replacing a file that is there. Returns the failure's
// text, or an empty text when it went well.
QString writeExportFile(const QString &path, const QByteArray &bytes);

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
