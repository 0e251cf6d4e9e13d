#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace kavoru::db {

// Failed SQLite calls throw DbError (core/failure.h) with the engine's own text and
// extended result code, and the cause that code stands for.
DbError sqliteError(const QString &message, int code);

class Connection;

// One prepared statement. Parameters are bound by 1-based index; columns are read by 0-based
// index. Every method throws DbError on failure.
class Statement
{
public:
    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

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
    void reset();

    bool isNull(int column) const;
    QString text(int column) const;          // NULL gives a null QString
    std::optional<QString> optionalText(int column) const;
    qint64 integer(int column) const;
    int columnCount() const;

private:
    void check(int rc) const;
    Connection *m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};

// One connection to a clinic file, open for one operation. Closed by the destructor.
class Connection
{
public:
    enum class Mode {
        OpenExisting,   // the file must exist
        OpenOrCreate,   // an empty database file is created when there is none
    };

    // Opens `path` (UNC paths through the network root), sets the busy timeout of
    // busyPolicy() (5 s) so a write by another computer is waited for, and keeps SQLite's
    // rollback journal.
    static Connection open(const QString &path, Mode mode);

    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs one or more statements without parameters or results.
    void exec(const QString &sql);
    Statement prepare(const QString &sql) { return Statement(*this, sql); }
    // A single integer from a statement like "SELECT COUNT(*) ..."; 0 when the result holds no
    // number.
    qint64 scalar(const QString &sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    QString errorMessage() const;
    // The extended result code of the last failed call.
    int errorCode() const;
    sqlite3 *handle() const { return m_db; }
    void close();

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

// A transaction that rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(Connection &connection, const char *begin = "BEGIN IMMEDIATE");
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

// How a connection waits for a file that another connection (often another computer) holds.
struct BusyPolicy {
    // How long one statement waits for a lock inside SQLite before it fails as busy.
    int busyTimeoutMs = 5000;
    // How long retryWhileBusy() keeps starting fresh attempts before it gives up.
    int retryBudgetMs = 30000;
    // Bounds of the pause between attempts: it starts at most `firstPauseMs`, doubles with
    // each attempt up to `longestPauseMs`, and is drawn at random below that bound so that
    // waiting writers do not wake together.
    int firstPauseMs = 20;
    int longestPauseMs = 200;
};
BusyPolicy busyPolicy();
// Replaces the policy of the whole process (tests shorten it); connections opened later use it.
void setBusyPolicy(const BusyPolicy &policy);

// The pauses of one retried operation: true after sleeping when `error` is a busy error and
// the retry budget allows another attempt, false when the error must be reported.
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

// Runs `attempt` and, while it fails with a busy error, runs it again from the start after
// a random pause, for up to the retry budget; then the last error is thrown. `attempt` must
// be whole: everything it wrote in a failed try has to be rolled back by the time it throws
// (a Transaction inside it does that), so a try either commits or leaves nothing.
template <typename Attempt>
auto retryWhileBusy(Attempt &&attempt) -> decltype(attempt())
{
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

// Runs `body(connection)` in a writer transaction ("BEGIN IMMEDIATE") and commits it; when the
// file stays busy at the start, in the body or at the commit, the transaction is rolled back
// and the whole of it runs again (retryWhileBusy). `body` may therefore run more than once and
// must keep its results in its own locals. Returns what `body` returns.
template <typename Body>
auto writeTransaction(Connection &connection, Body &&body) -> decltype(body(connection))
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
