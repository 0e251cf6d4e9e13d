#include "data/sqlite_connection.h"

#include "core/seams.h"
#include "data/busy_wait.h"
#include "data/search_index.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kavoru::db {

namespace {
// When the current thread's wait for a lock began (one wait at a time per thread).
thread_local qint64 lockWaitStartMs = 0;

// Waits for a lock held by another connection: short random pauses at an even pace until the
// busy timeout (the context) has passed. SQLite's own handler pauses longer the longer it has
// waited, so a connection that just arrived keeps taking the file from one that has been
// waiting for seconds; at an even pace every waiting writer has the same chance.
int waitForLock(void *context, int count)
{
    const auto timeoutMs = static_cast<qint64>(reinterpret_cast<quintptr>(context));
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        lockWaitStartMs = nowMs;
    if (nowMs - lockWaitStartMs >= timeoutMs)
        return 0;
    // Announced after a moment; a cancelled wait gives up at once.
    if (!busywait::pause())
        return 0;
    QThread::msleep(static_cast<unsigned long>(2 + QRandomGenerator::global()->bounded(12)));
    return 1;
}

class SqliteConnection;

class SqliteStatement final : public StatementBackend
{
public:
    SqliteStatement(SqliteConnection &connection, const QString &sql, bool returningId);
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bindText(int index, const QString &value) override
    {
        const QByteArray utf8 = value.toUtf8();
        check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void bindInteger(int index, qint64 value) override { check(sqlite3_bind_int64(m_stmt, index, value)); }
    void bindNull(int index) override { check(sqlite3_bind_null(m_stmt, index)); }
    bool step() override;
    void reset() override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString text(int column) const override
    {
        if (isNull(column))
            return {};
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        if (!data)
            return QString(QLatin1String(""));
        return QString::fromUtf8(data, size);
    }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    qint64 insertedId() const override { return m_insertedId; }

private:
    void check(int rc) const;
    SqliteConnection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_returningId;
    qint64 m_insertedId = 0;
};

class SqliteConnection final : public ConnectionBackend
{
public:
    SqliteConnection(sqlite3 *db, bool keptReadOnly, bool newerSchema)
        : m_db(db)
        , m_keptReadOnly(keptReadOnly)
        , m_newerSchema(newerSchema)
    { }
    ~SqliteConnection() override { close(); }

    sqlite3 *handle() const { return m_db; }
    QString errorMessage() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no connection");
    }
    int errorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE; }
    // The engine's error as a DbError; a write refused because the clinic is kept read-only
    // says so.
    DbError error(const QString &message, int code) const
    {
        DbError e = sqliteError(message, code);
        // A file the engine could not open or write in the middle of the work (its journal
        // beside it, most often): the system's own error tells a folder made read-only and a
        // full disk from a file that is gone.
        const int primary = code & 0xff;
        if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && m_db) {
            const int system = sqlite3_system_errno(m_db);
#ifdef Q_OS_WIN
            // GetLastError(): access denied, write protected, sharing refused; disk full.
            const QString withSystem = message + QStringLiteral(" (system error %1)").arg(system);
            const bool refused = system == 5 || system == 19 || system == 32;
            const bool full = system == 39 || system == 112;
#else
            const QString withSystem =
                message + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(system)) + QLatin1Char(')');
            const bool refused = system == EACCES || system == EPERM || system == EROFS;
            bool full = system == ENOSPC || system == EFBIG;
#ifdef EDQUOT
            full = full || system == EDQUOT;
#endif
#endif
            if (refused)
                e = DbError(withSystem, FailureCause::ReadOnly, code);
            else if (full)
                e = DbError(withSystem, FailureCause::DiskFull, code);
        }
        if (m_keptReadOnly && e.cause() == FailureCause::ReadOnly)
            return DbError(message, m_newerSchema ? FailureCause::NewerSchema : FailureCause::KeptReadOnly, code);
        return e;
    }

    Engine engine() const override
    {
        return Engine::SQLite;
    }

    void exec(const QString &sql) override
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        busywait::settle();
        if (rc != SQLITE_OK) {
            const QString message = error ? QString::fromUtf8(error) : errorMessage();
            sqlite3_free(error);
            throw this->error(message, rc);
        }
    }

    std::unique_ptr<StatementBackend> prepare(const QString &sql, bool returningId) override
    {
        return std::make_unique<SqliteStatement>(*this, sql, returningId);
    }

    int changes() const override
    {
        return sqlite3_changes(m_db);
    }

    bool hasTable(const QString &table) override
    {
        SqliteStatement s(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                          false);
        s.bindText(1, table);
        return s.step();
    }

    void begin(int kind) override
    {
        switch (static_cast<Transaction::Kind>(kind)) {
        case Transaction::Kind::Write:
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            break;
        case Transaction::Kind::Exclusive:
            exec(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
        case Transaction::Kind::Snapshot:
            // The shared lock of the first read holds until the end: one view of the file.
            exec(QStringLiteral("BEGIN"));
            break;
        }
    }
    void commit() override
    {
        exec(QStringLiteral("COMMIT"));
    }
    void rollback() override
    {
        if (!sqlite3_get_autocommit(m_db))
            exec(QStringLiteral("ROLLBACK"));
    }

    // AUTOINCREMENT keeps the largest id ever handed out in sqlite_sequence.
    qint64 idHighWater(const QString &table, const QString &column) override
    {
        qint64 high = 0;
        if (hasTable(QStringLiteral("sqlite_sequence"))) {
            SqliteStatement s(*this, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), false);
            s.bindText(1, table);
            if (s.step())
                high = s.integer(0);
        }
        SqliteStatement max(*this, QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table), false);
        if (max.step())
            high = std::max(high, max.integer(0));
        return high;
    }

    void setIdHighWater(const QString &table, const QString &column, qint64 value) override
    {
        // Only the tables with an AUTOINCREMENT id keep a high-water mark; a row id follows the
        // rows the table holds.
        if (column != QLatin1String("id") || value <= idHighWater(table, column))
            return;
        SqliteStatement update(*this, QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), false);
        update.bindInteger(1, value);
        update.bindText(2, table);
        update.step();
        if (changes() == 0) {
            SqliteStatement insert(*this, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                                   false);
            insert.bindText(1, table);
            insert.bindInteger(2, value);
            insert.step();
        }
    }

    // A failed statement never ends a SQLite transaction.
    void setStatementsAtomic(bool) override
    { }

    void close() override
    {
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_keptReadOnly = false;
    bool m_newerSchema = false;
};

SqliteStatement::SqliteStatement(SqliteConnection &connection, const QString &sql, bool returningId)
    : m_connection(connection)
    , m_returningId(returningId)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(connection.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    busywait::settle();
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw connection.error(connection.errorMessage(), connection.errorCode());
    }
}

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw m_connection.error(m_connection.errorMessage(), rc);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    busywait::settle();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        if (m_returningId)
            m_insertedId = sqlite3_last_insert_rowid(m_connection.handle());
        return false;
    }
    throw m_connection.error(m_connection.errorMessage(), rc);
}

} // namespace

DbError sqliteError(const QString &message, int code)
{
    FailureCause cause = FailureCause::Unexpected;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = FailureCause::Busy;
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        cause = FailureCause::ReadOnly;
        break;
    case SQLITE_FULL:
        cause = FailureCause::DiskFull;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        cause = FailureCause::Damaged;
        break;
    case SQLITE_CANTOPEN:
        cause = FailureCause::CannotOpen;
        break;
    case SQLITE_IOERR:
        // A write the disk refused for want of room is reported as an I/O error.
        cause = (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC) ? FailureCause::DiskFull
                                                                           : FailureCause::Unexpected;
        break;
    case SQLITE_ERROR:
        // A statement naming a table or column the file lacks.
        if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such column"))
            || message.contains(QLatin1String("has no column named")))
            cause = FailureCause::MissingColumn;
        break;
    default:
        break;
    }
    return DbError(message, cause, code);
}

std::unique_ptr<ConnectionBackend> openSqlite(const QString &path, Connection::Mode mode)
{
    const QString local = seams::toLocalPath(path);
    const bool kept = isKeptReadOnly(path);
    int flags = SQLITE_OPEN_READWRITE;
    if (kept)
        flags = SQLITE_OPEN_READONLY;
    else if (mode == Connection::Mode::OpenOrCreate)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(local.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw sqliteError(message + QStringLiteral(" (") + path + QLatin1Char(')'), code);
    }
    sqlite3_extended_result_codes(db, 1);
    const auto timeoutMs = static_cast<quintptr>(std::max(busyPolicy().busyTimeoutMs, 0));
    sqlite3_busy_handler(db, waitForLock, reinterpret_cast<void *>(timeoutMs));
    search::registerFunctions(db);
    return std::make_unique<SqliteConnection>(db, kept, kept && isNewerSchema(path));
}

} // namespace kavoru::db
