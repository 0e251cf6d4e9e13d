#pragma once

#include "data/list_window.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

namespace kavoru::search {

// A table whose rows the lists search by text: the columns searched and the name of its index
// (the FTS5 table of a clinic file, the pg_trgm index of a server).
struct Subject {
    QLatin1StringView table;
    QLatin1StringView index;
    QList<QLatin1StringView> columns;
};
// The patient's name and the diagnosis of the prescriptions; the two names of the medicines.
const Subject &prescriptions();
const Subject &medicines();
const QList<const Subject *> &subjects();

// The names of the tables a file's search index consists of (the FTS5 tables with their
// shadow tables, and the state table): a clinic's own, never another program's.
QStringList indexTableNames();

// Text as the search compares it: each letter's case folded (Latin, and every other script
// with cases), nothing else changed. A search finds a row when the folded value holds the
// folded text typed, anywhere, spaces included.
QString folded(const QString &text);

// `text` as a LIKE pattern's literal part (escape character '\'): its '%', '_' and '\' match
// themselves.
QString likeLiteral(const QString &text);

// True when `needle` is long enough for the index (three characters; a trigram index cannot
// serve fewer): shorter texts are looked for in the rows themselves.
bool reachesIndex(const QString &needle);

// The SQL function kavoru_contains(value, folded text) of a file's connection: 1 when the
// folded value holds the text (NULL holds nothing). Called by every file connection.
void registerFunctions(sqlite3 *db);

// The index's tables and triggers in a new clinic file, empty and complete; inside the
// transaction of the creation step.
void createForNewClinic(db::Connection &connection);

// Inside the transaction of a copy into a new, empty clinic file: the rows about to be copied
// in, those of `table` up to id `upTo`, are left to build() rather than indexed one by one as
// they are written (a copy is written fast; its index is made when its list is first opened).
void leaveRowsToBuild(db::Connection &connection, QLatin1StringView table, qint64 upTo);

// Inside a writer transaction of a clinic file that adds many rows a statement each (a CSV
// import): the rows it adds are indexed together by finish(), at its end, rather than each by
// its trigger (FTS5 writes what it was given at the end of every statement that writes it, so
// one row a statement costs twenty times a row of a batch). A server indexes as usual. Rolled
// back with the transaction when it fails.
class DeferredIndexing
{
public:
    explicit DeferredIndexing(db::Connection &connection);
    // Indexes the rows added since, and lets the triggers index what comes after.
    void finish();

private:
    struct Deferred {
        const Subject *subject;
        qint64 newestBefore; // the rows above it were added meanwhile
    };
    db::Connection &m_connection;
    QList<Deferred> m_deferred;
};

// On open of a clinic file that lacks the index: its tables and triggers, made in one
// exclusive transaction, tried once (a busy clinic gets it at a later open). From then on
// every row written (by any program) is indexed by the triggers; the rows that were there are
// added by build(). A clinic that may not be altered (read-only) works on without it: logged
// once per process. A server's indexes are made by build() alone.
void ensureOnOpen(db::Connection &connection, const QString &dbPath);

// Where the index of a clinic stands. `ready` when the searches use it for every row; else
// `done` of `total` rows (a file) or steps (a server) are in. `possible` is false when it
// cannot be made here (a read-only clinic, a server user without the right, no pg_trgm).
struct Status {
    bool ready = false;
    bool possible = true;
    qint64 done = 0;
    qint64 total = 0;
};
Status status(const QString &dbPath);

// True when the index of the clinic is not complete and can be made here: build() has work.
bool needsBuild(const QString &dbPath);

// Called between the steps of build() with the progress so far; false stops it (the rest
// is done at a later call).
using BuildProgress = std::function<bool(qint64 done, qint64 total)>;

// Completes the index of the clinic at `dbPath`. A file: the rows that were there when the
// index was made are added a batch per writer transaction (other computers write between
// them), a cursor kept in the clinic, so a build cut short goes on where it stopped. A server:
// the pg_trgm extension (when it is not there) and one index per subject, made without
// keeping other computers from writing. Throws DbError; a server user without the right to
// make them gets AccessDenied. `batchRows`: the rows a file's batch adds (about a quarter of a
// second's work each at the default, so other computers' saves wait no longer than that).
// Progress is told before the first batch and after each.
void build(const QString &dbPath, const BuildProgress &progress = {}, int batchRows = 20000);

// Adds to `source` the condition that any of the SQL expressions `values` (columns of its
// tables) holds `needle`, looked for in the rows themselves, as the search compares: for
// lists that have no index of their own (the special prescriptions' titles). An empty needle
// adds nothing.
void requireInRows(db::Connection &connection, const QString &dbPath, db::ListSource &source, const QStringList &values,
                   const QString &needle);

// The text conditions of one list's statements over `subject` (aliased `alias` there): the
// rows whose given columns hold each needle. On a clinic file a needle of three characters or
// more goes through the index when it is complete, a shorter one (or all, without the index)
// is looked for in the rows; on a server every needle is a LIKE over the folded columns,
// which the pg_trgm index serves. Both find the same rows.
class TextSearch
{
public:
    TextSearch(db::Connection &connection, const QString &dbPath, const Subject &subject, QLatin1StringView alias);

    // Rows where any of `columns` holds `needle`, as typed (not trimmed); an empty needle asks
    // for nothing.
    void require(const QList<QLatin1StringView> &columns, const QString &needle);

    // True when a needle goes through the file's index: the rows can be read in its order.
    bool usesIndex() const { return !m_match.isEmpty(); }

    // Sets the FROM clause and key of `source`: the subject's table under the alias, then
    // `joins`; when `driven`, the rows are read in the index's order (it comes first, joined by
    // id, and its rowid is the key).
    void setFrom(db::ListSource &source, const QString &joins, bool driven) const;

    // Adds the conditions to `source`: when `driven` (setFrom()), the index's match is the
    // driving table's; else a needle through the index is an IN over it.
    void apply(db::ListSource &source, bool driven) const;
    // True when every condition is in the index's match (a count can read the index alone).
    bool onlyIndex() const { return m_scans.where.isEmpty() && !m_match.isEmpty(); }
    // The index's match as the only condition, for a count of the index alone.
    void applyIndexOnly(db::ListSource &source) const;

private:
    db::Connection &m_connection;
    QString m_dbPath;
    const Subject &m_subject;
    QString m_alias;
    bool m_indexReady = false;
    QStringList m_match;    // the index's match, one phrase each
    db::ListSource m_scans; // conditions looked for in the rows
};

} // namespace kavoru::search
