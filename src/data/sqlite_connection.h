#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace kavoru::db {

// A failed SQLite call or file operation; message() is the engine's (or system's) own text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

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

    // Opens `path` (UNC paths through the network root), sets the 5 s busy timeout so a
    // write by another computer is waited for, and keeps SQLite's rollback journal.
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

} // namespace kavoru::db
