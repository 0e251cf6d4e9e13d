#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kavoru::db {

// An edit of a row writes over what it loaded. Another computer may have changed the row (or
// deleted it) since, so the writing transaction first locks the row, reads the columns the
// edit writes and compares them with the values it loaded; when they differ nothing is
// written and the caller gets a RowConflict to show.
//
// The values are the check: they catch a change made by any program, an older one included.
// The stamp column "changed_at" only tells when a change was stored. This program sets it
// on every insert and edit (UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ"); a clinic whose tables lack it
// (a server user without the right to add a column) and rows written by an older program
// have none, and then "when" is not known.
inline constexpr QLatin1StringView kChangedAt("changed_at");

// The tables whose rows carry the stamp. The schema step adds the column where it lacks.
inline constexpr std::array<QLatin1StringView, 6> kStampedTables = {
    QLatin1StringView("doctor_profile"),
    QLatin1StringView("categories"),
    QLatin1StringView("medicines"),
    QLatin1StringView("usage_instructions"),
    QLatin1StringView("special_prescriptions"),
    QLatin1StringView("prescriptions"),
};

// A row as an edit loaded it: the values of the columns it writes, in the check's column
// order (a null QString for NULL; NULL and an empty text count as the same), and its stamp
// (null when the row had none).
struct RowVersion {
    QList<QString> values;
    QString changedAt;
};

// What a save found in place of the row it loaded.
struct RowConflict {
    enum class Kind {
        Changed, // the row holds other values than were loaded
        Deleted, // the row is gone
    };
    Kind kind = Kind::Changed;
    qint64 id = 0; // the row's id
    // The row as it is now (empty values when deleted): saving over it again takes this as
    // what was loaded.
    RowVersion theirs;
    // Indexes of the check's columns whose values differ from the loaded ones.
    QList<int> changedColumns;
    // When the change was stored, in UTC; invalid when not known (a deletion, a change by an
    // older program, a clinic without the stamp).
    QDateTime changedAt;
    // For a row checked with its lines (LinesCheck): whether they differ, and the lines now
    // (also when only the row differs).
    bool linesChanged = false;
    QList<QList<QString>> theirLines;

    bool columnChanged(int column) const { return changedColumns.contains(column); }
};

// The result of an edit: nullopt when it was stored, the conflict when nothing was written.
using EditResult = std::optional<RowConflict>;

// The stored-as-loaded check of one table's edits. Table and column names are fixed names
// of the clinic's schema, never text from outside.
class RowCheck
{
public:
    RowCheck(QLatin1StringView table, QList<QLatin1StringView> columns);

    QLatin1StringView table() const { return m_table; }
    const QList<QLatin1StringView> &columns() const { return m_columns; }

    // Inside a writer transaction on `connection`: locks row `id` for the rest of the
    // transaction (a file is locked whole by its writer; a server row by FOR UPDATE), reads it
    // and compares it with `loaded`. nullopt when the row is as loaded. Throws DbError.
    EditResult verify(Connection &connection, qint64 id, const RowVersion &loaded) const;

    // The row as it is now; nullopt when there is none. Throws DbError.
    std::optional<RowVersion> read(Connection &connection, qint64 id) const;

    // Sets the stamp of row `id` to now, when the table has the column. Call it in the
    // transaction that wrote the row. Throws DbError.
    void stamp(Connection &connection, qint64 id) const;

    // The expression a SELECT of the table reads the stamp with: the column (after `alias.`
    // when given) or NULL when the table lacks it.
    static QString stampExpression(Connection &connection, QLatin1StringView table, QLatin1StringView alias = {});

    // True when the table has the stamp column.
    static bool hasStamp(Connection &connection, QLatin1StringView table);

    // Now as a stamp: UTC, milliseconds, ISO 8601 (the clock seam's time).
    static QString stampNow();
    // A stored stamp as a time (UTC); invalid for a null or unreadable one.
    static QDateTime parseStamp(const QString &stamp);

    // True when two stored values are the same for the check: equal texts, NULL and an
    // empty text alike.
    static bool sameValue(const QString &a, const QString &b);

private:
    QLatin1StringView m_table;
    QList<QLatin1StringView> m_columns;
};

// The lines of a row (a prescription's medicine lines) as an edit loaded them: each line's
// values in the check's column order, the lines in the order they were written.
using LoadedLines = QList<QList<QString>>;

// The check of a row's lines, run with RowCheck::verify on their row in the same writing
// transaction: the row's lock (FOR UPDATE on a server, the file's writer lock) also keeps
// their lines from changing, as long as every writer of the lines checks the row first.
class LinesCheck
{
public:
    // Lines of `table` whose `parentColumn` holds the row's id, in the order of "rowid".
    LinesCheck(QLatin1StringView table, QLatin1StringView parentColumn, QList<QLatin1StringView> columns);

    LoadedLines read(Connection &connection, qint64 parentId) const;
    // True when both hold the same lines in the same order (NULL and an empty text alike).
    static bool sameLines(const LoadedLines &a, const LoadedLines &b);

private:
    QLatin1StringView m_table;
    QLatin1StringView m_parentColumn;
    QList<QLatin1StringView> m_columns;
};

// RowCheck::verify for a row with lines: a conflict when the row's columns or its lines differ
// from the loaded ones (linesChanged then tells the lines apart, theirLines holds them).
EditResult verifyWithLines(Connection &connection, const RowCheck &row, qint64 id, const RowVersion &loaded,
                           const LinesCheck &lines, const LoadedLines &loadedLines);

// Adds the stamp column to every table of kStampedTables that lacks it, in one transaction
// that keeps every other writer out, tried once. Throws DbError (busy, or a user who may not
// alter the tables).
void addChangeStamps(Connection &connection);
// True when every stamped table that exists has the stamp.
bool hasChangeStamps(Connection &connection);

} // namespace kavoru::db
