#include "data/clinic_transfer.h"

#include "core/seams.h"
#include "data/database_helper.h"
#include "data/schema.h"
#include "data/search_index.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace kavoru::data {
namespace {

using Row = std::vector<std::optional<QString>>;

// Rows are read a page at a time (by the order column), so a large clinic never sits in memory
// whole, whichever engine it comes from.
constexpr int kPageRows = 5000;
// Rows per INSERT statement: few round trips to a server, well below either engine's limit
// of parameters.
constexpr int kBatchRows = 200;

QStringList columnsOf(const schema::TableColumns &table)
{
    return QString(table.columns).split(QStringLiteral(", "));
}

// True when `column` of `table` is one added to older clinics on open and `connection`'s
// clinic lacks it.
bool lacksAddedColumn(db::Connection &connection, const schema::TableColumns &table, const QString &column)
{
    for (const schema::TableColumns &added : schema::kAddedColumns)
        if (added.table == table.table && column == added.columns)
            return !schema::hasColumn(connection, added.table, added.columns);
    return false;
}

// The columns of `table` that `connection`'s clinic has: all but an added column it lacks.
QStringList presentColumns(db::Connection &connection, const schema::TableColumns &table)
{
    QStringList present;
    for (const QString &column : columnsOf(table))
        if (!lacksAddedColumn(connection, table, column))
            present << column;
    return present;
}

// Calls `visit` with every row of `table`, ordered by its first column. An added column the
// clinic lacks reads as NULL.
template <typename Visit> void forEachRow(db::Connection &connection, const schema::TableColumns &table, Visit &&visit)
{
    const QStringList columns = columnsOf(table);
    const QString key = columns.first();
    // A clinic of an older schema lacks the columns added since: they are read as NULL.
    QStringList read;
    for (const QString &column : columns)
        read << (column == key || schema::hasColumn(connection, QString(table.table), column) ? column
                                                                                              : QStringLiteral("NULL"));
    const QString select =
        QStringLiteral("SELECT %1 FROM %2").arg(read.join(QStringLiteral(", ")), QString(table.table));
    std::optional<qint64> last;
    for (;;) {
        db::Statement page = connection.prepare(select + (last ? QStringLiteral(" WHERE %1 > ?").arg(key) : QString())
                                                + QStringLiteral(" ORDER BY %1 LIMIT %2").arg(key).arg(kPageRows));
        if (last)
            page.bind(1, *last);
        int read = 0;
        while (page.step()) {
            Row row(static_cast<size_t>(columns.size()));
            for (int i = 0; i < columns.size(); ++i)
                row[static_cast<size_t>(i)] = page.optionalText(i);
            last = page.integer(0);
            ++read;
            visit(row);
        }
        if (read < kPageRows)
            return;
    }
}

// A running checksum of one table's rows.
class RowHash
{
public:
    void add(const Row &row)
    {
        for (const std::optional<QString> &value : row) {
            if (!value) {
                m_hash.addData(QByteArrayView("N", 1));
                continue;
            }
            const QByteArray utf8 = value->toUtf8();
            m_hash.addData(QByteArrayView("T", 1));
            m_hash.addData(QByteArray::number(utf8.size()) + ':');
            m_hash.addData(utf8);
        }
        m_hash.addData(QByteArrayView("\n", 1));
        ++m_rows;
    }
    TableCheck check(const QString &table) const { return {table, m_rows, m_hash.result().toHex()}; }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_rows = 0;
};

TableCheck checkTable(db::Connection &connection, const schema::TableColumns &table)
{
    RowHash hash;
    if (connection.hasTable(QString(table.table)))
        forEachRow(connection, table, [&](const Row &row) { hash.add(row); });
    return hash.check(QString(table.table));
}

// Inserts rows with every column given, `kBatchRows` to a statement. An added column the
// target lacks is left out: its values are not written, and the read-back check tells a copy
// that lost any of them.
class BatchInsert
{
public:
    BatchInsert(db::Connection &connection, const schema::TableColumns &table)
        : m_connection(connection)
        , m_table(table)
    {
        const QStringList all = columnsOf(table);
        const QStringList present = presentColumns(connection, table);
        for (int i = 0; i < all.size(); ++i)
            if (present.contains(all.at(i)))
                m_kept.push_back(static_cast<size_t>(i));
        m_columns = present.join(QStringLiteral(", "));
        m_columnCount = static_cast<int>(present.size());
    }

    void add(const Row &all)
    {
        Row row;
        row.reserve(m_kept.size());
        for (size_t i : m_kept)
            row.push_back(all[i]);
        m_rows.push_back(std::move(row));
        if (static_cast<int>(m_rows.size()) == kBatchRows)
            flush();
    }

    void flush()
    {
        if (m_rows.empty())
            return;
        const int count = static_cast<int>(m_rows.size());
        if (count != m_preparedFor) {
            const QString one =
                QLatin1Char('(') + QStringLiteral("?, ").repeated(m_columnCount - 1) + QStringLiteral("?)");
            QStringList tuples;
            for (int i = 0; i < count; ++i)
                tuples << one;
            m_statement.emplace(
                m_connection.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                         .arg(QString(m_table.table), m_columns, tuples.join(QStringLiteral(", ")))));
            m_preparedFor = count;
        }
        int index = 1;
        for (const Row &row : m_rows)
            for (const std::optional<QString> &value : row)
                m_statement->bind(index++, value);
        m_statement->run();
        m_statement->reset();
        m_rows.clear();
    }

private:
    db::Connection &m_connection;
    const schema::TableColumns &m_table;
    std::vector<size_t> m_kept; // the indexes of the row's values the target has columns for
    QString m_columns;
    int m_columnCount = 0;
    std::vector<Row> m_rows;
    std::optional<db::Statement> m_statement;
    int m_preparedFor = 0;
};

// The tables (and views) of the database at `to` that are not the clinic's: another program's
// data, which a clinic must never be mixed with. A clinic file not made yet holds none.
QStringList foreignTables(const QString &to)
{
    if (!db::isServerPath(to)) {
        const QFileInfo file(seams::toLocalPath(to));
        if (!file.exists() || file.size() == 0)
            return {};
    }
    QStringList own{QStringLiteral("clinic_schema")};
    for (const schema::TableColumns &table : schema::kClinicTables)
        own << QString(table.table);
    own << search::indexTableNames();
    db::Connection target = db::Connection::open(to, db::Connection::Mode::OpenExisting);
    // A server's clinic lives in the user's current schema; a table of a clinic's name in any
    // other schema is another program's all the same.
    db::Statement list = target.prepare(
        target.engine() == db::Engine::PostgreSQL
            ? QStringLiteral("SELECT n.nspname, c.relname, n.nspname = current_schema() FROM pg_class c "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                             "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                             "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%' "
                             "ORDER BY 1, 2")
            : QStringLiteral("SELECT 'main', name, 1 FROM sqlite_master WHERE type IN ('table', 'view') "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 2"));
    QStringList foreign;
    while (list.step()) {
        const QString name = list.text(1);
        const bool current = list.text(2) == QLatin1String("t") || list.text(2) == QLatin1String("1");
        if (!current || !own.contains(name))
            foreign << (current ? name : list.text(0) + QLatin1Char('.') + name);
    }
    return foreign;
}

} // namespace

TransferOutcome copyClinic(const QString &from, const QString &to, const TransferProgress &progress)
{
    DatabaseHelper::ensureFfiInitialized();
    db::Connection source = db::Connection::open(from, db::Connection::Mode::OpenExisting);
    db::Transaction view(source, db::Transaction::Kind::Snapshot);

    QList<bool> present;
    qint64 total = 0;
    for (const schema::TableColumns &table : schema::kClinicTables) {
        present << source.hasTable(QString(table.table));
        if (present.last())
            total += source.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString(table.table));
    }

    TransferOutcome outcome;
    // Checked before the clinic's tables are made there: another program's database is left
    // exactly as it was.
    if (const QStringList foreign = foreignTables(to); !foreign.isEmpty()) {
        outcome.kind = TransferOutcome::Kind::TargetHoldsOtherData;
        outcome.table = foreign.first();
        return outcome;
    }
    db::Connection target = DatabaseHelper::openClinicDatabase(to);
    for (const schema::TableColumns &table : schema::kClinicTables) {
        if (target.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString(table.table)) != 0) {
            outcome.kind = TransferOutcome::Kind::TargetNotEmpty;
            outcome.table = QString(table.table);
            return outcome;
        }
    }

    db::Transaction transaction(target);
    // A file's search index is made when the copy's list first opens, not row by row here.
    for (const search::Subject *subject : search::subjects())
        if (source.hasTable(QString(subject->table)))
            search::leaveRowsToBuild(target, subject->table, source.idHighWater(QString(subject->table)));
    qint64 done = 0;
    if (progress)
        progress(done, total);
    for (qsizetype t = 0; t < qsizetype(schema::kClinicTables.size()); ++t) {
        const schema::TableColumns &table = schema::kClinicTables[static_cast<size_t>(t)];
        RowHash hash;
        if (present.at(t)) {
            BatchInsert insert(target, table);
            forEachRow(source, table, [&](const Row &row) {
                hash.add(row);
                insert.add(row);
                if (++done % kBatchRows == 0 && progress)
                    progress(done, total);
            });
            insert.flush();
            const QString key = columnsOf(table).first();
            target.setIdHighWater(QString(table.table), key, source.idHighWater(QString(table.table), key));
        }
        outcome.source << hash.check(QString(table.table));
    }
    if (progress)
        progress(done, total);

    // What the target holds now, read back inside the same transaction.
    for (const schema::TableColumns &table : schema::kClinicTables)
        outcome.target << checkTable(target, table);
    for (qsizetype t = 0; t < outcome.source.size(); ++t) {
        if (outcome.source.at(t) != outcome.target.at(t)) {
            outcome.kind = TransferOutcome::Kind::Mismatch;
            outcome.table = outcome.source.at(t).table;
            return outcome; // rolled back
        }
    }
    transaction.commit();
    outcome.kind = TransferOutcome::Kind::Copied;
    return outcome;
}

TransferOutcome writeClinicFile(const QString &dbPath, const QString &filePath, const TransferProgress &progress)
{
    const QString local = seams::toLocalPath(filePath);
    const QString folder = QFileInfo(local).absolutePath();
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("cannot create the folder ") + folder, FailureCause::CannotOpen);
    // Written under a temporary name first: a copy cut short never passes for a clinic file.
    const QString partial = local + QStringLiteral(".part");
    QFile::remove(partial);
    TransferOutcome outcome;
    try {
        outcome = copyClinic(dbPath, partial, progress);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (outcome.kind != TransferOutcome::Kind::Copied) {
        QFile::remove(partial);
        return outcome;
    }
    if (QFileInfo::exists(local) && !QFile::remove(local)) {
        QFile::remove(partial);
        throw DbError(QStringLiteral("%1: the file there cannot be replaced").arg(filePath), FailureCause::ReadOnly);
    }
    if (!QFile::rename(partial, local)) {
        QFile::remove(partial);
        throw DbError(QStringLiteral("%1: the copy cannot be renamed").arg(filePath), FailureCause::ReadOnly);
    }
    return outcome;
}

QList<TableCheck> clinicChecksums(const QString &dbPath)
{
    DatabaseHelper::ensureFfiInitialized();
    db::Connection connection = db::Connection::open(dbPath, db::Connection::Mode::OpenExisting);
    db::Transaction view(connection, db::Transaction::Kind::Snapshot);
    QList<TableCheck> checks;
    for (const schema::TableColumns &table : schema::kClinicTables)
        checks << checkTable(connection, table);
    return checks;
}

} // namespace kavoru::data
