#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace kavoru {

// Where a clinic on a PostgreSQL server lives, as the program remembers it:
// "postgresql://user@host:port/database", with "?sslmode=require" when the connection must be
// encrypted, and what the server's certificate is checked against: "sslmode=verify-full" with
// "sslrootcert=system" (the system's authorities) or "sslrootcert=<authority file>", or
// "sslmode=require&certificate=pinned" (the server's own certificate, trusted on first use
// and remembered for that server). The URL never holds the password; one parsed from a URL
// that had it (the tools take "postgresql://user:password@...") is kept apart in `password`.
struct ServerAddress {
    static constexpr int kDefaultPort = 5432;

    QString host;
    int port = kDefaultPort;
    QString database;
    QString user;
    // libpq's sslmode: "prefer" (encrypted when the server offers it), "require", "verify-ca"
    // or "verify-full" (the server's certificate checked against `rootCertificate`); "disable"
    // is kept as written.
    QString tlsMode = QStringLiteral("prefer");
    QString rootCertificate; // a file path or "system", for verify-ca and verify-full
    // The server's own certificate is what is trusted: the one seen and accepted at the first
    // connection, remembered per server (db::trustedServerCertificate). With tlsMode "require".
    bool pinsCertificate = false;
    QString password; // only from a URL that carried one; never written back

    // True when the connection must be encrypted.
    bool requiresTls() const;
    // True when the server's certificate is checked, one way or another; false for a
    // connection that is encrypted (or not) without knowing who the server is.
    bool checksCertificate() const;
    // True for a check against the system's certificate authorities.
    bool checksWithSystemAuthorities() const;
    // The URL without the password: the text a clinic is known by (recent list, dbPath).
    QString url() const;
    // "database on host" for the recent list.
    QString displayName() const;
    // Host, database and user are given and the port is a port.
    bool isComplete() const;

    // Parses "postgresql://" (or "postgres://") URLs; nullopt for anything else or a URL without
    // a host or database. Parameters other than sslmode, sslrootcert and certificate are left out.
    static std::optional<ServerAddress> fromUrl(const QString &url);
};

// The same URL without its password, or the text unchanged when it is no server URL: for
// messages and logs.
QString withoutPassword(const QString &dbPath);

} // namespace kavoru

Q_DECLARE_METATYPE(kavoru::ServerAddress)
