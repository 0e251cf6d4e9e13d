#pragma once

#include "data/password_record.h"
#include "data/sqlite_connection.h"

#include <QString>

namespace kavoru {

// The clinic database: preparing the engine, opening a clinic file (creating its folder, file
// and schema when missing), checking a login, and password records. Every operation may be
// called from any thread; screens call them through runInBackground.
class DatabaseHelper
{
public:
    DatabaseHelper() = delete;

    static constexpr const char *kDefaultDataFolderName = "Velmora_Clinic_Data";
    static constexpr const char *kDefaultDatabaseFileName = "velmora_clinic_management.db";

    // Prepares the SQLite engine once per process; later calls do nothing.
    static void ensureFfiInitialized();
    // How many times the engine was actually prepared (1 after any number of calls).
    static int engineInitializations();

    // Opens the clinic file at `path`, creating the folder chain, the file, the seven tables
    // and schema version 1 as needed. Throws DbError.
    static db::Connection openClinicDatabase(const QString &path);

    // Links every prescription without a patient that has a name to a patient: the one patient
    // of exactly that name, or else a new patient for that name (spellings are never guessed
    // alike, namesakes never joined). Run inside the caller's transaction, on a clinic that
    // has its patients (a clinic's first open, an import, a generator). Throws DbError.
    static void linkPrescriptionsToPatients(db::Connection &connection);

    // Opens an existing clinic file without touching its schema. Throws DbError.
    static db::Connection openDatabase(const QString &path);

    // True when `username` (exact, case matters) and `password` match the profile in the
    // clinic at `path`, false when they do not. Every other outcome throws a DbError whose
    // cause tells it apart: a missing file (CannotOpen), an empty one (EmptyFile), a damaged
    // file or one that is no database (Damaged), a database that is not a clinic
    // (NotAClinic), a clinic lacking a column (MissingColumn), a file another computer holds
    // beyond the retry budget (Busy). Nothing is created or written, except that an old
    // plain-text password that matches is replaced by a record. A mismatch is only reported
    // after the file passed SQLite's quick check: a damaged profile table is not a wrong
    // password.
    static bool checkLogin(const QString &path, const QString &username, const QString &password);

    // Throws the DbError checkLogin() would for a file that is no readable clinic (missing,
    // empty, damaged, not a clinic); returns when it is one. Only reads.
    static void checkIsClinic(const QString &path);

    // checkLogin() with every failure logged and given as false.
    static bool verifyLogin(const QString &path, const QString &username, const QString &password);

    static QString hashPassword(const QString &password) { return password::hashPassword(password); }
    static password::Check verifyPassword(const QString &password, const QString &stored)
    {
        return password::verifyPassword(password, stored);
    }
};

} // namespace kavoru
