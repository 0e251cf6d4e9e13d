#pragma once

// The SQLite side of the connection interface (data/connection.h): a clinic file.

#include "data/connection.h"

#include <QString>

struct sqlite3;

namespace kavoru::db {

// Failed SQLite calls throw DbError (core/failure.h) with the engine's own text and
// extended result code, and the cause that code stands for.
DbError sqliteError(const QString &message, int code);

// Opens the clinic file at `path` (UNC paths through the network root) with the busy wait of
// busyPolicy() and SQLite's rollback journal. Throws DbError.
std::unique_ptr<ConnectionBackend> openSqlite(const QString &path, Connection::Mode mode);

} // namespace kavoru::db
