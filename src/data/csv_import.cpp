#include "data/csv_import.h"

#include "core/seams.h"
#include "data/database_helper.h"
#include "data/search_index.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace kavoru {
namespace {

ImportOutcome failed(const Failure &failure, int imported = 0)
{
    ImportOutcome outcome;
    outcome.kind = ImportOutcome::Kind::Failed;
    outcome.imported = imported;
    outcome.failure = failure;
    return outcome;
}

ImportOutcome failed(const DbError &error, int imported = 0)
{
    return failed(Failure{error.cause(), error.message()}, imported);
}

// A record that failed, not for a busy clinic or a lost server: its index and error.
struct RecordFailed {
    qsizetype index;
    DbError error;
};

// A failure of the clinic itself, not of the record being written: the disk is full, the file
// or its folder may not be written, the file is damaged or gone. The engine has rolled the
// whole transaction back; the import stops there and says why.
bool isClinicFailure(const DbError &error)
{
    switch (error.cause()) {
    case FailureCause::DiskFull:
    case FailureCause::ReadOnly:
    case FailureCause::KeptReadOnly:
    case FailureCause::Damaged:
    case FailureCause::CannotOpen:
        return true;
    default:
        return false;
    }
}

// The import's failure as a whole, nothing of it stored.
struct ClinicFailed {
    DbError error;
};

// What one attempt stored.
struct Stored {
    int imported = 0;
    QList<SkippedLine> refused; // records the writer did not store
};

// One attempt: records [0, end) in one writer transaction, committed. A record that fails
// rolls everything back and throws RecordFailed; a busy clinic or a lost server throws its
// DbError, for the caller to run the whole attempt again.
//
// With `failing`, the record known to fail is written last, up to its failing statement, as
// records are written without a transaction: what its statements wrote before the failure
// stays (a category made for it), and its failure is expected, not thrown.
Stored storeRecords(db::Connection &connection, const QList<const csv::Record *> &records, qsizetype end,
                    const std::function<RecordWriter(db::Connection &)> &prepare, bool failing = false)
{
    Stored stored;
    db::Transaction transaction(connection);
    // The search index takes the rows at the end, together.
    search::DeferredIndexing indexing(connection);
    const RecordWriter write = prepare(connection);
    const auto store = [&](const csv::Record &record) {
        if (const std::optional<SkippedLine::Reason> reason = write(record.fields))
            stored.refused.append(SkippedLine{record.line, *reason, int(record.fields.size()), 0});
        else
            ++stored.imported;
    };
    for (qsizetype i = 0; i < end; ++i) {
        try {
            store(*records.at(i));
        } catch (const DbError &error) {
            if (db::isRetryable(error))
                throw;
            if (isClinicFailure(error))
                throw ClinicFailed{error};
            throw RecordFailed{i, error};
        }
    }
    if (failing) {
        connection.setStatementsAtomic(true);
        try {
            store(*records.at(end));
        } catch (const DbError &error) {
            connection.setStatementsAtomic(false);
            if (db::isRetryable(error))
                throw;
            if (isClinicFailure(error))
                throw ClinicFailed{error};
        }
        connection.setStatementsAtomic(false);
    }
    indexing.finish();
    transaction.commit();
    return stored;
}

QList<SkippedLine> merged(QList<SkippedLine> a, const QList<SkippedLine> &b)
{
    a += b;
    std::stable_sort(a.begin(), a.end(), [](const SkippedLine &x, const SkippedLine &y) { return x.line < y.line; });
    return a;
}

} // namespace

ImportOutcome importCsvRecords(const QString &dbPath, const QString &filePath, const QStringList &columns,
                               const std::function<RecordWriter(db::Connection &)> &prepare)
{
    QFile file(seams::toLocalPath(filePath));
    const auto unreadable = [&] {
        return failed(Failure{FailureCause::FileAccess, filePath + QStringLiteral(": ") + file.errorString()});
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    file.close();

    const std::optional<QString> text = csv::fromUtf8(bytes);
    if (!text)
        return failed(Failure{FailureCause::FileFormat, QStringLiteral("The file is not valid UTF-8 text.")});
    csv::Table table = csv::decodeTable(*text, columns);
    // The export put an apostrophe before every cell a spreadsheet would run as a formula.
    for (csv::Record &record : table.records)
        for (QString &field : record.fields)
            field = csv::unguardFormula(field);
    ImportOutcome outcome;
    outcome.columns = columns;
    if (table.headerLine == 0) {
        outcome.kind = ImportOutcome::Kind::EmptyFile;
        return outcome;
    }
    if (!table.headerFits) {
        outcome.kind = ImportOutcome::Kind::WrongHeader;
        return outcome;
    }
    if (table.records.isEmpty()) {
        outcome.kind = ImportOutcome::Kind::EmptyFile;
        return outcome;
    }

    // Records that cannot be stored whatever the database holds.
    QList<SkippedLine> unusable;
    QList<const csv::Record *> usable;
    const int expected = int(columns.size());
    for (const csv::Record &record : table.records) {
        if (record.unclosedQuote)
            unusable.append(SkippedLine{record.line, SkippedLine::Reason::UnclosedQuote, 0, expected});
        else if (record.fields.size() < expected)
            unusable.append(
                SkippedLine{record.line, SkippedLine::Reason::TooFewFields, int(record.fields.size()), expected});
        else
            usable.append(&record);
    }
    if (usable.isEmpty()) {
        outcome.kind = ImportOutcome::Kind::NoUsableRow;
        outcome.skipped = unusable;
        return outcome;
    }

    try {
        db::Connection connection = DatabaseHelper::openDatabase(dbPath);
        const qsizetype all = usable.size();
        std::optional<RecordFailed> failure;
        try {
            const Stored stored = db::retryWhileBusy([&] { return storeRecords(connection, usable, all, prepare); });
            outcome.skipped = merged(unusable, stored.refused);
            outcome.imported = stored.imported;
            outcome.kind = stored.imported > 0 ? ImportOutcome::Kind::Imported : ImportOutcome::Kind::NoUsableRow;
            return outcome;
        } catch (const RecordFailed &failed) {
            failure = failed;
        }
        // The records before the failing one are stored on their own, with what the failing one
        // wrote before its failure: a failed statement ends a server's whole transaction, so
        // they are written again in one of their own.
        try {
            const Stored stored =
                db::retryWhileBusy([&] { return storeRecords(connection, usable, failure->index, prepare, true); });
            ImportOutcome result = failed(failure->error, stored.imported);
            result.columns = columns;
            result.skipped = merged(unusable, stored.refused);
            return result;
        } catch (const RecordFailed &again) {
            return failed(again.error);
        }
    } catch (const ClinicFailed &clinic) {
        return failed(clinic.error);
    } catch (const DbError &e) {
        return failed(e);
    }
}

} // namespace kavoru
