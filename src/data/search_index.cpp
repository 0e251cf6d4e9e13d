/*
 * Builds and queries a substring search over text columns of two tables, through an FTS5 trigram
 * index in a SQLite clinic file or a pg_trgm GIN index on a PostgreSQL server. In a file, a row of
 * search_index_state splits the ids: those up to indexed_to or above high_water are kept in step
 * by triggers, and those between wait for build(), which moves indexed_to up in batches.
 * TextSearch reads that state once when constructed, and require() then sends each needle to the
 * index or to a row-by-row scan. setFrom() and apply() turn what was gathered into a list query.
 */
#include "data/search_index.h"

#include "core/log.h"
#include "data/database_helper.h"
#include "data/schema.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace kavoru::search {
namespace {

// One look-up a row; no state (it is always there with the index) holds nothing.
const QString kStateCondition =
    QStringLiteral("COALESCE((SELECT %1 <= indexed_to OR %1 > high_water FROM search_index_state "
                   "WHERE name = '%2'), 0)");

// Guards both refusedClinics and serverHasIcu. It is held just for the lookup or the insert, not
// while a query runs or a message is logged.
std::mutex refusedMutex;
QSet<QString> refusedClinics; // clinics whose index cannot be made here, in this process
QHash<QString, bool> serverHasIcu;

bool isRefused(const QString &dbPath)
{
    const std::lock_guard lock(refusedMutex);
    return refusedClinics.contains(dbPath);
}

// Remembers the refusal until the process ends, so ensureOnOpen() stops trying and status()
// reports the build as not possible. The early return means a clinic is logged once, with the
// first reason given.
void refuse(const QString &dbPath, const QString &why)
{
    {
        const std::lock_guard lock(refusedMutex);
        if (refusedClinics.contains(dbPath))
            return;
        refusedClinics.insert(dbPath);
    }
    diagnostics::logError(QStringLiteral("The search index could not be made: "), why);
}

QString joined(const QList<QLatin1StringView> &names, const QString &prefix = {})
{
    QStringList parts;
    for (QLatin1StringView name : names)
        parts << prefix + name;
    return parts.join(QStringLiteral(", "));
}

// The condition that the index holds row `id` (an expression of the trigger's row).
QString covered(const Subject &subject, const QString &id)
{
    // Plain replace() fills both places where the id stands. With indexed_to 100 and high_water
    // 500, rows 1 to 100 and 501 onwards are covered, while 101 to 500 are not: the triggers leave
    // those alone until the build reaches them.
    return QString(kStateCondition).replace(QStringLiteral("%1"), id).replace(QStringLiteral("%2"), subject.table);
}

// The trigger that indexes each row added (the rows the index holds: see covered()).
QString insertTrigger(const Subject &subject)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_insert AFTER INSERT ON %2 WHEN %3 BEGIN "
                          "INSERT INTO %1 (rowid, %4) VALUES (new.id, %5); END")
        .arg(subject.index, subject.table, covered(subject, QStringLiteral("new.id")), joined(subject.columns),
             joined(subject.columns, QStringLiteral("new.")));
}

QStringList fileIndexStatements(const Subject &subject)
{
    const QString table = subject.table;
    const QString index = subject.index;
    const QString columns = joined(subject.columns);
    const QString oldValues = joined(subject.columns, QStringLiteral("old."));
    const QString newValues = joined(subject.columns, QStringLiteral("new."));
    // The FTS table keeps no copy of the text (content= names the source table), so removing an
    // entry takes the 'delete' command with the very values that were indexed; hence the old.*
    // columns. The update trigger tests the old and the new id apart, because a changed id can
    // move a row into or out of the covered range. It fires for the id and the indexed columns
    // alone, so other edits cost nothing here.
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, content='%3', content_rowid='id', "
                       "tokenize='trigram case_sensitive 0')")
            .arg(index, columns, table),
        insertTrigger(subject),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_delete AFTER DELETE ON %2 WHEN %3 BEGIN "
                       "INSERT INTO %1 (%1, rowid, %4) VALUES ('delete', old.id, %5); END")
            .arg(index, table, covered(subject, QStringLiteral("old.id")), columns, oldValues),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_update AFTER UPDATE OF id, %4 ON %2 BEGIN "
                       "INSERT INTO %1 (%1, rowid, %4) SELECT 'delete', old.id, %5 WHERE %3; "
                       "INSERT INTO %1 (rowid, %4) SELECT new.id, %6 WHERE %7; END")
            .arg(index, table, covered(subject, QStringLiteral("old.id")), columns, oldValues, newValues,
                 covered(subject, QStringLiteral("new.id"))),
    };
}

// Makes the index of `subject` in a clinic file: empty, the rows up to the newest now left to
// build(). Inside the caller's transaction.
void createFileIndex(db::Connection &connection, const Subject &subject)
{
    // The state table and its row come before the triggers, whose conditions read them. A table
    // with no rows gets high_water 0, which equals indexed_to, so its index counts as complete at
    // once.
    connection.exec(schema::kCreateSearchIndexState);
    db::Statement state =
        connection.prepare(QStringLiteral("INSERT INTO search_index_state (name, indexed_to, high_water) "
                                          "SELECT ?, 0, COALESCE(MAX(id), 0) FROM %1 WHERE NOT EXISTS "
                                          "(SELECT 1 FROM search_index_state WHERE name = ?)")
                               .arg(subject.table));
    state.bind(1, QString(subject.table)).bind(2, QString(subject.table)).run();
    for (const QString &statement : fileIndexStatements(subject))
        connection.exec(statement);
}

// Both tables must be there: without the state table nothing tells which rows the index holds.
bool hasFileIndex(db::Connection &connection, const Subject &subject)
{
    return connection.hasTable(QString(subject.index)) && connection.hasTable(QString(schema::kSearchIndexState));
}

// How far one index has got. An absent index is not complete, whatever its numbers; an index made
// over an empty table is, as 0 >= 0.
struct Coverage {
    bool present = false;
    qint64 indexedTo = 0;
    qint64 highWater = 0;
    bool complete() const { return present && indexedTo >= highWater; }
};

// Leaves present false when a table is missing and also when the state has no row for this
// subject, so callers treat both cases as no index.
Coverage fileCoverage(db::Connection &connection, const Subject &subject)
{
    Coverage coverage;
    if (!hasFileIndex(connection, subject))
        return coverage;
    db::Statement s =
        connection.prepare(QStringLiteral("SELECT indexed_to, high_water FROM search_index_state WHERE name = ?"));
    s.bind(1, QString(subject.table));
    if (s.step()) {
        coverage.present = true;
        coverage.indexedTo = s.integer(0);
        coverage.highWater = s.integer(1);
    }
    return coverage;
}

// Adds to `total` the rows of `subject` the build adds to its index (those there when the index
// was made), and to `done` those it added already.
void addRowsToBuild(db::Connection &connection, const Subject &subject, const Coverage &coverage, qint64 &done,
                    qint64 &total)
{
    // Rows above high_water are left out because the insert trigger handles them. With ids 1 to
    // 10, indexed_to 4 and high_water 8, total grows by 8 and done by 4. SUM over no rows is NULL,
    // hence the COALESCE.
    db::Statement s = connection.prepare(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(id <= ?), 0) FROM %1 WHERE id <= ?").arg(subject.table));
    s.bind(1, coverage.indexedTo).bind(2, coverage.highWater);
    if (s.step()) {
        total += s.integer(0);
        done += s.integer(1);
    }
}

// The server's fold of a column: lower case by ICU's root rules where the server has them
// (the same whatever the database's own locale), else by the database's locale.
QString serverFold(db::Connection &connection, const QString &dbPath, const QString &column)
{
    // The answer is cached by clinic path for the life of the process. Index and queries both take
    // their expression from here, and it must stay the same text in both: PostgreSQL uses an
    // expression index only for a matching expression.
    bool icu = false;
    bool known = false;
    {
        const std::lock_guard lock(refusedMutex);
        const auto it = serverHasIcu.constFind(dbPath);
        if (it != serverHasIcu.constEnd()) {
            known = true;
            icu = *it;
        }
    }
    // The query runs without the lock, so two threads may both ask the server; they store the same
    // answer.
    if (!known) {
        icu = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_collation WHERE collname = 'und-x-icu'")) > 0;
        const std::lock_guard lock(refusedMutex);
        serverHasIcu.insert(dbPath, icu);
    }
    return icu ? QStringLiteral("lower((%1) COLLATE \"und-x-icu\")").arg(column)
               : QStringLiteral("lower(%1)").arg(column);
}

QString serverIndexStatement(db::Connection &connection, const QString &dbPath, const Subject &subject)
{
    // Each column is its own indexed expression, so a condition on one column can use the index by
    // itself. CREATE INDEX CONCURRENTLY lets writers go on meanwhile, but PostgreSQL rejects it
    // inside a transaction block.
    QStringList parts;
    for (QLatin1StringView column : subject.columns)
        parts << serverFold(connection, dbPath, column) + QStringLiteral(" gin_trgm_ops");
    return QStringLiteral("CREATE INDEX CONCURRENTLY IF NOT EXISTS %1 ON %2 USING gin (%3)")
        .arg(subject.index, subject.table, parts.join(QStringLiteral(", ")));
}

// 1 when the server's index of `subject` is there and valid, 0 when it is missing, -1 when a
// build cut short left it invalid.
int serverIndexState(db::Connection &connection, const Subject &subject)
{
    db::Statement s =
        connection.prepare(QStringLiteral("SELECT CASE WHEN i.indisvalid THEN 1 ELSE -1 END FROM pg_index i "
                                          "WHERE i.indexrelid = to_regclass(?)"));
    // to_regclass gives NULL for an unknown name, which matches no row, so a missing index ends as
    // 0 and not as an error.
    s.bind(1, QString(subject.index));
    return s.step() ? int(s.integer(0)) : 0;
}

// A needle as an FTS5 phrase: in double quotes, each one inside doubled, so nothing typed is
// read as the query language's operators.
QString phrase(const QString &needle)
{
    // For example, the needle a"b becomes "a""b".
    return QLatin1Char('"') + QString(needle).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// kavoru_contains(value, folded needle).
void containsFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // NULL on either side counts as no match and gives 0, not NULL, so the result stays plain true
    // or false inside an OR.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The text is fetched before its byte count: sqlite3_value_text may convert the value, and the
    // count has to be that of the converted UTF-8.
    const auto *hay = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int hayBytes = sqlite3_value_bytes(arguments[0]);
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(arguments[1]));
    const int needleBytes = sqlite3_value_bytes(arguments[1]);
    if (!hay || !needle) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Most values are short; ASCII ones are folded here, the others by Qt.
    bool ascii = true;
    for (int i = 0; i < hayBytes && ascii; ++i)
        ascii = static_cast<unsigned char>(hay[i]) < 0x80;
    if (ascii) {
        // Values up to 256 bytes are folded on the stack, longer ones in a heap buffer. Just the
        // value is folded here; the needle must come already folded, since one with capital
        // letters would not match.
        char buffer[256];
        QByteArray big;
        char *lower = buffer;
        if (hayBytes > int(sizeof buffer)) {
            big.resize(hayBytes);
            lower = big.data();
        }
        for (int i = 0; i < hayBytes; ++i) {
            const char c = hay[i];
            lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        const bool found =
            needleBytes == 0
            || (needleBytes <= hayBytes
                && std::search(lower, lower + hayBytes, needle, needle + needleBytes) != lower + hayBytes);
        sqlite3_result_int(context, found ? 1 : 0);
        return;
    }
    // The same fold as the one applied to the needle in requireInRows(), so both sides compare
    // alike.
    const QString value = folded(QString::fromUtf8(hay, hayBytes));
    sqlite3_result_int(context, value.contains(QString::fromUtf8(needle, needleBytes)) ? 1 : 0);
}

} // namespace

// The table name is also the key of this subject's row in search_index_state. The static object
// keeps its address, which subjects() and DeferredIndexing rely on when they hold pointers to it.
const Subject &prescriptions()
{
    static const Subject subject{QLatin1StringView("prescriptions"),
                                 QLatin1StringView("prescriptions_search"),
                                 {QLatin1StringView("patient_name"), QLatin1StringView("diagnosis")}};
    return subject;
}

const Subject &medicines()
{
    static const Subject subject{QLatin1StringView("medicines"),
                                 QLatin1StringView("medicines_search"),
                                 {QLatin1StringView("name_1"), QLatin1StringView("name_2")}};
    return subject;
}

const QList<const Subject *> &subjects()
{
    static const QList<const Subject *> all{&prescriptions(), &medicines()};
    return all;
}

// The suffixes are those FTS5 gives its shadow tables. The list is put together from names without
// asking a database, so a name in it need not exist in a given clinic.
QStringList indexTableNames()
{
    QStringList names{QString(schema::kSearchIndexState)};
    for (const Subject *subject : subjects()) {
        names << QString(subject->index);
        for (const char *shadow : {"_data", "_idx", "_docsize", "_config", "_content"})
            names << QString(subject->index) + QLatin1String(shadow);
    }
    return names;
}

// Works by code point, so letters outside the basic plane fold too: U+10400 becomes U+10428 and is
// written back as a surrogate pair. Each character gives exactly one, so ß stays ß and does not
// become ss.
QString folded(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(char16_t(f));
        }
    }
    return out;
}

// The backslash must be doubled first, or the ones added for % and _ would be doubled as well. So
// 5%_a becomes 5\%\_a, which fits the ESCAPE '\' in requireInRows().
QString likeLiteral(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return out;
}

// The trigram tokenizer makes no token from fewer than three characters, so a shorter needle would
// find nothing in the index and has to be scanned for. Low surrogates are skipped: two emoji are
// four UTF-16 units but count as two characters. The loop stops at three, however long the needle.
bool reachesIndex(const QString &needle)
{
    int characters = 0;
    for (qsizetype i = 0; i < needle.size() && characters < 3; ++i)
        if (!needle.at(i).isLowSurrogate())
            ++characters;
    return characters >= 3;
}

// SQLite functions belong to one connection, so each connection that runs the conditions of
// requireInRows() needs this call first.
void registerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "kavoru_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               containsFunction, nullptr, nullptr, nullptr);
}

void createForNewClinic(db::Connection &connection)
{
    for (const Subject *subject : subjects())
        createFileIndex(connection, *subject);
}

// Puts the rows up to the mark back in the build's hands: with indexed_to and high_water at 500
// and upTo 800, they become 0 and 800. From then on the triggers skip those rows and a new
// TextSearch scans until the build is done. MAX keeps the mark from moving down.
void leaveRowsToBuild(db::Connection &connection, QLatin1StringView table, qint64 upTo)
{
    if (connection.engine() != db::Engine::SQLite || !connection.hasTable(QString(schema::kSearchIndexState)))
        return;
    db::Statement s = connection.prepare(QStringLiteral("UPDATE search_index_state SET indexed_to = 0, "
                                                        "high_water = MAX(high_water, ?) WHERE name = ?"));
    s.bind(1, upTo).bind(2, QString(table)).run();
}

// Must run inside the transaction that adds the rows, and finish() must come before its commit, or
// the insert trigger stays dropped. The delete and update triggers remain and treat rows above
// high_water as held by the index, so rows added meanwhile must not be changed or deleted before
// finish().
DeferredIndexing::DeferredIndexing(db::Connection &connection)
    : m_connection(connection)
{
    if (connection.engine() != db::Engine::SQLite)
        return;
    for (const Subject *subject : subjects()) {
        if (!fileCoverage(connection, *subject).present)
            continue;
        const qint64 newest =
            connection.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(subject->table));
        // Without its insert trigger until finish(), inside this transaction only (no other
        // writer sees the clinic before it ends; a rollback brings the trigger back). The rows
        // added get ids above every id given before, which the index holds as they come.
        connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_insert").arg(subject->index));
        m_deferred.append({subject, newest});
    }
}

// Adds all the new rows in one statement, in place of one trigger run a row, then makes the insert
// trigger again. Clearing the list makes a second call do nothing.
void DeferredIndexing::finish()
{
    for (const Deferred &deferred : std::as_const(m_deferred)) {
        const QString columns = joined(deferred.subject->columns);
        db::Statement add = m_connection.prepare(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT id, %2 FROM %3 "
                                                                "WHERE id > ? ORDER BY id")
                                                     .arg(deferred.subject->index, columns, deferred.subject->table));
        add.bind(1, deferred.newestBefore).run();
        m_connection.exec(insertTrigger(*deferred.subject));
    }
    m_deferred.clear();
}

void ensureOnOpen(db::Connection &connection, const QString &dbPath)
{
    if (connection.engine() != db::Engine::SQLite || isRefused(dbPath))
        return;
    // The check comes before the transaction, so an open with nothing to make takes no exclusive
    // lock. A subject whose table is not there does not count as missing.
    try {
        bool missing = false;
        for (const Subject *subject : subjects())
            missing = missing || (connection.hasTable(QString(subject->table)) && !hasFileIndex(connection, *subject));
        if (!missing)
            return;
        // One try, as for the other additions: a clinic busy now gets it at a later open.
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        for (const Subject *subject : subjects())
            if (connection.hasTable(QString(subject->table)))
                createFileIndex(connection, *subject);
        transaction.commit();
    } catch (const DbError &error) {
        // A busy clinic is not refused and may be tried again; other database errors refuse it for
        // this process. Neither reaches the caller, so the open goes on without an index.
        if (!error.isBusy())
            refuse(dbPath, error.message());
    }
}

Status status(const QString &dbPath)
{
    Status result;
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    if (connection.engine() == db::Engine::PostgreSQL) {
        // On a server, progress counts whole indexes: with one of the two valid, done is 1 of 2.
        // In a file it counts rows.
        for (const Subject *subject : subjects())
            result.done += serverIndexState(connection, *subject) == 1 ? 1 : 0;
        result.total = subjects().size();
        result.ready = result.done == result.total;
        result.possible = !isRefused(dbPath);
        return result;
    }
    result.ready = true;
    for (const Subject *subject : subjects()) {
        if (!connection.hasTable(QString(subject->table)))
            continue;
        const Coverage coverage = fileCoverage(connection, *subject);
        if (coverage.complete())
            continue;
        result.ready = false;
        if (!coverage.present) {
            // With no index yet, every row of the table is still to be added, so done does not
            // grow.
            result.total += connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(subject->table));
            continue;
        }
        addRowsToBuild(connection, *subject, coverage, result.done, result.total);
    }
    // A file kept read-only can still be ready, but it cannot be built.
    result.possible = result.ready || (!isRefused(dbPath) && !db::isKeptReadOnly(dbPath));
    return result;
}

bool needsBuild(const QString &dbPath)
{
    const Status now = status(dbPath);
    return !now.ready && now.possible;
}

namespace {

void buildServer(const QString &dbPath, const BuildProgress &progress)
{
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    const qint64 total = subjects().size();
    qint64 done = 0;
    try {
        if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = 'pg_trgm'")) == 0)
            connection.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        for (const Subject *subject : subjects()) {
            // Progress is asked before each index, so a cancel takes effect between indexes, not
            // during one. Those already made stay.
            if (progress && !progress(done, total))
                return;
            const int state = serverIndexState(connection, *subject);
            // A build cut short leaves an invalid index behind: it is made again.
            if (state < 0)
                connection.exec(QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS %1").arg(subject->index));
            if (state <= 0 && connection.hasTable(QString(subject->table))) {
                connection.exec(serverIndexStatement(connection, dbPath, *subject));
                // The statistics of the folded columns come with the index: the planner tells
                // a rare text (read through the index) from a common one (read newest first).
                connection.exec(QStringLiteral("ANALYZE %1").arg(subject->table));
            }
            ++done;
        }
    } catch (const DbError &error) {
        // These causes mark the clinic as refused, so needsBuild() stops asking for it; after
        // others a later build may try again. The error goes on to the caller in both cases.
        if (error.cause() == FailureCause::AccessDenied || error.cause() == FailureCause::Unexpected
            || error.cause() == FailureCause::MissingColumn)
            refuse(dbPath, error.message());
        throw;
    }
    if (progress)
        progress(done, total);
}

void buildFile(const QString &dbPath, const BuildProgress &progress, int batchRows)
{
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    // The index's tables, when an open could not make them yet (a busy clinic).
    ensureOnOpen(connection, dbPath);
    qint64 total = 0;
    qint64 done = 0;
    // The totals are taken once, before the first batch. Rows another computer adds later are not
    // counted in done, so it can end below total.
    for (const Subject *subject : subjects()) {
        const Coverage coverage = fileCoverage(connection, *subject);
        if (!coverage.present || coverage.complete())
            continue;
        addRowsToBuild(connection, *subject, coverage, done, total);
    }
    if (progress && !progress(done, total))
        return;
    for (const Subject *subject : subjects()) {
        const QString columns = joined(subject->columns);
        for (;;) {
            // The cursor is read in each batch's transaction: another computer building the
            // same index moves it too, and no row is added twice.
            const qint64 added = db::writeTransaction(connection, [&](db::Connection &c) -> qint64 {
                const Coverage coverage = fileCoverage(c, *subject);
                if (!coverage.present || coverage.complete())
                    return -1;
                // Finds the last id of the batch, skipping gaps between ids. With ids 1, 5, 9, 20
                // and 30, high_water 30 and batches of 2, upTo is 5, then 20, and then no second
                // row is left, so high_water closes the range. A batchRows below 1 works as 1.
                db::Statement next =
                    c.prepare(QStringLiteral("SELECT id FROM %1 WHERE id > ? AND id <= ? ORDER BY id LIMIT 1 OFFSET ?")
                                  .arg(subject->table));
                next.bind(1, coverage.indexedTo)
                    .bind(2, coverage.highWater)
                    .bind(3, qint64(std::max(batchRows, 1) - 1));
                const qint64 upTo = next.step() ? next.integer(0) : coverage.highWater;
                db::Statement add = c.prepare(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT id, %2 FROM %3 "
                                                             "WHERE id > ? AND id <= ? ORDER BY id")
                                                  .arg(subject->index, columns, subject->table));
                add.bind(1, coverage.indexedTo).bind(2, upTo).run();
                // Read before the UPDATE below, which would replace the count with its own.
                const qint64 rows = c.changes();
                db::Statement move =
                    c.prepare(QStringLiteral("UPDATE search_index_state SET indexed_to = ? WHERE name = ?"));
                // The cursor moves in the same transaction as the rows. Apart, a failure between
                // the two could leave rows indexed but uncovered, to be added twice, or covered
                // but not indexed.
                move.bind(1, upTo).bind(2, QString(subject->table)).run();
                return rows;
            });
            // -1 means nothing is left for this subject. 0 is a real batch whose rows were all
            // deleted meanwhile: the cursor still moved, so the loop goes on.
            if (added < 0)
                break;
            done += added;
            // A cancel loses nothing, as finished batches are committed and the next build starts
            // from the stored cursor.
            if (progress && !progress(done, total))
                return;
        }
    }
}

} // namespace

void build(const QString &dbPath, const BuildProgress &progress, int batchRows)
{
    if (db::isServerPath(dbPath))
        buildServer(dbPath, progress);
    else
        buildFile(dbPath, progress, batchRows);
}

// ---------------------------------------------------------------------------------------------

void requireInRows(db::Connection &connection, const QString &dbPath, db::ListSource &source, const QStringList &values,
                   const QString &needle)
{
    // An empty needle sets no condition, so the list stays unfiltered. The values are SQL
    // expressions put into the statement as they stand, while the needle is bound.
    if (needle.isEmpty() || values.isEmpty())
        return;
    QStringList any;
    QList<db::Value> bound;
    if (connection.engine() == db::Engine::PostgreSQL) {
        const QString pattern = QLatin1Char('%') + likeLiteral(needle) + QLatin1Char('%');
        // The server folds the pattern with the same expression as the values, so the two cannot
        // differ in their case rules. The wildcards and escapes are not letters and pass through
        // unchanged.
        const QString foldedPattern = serverFold(connection, dbPath, QStringLiteral("?::text"));
        for (const QString &value : values) {
            any << serverFold(connection, dbPath, value) + QStringLiteral(" LIKE ") + foldedPattern
                       + QStringLiteral(" ESCAPE '\\'");
            bound << pattern;
        }
    } else {
        // kavoru_contains folds just the value, so the needle is folded here, once for all rows.
        const QString foldedNeedle = folded(needle);
        for (const QString &value : values) {
            any << QStringLiteral("kavoru_contains(%1, ?)").arg(value);
            bound << foldedNeedle;
        }
    }
    // One needle is bound for each value, in the order of the placeholders. The parentheses keep
    // the OR together as a single condition: two values give (kavoru_contains(a, ?) OR
    // kavoru_contains(b, ?)).
    source.add(QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'), bound);
}

TextSearch::TextSearch(db::Connection &connection, const QString &dbPath, const Subject &subject,
                       QLatin1StringView alias)
    : m_connection(connection)
    , m_dbPath(dbPath)
    , m_subject(subject)
    , m_alias(alias)
{
    // A half-built index would silently miss the rows still waiting, so it is used only when
    // complete. On a server the conditions go through requireInRows(), and the planner decides
    // whether to use the index.
    if (connection.engine() == db::Engine::SQLite)
        m_indexReady = fileCoverage(connection, subject).complete();
}

// Each call adds a condition that must hold together with the earlier ones, while within one call
// a match in any of the columns is enough.
void TextSearch::require(const QList<QLatin1StringView> &columns, const QString &needle)
{
    if (needle.isEmpty() || columns.isEmpty())
        return;
    if (m_indexReady && reachesIndex(needle)) {
        QStringList names;
        for (QLatin1StringView column : columns)
            names << column;
        // Gives an FTS5 column filter such as {patient_name diagnosis} : "ali".
        m_match << QStringLiteral("{%1} : %2").arg(names.join(QLatin1Char(' ')), phrase(needle));
        return;
    }
    QStringList values;
    for (QLatin1StringView column : columns)
        values << m_alias + QLatin1Char('.') + column;
    requireInRows(m_connection, m_dbPath, m_scans, values, needle);
}

void TextSearch::setFrom(db::ListSource &source, const QString &joins, bool driven) const
{
    const QString table = m_subject.table + QLatin1Char(' ') + m_alias;
    // When driven, the index comes first in the join and its rowid, equal to the row's id, is the
    // key. The joins text is appended directly, so it must bring its own leading space.
    if (driven) {
        source.from = QStringLiteral("%1 s JOIN %2 ON %3.id = s.rowid%4").arg(m_subject.index, table, m_alias, joins);
        source.key = QStringLiteral("s.rowid");
    } else {
        source.from = table + joins;
        source.key = m_alias + QStringLiteral(".id");
    }
}

// Needs the same driven value as setFrom(), since the alias s exists only in the driven form. The
// other form tests ids against a subquery and leaves the table itself as the source.
void TextSearch::apply(db::ListSource &source, bool driven) const
{
    if (!m_match.isEmpty()) {
        const QString match = m_match.join(QStringLiteral(" AND "));
        if (driven)
            source.add(QStringLiteral("s.%1 MATCH ?").arg(m_subject.index), {match});
        else
            source.add(QStringLiteral("%1.id IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)").arg(m_alias, m_subject.index),
                       {match});
    }
    // Conditions and their values are appended in the same order, after the match, so each
    // placeholder keeps its own value.
    source.where << m_scans.where;
    source.values << m_scans.values;
}

// Reads the index without its table. The scanned conditions are left out, so this suits a search
// whose needles all went to the index, with at least one of them: an empty match is not a valid
// FTS5 query.
void TextSearch::applyIndexOnly(db::ListSource &source) const
{
    source.from = m_subject.index + QStringLiteral(" s");
    source.key = QStringLiteral("s.rowid");
    source.add(QStringLiteral("s.%1 MATCH ?").arg(m_subject.index), {m_match.join(QStringLiteral(" AND "))});
}

} // namespace kavoru::search
