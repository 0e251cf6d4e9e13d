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
// the user or password, CannotOpen when the database does not exist.
std::unique_ptr<ConnectionBackend> openPostgres(const QString &url);

// Closes the idle pooled connections to `url` (all of them for an empty text): before a
// database is dropped, or when a password is no longer valid.
void closeIdleServerConnections(const QString &url = {});

// "?" placeholders as "$1", "$2", ... (outside quoted texts, identifiers and comments), and how
// many there are.
QString numberedPlaceholders(const QString &sql, int *count = nullptr);

} // namespace kavoru::db
