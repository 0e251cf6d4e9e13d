#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kavoru::data {

// Daily copies of a clinic file in a folder on this computer.
//
// A copy is named after the clinic file and the day, "<file name>-<path tag>-<yyyy-MM-dd>.db":
// the tag, eight hex digits of the file's full path, keeps apart two clinics whose files
// have the same name. The newest kBackupsKept copies of each clinic are kept.

inline constexpr int kBackupsKept = 14;

// "Backups" in the program's data folder (where the diagnostic log lives).
QString backupsFolder();

struct BackupResult {
    enum class Outcome {
        Made,        // a copy for `today` was written (and old copies rotated out)
        AlreadyDone, // there is a copy for `today` already
        Failed,      // no copy; `error` says why
    };
    Outcome outcome = Outcome::Failed;
    QString path;  // the copy for today (Made, AlreadyDone)
    QString error; // Failed
};

// Copies the clinic file at `dbPath` with SQLite's online backup (consistent even while
// another computer writes) into `folder` unless a copy for `today` is there, then deletes
// this clinic's copies beyond the newest kBackupsKept. A clinic on a server is copied into a
// clinic file (data/clinic_transfer.h: one consistent view, checked row by row), named after
// its database and tagged by its URL. The clinic file is only read. A
// failure is written to the diagnostic log ("Clinic backup failed: ") and returned; it does
// not throw.
BackupResult backupIfDue(const QString &dbPath, const QString &folder, const QDate &today);

// This clinic's copies in `folder`, newest first.
QStringList backupsOf(const QString &dbPath, const QString &folder);

struct RestoreResult {
    QString backup;      // the copy put in place
    QString keptDamaged; // where the damaged file was moved
};

// Puts the newest of this clinic file's copies in `folder` that passes SQLite's quick check
// back in place of the file at `dbPath`. The damaged file, and a journal beside it, are not
// deleted: they are renamed to "<name>.damaged-<yyyyMMdd-HHmmss>.db" (and "...-journal")
// beside it. The copy is first written beside the clinic file and then renamed into place.
// A clinic kept read-only (db::keepReadOnly) is released. Throws DbError: NotFound when no
// sound copy exists, FileAccess when a file cannot be moved or written.
RestoreResult restoreNewestBackup(const QString &dbPath, const QString &folder, const QDateTime &now);

} // namespace kavoru::data
