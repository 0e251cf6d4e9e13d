// Whom the program trusts on a server and how it says what went wrong: the certificate checks
// (an authority file, the system's authorities, a certificate trusted on first use and one
// that changed), a server without TLS, a missing database, one that does not keep UTF-8, and
// writes that outlive a server going away for a moment.
#include "core/preferences.h"
#include "core/server_address.h"
#include "data/busy_wait.h"
#include "data/catalogue_store.h"
#include "data/database_helper.h"
#include "data/pg_connection.h"
#include "data/server_credentials.h"
#include "support/server_test_support.h"

#include <QFile>
#include <QtEndian>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace kavoru;

namespace {

// A server that answers a client's request for TLS with "no", as a PostgreSQL server without
// TLS does, and keeps every byte it is sent.
class ServerWithoutTls
{
public:
    ServerWithoutTls()
        : m_thread([this] { run(); })
    {
        while (m_port.load() == 0)
            QThread::msleep(2);
    }
    ~ServerWithoutTls()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }
    QByteArray received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void run()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket *socket = server.nextPendingConnection();
            bool answered = false;
            for (int i = 0; i < 40 && socket->state() == QAbstractSocket::ConnectedState; ++i) {
                socket->waitForReadyRead(25);
                const QByteArray bytes = socket->readAll();
                {
                    const std::lock_guard lock(m_mutex);
                    m_received += bytes;
                }
                if (!answered && received().size() >= 8) {
                    socket->write("N");
                    socket->waitForBytesWritten(1000);
                    answered = true;
                }
            }
            delete socket;
        }
    }

    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};

#ifdef Q_OS_UNIX
// A server that poses as the clinic's: it speaks TLS with a certificate of its own, asks for
// the password in clear as a server may ("password" in pg_hba.conf), and keeps what it is
// given.
class PosingServer
{
public:
    PosingServer(const QString &certificate, const QString &key)
    {
        // A client that hangs up on it (as every check does) makes its writes fail, not the
        // test end.
        std::signal(SIGPIPE, SIG_IGN);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(m_context, QFile::encodeName(certificate).constData(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_context, QFile::encodeName(key).constData(), SSL_FILETYPE_PEM);
        m_thread = std::thread([this] { run(); });
    }
    ~PosingServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    int port() const { return m_port; }
    // The password a client sent, empty when none did.
    QByteArray password() const
    {
        const std::lock_guard lock(m_mutex);
        return m_password;
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd entry{m_listener, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        }
    }
    static bool readAll(SSL *ssl, char *to, int size)
    {
        for (int done = 0; done < size;) {
            const int n = SSL_read(ssl, to + done, size - done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    void serve(int client)
    {
        timeval wait{3, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char request[8];
        if (::recv(client, request, 8, MSG_WAITALL) != 8 || ::send(client, "S", 1, 0) != 1)
            return;
        SSL *ssl = SSL_new(m_context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            char size[4];
            // The start-up message, then a request for the password in clear, then the answer.
            if (readAll(ssl, size, 4)) {
                QByteArray startup(qFromBigEndian<qint32>(size) - 4, '\0');
                const char askForPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                char type = 0;
                if (readAll(ssl, startup.data(), int(startup.size())) && SSL_write(ssl, askForPassword, 9) == 9
                    && readAll(ssl, &type, 1) && type == 'p' && readAll(ssl, size, 4)) {
                    QByteArray answer(qFromBigEndian<qint32>(size) - 4, '\0');
                    if (readAll(ssl, answer.data(), int(answer.size()))) {
                        const std::lock_guard lock(m_mutex);
                        m_password = answer.left(answer.indexOf('\0'));
                    }
                }
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }

    int m_listener = -1;
    int m_port = 0;
    SSL_CTX *m_context = nullptr;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_password;
    std::thread m_thread;
};
#endif

} // namespace

class TestServerTrust : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_db; // a clinic on the test server, its URL

    ServerAddress clinicAddress() const { return *ServerAddress::fromUrl(m_db); }

    // Opens the clinic at `address` with the test server's password; the failure's cause, if
    // any.
    std::optional<FailureCause> openWith(const ServerAddress &address)
    {
        db::rememberServerPassword(address.url(), ServerAddress::fromUrl(test::serverUrl())->password);
        db::closeIdleServerConnections();
        try {
            DatabaseHelper::openClinicDatabase(address.url());
            return std::nullopt;
        } catch (const DbError &e) {
            return e.cause();
        }
    }

private slots:
    void init()
    {
        if (!test::serverConfigured())
            QSKIP("no clinic server for the tests (KAVORU_TEST_PG_URL is not set)");
        m_env = std::make_unique<test::TestEnvironment>();
        m_db = test::newServerDatabase(*m_env);
        DatabaseHelper::openClinicDatabase(m_db);
    }
    void cleanup()
    {
        db::setBusyPolicy(db::BusyPolicy());
        db::closeIdleServerConnections();
        m_env.reset();
    }

    // Each way of checking the server's certificate lets in the server that holds it and
    // refuses one that does not, with the check's own cause.
    void certificateChecks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<std::optional<FailureCause>>("cause");
        QTest::newRow("the authority file that issued it")
            << QStringLiteral("own file") << std::optional<FailureCause>();
        QTest::newRow("another authority file")
            << QStringLiteral("other file") << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("an authority file that is not there")
            << QStringLiteral("missing file") << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("the system's authorities, which never issued it")
            << QStringLiteral("system") << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("trusted on first use, the same")
            << QStringLiteral("pinned same") << std::optional<FailureCause>();
        QTest::newRow("trusted on first use, since changed")
            << QStringLiteral("pinned other") << std::optional(FailureCause::CertificateChanged);
        QTest::newRow("trusted on first use, never looked at")
            << QStringLiteral("pinned none") << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("encrypted without a check") << QStringLiteral("require") << std::optional<FailureCause>();
    }
    void certificateChecks()
    {
        QFETCH(QString, check);
        QFETCH(std::optional<FailureCause>, cause);
        // The test server serves TLS (scripts/pg_cluster.sh names its certificate).
            QVERIFY2(!test::serverCertificateFile().isEmpty(), "KAVORU_TEST_PG_CERT is not set beside KAVORU_TEST_PG_URL");
        ServerAddress address = clinicAddress();
        address.tlsMode = QStringLiteral("verify-full");
        if (check == QLatin1String("own file"))
            address.rootCertificate = test::serverCertificateFile();
        else if (check == QLatin1String("other file"))
            address.rootCertificate = test::otherCertificateFile();
        else if (check == QLatin1String("missing file"))
            address.rootCertificate = m_env->path(QStringLiteral("none.crt"));
        else if (check == QLatin1String("system"))
            address.rootCertificate = QStringLiteral("system");
        else if (check == QLatin1String("require"))
            address.tlsMode = QStringLiteral("require");
        else
            address.pinsCertificate = true;
        if (check == QLatin1String("pinned same"))
            db::trustServerCertificate(address.host, address.port,
                                       test::fingerprintOfPem(test::serverCertificateFile()));
        else if (check == QLatin1String("pinned other"))
            db::trustServerCertificate(address.host, address.port,
                                       test::fingerprintOfPem(test::otherCertificateFile()));
        // The URL the program keeps carries the check.
        const std::optional<ServerAddress> kept = ServerAddress::fromUrl(address.url());
        QVERIFY(kept);
        QCOMPARE(kept->checksCertificate(), check != QLatin1String("require"));
        QCOMPARE(openWith(*kept), cause);
        db::forgetServerCertificate(address.host, address.port);
    }

    // A computer posing as the clinic's server with a certificate of its own gets the
    // password only where no check was asked for, or where the doctor trusted that very
    // certificate; every check refuses it before the password is sent.
    void thePasswordOnlyGoesToATrustedServer_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<std::optional<FailureCause>>("cause");
        QTest::newRow("encrypted without a check")
            << QStringLiteral("require") << true << std::optional<FailureCause>();
        QTest::newRow("the clinic's authority file")
            << QStringLiteral("file") << false << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("the poser's own authority, made out to another name")
            << QStringLiteral("poser file") << false << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("the system's authorities")
            << QStringLiteral("system") << false << std::optional(FailureCause::CertificateUntrusted);
        QTest::newRow("the clinic's certificate trusted before")
            << QStringLiteral("pinned") << false << std::optional(FailureCause::CertificateChanged);
        QTest::newRow("the poser's own certificate trusted")
            << QStringLiteral("pinned poser") << true << std::optional<FailureCause>();
    }
    void thePasswordOnlyGoesToATrustedServer()
    {
#ifndef Q_OS_UNIX
        QSKIP("the posing server is written with Unix sockets");
#else
        QFETCH(QString, check);
        QFETCH(bool, sent);
        QFETCH(std::optional<FailureCause>, cause);
        if (test::otherCertificateKeyFile().isEmpty() || !QFile::exists(test::otherCertificateKeyFile()))
            QSKIP("no certificate for the posing server (KAVORU_TEST_PG_OTHER_CERT)");
        PosingServer poser(test::otherCertificateFile(), test::otherCertificateKeyFile());
        ServerAddress address = clinicAddress();
        address.port = poser.port();
        address.tlsMode = QStringLiteral("verify-full");
        if (check == QLatin1String("require"))
            address.tlsMode = QStringLiteral("require");
        else if (check == QLatin1String("file"))
            address.rootCertificate = test::serverCertificateFile();
        else if (check == QLatin1String("poser file"))
            address.rootCertificate = test::otherCertificateFile();
        else if (check == QLatin1String("system"))
            address.rootCertificate = QStringLiteral("system");
        else
            address.pinsCertificate = true;
        if (check == QLatin1String("pinned"))
            db::trustServerCertificate(address.host, address.port,
                                       test::fingerprintOfPem(test::serverCertificateFile()));
        else if (check == QLatin1String("pinned poser"))
            db::trustServerCertificate(address.host, address.port,
                                       test::fingerprintOfPem(test::otherCertificateFile()));
        const std::optional<FailureCause> failed = openWith(address);
        const QByteArray password = ServerAddress::fromUrl(test::serverUrl())->password.toUtf8();
        QCOMPARE(poser.password().isEmpty(), !sent);
        if (sent)
            QCOMPARE(poser.password(), password); // what a check keeps from a poser
        // The poser closes after the password: the clinic is not opened either way.
        if (cause)
            QCOMPARE(failed, cause);
        else
            QVERIFY(failed.has_value());
        db::forgetServerCertificate(address.host, address.port);
#endif
    }

    // At the first use the program shows the certificate's fingerprint without logging in;
    // once trusted, it is what the server must show again, and nothing else is.
    void trustOnFirstUse()
    {
        // The test server serves TLS (scripts/pg_cluster.sh names its certificate).
            QVERIFY2(!test::serverCertificateFile().isEmpty(), "KAVORU_TEST_PG_CERT is not set beside KAVORU_TEST_PG_URL");
        ServerAddress address = clinicAddress();
        address.pinsCertificate = true;
        const QString url = address.url();
        QVERIFY(!db::trustedServerCertificate(address.host, address.port));
        const QString seen = db::fetchServerCertificate(url);
        QCOMPARE(seen, test::fingerprintOfPem(test::serverCertificateFile()));
        QCOMPARE(openWith(address), std::optional(FailureCause::CertificateUntrusted));

        db::trustServerCertificate(address.host, address.port, seen);
        QCOMPARE(db::trustedServerCertificate(address.host, address.port), std::optional(seen));
        // Remembered per server: another port is another server.
        QVERIFY(!db::trustedServerCertificate(address.host, address.port + 1));
        QCOMPARE(openWith(address), std::optional<FailureCause>());
        // Kept in the preferences, which outlive the session.
        QVERIFY(
            prefs::value(QStringLiteral("trusted_server_certificates")).toStringList().join(QString()).contains(seen));

        db::forgetServerCertificate(address.host, address.port);
        QVERIFY(!db::trustedServerCertificate(address.host, address.port));
    }

    // A server without TLS, asked for it, is refused as such, and is sent nothing but the
    // request for TLS: no user name, no password.
    void noTlsWhereItIsRequired_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("encrypted without a check") << false;
        QTest::newRow("a certificate trusted on first use") << true;
    }
    void noTlsWhereItIsRequired()
    {
        QFETCH(bool, pinned);
        ServerWithoutTls plain;
        ServerAddress address = clinicAddress();
        address.port = plain.port();
        address.tlsMode = QStringLiteral("require");
        address.pinsCertificate = pinned;
        if (pinned)
            db::trustServerCertificate(address.host, address.port, QStringLiteral("00:11"));
        QCOMPARE(openWith(address), std::optional(FailureCause::TlsUnavailable));
        if (pinned)
            QVERIFY_THROWS_EXCEPTION(DbError, db::fetchServerCertificate(address.url()));
        const QByteArray sslRequest("\x00\x00\x00\x08\x04\xd2\x16\x2f", 8);
        QVERIFY(!plain.received().isEmpty());
        QCOMPARE(plain.received(), sslRequest.repeated(plain.received().size() / 8));
        db::forgetServerCertificate(address.host, address.port);
    }

    // A missing database and one that does not keep UTF-8 are named as such.
    void databaseCauses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FailureCause>("cause");
        QTest::newRow("no such database") << QStringLiteral("missing") << FailureCause::DatabaseMissing;
        QTest::newRow("a LATIN1 database") << QStringLiteral("latin1") << FailureCause::WrongEncoding;
    }
    void databaseCauses()
    {
        QFETCH(QString, kind);
        QFETCH(FailureCause, cause);
        ServerAddress address = clinicAddress();
        address.database = QStringLiteral("kavoru_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(kind);
        if (kind == QLatin1String("latin1")) {
            db::Connection admin = db::Connection::open(test::serverUrl(), db::Connection::Mode::OpenExisting);
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(address.database));
            admin.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
                                      "TEMPLATE template0")
                           .arg(address.database));
            m_env->dropAtEnd(address.url());
        }
        QCOMPARE(openWith(address), std::optional(cause));
        QVERIFY(!DatabaseHelper::verifyLogin(address.url(), QStringLiteral("doctor"), QStringLiteral("pw")));
    }

    // A computer without a credential store says so once, with the reason, however many
    // passwords are looked up.
    void credentialStoreAbsenceSaidOnce()
    {
        db::setPasswordVault(nullptr); // the system's store
        db::PasswordVault &vault = db::passwordVault();
        if (!vault.isAvailable())
            QSKIP("built without a credential store");
        QObject context;
        std::optional<bool> works;
        vault.checkWorks(&context, [&works](bool answer) { works = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(works.has_value(), 30000);
        if (*works)
            QSKIP("this computer has a working credential store");
        int answers = 0;
        for (const QString &url : {m_db, m_db + QStringLiteral("_other"), m_db})
            vault.read(url, &context, [&answers](const std::optional<QString> &) { ++answers; });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 3, 30000);
        QFile log(m_env->path(QStringLiteral("kavoru.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QCOMPARE(text.count("Credential store not usable"), 1);
        QVERIFY2(!text.contains("Unknown error"), text.constData());
    }

    // The server goes away for a moment between two saves: the next save waits for it, with
    // the waiting notice, opening its connection included, and is stored once. Told to stop
    // waiting, it ends at once as a server that cannot be reached.
    void aWriteWaitsForAServerThatComesBack_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("back after a second") << false;
        QTest::newRow("the doctor stops waiting") << true;
    }
    void aWriteWaitsForAServerThatComesBack()
    {
        QFETCH(bool, stop);
        test::TcpRelay relay(m_db);
        CatalogueStore::addCategory(relay.url(), QStringLiteral("before")); // the server answered once
        QObject receiver;
        QList<bool> waiting;
        connect(&db::BusyWatch::instance(), &db::BusyWatch::waitingChanged, &receiver,
                [&waiting](bool isWaiting) { waiting.append(isWaiting); });
        relay.cutNow();
        std::atomic<bool> ended{false};
        std::optional<Failure> failure;
        std::thread save([&] {
            failure = failureOf([&] { CatalogueStore::addCategory(relay.url(), QStringLiteral("after")); });
            ended = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), 5000);
        QCOMPARE(waiting.first(), true);
        QVERIFY(db::BusyWatch::instance().isWaitingForServer()); // the notice says what it waits for
        if (stop)
            db::BusyWatch::instance().cancelWaits();
        else
            relay.resume();
        QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 15000);
        save.join();
        QTRY_COMPARE(waiting.size(), 2);
        QCOMPARE(waiting.last(), false);
        QVERIFY(!db::BusyWatch::instance().isWaitingForServer());
        const qint64 stored = DatabaseHelper::openDatabase(m_db).scalar(
            QStringLiteral("SELECT COUNT(*) FROM categories WHERE name = 'after'"));
        if (stop) {
            QVERIFY(failure);
            QCOMPARE(failure->cause, FailureCause::ServerUnreachable);
            QCOMPARE(stored, qint64(0));
        } else {
            QVERIFY2(!failure, failure ? qPrintable(failure->details) : "");
            QCOMPARE(stored, qint64(1));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerTrust)
#include "test_server_trust.moc"
