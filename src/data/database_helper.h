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

    // Opens an existing clinic file without touching its schema. Throws DbError.
    static db::Connection openDatabase(const QString &path);

    // True when `username` (exact, case matters) and `password` match the profile in the
    // file at `path`. An old plain-text password that matches is replaced by a record.
    // Never throws: every failure gives false.
    static bool verifyLogin(const QString &path, const QString &username,
                            const QString &password);

    static QString hashPassword(const QString &password) { return password::hashPassword(password); }
    static password::Check verifyPassword(const QString &password, const QString &stored)
    {
        return password::verifyPassword(password, stored);
    }
};

} // namespace kavoru
