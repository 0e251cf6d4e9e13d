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

// One attempt, in one writer transaction. A busy file (at the start, at any record or at the
// commit) is thrown on after the rollback, so that the caller runs the whole import again;
// any other failure of a record commits the records before it.
ImportOutcome storeRecords(db::Connection &connection, const QList<csv::Row> &records,
                           const std::function<RecordWriter(db::Connection &)> &prepare)
{
    int imported = 0;
    db::Transaction transaction(connection);
    try {
        const RecordWriter write = prepare(connection);
        for (qsizetype i = 1; i < records.size(); ++i)
            if (write(records.at(i)))
                ++imported;
    } catch (const DbError &recordError) {
        if (recordError.isBusy())
            throw;
        try {
            transaction.commit();
        } catch (const DbError &commitError) {
            if (commitError.isBusy())
                throw;
            imported = 0; // the engine had rolled the transaction back already
        }
        return failed(recordError, imported);
    }
    transaction.commit();
    return {ImportOutcome::Kind::Imported, imported, {}};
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
        return db::retryWhileBusy([&] { return storeRecords(connection, records, prepare); });
    } catch (const DbError &e) {
        return failed(e);
    }
}

} // namespace kavoru
