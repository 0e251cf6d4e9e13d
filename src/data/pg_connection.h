#pragma once

// The PostgreSQL side of the connection interface (data/connection.h): a clinic on a server,
// reached through libpq.

#include "data/connection.h"

#include <QString>

namespace kavoru::db {

// Opens a connection to the server clinic at `url` ("postgresql://user@host:port/database",
// optionally "?sslmode=require"): an idle one of this process's pool when there is one that
// still answers, else a new one with the password of the URL or the one remembered for it.
// Statements take "?" placeholders like SQLite's; every value is sent as a parameter. Throws
// DbError: ServerUnreachable when the server cannot be reached, AccessDenied when it refuses
// the user or password, DatabaseMissing when the database does not exist, WrongEncoding for a
// database that does not keep UTF-8, TlsUnavailable when TLS is required and the server has
// none, CertificateUntrusted when its certificate fails the check of the address (the system's
// authorities or an authority file), CertificateChanged when it is not the certificate trusted
// for that server (ServerAddress::pinsCertificate; checked before the password is sent),
// ServerShuttingDown while the server shuts down or starts up. A server this process reached
// before, or one shutting down, is waited for (with the waiting notice) while it restarts.
std::unique_ptr<ConnectionBackend> openPostgres(const QString &url);

// The SHA-256 fingerprint of a certificate (its DER bytes) as it is shown to the doctor: 32
// pairs of upper-case hex digits joined by ":".
QString certificateFingerprint(const QByteArray &der);

// Connects to the server of `url` only as far as the TLS handshake and gives the fingerprint
// of the certificate it shows, for the doctor to compare before it is trusted
// (trustServerCertificate). No password is sent. Throws DbError: TlsUnavailable for a server
// without TLS, ServerUnreachable, CertificateUntrusted when it shows no certificate.
QString fetchServerCertificate(const QString &url);

// Closes the idle pooled connections to `url` (all of them for an empty text): before a
// database is dropped, or when a password is no longer valid.
void closeIdleServerConnections(const QString &url = {});

// "?" placeholders as "$1", "$2", ... (outside quoted texts, identifiers and comments), and how
// many there are.
QString numberedPlaceholders(const QString &sql, int *count = nullptr);

} // namespace kavoru::db
