#include "support/server_test_support.h"

#include "core/server_address.h"
#include "data/database_helper.h"
#include "data/pg_connection.h"
#include "data/schema.h"
#include "data/server_credentials.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace kavoru::test {

void addEngineRows()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("file") << Engine::File;
    QTest::newRow("server") << Engine::Server;
}

Engine currentEngine()
{
    QFETCH_GLOBAL(Engine, engine);
    return engine;
}

QString serverUrl()
{
    return qEnvironmentVariable("KAVORU_TEST_PG_URL");
}

bool serverConfigured()
{
    return !serverUrl().isEmpty();
}

QString serverCertificateFile()
{
    return qEnvironmentVariable("KAVORU_TEST_PG_CERT");
}
QString otherCertificateFile()
{
    return qEnvironmentVariable("KAVORU_TEST_PG_OTHER_CERT");
}

QString otherCertificateKeyFile()
{
    QString file = otherCertificateFile();
    if (!file.endsWith(QLatin1String(".crt")))
        return {};
    file.chop(4);
    return file + QStringLiteral(".key");
}

QString fingerprintOfPem(const QString &file)
{
    QFile pem(file);
    if (!pem.open(QIODevice::ReadOnly))
        return {};
    QByteArray body;
    bool inside = false;
    for (const QByteArray &line : pem.readAll().split('\n')) {
        if (line.startsWith("-----BEGIN CERTIFICATE"))
            inside = true;
        else if (line.startsWith("-----END CERTIFICATE"))
            break;
        else if (inside)
            body += line.trimmed();
    }
    const QByteArray hex =
        QCryptographicHash::hash(QByteArray::fromBase64(body), QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

QString newServerDatabase(TestEnvironment &env)
{
    const std::optional<ServerAddress> admin = ServerAddress::fromUrl(serverUrl());
    if (!admin)
        qFatal("KAVORU_TEST_PG_URL is not set or is no server URL");
    static std::atomic<int> counter{0};
    ServerAddress address = *admin;
    address.database = QStringLiteral("kavoru_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    {
        db::Connection c = db::Connection::open(serverUrl(), db::Connection::Mode::OpenExisting);
        // A leftover of an earlier run that was killed goes first.
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address.database));
        c.exec(QStringLiteral("CREATE DATABASE %1 STRATEGY = FILE_COPY").arg(address.database));
    }
    const QString url = address.url();
    db::rememberServerPassword(url, admin->password);
    env.dropAtEnd(url);
    return url;
}

QString newClinicPath(Engine engine, TestEnvironment &env, const QString &fileName)
{
    return engine == Engine::Server ? newServerDatabase(env) : env.path(fileName);
}

QString newClinicPath(TestEnvironment &env, const QString &fileName)
{
    return newClinicPath(currentEngine(), env, fileName);
}

QString freshClinic(TestEnvironment &env, const QString &fileName)
{
    const QString path = newClinicPath(env, fileName);
    DatabaseHelper::openClinicDatabase(path);
    return path;
}

QString missingClinicPath(TestEnvironment &env)
{
    if (currentEngine() == Engine::File)
        return env.path(QStringLiteral("missing.db"));
    ServerAddress address = *ServerAddress::fromUrl(serverUrl());
    address.database = QStringLiteral("kavoru_no_such_clinic");
    address.password.clear();
    return address.url();
}

void runSql(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    if (!sql.isEmpty())
        c.exec(sql);
    if (c.engine() != db::Engine::PostgreSQL)
        return;
    for (const schema::TableColumns &table : schema::kClinicTables) {
        const QString name(table.table);
        const QString key = QString(table.columns).section(QLatin1Char(','), 0, 0);
        if (c.hasTable(name))
            c.setIdHighWater(name, key, c.idHighWater(name, key));
    }
}

void refuseWrites(const QString &dbPath, const QString &name, const QString &table, const QString &event,
                  const QString &condition, const QString &message)
{
    if (!db::isServerPath(dbPath)) {
        runSql(dbPath, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                           .arg(name, event, table,
                                condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition, message));
        return;
    }
    const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    runSql(dbPath,
           QStringLiteral("CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF %2 THEN RAISE EXCEPTION '%3'; END IF; RETURN %4; END $$;"
                          "CREATE TRIGGER %1 BEFORE %5 ON %6 FOR EACH ROW EXECUTE FUNCTION %1_refuse()")
               .arg(name, condition.isEmpty() ? QStringLiteral("true") : condition, message, row, event, table));
}

void dropRefusal(const QString &dbPath, const QString &name, const QString &table)
{
    if (!db::isServerPath(dbPath))
        runSql(dbPath, QStringLiteral("DROP TRIGGER %1").arg(name));
    else
        runSql(dbPath, QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %1_refuse()").arg(name, table));
}

// --- the relay ---------------------------------------------------------------------------------

namespace {

// Calls from the test's thread to the relay's: a posted event runs each on the relay's thread
// while the test waits. The mutex and condition variable order the two threads, in a way that
// ThreadSanitizer sees too (a blocking queued call waits on Qt's futexes, out of its sight):
// what the test wrote before a call happens before the relay reads it, and back. The mutex is
// at a fixed address, so the relay takes it before it reads anything of the call's.
struct RelayCalls {
    std::mutex mutex;
    std::condition_variable done;
    const std::function<void()> *pending = nullptr;
    bool finished = false;
};

RelayCalls &relayCalls()
{
    static RelayCalls calls;
    return calls;
}

constexpr QEvent::Type kRelayCall = QEvent::Type(QEvent::User + 17);

} // namespace

class TcpRelay::Worker : public QObject
{
public:
    Worker(const QString &host, quint16 port)
        : m_host(host)
        , m_port(port)
    { }

    quint16 listen(quint16 port)
    {
        if (!m_server) {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &Worker::accept);
        }
        if (!m_server->listen(QHostAddress::LocalHost, port))
            qFatal("the relay cannot listen: %s", qPrintable(m_server->errorString()));
        return m_server->serverPort();
    }

    void setMarker(const QByteArray &marker, CutPoint point)
    {
        m_marker = marker;
        m_point = point;
    }

    void cut()
    {
        m_cut = true;
        m_marker.clear();
        m_server->close();
        const auto sockets = findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets) {
            socket->abort();
            socket->deleteLater();
        }
    }

    std::atomic<bool> m_cut{false};

protected:
    bool event(QEvent *event) override
    {
        RelayCalls &calls = relayCalls();
        std::unique_lock lock(calls.mutex);
        if (event->type() != kRelayCall) {
            lock.unlock();
            return QObject::event(event);
        }
        const std::function<void()> *call = std::exchange(calls.pending, nullptr);
        lock.unlock();
        if (call)
            (*call)();
        lock.lock();
        calls.finished = true;
        calls.done.notify_all();
        return true;
    }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server->nextPendingConnection()) {
            client->setParent(this);
            auto *upstream = new QTcpSocket(this);
            QPointer<QTcpSocket> c(client), u(upstream);
            connect(client, &QTcpSocket::readyRead, this, [this, c, u] {
                if (!c || !u)
                    return;
                const QByteArray data = c->readAll();
                const bool hit = !m_marker.isEmpty() && data.contains(m_marker);
                if (hit && m_point == CutPoint::BeforeForwarding) {
                    cut();
                    return;
                }
                u->write(data);
                if (hit) {
                    u->flush();
                    // The server gets the message; its answer is lost with the connection.
                    u->waitForBytesWritten(1000);
                    cut();
                }
            });
            connect(upstream, &QTcpSocket::readyRead, this, [c, u] {
                if (c && u)
                    c->write(u->readAll());
            });
            auto closeBoth = [c, u] {
                if (c)
                    c->disconnectFromHost();
                if (u)
                    u->disconnectFromHost();
            };
            connect(client, &QTcpSocket::disconnected, this, closeBoth);
            connect(upstream, &QTcpSocket::disconnected, this, closeBoth);
            upstream->connectToHost(m_host, m_port);
        }
    }

    QString m_host;
    quint16 m_port;
    QTcpServer *m_server = nullptr;
    QByteArray m_marker;
    CutPoint m_point = CutPoint::BeforeForwarding;
};

void TcpRelay::onRelayThread(const std::function<void()> &call)
{
    RelayCalls &calls = relayCalls();
    std::unique_lock lock(calls.mutex);
    calls.pending = &call;
    calls.finished = false;
    // Made before the unlock: the relay reads it after it locks.
    auto *event = new QEvent(kRelayCall);
    lock.unlock();
    QCoreApplication::postEvent(m_worker, event);
    lock.lock();
    calls.done.wait(lock, [&calls] { return calls.finished; });
}

TcpRelay::TcpRelay(const QString &serverUrl)
    : m_thread(new QThread)
{
    const std::optional<ServerAddress> server = ServerAddress::fromUrl(serverUrl);
    if (!server)
        qFatal("not a server URL");
    m_worker = new Worker(server->host, static_cast<quint16>(server->port));
    m_worker->moveToThread(m_thread);
    m_thread->start();
    quint16 port = 0;
    onRelayThread([&] { port = m_worker->listen(0); });
    ServerAddress relayed = *server;
    relayed.host = QStringLiteral("127.0.0.1");
    relayed.port = port;
    relayed.password.clear();
    // In clear, so the relay sees what it is to cut at (the test server offers TLS).
    relayed.tlsMode = QStringLiteral("disable");
    relayed.rootCertificate.clear();
    relayed.pinsCertificate = false;
    m_url = relayed.url();
    const QString password =
        server->password.isEmpty() ? db::rememberedServerPassword(server->url()).value_or(QString()) : server->password;
    db::rememberServerPassword(m_url, password);
}

TcpRelay::~TcpRelay()
{
    onRelayThread([this] { m_worker->cut(); });
    db::closeIdleServerConnections(m_url);
    // Deleted on its own thread, at the latest as that thread ends.
    onRelayThread([this] { m_worker->deleteLater(); });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void TcpRelay::cutWhenSent(const QByteArray &marker, CutPoint point)
{
    onRelayThread([&] { m_worker->setMarker(marker, point); });
}

void TcpRelay::cutNow()
{
    onRelayThread([this] { m_worker->cut(); });
}

bool TcpRelay::wasCut() const
{
    return m_worker->m_cut;
}

void TcpRelay::resume()
{
    const quint16 port = static_cast<quint16>(ServerAddress::fromUrl(m_url)->port);
    onRelayThread([this, port] { m_worker->listen(port); });
}

} // namespace kavoru::test
