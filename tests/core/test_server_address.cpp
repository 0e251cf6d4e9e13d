// The address of a clinic server as the program remembers it: never with the password.
#include "core/server_address.h"

#include <QtTest>

using namespace kavoru;

// Takes server addresses through ServerAddress::fromUrl and back through url(), and checks
// separately what withoutPassword leaves of a text meant for display.
class TestServerAddress : public QObject
{
    Q_OBJECT
private slots:
    // Parsed and written back: the password is kept apart and never in the URL.
    void urlRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // An empty value here means that fromUrl must refuse the text. The columns after it are
        // then not looked at.
        QTest::addColumn<QString>("url"); // as written back, empty when not a server URL
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("check"); // how the certificate is checked: "", "pinned", "system", a file
        QTest::newRow("plain") << "postgresql://doctor@192.168.1.10:5432/clinic"
                               << "postgresql://doctor@192.168.1.10:5432/clinic"
                               << "" << false << "";
        // Three things are normalised: the scheme becomes postgresql, the missing port becomes
        // 5432 and the password leaves the URL. The user part splits at its first colon and is
        // then decoded, so "s%40cret:x" gives "s@cret:x" with its second colon kept.
        QTest::newRow("password and no port") << "postgres://doctor:s%40cret:x@server.local/clinic"
                                              << "postgresql://doctor@server.local:5432/clinic"
                                              << "s@cret:x" << false << "";
        // Encryption is demanded but no certificate is checked, so tls is true while check stays
        // empty.
        QTest::newRow("tls required") << "postgresql://doctor@10.0.0.2:6543/clinic?sslmode=require"
                                      << "postgresql://doctor@10.0.0.2:6543/clinic?sslmode=require"
                                      << "" << true << "";
        // The certificate path is decoded on reading and encoded again on writing. The colon typed
        // plainly comes back as %3A, yet both forms mean C:\certs\root.crt.
        QTest::newRow("verified certificate")
            << "postgresql://doctor@db.example:5432/clinic?sslmode=verify-full&sslrootcert=C:%5Ccerts%5Croot.crt"
            << "postgresql://doctor@db.example:5432/clinic?sslmode=verify-full&sslrootcert=C%3A%5Ccerts%5Croot.crt"
            << "" << true << "C:\\certs\\root.crt";
        // The word "system" stands in the place of a file name and selects the authorities of the
        // operating system.
        QTest::newRow("the system's authorities")
            << "postgresql://doctor@db.example:5432/clinic?sslmode=verify-full&sslrootcert=system"
            << "postgresql://doctor@db.example:5432/clinic?sslmode=verify-full&sslrootcert=system"
            << "" << true << "system";
        // Pinning needs an encrypted connection, so a URL that names no mode is written back with
        // sslmode=require.
        QTest::newRow("certificate trusted on first use")
            << "postgresql://doctor@10.0.0.2:5432/clinic?certificate=pinned"
            << "postgresql://doctor@10.0.0.2:5432/clinic?sslmode=require&certificate=pinned"
            << "" << true << "pinned";
        // The root file is dropped and "prefer", which would allow an unencrypted connection, is
        // raised to "require".
        QTest::newRow("pinned wins over a file and a weaker mode")
            << "postgresql://doctor@10.0.0.2:5432/clinic?sslmode=prefer&sslrootcert=/x.crt&certificate=pinned"
            << "postgresql://doctor@10.0.0.2:5432/clinic?sslmode=require&certificate=pinned"
            << "" << true << "pinned";
        // An unknown value makes the whole address invalid. Ignoring it would connect with fewer
        // checks than the URL seems to ask for.
        QTest::newRow("an unknown certificate check") << "postgresql://doctor@10.0.0.2:5432/clinic?certificate=any"
                                                      << ""
                                                      << "" << false << "";
        // The brackets must be written back, or the colons of the address could not be told from
        // the one before the port.
        QTest::newRow("IPv6") << "postgresql://doctor@[fd00::5]:5432/clinic"
                              << "postgresql://doctor@[fd00::5]:5432/clinic"
                              << "" << false << "";
        QTest::newRow("unknown sslmode") << "postgresql://doctor@h/clinic?sslmode=maybe"
                                         << ""
                                         << "" << false << "";
        // The path is only a slash, so there is no database name and the address is refused.
        QTest::newRow("no database") << "postgresql://doctor@h:5432/"
                                     << ""
                                     << "" << false << "";
        // File paths and network shares may be given where a server URL may be, so both must be
        // turned down here and not half understood.
        QTest::newRow("a file path") << "C:/Users/doctor/clinic.db"
                                     << ""
                                     << "" << false << "";
        QTest::newRow("a share") << R"(\\192.168.1.10\Velmora_Clinic_Data\clinic.db)"
                                 << ""
                                 << "" << false << "";
    }
    void urlRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(bool, tls);
        QFETCH(QString, check);
        const std::optional<ServerAddress> address = ServerAddress::fromUrl(text);
        QCOMPARE(address.has_value(), !url.isEmpty());
        // Refused texts end here, since everything below reads through the optional.
        if (!address)
            return;
        QCOMPARE(address->url(), url);
        QCOMPARE(address->password, password);
        QCOMPARE(address->requiresTls(), tls);
        // Reading the written form and writing it again must change nothing, so an address can be
        // stored and loaded any number of times.
        QCOMPARE(ServerAddress::fromUrl(address->url())->url(), url);
        QCOMPARE(ServerAddress::fromUrl(address->url())->rootCertificate, address->rootCertificate);
        QCOMPARE(address->pinsCertificate, check == QLatin1String("pinned"));
        QCOMPARE(address->checksCertificate(), !check.isEmpty());
        QCOMPARE(address->checksWithSystemAuthorities(), check == QLatin1String("system"));
        // For the other rows the check column is the stored value itself: empty, "system" or the
        // decoded path. A pinned row holds "pinned" there, which is not a root certificate.
        if (!address->pinsCertificate)
            QCOMPARE(address->rootCertificate, check);
        QCOMPARE(ServerAddress::fromUrl(address->url())->pinsCertificate, address->pinsCertificate);
        // The password would stand in the URL in its encoded form, so that form is searched for:
        // "s@cret:x" becomes "s%40cret%3Ax". An empty password is skipped because every string
        // contains the empty one.
        if (!password.isEmpty())
            QVERIFY(!address->url().contains(QUrl::toPercentEncoding(password)));
    }

    // What goes to a log or a message never holds the password, even of a URL this program
    // cannot read.
    void withoutPasswordForMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server") << "postgresql://u:pw1@h:5432/db"
                                << "postgresql://u@h:5432/db";
        // fromUrl refuses this text for its sslmode, yet the password must still go and the rest
        // stay as typed. Removing it therefore cannot depend on a successful parse.
        QTest::newRow("unreadable server URL") << "postgresql://u:pw1@h:5432/db?sslmode=odd"
                                               << "postgresql://u@h:5432/db?sslmode=odd";
        // Text that is no server URL comes back unchanged.
        QTest::newRow("file") << "/home/u/clinic.db"
                              << "/home/u/clinic.db";
    }
    void withoutPasswordForMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(withoutPassword(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "test_server_address.moc"
