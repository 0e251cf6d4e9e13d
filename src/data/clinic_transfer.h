#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace kavoru::data {

// What one table of a clinic holds: its row count and a SHA-256 over every row in id order
// (each value with NULL told apart from an empty text).
struct TableCheck {
    QString table;
    qint64 rows = 0;
    QByteArray checksum;
    bool operator==(const TableCheck &other) const = default;
};

struct TransferOutcome {
    enum class Kind {
        Copied,               // every table copied, read back with the same counts and checksums
        TargetNotEmpty,       // the target holds rows already: nothing was written
        TargetHoldsOtherData, // the target holds a table that is not the clinic's: nothing written
        Mismatch,             // what was read back differs: nothing stayed written
    };
    Kind kind = Kind::Copied;
    QList<TableCheck> source; // of the clinic copied
    QList<TableCheck> target; // read back from the copy before it was committed
    // The table that differed (Mismatch), held rows (TargetNotEmpty) or is another program's
    // (TargetHoldsOtherData; "schema.table" outside the clinic's schema).
    QString table;
};

// Called now and then with the rows copied so far and the rows to copy in all.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// Copies the whole clinic at `from` into the clinic at `to`, either engine on either side
// (a file clinic to a server database, a server clinic to a file): every table, each row with
// its id, and each table's id high-water mark, so ids deleted before the move are not given
// out again. The source is read in one consistent view and only read. The target gets its
// schema when it lacks it (a file is created; a server database must exist) and must hold no
// rows and no table that is not the clinic's (checked before anything is made there).
// Everything is written in one transaction, read back and compared before it is committed, so
// a copy that fails or differs leaves the target as it was. Throws DbError for
// a failure of either engine. Call it off the UI thread.
TransferOutcome copyClinic(const QString &from, const QString &to, const TransferProgress &progress = {});

// Writes the clinic at `dbPath` as a new clinic file at `filePath`: first under a temporary
// name beside it, which takes the place of `filePath` (replacing a file there) only once the
// copy is complete and checked. Throws DbError.
TransferOutcome writeClinicFile(const QString &dbPath, const QString &filePath, const TransferProgress &progress = {});

// The counts and checksums of every table of the clinic at `dbPath`, in one consistent view.
QList<TableCheck> clinicChecksums(const QString &dbPath);

} // namespace kavoru::data
