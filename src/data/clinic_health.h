#pragma once

#include <QString>

namespace kavoru::data {

// What SQLite's "PRAGMA quick_check" says about a clinic file.
struct HealthReport {
    enum class Status {
        Ok,      // the check answered "ok"
        Damaged, // the check found damage, or SQLite called the file corrupt or not a database
        Unknown, // the check could not run (file missing or unreachable, locked, ...)
    };
    Status status = Status::Unknown;
    // The check's own text: its lines joined by line feeds, or SQLite's error message.
    QString text;
};

// Runs the check on the file at `dbPath` (UNC paths through the network root). The file is
// opened read-only: the check never writes to it. Does not throw.
HealthReport quickCheck(const QString &dbPath);

} // namespace kavoru::data
