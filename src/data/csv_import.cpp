#include "data/csv_import.h"

#include "core/seams.h"
#include "data/database_helper.h"

#include <QFile>

#include <optional>

namespace kavoru {
namespace {

ImportOutcome failed(const Failure &failure, int imported = 0)
{
    return {ImportOutcome::Kind::Failed, imported, failure};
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

// One attempt: records [1, end) in one writer transaction, committed. A record that fails
// rolls everything back and throws RecordFailed; a busy clinic or a lost server throws its
// DbError, for the caller to run the whole attempt again.
//
// With `failing`, the record known to fail is written last, up to its failing statement, as
// records are written without a transaction: what its statements wrote before the failure
// stays (a category made for it), and its failure is expected, not thrown.
int storeRecords(db::Connection &connection, const QList<csv::Row> &records, qsizetype end,
                 const std::function<RecordWriter(db::Connection &)> &prepare, bool failing = false)
{
    int imported = 0;
    db::Transaction transaction(connection);
    const RecordWriter write = prepare(connection);
    for (qsizetype i = 1; i < end; ++i) {
        try {
            if (write(records.at(i)))
                ++imported;
        } catch (const DbError &error) {
            if (db::isRetryable(error))
                throw;
            throw RecordFailed{i, error};
        }
    }
    if (failing) {
        connection.setStatementsAtomic(true);
        try {
            if (write(records.at(end)))
                ++imported;
        } catch (const DbError &error) {
            connection.setStatementsAtomic(false);
            if (db::isRetryable(error))
                throw;
        }
        connection.setStatementsAtomic(false);
    }
    transaction.commit();
    return imported;
}

} // namespace

ImportOutcome importCsvRecords(const QString &dbPath, const QString &filePath,
                               const std::function<RecordWriter(db::Connection &)> &prepare)
{
    QFile file(seams::toLocalPath(filePath));
    const auto unreadable = [&] {
        return failed(Failure{FailureCause::FileAccess,
                              filePath + QStringLiteral(": ") + file.errorString()});
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    file.close();

    const std::optional<QString> text = csv::fromUtf8(bytes);
    if (!text)
        return failed(Failure{FailureCause::FileFormat,
                              QStringLiteral("The file is not valid UTF-8 text.")});
    const QList<csv::Row> records = csv::decode(*text);
    if (records.size() < 2)
        return {ImportOutcome::Kind::EmptyFile, 0, {}};

    try {
        db::Connection connection = DatabaseHelper::openDatabase(dbPath);
        const qsizetype all = records.size();
        std::optional<RecordFailed> failure;
        try {
            const int imported = db::retryWhileBusy([&] { return storeRecords(connection, records, all, prepare); });
            return {ImportOutcome::Kind::Imported, imported, {}};
        } catch (const RecordFailed &failed) {
            failure = failed;
        }
        // The records before the failing one are stored on their own, with what the failing one
        // wrote before its failure: a failed statement ends a server's whole transaction, so
        // they are written again in one of their own.
        try {
            const int imported = db::retryWhileBusy(
                [&] { return storeRecords(connection, records, failure->index, prepare, true); });
            return failed(failure->error, imported);
        } catch (const RecordFailed &again) {
            return failed(again.error);
        }
    } catch (const DbError &e) {
        return failed(e);
    }
}

} // namespace kavoru
