#include "data/sqlite_connection.h"

#include "core/seams.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace kavoru::db {

namespace {
std::mutex policyMutex;
BusyPolicy currentPolicy;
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
    QThread::msleep(static_cast<unsigned long>(2 + QRandomGenerator::global()->bounded(12)));
    return 1;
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
        cause = (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC)
            ? FailureCause::DiskFull : FailureCause::Unexpected;
        break;
    case SQLITE_ERROR:
        // A statement naming a table or column the file lacks.
        if (message.startsWith(QLatin1String("no such table"))
            || message.startsWith(QLatin1String("no such column"))
            || message.contains(QLatin1String("has no column named")))
            cause = FailureCause::MissingColumn;
        break;
    default:
        break;
    }
    return DbError(message, cause, code);
}

BusyPolicy busyPolicy()
{
    const std::lock_guard lock(policyMutex);
    return currentPolicy;
}

void setBusyPolicy(const BusyPolicy &policy)
{
    const std::lock_guard lock(policyMutex);
    currentPolicy = policy;
}

BusyRetry::BusyRetry()
    : m_policy(busyPolicy())
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
{
}

bool BusyRetry::pauseBeforeRetry(const DbError &error)
{
    if (!error.isBusy())
        return false;
    const int bound = std::min(m_policy.longestPauseMs,
                               m_policy.firstPauseMs << std::min(m_attempts - 1, 16));
    const int pause = 1 + QRandomGenerator::global()->bounded(std::max(bound, 1));
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    if (elapsed + pause > m_policy.retryBudgetMs)
        return false;
    QThread::msleep(static_cast<unsigned long>(pause));
    ++m_attempts;
    return true;
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(Connection &connection, const QString &sql)
    : m_connection(&connection)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(),
                                      static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw sqliteError(connection.errorMessage(), connection.errorCode());
    }
}

Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw sqliteError(m_connection->errorMessage(), rc);
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_connection->errorMessage(), rc);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    if (isNull(column))
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!data)
        return QString(QLatin1String(""));
    return QString::fromUtf8(data, size);
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

// ---------------------------------------------------------------------------------------------

Connection Connection::open(const QString &path, Mode mode)
{
    const QString local = seams::toLocalPath(path);
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::OpenOrCreate)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(local.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw sqliteError(message + QStringLiteral(" (") + path + QLatin1Char(')'), code);
    }
    sqlite3_extended_result_codes(db, 1);
    const auto timeoutMs = static_cast<quintptr>(std::max(busyPolicy().busyTimeoutMs, 0));
    sqlite3_busy_handler(db, waitForLock, reinterpret_cast<void *>(timeoutMs));
    return Connection(db);
}

Connection::Connection(Connection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorMessage();
        sqlite3_free(error);
        throw sqliteError(message, rc);
    }
}

qint64 Connection::scalar(const QString &sql)
{
    Statement statement = prepare(sql);
    if (!statement.step() || statement.columnCount() < 1)
        return 0;
    bool ok = false;
    const qint64 value = statement.text(0).toLongLong(&ok);
    return ok ? value : 0;
}

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int Connection::changes() const { return sqlite3_changes(m_db); }

int Connection::errorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE; }

QString Connection::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no connection");
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Connection &connection, const char *begin)
    : m_connection(connection)
{
    m_connection.exec(QString::fromLatin1(begin));
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
            // The engine already rolled back (for example after an I/O error).
        }
    }
}

void Transaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace kavoru::db
