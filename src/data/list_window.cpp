/*
 * Builds and runs the statements behind a long list: reading a window, counting, finding keys to
 * jump to, and deleting in bulk. A ListSource gathers the FROM part, the key and the conditions;
 * the reading functions paste these into their SQL and bind the values in the order their
 * placeholders appear in the text. bindValues hands back the next free index, which is how the
 * later parameters find their place. Bulk deletion reads keys from the source in chunks, drops the
 * kept ones and passes the rest to a batched DELETE by id.
 */
#include "data/list_window.h"

#include <algorithm>

namespace kavoru::db {
namespace {

// Keys read a chunk at a time by a bulk delete, in one transaction.
constexpr int kDeleteChunk = 2000;
// Rows deleted a statement: a file's search index writes what it was given at the end of each
// statement, so rows deleted together cost it a fraction of rows deleted one by one.
constexpr int kDeleteBatch = 250;

// Deletes the rows of `table` whose id is in `ids`, kDeleteBatch to a statement. The number
// deleted.
qint64 deleteBatched(Connection &connection, QLatin1StringView table, const QList<qint64> &ids)
{
    qint64 deleted = 0;
    // The statement for a full batch is prepared once and reused; only a shorter last batch gets
    // its own. 600 ids run as 250, 250 and 100, from two prepared statements.
    std::optional<Statement> full;
    for (qsizetype start = 0; start < ids.size(); start += kDeleteBatch) {
        const qsizetype count = std::min<qsizetype>(kDeleteBatch, ids.size() - start);
        const auto make = [&](qsizetype n) {
            return connection.prepare(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                                          .arg(table, QStringLiteral("?, ").repeated(n - 1) + QLatin1Char('?')));
        };
        std::optional<Statement> partial;
        Statement *statement = nullptr;
        if (count == kDeleteBatch) {
            if (!full)
                full.emplace(make(count));
            statement = &*full;
        } else {
            partial.emplace(make(count));
            statement = &*partial;
        }
        statement->reset();
        for (qsizetype i = 0; i < count; ++i)
            statement->bind(int(i) + 1, ids.at(start + i));
        statement->run();
        deleted += connection.changes();
    }
    return deleted;
}

} // namespace

// Condition and values go in together so that placeholders and values stay in step. The conditions
// are joined with AND, so one that contains OR has to bring its own parentheses.
void ListSource::add(const QString &condition, const QList<Value> &conditionValues)
{
    where << condition;
    values << conditionValues;
}

QString ListSource::condition() const
{
    // Stands in for an empty list so that the statements can append " AND ..." without asking
    // whether there are conditions.
    return where.isEmpty() ? QStringLiteral("1 = 1") : where.join(QStringLiteral(" AND "));
}

int bindValues(Statement &statement, const QList<Value> &values, int first)
{
    int index = first;
    for (const Value &value : values) {
        if (const auto *text = std::get_if<QString>(&value))
            statement.bind(index++, *text);
        else
            statement.bind(index++, std::get<qint64>(value));
    }
    return index;
}

void readPage(Connection &connection, const ListSource &source, const QString &columns,
              const QList<Value> &columnValues, const PageRequest &request,
              const std::function<void(const Statement &)> &read)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, source.from, source.condition());
    if (request.before)
        sql += QStringLiteral(" AND %1 < ?").arg(source.key);
    sql += QStringLiteral(" ORDER BY %1 DESC LIMIT ? OFFSET ?").arg(source.key);
    Statement s = connection.prepare(sql);
    // Placeholders are numbered by their place in the text: column values, conditions, before,
    // limit, offset. With one column value, two condition values and before set, they take 1, 2 to
    // 3, 4, 5 and 6.
    int index = bindValues(s, source.values, bindValues(s, columnValues));
    if (request.before)
        s.bind(index++, *request.before);
    // A negative limit would mean no limit in SQLite and an error in PostgreSQL; as 0 it gives an
    // empty page.
    s.bind(index++, qint64(std::max(request.limit, 0)));
    s.bind(index, std::max<qint64>(request.skip, 0));
    while (s.step())
        read(s);
}

qint64 countRows(Connection &connection, const ListSource &source, std::optional<qint64> top)
{
    Statement s = connection.prepare(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2%3")
            .arg(source.from, source.condition(), top ? QStringLiteral(" AND %1 <= ?").arg(source.key) : QString()));
    const int index = bindValues(s, source.values);
    if (top)
        s.bind(index, *top);
    return s.step() ? s.integer(0) : 0;
}

QList<qint64> everyNthKey(Connection &connection, const ListSource &source, qint64 top, int every)
{
    QList<qint64> keys;
    if (every < 1)
        return keys;
    if (connection.engine() == Engine::PostgreSQL) {
        // Counted on the server: only the keys asked for cross the network.
        Statement s = connection.prepare(
            QStringLiteral("SELECT k FROM (SELECT %1 AS k, row_number() OVER (ORDER BY %1 DESC) AS n FROM %2 "
                           "WHERE %3 AND %1 <= ?) t WHERE n % ? = 0 ORDER BY k DESC")
                .arg(source.key, source.from, source.condition()));
        const int index = bindValues(s, source.values);
        s.bind(index, top).bind(index + 1, qint64(every));
        while (s.step())
            keys << s.integer(0);
        return keys;
    }
    // A file's engine steps through the keys faster than it numbers rows.
    Statement s = connection.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %1 <= ? ORDER BY %1 DESC")
                                         .arg(source.key, source.from, source.condition()));
    s.bind(bindValues(s, source.values), top);
    qint64 position = 0;
    while (s.step()) {
        // Counted from 1, so keys 9, 8, 7, 6, 5 with every = 2 give 8 and 6.
        if (++position % every == 0)
            keys << s.integer(0);
    }
    return keys;
}

QList<qint64> keysAmong(Connection &connection, const ListSource &source, qint64 top, const QList<qint64> &ids)
{
    QList<qint64> found;
    if (ids.isEmpty())
        return found;
    Statement s = connection.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND %3 <= ? AND %3 = ?")
                                         .arg(source.from, source.condition(), source.key));
    // The result follows the order of ids; one that was deleted, no longer meets the conditions or
    // lies above top drops out.
    for (qint64 id : ids) {
        s.reset();
        const int index = bindValues(s, source.values);
        s.bind(index, top).bind(index + 1, id);
        if (s.step())
            found << id;
    }
    return found;
}

qint64 deleteRows(Connection &connection, const ListSource &source, QLatin1StringView table, qint64 top,
                  const QSet<qint64> &kept)
{
    qint64 deleted = 0;
    // The query asks for keys strictly below, so one more than top lets the row top itself in.
    qint64 below = top + 1;
    for (;;) {
        // The keys first, then the rows: the index the keys are read by changes with each
        // deletion (a file's search index is kept by triggers).
        QList<qint64> keys;
        keys.reserve(kDeleteChunk);
        {
            Statement s = connection.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %1 < ? ORDER BY %1 DESC "
                               "LIMIT %4")
                    .arg(source.key, source.from, source.condition(), QString::number(kDeleteChunk)));
            s.bind(bindValues(s, source.values), below);
            while (s.step())
                keys << s.integer(0);
        }
        QList<qint64> doomed;
        doomed.reserve(keys.size());
        for (qint64 key : std::as_const(keys))
            if (!kept.contains(key))
                doomed << key;
        // The keys are matched against the table's id column, so source.key has to be that id.
        deleted += deleteBatched(connection, table, doomed);
        if (keys.size() < kDeleteChunk)
            return deleted;
        // The lowest key read, whether its row was deleted or kept, so kept rows are not read
        // again. 4500 rows take chunks of 2000, 2000 and 500; exactly 2000 take a second, empty
        // chunk, which returns above before last() is reached.
        below = keys.last();
    }
}

qint64 deleteIds(Connection &connection, QLatin1StringView table, const QList<qint64> &ids)
{
    return deleteBatched(connection, table, ids);
}

} // namespace kavoru::db
