/*
 * Routes clinic work to one of two database engines, chosen from the path text alone: a PostgreSQL
 * URL opens a server connection, anything else is taken as a SQLite file. Connection and Statement
 * own an engine backend and forward calls to it, while Transaction begins on construction and
 * rolls back on destruction unless its commit succeeded. Process-wide state sits beside them: the
 * busy policy under one mutex, and the sets of read-only and newer-schema clinics under another.
 * BusyRetry decides whether a failed attempt may run again and sleeps before it does.
 */
#include "data/connection.h"

#include "data/busy_wait.h"
#include "data/pg_connection.h"
#include "data/sqlite_connection.h"

#include "core/seams.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace kavoru::db {

namespace {
std::mutex policyMutex;
BusyPolicy currentPolicy;
// The shortest pause before another try to reach a server that went away.
constexpr int kLostServerPauseMs = 250;
} // namespace

bool isServerPath(const QString &dbPath)
{
    const QString start = dbPath.trimmed().left(13).toLower();
    return start.startsWith(QLatin1String("postgresql://")) || start.startsWith(QLatin1String("postgres://"));
}

namespace {
std::mutex keptMutex;
QSet<QString> keptReadOnly;

// Gives both sets one key per clinic: a relative and an absolute path to the same file meet in one
// entry. A server URL is only trimmed, so two spellings of it count as two clinics.
QString keptKey(const QString &dbPath)
{
    if (isServerPath(dbPath))
        return dbPath.trimmed();
    return QFileInfo(seams::toLocalPath(dbPath)).absoluteFilePath();
}
} // namespace

void keepReadOnly(const QString &dbPath, bool keep)
{
    const std::lock_guard lock(keptMutex);
    if (keep)
        keptReadOnly.insert(keptKey(dbPath));
    else
        keptReadOnly.remove(keptKey(dbPath));
}

bool isKeptReadOnly(const QString &dbPath)
{
    const std::lock_guard lock(keptMutex);
    // The empty check skips building the key, and its path work, while no clinic is kept
    // read-only.
    return !keptReadOnly.isEmpty() && keptReadOnly.contains(keptKey(dbPath));
}

namespace {
// Guarded by keptMutex. Entries are only added: keepReadOnly(dbPath, false) does not clear the
// mark here.
QSet<QString> newerSchema;
} // namespace

void markNewerSchema(const QString &dbPath)
{
    // Must come before the lock below: keepReadOnly takes keptMutex itself, and a std::mutex
    // locked twice by one thread is undefined behaviour, typically a deadlock.
    keepReadOnly(dbPath, true);
    const std::lock_guard lock(keptMutex);
    newerSchema.insert(keptKey(dbPath));
}

bool isNewerSchema(const QString &dbPath)
{
    const std::lock_guard lock(keptMutex);
    return !newerSchema.isEmpty() && newerSchema.contains(keptKey(dbPath));
}

Engine engineOf(const QString &dbPath)
{
    return isServerPath(dbPath) ? Engine::PostgreSQL : Engine::SQLite;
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

bool isRetryable(const DbError &error)
{
    if (error.isBusy())
        return true;
    // A lost server is worth another try, except when the commit's outcome is unknown: running the
    // work again could store it twice.
    return isServerAway(error.cause()) && error.code() != kCommitOutcomeUnknown;
}

// The policy is copied here, so a later setBusyPolicy does not affect an operation already under
// way. The clock starts here too, so the budget covers the attempts' own running time as well as
// the pauses.
BusyRetry::BusyRetry()
    : m_policy(busyPolicy())
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
{ }

bool BusyRetry::pauseBeforeRetry(const DbError &error)
{
    if (!isRetryable(error))
        return false;
    // The pause counts as waiting for the clinic, for a busy clinic as for a server that is
    // away: the waiting notice shows, and a cancelled wait is not tried again.
    const bool lostServer = isServerAway(error.cause());
    if (!busywait::pause(lostServer))
        return false;
    // With the default policy the bound goes 20, 40, 80, 160, then stays at 200 ms. Capping the
    // shift at 16 keeps the doubling from overflowing an int after many attempts (20 << 16 is
    // 1310720).
    int bound = std::min(m_policy.longestPauseMs, m_policy.firstPauseMs << std::min(m_attempts - 1, 16));
    if (lostServer)
        bound = std::max(bound, kLostServerPauseMs);
    // bounded(n) draws from 0 to n - 1, so the pause lies between 1 and the bound; the inner max
    // keeps n positive when the policy sets pauses of zero.
    const int pause = 1 + QRandomGenerator::global()->bounded(std::max(bound, 1));
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    const int budget =
        lostServer ? std::min(m_policy.retryBudgetMs, m_policy.lostServerBudgetMs) : m_policy.retryBudgetMs;
    // Gives up without sleeping when the pause would overrun: at 29950 ms elapsed, a pause of 60
    // exceeds a budget of 30000.
    if (elapsed + pause > budget)
        return false;
    QThread::msleep(static_cast<unsigned long>(pause));
    ++m_attempts;
    return true;
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(std::unique_ptr<StatementBackend> backend)
    : m_backend(std::move(backend))
{ }

Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;
Statement &Statement::operator=(Statement &&other) noexcept = default;

Statement &Statement::bind(int index, const QString &value)
{
    m_backend->bindText(index, value);
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bind(int index, qint64 value)
{
    m_backend->bindInteger(index, value);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    m_backend->bindNull(index);
    return *this;
}

bool Statement::step()
{
    return m_backend->step();
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    m_backend->reset();
}
bool Statement::isNull(int column) const
{
    return m_backend->isNull(column);
}
QString Statement::text(int column) const
{
    return m_backend->text(column);
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

QString Statement::textOrEmpty(int column) const
{
    return isNull(column) ? QString(QLatin1String("")) : text(column);
}

qint64 Statement::integer(int column) const
{
    return m_backend->integer(column);
}
int Statement::columnCount() const
{
    return m_backend->columnCount();
}
qint64 Statement::insertedId() const
{
    return m_backend->insertedId();
}

// ---------------------------------------------------------------------------------------------

Connection Connection::open(const QString &dbPath, Mode mode)
{
    // `mode` has no effect on a server path; it reaches only the SQLite side.
    if (isServerPath(dbPath))
        return Connection(openPostgres(dbPath));
    return Connection(openSqlite(dbPath, mode));
}

Connection::Connection(std::unique_ptr<ConnectionBackend> backend)
    : m_backend(std::move(backend))
{ }

Connection::Connection(Connection &&other) noexcept = default;

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        // The old backend needs its close() call before it is replaced, as the move alone would
        // just destroy it. The self-check keeps an assignment to itself from closing the
        // connection.
        close();
        m_backend = std::move(other.m_backend);
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    // Safe to repeat, and does nothing on a moved-from connection, whose backend is null.
    if (m_backend) {
        m_backend->close();
        m_backend.reset();
    }
}

namespace {
// Turns use after close() or after a move into a DbError instead of a null dereference.
ConnectionBackend &live(const std::unique_ptr<ConnectionBackend> &backend)
{
    if (!backend)
        throw DbError(QStringLiteral("the connection is closed"));
    return *backend;
}
} // namespace

Engine Connection::engine() const
{
    return live(m_backend).engine();
}
void Connection::exec(const QString &sql)
{
    live(m_backend).exec(sql);
}
Statement Connection::prepare(const QString &sql)
{
    return Statement(live(m_backend).prepare(sql, false));
}
Statement Connection::prepareInsert(const QString &sql)
{
    return Statement(live(m_backend).prepare(sql, true));
}

qint64 Connection::scalar(const QString &sql)
{
    Statement statement = prepare(sql);
    if (!statement.step() || statement.columnCount() < 1)
        return 0;
    bool ok = false;
    // Read as text so that NULL or text that is no whole number ends as 0; callers cannot tell
    // that from a real 0.
    const qint64 value = statement.text(0).toLongLong(&ok);
    return ok ? value : 0;
}

int Connection::changes() const
{
    return live(m_backend).changes();
}
bool Connection::hasTable(const QString &table)
{
    return live(m_backend).hasTable(table);
}

qint64 Connection::idHighWater(const QString &table, const QString &column)
{
    return live(m_backend).idHighWater(table, column);
}

void Connection::setIdHighWater(const QString &table, const QString &column, qint64 value)
{
    live(m_backend).setIdHighWater(table, column, value);
}

void Connection::setStatementsAtomic(bool atomic)
{
    live(m_backend).setStatementsAtomic(atomic);
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Connection &connection, Kind kind)
    : m_connection(connection)
{
    // The backend gets the kind as a plain number (Write 0, Exclusive 1, Snapshot 2), so
    // reordering the enum changes what it receives. If begin throws, the destructor does not run
    // and no rollback is tried.
    live(m_connection.m_backend).begin(static_cast<int>(kind));
}

Transaction::~Transaction()
{
    // The connection may have been closed while the transaction was open, which leaves nothing to
    // roll back on. It must still outlive this object, which holds only a reference. Errors are
    // caught because an exception leaving a destructor ends the program.
    if (m_open && m_connection.m_backend) {
        try {
            m_connection.m_backend->rollback();
        } catch (const DbError &) {
            // The engine already rolled back (an I/O error, a lost server connection).
        }
    }
}

void Transaction::commit()
{
    // A commit that fails leaves the transaction to be rolled back (a busy file keeps it open).
    live(m_connection.m_backend).commit();
    m_open = false;
}

} // namespace kavoru::db
