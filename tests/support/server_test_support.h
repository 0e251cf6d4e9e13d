#pragma once

#include "support/test_support.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtTest>

#include <functional>
#include <memory>

namespace kavoru::test {

// The store tests run as one table over both engines: a global data column "engine" with a
// row for a clinic file and one for a clinic on the test server. scripts/test starts a
// throwaway PostgreSQL cluster and names it in KAVORU_TEST_PG_URL
// ("postgresql://user:password@host:port/postgres", a user that may create databases); without
// it the server rows are skipped.
enum class Engine {
    File,
    Server
};

// Call in initTestCase_data().
void addEngineRows();
// The engine of the running row.
Engine currentEngine();
// The test server's URL (with its password), or empty.
QString serverUrl();
bool serverConfigured();

// Skips the running row when it needs a server and none is configured.
#define KAVORU_SKIP_WITHOUT_SERVER()                                                                                   \
    do {                                                                                                               \
        if (kavoru::test::currentEngine() == kavoru::test::Engine::Server && !kavoru::test::serverConfigured())        \
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");                                   \
    } while (false)

// The same for a row of a local table with the column "engine".
#define KAVORU_SKIP_ROW_WITHOUT_SERVER(engine)                                                                         \
    do {                                                                                                               \
        if ((engine) == kavoru::test::Engine::Server && !kavoru::test::serverConfigured())                             \
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");                                   \
    } while (false)

// The test server's own certificate (a PEM file; it serves TLS with it), and the certificate
// of another server, which it does not have; empty when scripts/pg_cluster.sh did not say.
QString serverCertificateFile();
QString otherCertificateFile();
// The private key of the other certificate, for a test's own server that poses as the clinic's.
QString otherCertificateKeyFile();
// The SHA-256 fingerprint of the certificate in a PEM file, as "AB:CD:..." (32 pairs).
QString fingerprintOfPem(const QString &file);

// A new, empty database on the test server, dropped again when `env` ends; its URL (without
// the password, which is remembered for this process). Fails the test when there is no server.
QString newServerDatabase(TestEnvironment &env);
// A place for a new clinic of the running row's engine: the file `fileName` in `env` (not
// created), or a new, empty server database.
QString newClinicPath(TestEnvironment &env, const QString &fileName);
QString newClinicPath(Engine engine, TestEnvironment &env, const QString &fileName);
// The same with the clinic's tables created (DatabaseHelper::openClinicDatabase).
QString freshClinic(TestEnvironment &env, const QString &fileName);
// A clinic of the running row's engine that is not there: a file that does not exist, or a
// database the server does not have.
QString missingClinicPath(TestEnvironment &env);

// Runs fixture statements on the clinic at `dbPath`. On a server, the ids handed out next
// follow the rows afterwards (the statements may have given ids themselves).
void runSql(const QString &dbPath, const QString &sql);

// Makes the clinic refuse an INSERT or DELETE (`event`) on `table` with `message` when
// `condition` (on NEW or OLD, empty for always) holds: a SQLite trigger in a file, a trigger
// and its function on a server. `name` names it for dropRefusal().
void refuseWrites(const QString &dbPath, const QString &name, const QString &table, const QString &event,
                  const QString &condition, const QString &message);
void dropRefusal(const QString &dbPath, const QString &name, const QString &table);

// A TCP relay between the program and the test server that can be cut like a network that
// fails: it listens on a loopback port of its own and forwards everything both ways. Cut, it
// drops every connection and refuses new ones until resumed on the same port.
class TcpRelay
{
public:
    explicit TcpRelay(const QString &serverUrl);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // The server URL through the relay (the password remembered for it), without TLS.
    QString url() const { return m_url; }

    enum class CutPoint {
        BeforeForwarding, // the client's message with the marker never reaches the server
        AfterForwarding,  // it reaches the server, its answer never comes back
    };
    // Cuts when the program sends bytes that hold `marker`.
    void cutWhenSent(const QByteArray &marker, CutPoint point);
    void cutNow();
    // True once it has cut (also after resume()).
    bool wasCut() const;
    // Listens again (on the same port) and forwards as before.
    void resume();

private:
    class Worker;
    // Runs `call` on the relay's thread and waits for it.
    void onRelayThread(const std::function<void()> &call);

    QThread *m_thread;
    Worker *m_worker;
    QString m_url;
};

} // namespace kavoru::test

Q_DECLARE_METATYPE(kavoru::test::Engine)
