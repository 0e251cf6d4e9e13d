#pragma once

#include "core/failure.h"
#include "data/busy_wait.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kavoru::db {

// The engines a clinic can live in: a clinic file (SQLite), or a database on a PostgreSQL
// server named by a "postgresql://user@host:port/database" URL. Everything above src/data
// sees only `dbPath`, a text that is one or the other.
enum class Engine {
    SQLite,
    PostgreSQL,
};

// True when `dbPath` names a clinic on a server ("postgresql://" or "postgres://").
bool isServerPath(const QString &dbPath);
Engine engineOf(const QString &dbPath);

// A clinic kept read-only in this process: a damaged file after its damage was reported,
// until a backup is restored or the user chooses to go on writing. Its file connections open
// read-only and every write fails with FailureCause::KeptReadOnly; the schema is not touched.
void keepReadOnly(const QString &dbPath, bool keep);
bool isKeptReadOnly(const QString &dbPath);
// A clinic of a schema newer than this program knows, kept read-only in this process (its
// writes fail with FailureCause::NewerSchema). Set when such a clinic is opened.
void markNewerSchema(const QString &dbPath);
bool isNewerSchema(const QString &dbPath);

// A DbError code (db::DbError::code()) for a commit whose outcome could not be learnt: the
// connection to the server was lost during COMMIT and could not be made again. Such a
// failure is never retried, as the work may have been stored.
inline constexpr int kCommitOutcomeUnknown = -2;

// One engine's statement; see Statement.
class StatementBackend
{
public:
    virtual ~StatementBackend() = default;
    virtual void bindText(int index, const QString &value) = 0;
    virtual void bindInteger(int index, qint64 value) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual bool isNull(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual int columnCount() const = 0;
    virtual qint64 insertedId() const = 0;
};

// One engine's connection; see Connection.
class ConnectionBackend
{
public:
    virtual ~ConnectionBackend() = default;
    virtual Engine engine() const = 0;
    virtual void exec(const QString &sql) = 0;
    // `returningId`: an INSERT whose new row's `id` insertedId() gives after the run.
    virtual std::unique_ptr<StatementBackend> prepare(const QString &sql, bool returningId) = 0;
    virtual int changes() const = 0;
    virtual bool hasTable(const QString &table) = 0;
    virtual void begin(int kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // The largest id the table has ever handed out (deleted rows included), and setting it
    // after rows were copied in with their ids.
    virtual qint64 idHighWater(const QString &table, const QString &column) = 0;
    virtual void setIdHighWater(const QString &table, const QString &column, qint64 value) = 0;
    virtual void setStatementsAtomic(bool atomic) = 0;
    virtual void close() = 0;
};

class Connection;

// One statement with `?` placeholders. Parameters are bound by 1-based index; columns are read
// by 0-based index. Every method throws DbError on failure.
class Statement
{
public:
    explicit Statement(std::unique_ptr<StatementBackend> backend);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the text as it is: an empty (or null) QString is stored as empty text, not NULL.
    Statement &bind(int index, const QString &value);
    // nullopt is stored as NULL.
    Statement &bind(int index, const std::optional<QString> &value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bindNull(int index);

    // Steps once: true while a row is available.
    bool step();
    // Steps until done (for statements without result rows).
    void run();
    // Makes the statement ready to run again and clears its parameters.
    void reset();

    bool isNull(int column) const;
    QString text(int column) const; // NULL gives a null QString
    std::optional<QString> optionalText(int column) const;
    QString textOrEmpty(int column) const; // NULL gives an empty (not null) QString
    qint64 integer(int column) const;      // NULL gives 0
    int columnCount() const;
    // The `id` of the row the last run inserted (statements from Connection::prepareInsert).
    qint64 insertedId() const;

private:
    std::unique_ptr<StatementBackend> m_backend;
};

// One connection to a clinic, open for one operation. Closed by the destructor. A clinic file
// is opened directly; a server clinic's connections are taken from a small pool of this
// process and given back to it when closed.
class Connection
{
public:
    enum class Mode {
        OpenExisting, // the file must exist (a server database always must)
        OpenOrCreate, // an empty database file is created when there is none
    };

    // Opens the clinic at `dbPath`: a file (UNC paths through the network root), or a server
    // database with the password of the URL, or else the one remembered for it
    // (db::rememberServerPassword). Throws DbError.
    static Connection open(const QString &dbPath, Mode mode);

    explicit Connection(std::unique_ptr<ConnectionBackend> backend);
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const;

    // Runs one or more statements without parameters or results.
    void exec(const QString &sql);
    Statement prepare(const QString &sql);
    // An INSERT into a table keyed by `id`; after run(), insertedId() is the new row's id.
    Statement prepareInsert(const QString &sql);
    // A single integer from a statement like "SELECT COUNT(*) ..."; 0 when the result holds no
    // number.
    qint64 scalar(const QString &sql);

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // True when the clinic holds a table of that name.
    bool hasTable(const QString &table);

    // The largest value the id column `column` of `table` has ever been given (rows deleted
    // since included: ids are never used twice), and setting it (never lower than the rows
    // hold) after rows were copied in with their ids.
    qint64 idHighWater(const QString &table, const QString &column = QStringLiteral("id"));
    void setIdHighWater(const QString &table, const QString &column, qint64 value);

    // A statement that fails inside a transaction undoes only its own work and leaves the
    // transaction going, as a file's statements always do. A server ends the whole transaction
    // at a failed statement unless each statement runs under a savepoint of its own, which
    // costs two more round trips a statement: switch it on for a few statements only.
    void setStatementsAtomic(bool atomic);

    void close();
    ConnectionBackend *backend() const { return m_backend.get(); }

private:
    friend class Transaction;
    std::unique_ptr<ConnectionBackend> m_backend;
};

// A transaction that rolls back unless commit() was called.
class Transaction
{
public:
    enum class Kind {
        // A writer from the start: a file is locked for writing at once (BEGIN IMMEDIATE);
        // on a server, rows are locked as they are written.
        Write,
        // A writer that keeps every other writer of the clinic out until it ends (creating
        // the schema): BEGIN EXCLUSIVE on a file, an advisory lock on a server.
        Exclusive,
        // One consistent view for reading many tables (a copy of the whole clinic).
        Snapshot,
    };

    explicit Transaction(Connection &connection, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // On a server, a connection lost during the commit is made again to learn whether the
    // transaction was stored; when that cannot be learnt, it throws a ServerUnreachable
    // DbError with code kCommitOutcomeUnknown.
    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

// How a connection waits for a clinic that another connection (often another computer) holds,
// and for a server connection that was lost.
struct BusyPolicy {
    // How long one statement waits for a lock before it fails as busy (a file's busy wait,
    // a server's lock_timeout).
    int busyTimeoutMs = 5000;
    // How long retryWhileBusy() keeps starting fresh attempts before it gives up.
    int retryBudgetMs = 30000;
    // How long it keeps trying to reach a server that went away (within the budget above).
    int lostServerBudgetMs = 10000;
    // Bounds of the pause between attempts: it starts at most `firstPauseMs`, doubles with
    // each attempt up to `longestPauseMs`, and is drawn at random below that bound so that
    // waiting writers do not wake together.
    int firstPauseMs = 20;
    int longestPauseMs = 200;
};
BusyPolicy busyPolicy();
// Replaces the policy of the whole process (tests shorten it); connections opened later use it.
void setBusyPolicy(const BusyPolicy &policy);

// True for the causes that mean the server is away for now: it cannot be reached or it is
// shutting down or starting up.
inline bool isServerAway(FailureCause cause)
{
    return cause == FailureCause::ServerUnreachable || cause == FailureCause::ServerShuttingDown;
}

// True when the same work may succeed when it is run again from the start: the clinic (or the
// rows) was busy, the server refused the transaction for a conflict with another one, or the
// connection to the server was lost with nothing stored.
bool isRetryable(const DbError &error);

// The pauses of one retried operation: true after sleeping when `error` is retryable and the
// retry budget allows another attempt, false when the error must be reported.
class BusyRetry
{
public:
    BusyRetry();
    bool pauseBeforeRetry(const DbError &error);
    int attempts() const { return m_attempts; }

private:
    BusyPolicy m_policy;
    qint64 m_startMs;
    int m_attempts = 1;
};

// Runs `attempt` and, while it fails with a retryable error (isRetryable), runs it again from
// the start after a random pause, for up to the retry budget; then the last error is thrown.
// `attempt` must be whole: everything it wrote in a failed try has to be rolled back by the
// time it throws (a Transaction inside it does that), so a try either commits or leaves
// nothing.
template <typename Attempt> auto retryWhileBusy(Attempt &&attempt) -> decltype(attempt())
{
    const busywait::Scope waits;
    BusyRetry retry;
    for (;;) {
        try {
            return attempt();
        } catch (const DbError &error) {
            if (!retry.pauseBeforeRetry(error))
                throw;
        }
    }
}

// Runs `body(connection)` in a writer transaction and commits it; when the clinic stays busy
// at the start, in the body or at the commit, or the server connection is lost, the
// transaction is rolled back and the whole of it runs again (retryWhileBusy; a lost server
// connection is made again at the start of the next try). `body` may therefore run more than
// once and must keep its results in its own locals. Returns what `body` returns.
template <typename Body> auto writeTransaction(Connection &connection, Body &&body) -> decltype(body(connection))
{
    return retryWhileBusy([&]() -> decltype(body(connection)) {
        Transaction transaction(connection);
        if constexpr (std::is_void_v<decltype(body(connection))>) {
            body(connection);
            transaction.commit();
        } else {
            auto result = body(connection);
            transaction.commit();
            return result;
        }
    });
}

} // namespace kavoru::db
