/*
 * Finds out whether a row, and the lines belonging to it, still hold what an edit loaded, and
 * maintains the stamp that dates a change. An edit calls verify or verifyWithLines, then writes,
 * then calls stamp, all in one writer transaction. The compared values alone decide on a conflict;
 * the stamp only adds the time. Column lookups and the row lock depend on the engine, a SQLite
 * file or a PostgreSQL server. Tables without the stamp column still work: it reads as NULL and
 * stamping is skipped until addChangeStamps has added it.
 */
#include "data/row_check.h"

#include "core/seams.h"

#include <QStringList>

namespace kavoru::db {

// The views do not own their characters, so the names given must outlive the check, as string
// literals do.
RowCheck::RowCheck(QLatin1StringView table, QList<QLatin1StringView> columns)
    : m_table(table)
    , m_columns(std::move(columns))
{ }

bool RowCheck::sameValue(const QString &a, const QString &b)
{
    // A null text against "" is the same, against "5" it is not. Filled texts are compared
    // exactly, so "5" and "5 " differ.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a == b;
}

QString RowCheck::stampNow()
{
    // Converting before formatting ends the text in Z, so parseStamp reads the same moment on a
    // computer in any time zone.
    return seams::now().toUTC().toString(Qt::ISODateWithMs);
}

QDateTime RowCheck::parseStamp(const QString &stamp)
{
    if (stamp.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // A stamp with an offset is brought to UTC here: 10:00+02:00 becomes 08:00.
    return time.toUTC();
}

bool RowCheck::hasStamp(Connection &connection, QLatin1StringView table)
{
    const bool server = connection.engine() == Engine::PostgreSQL;
    Statement s =
        connection.prepare(server ? QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                                   "AND attname = ? AND attnum > 0 AND NOT attisdropped")
                                  : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"));
    s.bind(1, QString(table)).bind(2, QString(kChangedAt));
    return s.step() && s.integer(0) > 0;
}

QString RowCheck::stampExpression(Connection &connection, QLatin1StringView table, QLatin1StringView alias)
{
    if (!hasStamp(connection, table))
        return QStringLiteral("NULL");
    if (alias.isEmpty())
        return QString(kChangedAt);
    // The prefix is needed in a join where more than one table has a changed_at: alias "p" gives
    // "p.changed_at".
    return alias + QLatin1Char('.') + kChangedAt;
}

std::optional<RowVersion> RowCheck::read(Connection &connection, qint64 id) const
{
    QStringList names;
    for (QLatin1StringView column : m_columns)
        names << QString(column);
    // The stamp goes last so that result indexes equal column indexes. With six columns the values
    // are 0 to 5 and the stamp is 6.
    names << stampExpression(connection, m_table);
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table
                  + QStringLiteral(" WHERE id = ?");
    // A file's writer holds the whole file already; a server row is held from here to the
    // end of the transaction, so nobody changes it between this check and the write.
    if (connection.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    Statement s = connection.prepare(sql);
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    RowVersion row;
    row.values.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        row.values.append(s.text(i));
    row.changedAt = s.text(int(m_columns.size()));
    return row;
}

EditResult RowCheck::verify(Connection &connection, qint64 id, const RowVersion &loaded) const
{
    // Tested before the query, because the loop below indexes both lists with at(). Five values
    // for six columns is a mistake in the calling code, not a conflict, so it throws.
    if (loaded.values.size() != m_columns.size())
        throw DbError(QStringLiteral("an edit of %1 compared %2 values with %3 columns")
                          .arg(m_table)
                          .arg(loaded.values.size())
                          .arg(m_columns.size()));
    const std::optional<RowVersion> now = read(connection, id);
    RowConflict conflict;
    conflict.id = id;
    // For a deleted row only the id and the kind are set; `theirs` stays empty and the time
    // invalid.
    if (!now) {
        conflict.kind = RowConflict::Kind::Deleted;
        return conflict;
    }
    conflict.kind = RowConflict::Kind::Changed;
    // Loaded "A", "1" against "A", "2" lists column 1. The new values of the edit are not known
    // here, so a row that already holds them is a conflict all the same.
    for (int i = 0; i < m_columns.size(); ++i)
        if (!sameValue(loaded.values.at(i), now->values.at(i)))
            conflict.changedColumns.append(i);
    // A newer stamp alone is no conflict: a column outside the check may have been written, or a
    // value changed and changed back.
    if (conflict.changedColumns.isEmpty())
        return std::nullopt; // nothing the edit would overwrite differs
    // A stamp that moved on tells when; one that did not was left by a program that does not
    // stamp its writes.
    if (now->changedAt != loaded.changedAt)
        conflict.changedAt = parseStamp(now->changedAt);
    conflict.theirs = *now;
    return conflict;
}

void RowCheck::stamp(Connection &connection, qint64 id) const
{
    // Lets callers stamp after every write without asking first whether the table has the column.
    if (!hasStamp(connection, m_table))
        return;
    Statement s = connection.prepare(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + kChangedAt
                                     + QStringLiteral(" = ? WHERE id = ?"));
    s.bind(1, stampNow()).bind(2, id);
    s.run();
}

LinesCheck::LinesCheck(QLatin1StringView table, QLatin1StringView parentColumn, QList<QLatin1StringView> columns)
    : m_table(table)
    , m_parentColumn(parentColumn)
    , m_columns(std::move(columns))
{ }

LoadedLines LinesCheck::read(Connection &connection, qint64 parentId) const
{
    QStringList names;
    for (QLatin1StringView column : m_columns)
        names << QString(column);
    // The order is part of the comparison, since sameLines goes by position. "rowid" is built into
    // a SQLite table and is a declared column on the server, so one query serves both. No lock is
    // taken here; the parent row's must already be held.
    Statement s = connection.prepare(QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                                     + QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ") + m_parentColumn
                                     + QStringLiteral(" = ? ORDER BY rowid"));
    s.bind(1, parentId);
    LoadedLines lines;
    while (s.step()) {
        QList<QString> line;
        line.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            line.append(s.text(i));
        lines.append(std::move(line));
    }
    return lines;
}

bool LinesCheck::sameLines(const LoadedLines &a, const LoadedLines &b)
{
    // The sizes are compared first so that at() stays in range below. The same two lines in
    // swapped order count as different.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).size() != b.at(i).size())
            return false;
        for (int j = 0; j < a.at(i).size(); ++j)
            if (!RowCheck::sameValue(a.at(i).at(j), b.at(i).at(j)))
                return false;
    }
    return true;
}

EditResult verifyWithLines(Connection &connection, const RowCheck &row, qint64 id, const RowVersion &loaded,
                           const LinesCheck &lines, const LoadedLines &loadedLines)
{
    // The row first: its lock holds the lines for the rest of the transaction.
    EditResult conflict = row.verify(connection, id, loaded);
    // Lines of a deleted row are not read, so linesChanged stays false and theirLines empty.
    if (conflict && conflict->kind == RowConflict::Kind::Deleted)
        return conflict;
    LoadedLines now = lines.read(connection, id);
    if (LinesCheck::sameLines(now, loadedLines)) {
        // Their lines are the loaded ones: a save over their row keeps them as what it loaded.
        if (conflict)
            conflict->theirLines = std::move(now);
        return conflict;
    }
    // Reached only when the lines differ. A conflict of the row itself is kept and extended;
    // otherwise a new one is made whose changedColumns is empty, so a caller must look at
    // linesChanged as well.
    if (!conflict) {
        conflict = RowConflict();
        conflict->id = id;
        conflict->kind = RowConflict::Kind::Changed;
        // The row's values as they are (unchanged) and its stamp, for a save over their lines.
        if (const std::optional<RowVersion> current = row.read(connection, id)) {
            conflict->theirs = *current;
            if (current->changedAt != loaded.changedAt)
                conflict->changedAt = RowCheck::parseStamp(current->changedAt);
        }
    }
    conflict->linesChanged = true;
    conflict->theirLines = std::move(now);
    return conflict;
}

namespace {

QString stampedTableList(Connection &connection)
{
    QStringList names;
    const bool server = connection.engine() == Engine::PostgreSQL;
    // The server list holds object ids, to be compared with pg_class.oid, and the file list holds
    // quoted names. A table missing on the server becomes NULL in the list and matches nothing.
    for (QLatin1StringView table : kStampedTables)
        names << (server ? QStringLiteral("to_regclass('%1')") : QStringLiteral("'%1'")).arg(table);
    return names.join(QStringLiteral(", "));
}

// The stamped tables that exist and lack the stamp.
QStringList tablesWithoutStamp(Connection &connection)
{
    const bool server = connection.engine() == Engine::PostgreSQL;
    // Starts from the tables that exist, so a stamped table not yet created is not reported as
    // lacking its stamp.
    const QString sql = server ? QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.oid IN (%1) AND NOT EXISTS "
                                                "(SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid "
                                                "AND a.attname = '%2' AND NOT a.attisdropped)")
                               : QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                                                "AND m.name IN (%1) AND NOT EXISTS "
                                                "(SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = '%2')");
    Statement s = connection.prepare(sql.arg(stampedTableList(connection), kChangedAt));
    QStringList tables;
    while (s.step())
        tables << s.text(0);
    return tables;
}

} // namespace

bool hasChangeStamps(Connection &connection)
{
    // Also true when none of the stamped tables exists yet.
    return tablesWithoutStamp(connection).isEmpty();
}

void addChangeStamps(Connection &connection)
{
    // One try: altering a table waits for every transaction that uses it, and a clinic busy
    // now gets its stamps at a later open rather than keep this one waiting.
    Transaction transaction(connection, Transaction::Kind::Exclusive);
    // Looked up inside the transaction, because another computer may have added columns since the
    // caller last checked, and adding one twice fails. The list is complete before the first ALTER
    // runs.
    for (const QString &table : tablesWithoutStamp(connection)) {
        // Only names from kStampedTables come back from the query above.
        for (QLatin1StringView known : kStampedTables)
            if (table == known)
                connection.exec(QStringLiteral("ALTER TABLE ") + known + QStringLiteral(" ADD COLUMN ") + kChangedAt
                                + QStringLiteral(" TEXT"));
    }
    // Reached only when every ALTER succeeded, so the new columns are committed together.
    transaction.commit();
}

} // namespace kavoru::db
