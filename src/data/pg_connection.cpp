#include "data/pg_connection.h"

#include "core/server_address.h"
#include "data/server_credentials.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QThread>

// The socket header first: on Windows it must come before anything that brings windows.h.
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <libpq-fe.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace kavoru::db {

namespace {

// Idle connections kept per clinic, and for how long.
constexpr int kPoolSize = 4;
constexpr qint64 kIdleLifetimeMs = 120000;
// A key for the advisory lock that keeps two computers from creating the schema at once.
constexpr qint64 kSchemaLockKey = 0x4B61766F7275;

// A text of the server or libpq on one line, without the password if it slipped in.
QString cleanMessage(const char *text, const QString &password)
{
    QString message = QString::fromUtf8(text ? text : "").trimmed();
    message.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    while (message.contains(QLatin1String("  ")))
        message.replace(QLatin1String("  "), QLatin1String(" "));
    if (password.size() >= 3)
        message.replace(password, QLatin1String("********"));
    return message;
}

FailureCause causeOfState(const QByteArray &state)
{
    if (state == "40001" || state == "40P01" || state == "55P03")
        return FailureCause::Busy; // serialization failure, deadlock, lock not available
    if (state == "57P01" || state == "57P02" || state == "57P03")
        return FailureCause::ServerShuttingDown; // shut down, crashed, not accepting connections yet
    if (state.startsWith("08"))
        return FailureCause::ServerUnreachable;
    if (state.startsWith("28") || state == "42501")
        return FailureCause::AccessDenied;
    if (state == "42P01" || state == "42703")
        return FailureCause::MissingColumn;
    if (state == "3D000")
        return FailureCause::DatabaseMissing;
    if (state == "53100")
        return FailureCause::DiskFull;
    if (state == "25006")
        return FailureCause::ReadOnly;
    if (state == "XX001" || state == "XX002")
        return FailureCause::Damaged;
    return FailureCause::Unexpected;
}

// The cause of a failed connection attempt: libpq gives no state, only the server's or its own
// text.
FailureCause connectCause(PGconn *conn, const QString &message)
{
    auto has = [&](const char *text) { return message.contains(QLatin1String(text)); };
    if (has("the database system is shutting down") || has("the database system is starting up")
        || has("the database system is in recovery mode") || has("not yet accepting connections"))
        return FailureCause::ServerShuttingDown;
    if (has("server does not support SSL") || has("SSL is not enabled on the server"))
        return FailureCause::TlsUnavailable;
    if (has("certificate verify failed") || has("does not match host name") || has("root certificate file")
        || has("certificate present, but not private key") || has("could not get home directory to locate root"))
        return FailureCause::CertificateUntrusted;
    if (PQconnectionNeedsPassword(conn) || has("password authentication failed") || has("no password supplied")
        || has("no pg_hba.conf entry") || has("permission denied") || (has("role \"") && has("does not exist")))
        return FailureCause::AccessDenied;
    if (has("database \"") && has("does not exist"))
        return FailureCause::DatabaseMissing;
    return FailureCause::ServerUnreachable;
}

DbError connectError(PGconn *conn, const QString &password, const QString &url)
{
    const QString message = cleanMessage(PQerrorMessage(conn), password);
    return DbError(message + QStringLiteral(" (") + url + QLatin1Char(')'), connectCause(conn, message));
}

// True when the socket of `conn` has something to read (or was closed) right now.
bool socketHasInput(PGconn *conn)
{
    if (PQsocket(conn) < 0)
        return true;
#ifdef Q_OS_WIN
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(PQsocket(conn));
    entry.events = POLLRDNORM;
    return WSAPoll(&entry, 1, 0) != 0;
#else
    pollfd entry{};
    entry.fd = PQsocket(conn);
    entry.events = POLLIN;
    return poll(&entry, 1, 0) != 0;
#endif
}

// --- the pool ----------------------------------------------------------------------------------

struct Idle {
    PGconn *conn;
    qint64 sinceMs;
};

class Pool
{
public:
    ~Pool()
    {
        for (auto &list : m_idle)
            for (const Idle &idle : list)
                PQfinish(idle.conn);
    }

    // An idle connection to `key` that still answers, or nullptr.
    PGconn *take(const QString &key)
    {
        std::vector<PGconn *> stale;
        PGconn *found = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            QList<Idle> &list = m_idle[key];
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            while (!list.isEmpty()) {
                const Idle idle = list.takeLast();
                if (now - idle.sinceMs > kIdleLifetimeMs) {
                    stale.push_back(idle.conn);
                    continue;
                }
                found = idle.conn;
                break;
            }
        }
        for (PGconn *conn : stale)
            PQfinish(conn);
        // A server that restarted or dropped the connection meanwhile has sent its farewell
        // ("terminating connection due to administrator command") or closed the socket: an
        // idle connection is sent nothing else, so anything waiting to be read means it is
        // gone.
        if (found
            && (socketHasInput(found) || !PQconsumeInput(found) || PQstatus(found) != CONNECTION_OK
                || PQtransactionStatus(found) != PQTRANS_IDLE)) {
            PQfinish(found);
            return take(key);
        }
        return found;
    }

    void give(const QString &key, PGconn *conn)
    {
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            const std::lock_guard lock(m_mutex);
            QList<Idle> &list = m_idle[key];
            if (list.size() < kPoolSize) {
                list.append({conn, QDateTime::currentMSecsSinceEpoch()});
                return;
            }
        }
        PQfinish(conn);
    }

    // Closes the idle connections of every key that starts with `url` (all for an empty one).
    void drain(const QString &url)
    {
        QList<Idle> closing;
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_idle.begin(); it != m_idle.end();) {
                if (url.isEmpty() || it.key().startsWith(url + QLatin1Char('#'))) {
                    closing += it.value();
                    it = m_idle.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const Idle &idle : closing)
            PQfinish(idle.conn);
    }

private:
    std::mutex m_mutex;
    QHash<QString, QList<Idle>> m_idle;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

// --- connecting --------------------------------------------------------------------------------

struct Target {
    ServerAddress address;
    QString key;      // the URL without the password
    QString password; // of the URL, else remembered, else empty (libpq may find one itself)
    // The pool's key: the URL and the lock wait the connection was made with.
    QString poolKey() const
    {
        return key + QStringLiteral("#lock_timeout=") + QString::number(busyPolicy().busyTimeoutMs);
    }
};

Target targetOf(const QString &url)
{
    const std::optional<ServerAddress> address = ServerAddress::fromUrl(url);
    if (!address)
        throw DbError(QStringLiteral("not a clinic server address: ") + withoutPassword(url), FailureCause::CannotOpen);
    Target target{*address, address->url(), address->password};
    if (target.password.isEmpty())
        target.password = rememberedServerPassword(target.key).value_or(QString());
    return target;
}

// How long one attempt to connect may take, the TLS handshake and the login included.
constexpr int kConnectTimeoutMs = 5000;

// The roots for a check against the system's authorities: libpq 16 and later find them
// itself; an older one is given the system's bundle file.
QByteArray systemAuthorities()
{
    if (PQlibVersion() >= 160000)
        return QByteArrayLiteral("system");
    for (const char *bundle :
         {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"})
        if (QFileInfo::exists(QString::fromLatin1(bundle)))
            return bundle;
    return {};
}

// The SHA-256 fingerprint of the certificate the server showed on `conn`, empty when none.
QString peerFingerprint(PGconn *conn)
{
    auto *ssl = static_cast<SSL *>(PQsslStruct(conn, "OpenSSL"));
    if (!ssl)
        return {};
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    X509 *certificate = SSL_get1_peer_certificate(ssl);
#else
    X509 *certificate = SSL_get_peer_certificate(ssl);
#endif
    if (!certificate)
        return {};
    unsigned char *der = nullptr;
    const int length = i2d_X509(certificate, &der);
    X509_free(certificate);
    if (length <= 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return certificateFingerprint(bytes);
}

// Waits until the connection's socket is ready for what libpq asked, or the deadline.
bool waitForSocket(PGconn *conn, PostgresPollingStatusType polling, qint64 deadlineMs)
{
    const qint64 left = deadlineMs - QDateTime::currentMSecsSinceEpoch();
    if (left <= 0)
        return false;
#ifdef Q_OS_WIN
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(PQsocket(conn));
    entry.events = polling == PGRES_POLLING_READING ? POLLRDNORM : POLLWRNORM;
    return WSAPoll(&entry, 1, static_cast<INT>(left)) > 0;
#else
    pollfd entry{};
    entry.fd = PQsocket(conn);
    entry.events = polling == PGRES_POLLING_READING ? POLLIN : POLLOUT;
    int ready = 0;
    do {
        ready = poll(&entry, 1, static_cast<int>(left));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
#endif
}

enum class Stop {
    LoggedIn,    // the whole way: a connection ready for statements
    BeforeLogin, // only as far as the server's certificate, for a look at it
};

// Connects step by step, so that a server whose certificate is pinned is checked after the
// TLS handshake and before the login: a server that shows another certificate never gets the
// password (nor, with `Stop::BeforeLogin`, anything of the login at all but the user's name).
// Returns the connection, and the fingerprint of the certificate the server showed.
PGconn *connectStepwise(const Target &target, Stop stop, QString *fingerprint = nullptr)
{
    const BusyPolicy policy = busyPolicy();
    const ServerAddress &a = target.address;
    // Statements wait for rows another computer holds as long as a file's busy wait; a
    // transaction left open by a program that hangs is ended by the server.
    const QByteArray options = QByteArrayLiteral("-c lock_timeout=") + QByteArray::number(policy.busyTimeoutMs)
                               + QByteArrayLiteral(" -c idle_in_transaction_session_timeout=300000");
    const QByteArray host = a.host.toUtf8();
    const QByteArray port = QByteArray::number(a.port);
    const QByteArray database = a.database.toUtf8();
    const QByteArray user = a.user.toUtf8();
    const QByteArray password = target.password.toUtf8();
    QByteArray tls = a.tlsMode.toUtf8();
    QByteArray root = a.rootCertificate.toUtf8();
    const bool pinned = a.pinsCertificate || stop == Stop::BeforeLogin;
    std::optional<QString> trusted;
    if (pinned) {
        // The certificate is compared with the one trusted before, not with any authority.
        tls = QByteArrayLiteral("require");
        root.clear();
        if (stop == Stop::LoggedIn) {
            trusted = trustedServerCertificate(a.host, a.port);
            if (!trusted)
                throw DbError(QStringLiteral("no certificate is trusted yet for %1:%2 (%3)")
                                  .arg(a.host)
                                  .arg(a.port)
                                  .arg(target.key),
                              FailureCause::CertificateUntrusted);
        }
    } else if (a.checksWithSystemAuthorities()) {
        root = systemAuthorities();
        if (root.isEmpty())
            throw DbError(QStringLiteral("this computer has no list of certificate authorities (%1)").arg(target.key),
                          FailureCause::CertificateUntrusted);
    }
    std::vector<const char *> keys{"host",
                                   "port",
                                   "dbname",
                                   "user",
                                   "sslmode",
                                   "application_name",
                                   "client_encoding",
                                   "gssencmode",
                                   "keepalives",
                                   "keepalives_idle",
                                   "keepalives_interval",
                                   "keepalives_count",
                                   "tcp_user_timeout",
                                   "options"};
    std::vector<const char *> values{host.constData(),
                                     port.constData(),
                                     database.constData(),
                                     user.constData(),
                                     tls.constData(),
                                     "Kavoru System",
                                     "UTF8",
                                     "disable",
                                     "1",
                                     "10",
                                     "3",
                                     "3",
                                     "20000",
                                     options.constData()};
    if (!password.isEmpty() && stop == Stop::LoggedIn) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    if (!root.isEmpty()) {
        keys.push_back("sslrootcert");
        values.push_back(root.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is a name, never a connection string.
    PGconn *conn = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!conn)
        throw DbError(QStringLiteral("out of memory"));
    auto fail = [&](const DbError &error) {
        PQfinish(conn);
        throw error;
    };
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + kConnectTimeoutMs;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    bool looked = false;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_FAILED) {
        // After the handshake libpq sends the start-up message (user and database names) and
        // waits for the server's answer, which asks for the password: the moment to look.
        const ConnStatusType status = PQstatus(conn);
        const bool handshakeDone = PQsslInUse(conn)
                                   && (status == CONNECTION_AWAITING_RESPONSE || status == CONNECTION_AUTH_OK
                                       || status == CONNECTION_OK || polling == PGRES_POLLING_OK);
        if (pinned && !looked && (handshakeDone || polling == PGRES_POLLING_OK)) {
            looked = true;
            const QString seen = handshakeDone ? peerFingerprint(conn) : QString();
            if (fingerprint)
                *fingerprint = seen;
            if (stop == Stop::BeforeLogin) {
                if (seen.isEmpty())
                    fail(DbError(QStringLiteral("the server showed no certificate (%1)").arg(target.key),
                                 FailureCause::CertificateUntrusted));
                return conn;
            }
            if (seen.isEmpty() || seen != *trusted)
                fail(DbError(QStringLiteral("the server's certificate (SHA-256 %1) is not the one trusted for %2:%3 "
                                            "(SHA-256 %4) (%5)")
                                 .arg(seen.isEmpty() ? QStringLiteral("none") : seen, a.host)
                                 .arg(a.port)
                                 .arg(*trusted, target.key),
                             FailureCause::CertificateChanged));
        }
        if (polling == PGRES_POLLING_OK)
            break;
        if (!waitForSocket(conn, polling, deadline))
            fail(
                DbError(QStringLiteral("timeout expired after %1 s (%2)").arg(kConnectTimeoutMs / 1000).arg(target.key),
                        FailureCause::ServerUnreachable));
        polling = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK)
        fail(connectError(conn, target.password, target.key));
    // The server's notices ("table exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    const char *encoding = PQparameterStatus(conn, "server_encoding");
    if (!encoding || qstrcmp(encoding, "UTF8") != 0) {
        const QString name = QString::fromUtf8(encoding ? encoding : "unknown");
        fail(
            DbError(QStringLiteral("the database uses the encoding %1; a clinic needs UTF8 (%2)").arg(name, target.key),
                    FailureCause::WrongEncoding));
    }
    return conn;
}

PGconn *connect(const Target &target)
{
    return connectStepwise(target, Stop::LoggedIn);
}

// The servers this process has logged in to: one of them that goes away is waited for (it
// is restarting, most likely); a server never reached fails at once (a wrong address).
std::mutex reachedMutex;
QSet<QString> reachedServers;

bool wasReached(const QString &key)
{
    const std::lock_guard lock(reachedMutex);
    return reachedServers.contains(key);
}

// A new connection, tried again while a server reached before is away or while a server says
// it is shutting down or starting up, with the waiting notice, for up to the lost server's
// budget (BusyPolicy::lostServerBudgetMs).
PGconn *connectWaiting(const Target &target)
{
    const busywait::Scope waits;
    BusyRetry retry;
    for (;;) {
        try {
            PGconn *conn = connect(target);
            const std::lock_guard lock(reachedMutex);
            reachedServers.insert(target.key);
            return conn;
        } catch (const DbError &error) {
            const bool away = error.cause() == FailureCause::ServerShuttingDown
                              || (error.cause() == FailureCause::ServerUnreachable && wasReached(target.key));
            if (!away || !retry.pauseBeforeRetry(error))
                throw;
        }
    }
}

// --- statements and connections ----------------------------------------------------------------

class PgConnection;

// A result that frees itself.
struct Result {
    PGresult *res = nullptr;
    Result() = default;
    explicit Result(PGresult *r)
        : res(r)
    { }
    Result(Result &&other) noexcept
        : res(std::exchange(other.res, nullptr))
    { }
    Result &operator=(Result &&other) noexcept
    {
        if (this != &other) {
            PQclear(res);
            res = std::exchange(other.res, nullptr);
        }
        return *this;
    }
    ~Result() { PQclear(res); }
};

class PgStatement final : public StatementBackend
{
public:
    PgStatement(PgConnection &connection, const QString &sql, bool returningId)
        : m_connection(connection)
        , m_returningId(returningId)
    {
        int count = 0;
        QString numbered = numberedPlaceholders(sql, &count);
        if (returningId)
            numbered += QStringLiteral(" RETURNING id");
        m_sql = numbered.toUtf8();
        m_values.resize(static_cast<size_t>(count));
        m_null.assign(static_cast<size_t>(count), true);
    }

    void bindText(int index, const QString &value) override { slot(index) = value.toUtf8(); }
    void bindInteger(int index, qint64 value) override { slot(index) = QByteArray::number(value); }
    void bindNull(int index) override
    {
        slot(index).clear();
        m_null[static_cast<size_t>(index - 1)] = true;
    }
    bool step() override;
    void reset() override
    {
        m_result = Result();
        m_executed = false;
        m_row = -1;
        m_rows = 0;
        std::fill(m_null.begin(), m_null.end(), true);
    }
    bool isNull(int column) const override { return PQgetisnull(current(), m_row, column); }
    QString text(int column) const override
    {
        if (isNull(column))
            return {};
        return QString::fromUtf8(PQgetvalue(current(), m_row, column), PQgetlength(current(), m_row, column));
    }
    qint64 integer(int column) const override
    {
        if (isNull(column))
            return 0;
        return QByteArray(PQgetvalue(current(), m_row, column)).toLongLong();
    }
    int columnCount() const override { return m_result.res ? PQnfields(m_result.res) : 0; }
    qint64 insertedId() const override { return m_insertedId; }

private:
    QByteArray &slot(int index)
    {
        if (index < 1 || index > static_cast<int>(m_values.size()))
            throw DbError(
                QStringLiteral("parameter %1 does not exist in: %2").arg(index).arg(QString::fromUtf8(m_sql)));
        m_null[static_cast<size_t>(index - 1)] = false;
        return m_values[static_cast<size_t>(index - 1)];
    }
    const PGresult *current() const
    {
        if (!m_result.res || m_row < 0 || m_row >= m_rows)
            throw DbError(QStringLiteral("no row to read"));
        return m_result.res;
    }

    PgConnection &m_connection;
    QByteArray m_sql;
    bool m_returningId;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    Result m_result;
    bool m_executed = false;
    int m_row = -1;
    int m_rows = 0;
    qint64 m_insertedId = 0;
};

class PgConnection final : public ConnectionBackend
{
public:
    PgConnection(Target target, PGconn *conn, bool newerSchema)
        : m_target(std::move(target))
        , m_newerSchema(newerSchema)
        , m_poolKey(m_target.poolKey())
        , m_conn(conn)
    { }
    ~PgConnection() override { close(); }

    Engine engine() const override { return Engine::PostgreSQL; }

    // Runs a statement with parameters; throws for anything but a result.
    Result run(const QByteArray &sql, const std::vector<QByteArray> &values, const std::vector<bool> &nulls)
    {
        std::vector<const char *> params(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            params[i] = nulls[i] ? nullptr : values[i].constData();
        Result result(PQexecParams(connection(), sql.constData(), static_cast<int>(params.size()), nullptr,
                                   params.data(), nullptr, nullptr, 0));
        check(result);
        return result;
    }

    void exec(const QString &sql) override { check(Result(PQexec(connection(), sql.toUtf8().constData()))); }

    std::unique_ptr<StatementBackend> prepare(const QString &sql, bool returningId) override
    {
        return std::make_unique<PgStatement>(*this, sql, returningId);
    }

    int changes() const override { return m_changes; }

    bool hasTable(const QString &table) override
    {
        const Result result = run(QByteArrayLiteral("SELECT to_regclass($1) IS NOT NULL"), {table.toUtf8()}, {false});
        return PQntuples(result.res) == 1 && PQgetvalue(result.res, 0, 0)[0] == 't';
    }

    void begin(int kind) override
    {
        // A connection lost in an earlier try is made again here, at the start of the next.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
            reconnect();
        m_xid.clear();
        // A clinic of a newer schema is only read: no writer starts.
        if (m_newerSchema && static_cast<Transaction::Kind>(kind) != Transaction::Kind::Snapshot)
            throw DbError(QStringLiteral("the clinic's schema is newer than this program's; it is only read"),
                          FailureCause::NewerSchema);
        switch (static_cast<Transaction::Kind>(kind)) {
        case Transaction::Kind::Write:
            m_xid = single(QByteArrayLiteral("BEGIN; SELECT txid_current()"));
            break;
        case Transaction::Kind::Exclusive:
            m_xid = single(QByteArrayLiteral("BEGIN; SELECT pg_advisory_xact_lock(")
                               + QByteArray::number(kSchemaLockKey) + QByteArrayLiteral("), txid_current()"),
                           1);
            break;
        case Transaction::Kind::Snapshot:
            exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            break;
        }
    }

    void commit() override;

    void rollback() override
    {
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            Result(PQexec(m_conn, "ROLLBACK"));
    }

    qint64 idHighWater(const QString &table, const QString &column) override
    {
        const QByteArray sequence = sequenceOf(table, column);
        const qint64 given = sequence.isEmpty() ? 0 : lastGiven(sequence);
        return std::max(given, highestId(table, column));
    }

    // Rows copied in with their ids leave the sequence where it was: it is moved past the
    // highest of them and past `value`, so the next row takes an id never given before.
    void setIdHighWater(const QString &table, const QString &column, qint64 value) override
    {
        const QByteArray sequence = sequenceOf(table, column);
        if (sequence.isEmpty())
            return;
        const qint64 high = std::max(value, highestId(table, column));
        if (high < 1 || high <= lastGiven(sequence))
            return;
        run(QByteArrayLiteral("SELECT setval($1, $2, true)"), {sequence, QByteArray::number(high)}, {false, false});
    }

    void close() override
    {
        if (m_conn) {
            pool().give(m_poolKey, m_conn);
            m_conn = nullptr;
        }
    }

    void setStatementsAtomic(bool atomic) override { m_atomicStatements = atomic; }

    // Runs one statement of a PgStatement, under a savepoint of its own when statements are
    // atomic inside a transaction.
    Result runStatement(const QByteArray &sql, const std::vector<QByteArray> &values, const std::vector<bool> &nulls)
    {
        if (!m_atomicStatements || !m_conn || PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
            return run(sql, values, nulls);
        check(Result(PQexec(connection(), "SAVEPOINT kavoru_statement")));
        try {
            Result result = run(sql, values, nulls);
            const int changed = m_changes;
            check(Result(PQexec(connection(), "RELEASE SAVEPOINT kavoru_statement")));
            m_changes = changed;
            return result;
        } catch (const DbError &) {
            if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
                Result(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kavoru_statement"));
            throw;
        }
    }

private:
    friend class PgStatement;

    PGconn *connection()
    {
        if (!m_conn)
            throw DbError(QStringLiteral("the connection to the clinic server was lost"),
                          FailureCause::ServerUnreachable);
        return m_conn;
    }

    void reconnect()
    {
        if (m_conn) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        m_conn = connect(m_target);
        m_poolKey = m_target.poolKey();
    }

    // The first value of column `column` of a statement's last result.
    QByteArray single(const QByteArray &sql, int column = 0)
    {
        Result result(PQexec(connection(), sql.constData()));
        check(result);
        if (PQntuples(result.res) < 1 || PQnfields(result.res) <= column)
            return {};
        return PQgetvalue(result.res, 0, column);
    }

    // The last value a sequence handed out (0 before its first).
    qint64 lastGiven(const QByteArray &sequence)
    {
        const Result seq = run("SELECT last_value, is_called FROM " + sequence, {}, {});
        if (PQntuples(seq.res) != 1)
            return 0;
        const qint64 last = QByteArray(PQgetvalue(seq.res, 0, 0)).toLongLong();
        return PQgetvalue(seq.res, 0, 1)[0] == 't' ? last : last - 1;
    }

    qint64 highestId(const QString &table, const QString &column)
    {
        const Result max = run("SELECT MAX(" + column.toUtf8() + ") FROM " + table.toUtf8(), {}, {});
        if (PQntuples(max.res) != 1 || PQgetisnull(max.res, 0, 0))
            return 0;
        return QByteArray(PQgetvalue(max.res, 0, 0)).toLongLong();
    }

    // The sequence behind an identity column, quoted as the server quotes it.
    QByteArray sequenceOf(const QString &table, const QString &column)
    {
        const Result result = run(QByteArrayLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                                  {table.toUtf8(), column.toUtf8()}, {false, false});
        if (PQntuples(result.res) != 1 || PQgetisnull(result.res, 0, 0))
            return {};
        return PQgetvalue(result.res, 0, 0);
    }

    void check(const Result &result)
    {
        const ExecStatusType status = result.res ? PQresultStatus(result.res) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            const char *tuples = PQcmdTuples(result.res);
            m_changes = tuples && *tuples ? atoi(tuples) : 0;
            return;
        }
        throw error(result.res);
    }

    DbError error(const PGresult *res) const
    {
        const bool lost = !m_conn || PQstatus(m_conn) != CONNECTION_OK;
        const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
        QString message;
        if (res && PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))
            message = cleanMessage(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY), m_target.password);
        else
            message = cleanMessage(m_conn ? PQerrorMessage(m_conn) : "no connection", m_target.password);
        if (!state.isEmpty())
            message += QStringLiteral(" (SQLSTATE %1)").arg(QString::fromLatin1(state));
        FailureCause cause = causeOfState(state);
        if (m_newerSchema && state == "25006") // a write refused by the read-only session
            cause = FailureCause::NewerSchema;
        if (lost && cause != FailureCause::ServerShuttingDown)
            cause = FailureCause::ServerUnreachable;
        return DbError(message, cause);
    }

    Target m_target;
    bool m_newerSchema = false;
    QString m_poolKey;
    PGconn *m_conn = nullptr;
    int m_changes = 0;
    bool m_atomicStatements = false;
    QByteArray m_xid; // of the write transaction in progress
};

bool PgStatement::step()
{
    if (!m_executed) {
        m_result = m_connection.runStatement(m_sql, m_values, m_null);
        m_executed = true;
        m_row = -1;
        m_rows = PQntuples(m_result.res);
        if (m_returningId) {
            m_insertedId = m_rows > 0 ? QByteArray(PQgetvalue(m_result.res, 0, 0)).toLongLong() : 0;
            m_rows = 0;
        }
    }
    return ++m_row < m_rows;
}

void PgConnection::commit()
{
    Result result(PQexec(connection(), "COMMIT"));
    const ExecStatusType status = result.res ? PQresultStatus(result.res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK) {
        // A transaction that met an error is ended by COMMIT as by ROLLBACK.
        if (qstrcmp(PQcmdStatus(result.res), "ROLLBACK") == 0)
            throw DbError(QStringLiteral("the transaction was rolled back after an earlier error"));
        return;
    }
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        throw error(result.res);

    // The connection went during COMMIT: the server may have stored the transaction or not. A
    // new connection asks it, for as long as a lost server is waited for.
    const DbError lost = error(result.res);
    if (m_xid.isEmpty())
        throw lost;
    const BusyPolicy policy = busyPolicy();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (;;) {
        QByteArray status;
        bool reached = false;
        try {
            reconnect();
            const Result answer = run(QByteArrayLiteral("SELECT txid_status($1)"), {m_xid}, {false});
            status = PQgetisnull(answer.res, 0, 0) ? QByteArray() : QByteArray(PQgetvalue(answer.res, 0, 0));
            reached = true;
        } catch (const DbError &e) {
            if (!isServerAway(e.cause()))
                throw;
        }
        if (reached && status == "committed")
            return;
        if (reached && status != "in progress")
            throw lost; // rolled back: nothing stayed, the work may run again
        if (QDateTime::currentMSecsSinceEpoch() - start > std::min(policy.lostServerBudgetMs, policy.retryBudgetMs))
            throw DbError(lost.message() + QStringLiteral(" (whether the last change was stored is not known)"),
                          FailureCause::ServerUnreachable, kCommitOutcomeUnknown);
        QThread::msleep(250);
    }
}

} // namespace

QString numberedPlaceholders(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sql.at(i);
        // Copies a quoted text, identifier or comment whole: from here to past `end`, looked
        // for after the `open` characters that start it.
        auto copyUntil = [&](qsizetype open, const QString &end) {
            const qsizetype close = sql.indexOf(end, i + open);
            const qsizetype stop = close < 0 ? size : close + end.size();
            out += sql.mid(i, stop - i);
            i = stop - 1;
        };
        const QChar next = i + 1 < size ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'')) {
            copyUntil(1, QStringLiteral("'")); // '' inside a text reads as two texts in a row
        } else if (c == QLatin1Char('"')) {
            copyUntil(1, QStringLiteral("\""));
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            copyUntil(2, QStringLiteral("\n"));
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            copyUntil(2, QStringLiteral("*/"));
        } else if (c == QLatin1Char('$') && next == QLatin1Char('$')) {
            copyUntil(2, QStringLiteral("$$"));
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    if (count)
        *count = n;
    return out;
}

std::unique_ptr<ConnectionBackend> openPostgres(const QString &url)
{
    Target target = targetOf(url);
    PGconn *conn = pool().take(target.poolKey());
    if (!conn)
        conn = connectWaiting(target);
    const bool newer = isNewerSchema(url);
    if (newer) {
        // Statements outside a transaction are refused by the server too.
        Result(PQexec(conn, "SET SESSION default_transaction_read_only = on"));
    }
    return std::make_unique<PgConnection>(std::move(target), conn, newer);
}

QString certificateFingerprint(const QByteArray &der)
{
    const QByteArray hex = QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

QString fetchServerCertificate(const QString &url)
{
    const Target target = targetOf(url);
    QString fingerprint;
    PGconn *conn = connectStepwise(target, Stop::BeforeLogin, &fingerprint);
    // Left before the login: the server logs a client that went away.
    PQfinish(conn);
    return fingerprint;
}

void closeIdleServerConnections(const QString &url)
{
    pool().drain(url.isEmpty() ? QString() : withoutPassword(url));
}

} // namespace kavoru::db
