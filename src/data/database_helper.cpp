#include "data/database_helper.h"

#include "core/log.h"
#include "core/seams.h"
#include "data/clinic_backup.h"
#include "data/clinic_health.h"
#include "data/row_check.h"
#include "data/schema.h"
#include "data/search_index.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <QSet>

#include <atomic>
#include <mutex>

namespace kavoru {
namespace {
std::once_flag engineOnce;
std::atomic<int> engineCount{0};
} // namespace

void DatabaseHelper::ensureFfiInitialized()
{
    std::call_once(engineOnce, [] {
        sqlite3_initialize();
        ++engineCount;
    });
}

int DatabaseHelper::engineInitializations()
{
    return engineCount.load();
}

namespace {

// A clinic of a schema newer than this program's: logged, and only read from now on.
void markNewer(const QString &path)
{
    diagnostics::logError(QStringLiteral("Clinic of a newer schema, opened read-only: "),
                          db::isServerPath(path) ? QStringLiteral("a server database") : path);
    db::markNewerSchema(path);
}

// The patients' table and the prescriptions' patient column with their indexes, where a clinic
// lacks them; then every prescription without a patient that has a name is linked to one. A
// name with exactly one patient of that exact name (as stored: case, spaces and letters) goes
// to that patient; any other name gets one new patient for its prescriptions: spellings are
// never guessed alike, and namesakes are never joined (the Patients screen offers the merges
// for the doctor to confirm). Runs inside the schema step's transaction; a clinic written by a
// program of version 1 since the last open gets its new prescriptions linked here.
void migratePatients(db::Connection &connection)
{
    const bool server = connection.engine() == db::Engine::PostgreSQL;
    connection.exec(server ? schema::pg::kCreatePatients : schema::kCreatePatients);
    connection.exec(schema::kCreatePatientsNameIndex);
    if (!schema::hasColumn(connection, QStringLiteral("prescriptions"), QStringLiteral("patient_id")))
        connection.exec(server ? schema::pg::kAddPrescriptionPatient : schema::kAddPrescriptionPatient);
    connection.exec(schema::kCreatePrescriptionPatientIndex);

    DatabaseHelper::linkPrescriptionsToPatients(connection);
}

// A copy of a clinic about to get its patients for the first time, made before the step (the
// day's backup, data/clinic_backup.h). A copy that cannot be made is logged; the step only
// adds, so it goes on.
void backupBeforePatients(db::Connection &connection, const QString &path)
{
    if (connection.hasTable(QStringLiteral("patients")) || !connection.hasTable(QStringLiteral("prescriptions"))
        || connection.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions")) == 0)
        return;
    const data::BackupResult backup = data::backupIfDue(path, data::backupsFolder(), seams::now().date());
    if (backup.outcome == data::BackupResult::Outcome::Failed)
        diagnostics::logError(QStringLiteral("No copy before the patients were added: "), backup.error);
}

// The schema step of a server database, as a file's: the tables when the version is 0, then
// version 1, under an advisory lock so two computers starting at once do not both create them.
// A database whose schema is in place is only read (a user without the right to create
// tables can work in it).
void ensureServerSchema(db::Connection &connection, const QString &path)
{
    auto storedVersion = [&] {
        return connection.hasTable(QStringLiteral("clinic_schema"))
                   ? connection.scalar(QStringLiteral("SELECT MAX(version) FROM clinic_schema"))
                   : 0;
    };
    const qint64 seen = storedVersion();
    if (seen > schema::kSchemaVersion) {
        markNewer(path);
        return;
    }
    if (seen == schema::kSchemaVersion && connection.hasTable(QStringLiteral("prescription_items")))
        return;
    if (seen > 0)
        backupBeforePatients(connection, path);
    bool newer = false;
    db::retryWhileBusy([&] {
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        if (!connection.hasTable(QStringLiteral("clinic_schema")))
            connection.exec(schema::pg::kCreateSchemaVersion);
        const qint64 version = connection.scalar(QStringLiteral("SELECT MAX(version) FROM clinic_schema"));
        newer = version > schema::kSchemaVersion;
        if (newer)
            return; // made newer by another computer meanwhile: nothing is written
        if (version == 0) {
            for (const QLatin1StringView statement : schema::pg::kCreationStep)
                connection.exec(statement);
        }
        if (!connection.hasTable(QStringLiteral("prescription_items")))
            connection.exec(schema::pg::kCreatePrescriptionItems);
        if (version < schema::kSchemaVersion)
            migratePatients(connection);
        if (version != schema::kSchemaVersion) {
            connection.exec(QStringLiteral("DELETE FROM clinic_schema"));
            connection.exec(
                QStringLiteral("INSERT INTO clinic_schema (version) VALUES (%1)").arg(schema::kSchemaVersion));
        }
        transaction.commit();
    });
    if (newer)
        markNewer(path);
}

// The index of the patients' histories, on a clinic whose prescriptions table lacks it. Only
// the history's speed depends on it: a user who may not create it (a read-only share, a server
// user without the right) works on without it.
void ensurePatientHistoryIndex(db::Connection &connection)
{
    try {
        if (connection.engine() == db::Engine::PostgreSQL && connection.hasTable(QString(schema::kPatientHistoryIndex)))
            return; // to_regclass also names indexes
        db::retryWhileBusy([&] {
            if (connection.hasTable(QStringLiteral("prescriptions")))
                connection.exec(schema::kCreatePatientHistoryIndex);
        });
    } catch (const DbError &error) {
        diagnostics::logError(QStringLiteral("The patients' history index could not be made: "), error.message());
    }
}

std::mutex stampMutex;
QSet<QString> stampsRefused;

// The change stamps of the edited tables, on a clinic that lacks them. Only the "when" of a
// change made on another computer depends on them: a user who may not alter the tables (a
// read-only share, a server user with the daily grants) works on without them; that is
// logged once and not tried again in this process. A clinic that is busy gets them at a
// later open.
void ensureChangeStamps(db::Connection &connection, const QString &path)
{
    {
        const std::lock_guard lock(stampMutex);
        if (stampsRefused.contains(path))
            return;
    }
    try {
        if (!db::hasChangeStamps(connection))
            db::addChangeStamps(connection);
    } catch (const DbError &error) {
        if (error.isBusy())
            return;
        {
            const std::lock_guard lock(stampMutex);
            stampsRefused.insert(path);
        }
        diagnostics::logError(QStringLiteral("The change stamps could not be added: "), error.message());
    }
}

std::mutex designColumnMutex;
QSet<QString> designColumnRefused;

// The column of the design a prescription was printed on, on a clinic whose prescriptions
// lack it. Only Print again depends on it (a prescription without it prints on the chosen
// design): a user who may not alter the table works on without it; that is logged once and
// not tried again in this process. A clinic that is busy gets it at a later open.
void ensurePrescriptionDesign(db::Connection &connection, const QString &path)
{
    {
        const std::lock_guard lock(designColumnMutex);
        if (designColumnRefused.contains(path))
            return;
    }
    try {
        if (!connection.hasTable(QStringLiteral("prescriptions"))
            || schema::hasColumn(connection, QLatin1StringView("prescriptions"), schema::kPrescriptionDesign))
            return;
        // One try, as for the stamps: altering a table waits for every transaction using it.
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        if (!schema::hasColumn(connection, QLatin1StringView("prescriptions"), schema::kPrescriptionDesign))
            connection.exec(schema::kAddPrescriptionDesign);
        transaction.commit();
    } catch (const DbError &error) {
        if (error.isBusy())
            return;
        {
            const std::lock_guard lock(designColumnMutex);
            designColumnRefused.insert(path);
        }
        diagnostics::logError(QStringLiteral("The prescriptions' design column could not be added: "), error.message());
    }
}

} // namespace

db::Connection DatabaseHelper::openClinicDatabase(const QString &path)
{
    ensureFfiInitialized();
    if (path.trimmed().isEmpty())
        throw DbError(QStringLiteral("no database path given"), FailureCause::CannotOpen);

    if (db::isServerPath(path)) {
        db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
        ensureServerSchema(connection, path);
        if (db::isNewerSchema(path)) {
            connection.close();
            return db::Connection::open(path, db::Connection::Mode::OpenExisting);
        }
        ensurePatientHistoryIndex(connection);
        ensureChangeStamps(connection, path);
        ensurePrescriptionDesign(connection, path);
        return connection;
    }

    // A damaged file kept read-only is only read: no folder, no schema step.
    if (db::isKeptReadOnly(path))
        return db::Connection::open(path, db::Connection::Mode::OpenExisting);

    const QString local = seams::toLocalPath(path);
    const QFileInfo info(local);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw DbError(QStringLiteral("cannot create the folder ") + folder, FailureCause::CannotOpen);
    if (info.isDir())
        throw DbError(QStringLiteral("the path is a folder, not a database file: ") + path, FailureCause::CannotOpen);

    db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenOrCreate);
    const qint64 seen = connection.scalar(QStringLiteral("PRAGMA user_version"));
    if (seen > 0 && seen < schema::kSchemaVersion)
        backupBeforePatients(connection, path);
    bool newer = false;
    // Another computer writing the file must not make the open fail: the step is retried.
    db::retryWhileBusy([&] {
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        const qint64 version = connection.scalar(QStringLiteral("PRAGMA user_version"));
        newer = version > schema::kSchemaVersion;
        if (newer)
            return; // rolled back: nothing is written
        if (version == 0) {
            for (const QLatin1StringView statement : schema::kCreationStep)
                connection.exec(statement);
            search::createForNewClinic(connection);
        }
        // A clinic file written by an older program may lack this table.
        connection.exec(schema::kCreatePrescriptionItems);
        if (version < schema::kSchemaVersion)
            migratePatients(connection);
        if (version != schema::kSchemaVersion)
            connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::kSchemaVersion));
        transaction.commit();
    });
    if (newer) {
        markNewer(path);
        connection.close();
        return db::Connection::open(path, db::Connection::Mode::OpenExisting);
    }
    ensurePatientHistoryIndex(connection);
    ensureChangeStamps(connection, path);
    ensurePrescriptionDesign(connection, path);
    search::ensureOnOpen(connection, path);
    return connection;
}

void DatabaseHelper::linkPrescriptionsToPatients(db::Connection &connection)
{
    db::Statement add =
        connection.prepare(QStringLiteral("INSERT INTO patients (name, created_at) "
                                          "SELECT p.patient_name, ? FROM prescriptions p "
                                          "WHERE p.patient_id IS NULL AND TRIM(p.patient_name) <> '' "
                                          "AND (SELECT COUNT(*) FROM patients q WHERE q.name = p.patient_name) <> 1 "
                                          "GROUP BY p.patient_name ORDER BY MIN(p.id)"));
    add.bind(1, seams::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    add.run();
    const bool added = connection.changes() > 0;
    // The newest patient of the name: the one just made for an ambiguous name.
    connection.exec(QStringLiteral("UPDATE prescriptions SET patient_id = "
                                   "(SELECT MAX(q.id) FROM patients q WHERE q.name = prescriptions.patient_name) "
                                   "WHERE patient_id IS NULL AND TRIM(patient_name) <> ''"));
    if (added)
        connection.exec(QStringLiteral("UPDATE patients SET file_number = CAST(id AS TEXT) WHERE file_number IS NULL"));
}

db::Connection DatabaseHelper::openDatabase(const QString &path)
{
    ensureFfiInitialized();
    return db::Connection::open(path, db::Connection::Mode::OpenExisting);
}

namespace {

// The id of the profile that `username` and `password` match, -1 when none does; sets
// `wasPlainText` for an old plain-text password.
qint64 matchingProfile(db::Connection &connection, const QString &username, const QString &password, bool &wasPlainText)
{
    db::Statement select =
        connection.prepare(QStringLiteral("SELECT id, password FROM doctor_profile WHERE username = ? ORDER BY id"));
    select.bind(1, username);
    while (select.step()) {
        const password::Check check = password::verifyPassword(password, select.text(1));
        if (check.matches) {
            wasPlainText = check.wasPlainText;
            return select.integer(0);
        }
    }
    return -1;
}

// A clinic file that can be read at all: there, not empty, not a folder.
void requireClinicFile(const QString &path)
{
    const QFileInfo info(seams::toLocalPath(path));
    if (!info.exists())
        throw DbError(QStringLiteral("no file at ") + path, FailureCause::CannotOpen);
    if (info.isDir())
        throw DbError(QStringLiteral("the path is a folder, not a database file: ") + path, FailureCause::CannotOpen);
    if (info.size() == 0)
        throw DbError(QStringLiteral("the file is empty (0 bytes): ") + path, FailureCause::EmptyFile);
}

} // namespace

void DatabaseHelper::checkIsClinic(const QString &path)
{
    ensureFfiInitialized();
    if (db::isServerPath(path))
        return;
    requireClinicFile(path);
    db::retryWhileBusy([&] {
        db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
        connection.exec(QStringLiteral("PRAGMA query_only = 1"));
        if (!connection.hasTable(QStringLiteral("doctor_profile")))
            throw DbError(QStringLiteral("no doctor_profile table in ") + path, FailureCause::NotAClinic);
    });
}

bool DatabaseHelper::checkLogin(const QString &path, const QString &username, const QString &password)
{
    ensureFfiInitialized();
    const bool server = db::isServerPath(path);
    if (!server)
        requireClinicFile(path);
    qint64 matchingId = -1;
    bool wasPlainText = false;
    // The whole check is retried while another computer holds the file.
    db::retryWhileBusy([&] {
        // A server clinic gets its schema as before. A file is only read here (a hot journal
        // left by a crash is still rolled back, as any connection would).
        db::Connection connection =
            server ? openClinicDatabase(path) : db::Connection::open(path, db::Connection::Mode::OpenExisting);
        if (!server)
            connection.exec(QStringLiteral("PRAGMA query_only = 1"));
        if (!server && !connection.hasTable(QStringLiteral("doctor_profile")))
            throw DbError(QStringLiteral("no doctor_profile table in ") + path, FailureCause::NotAClinic);
        wasPlainText = false;
        matchingId = matchingProfile(connection, username, password, wasPlainText);
    });
    if (matchingId < 0) {
        if (!server) {
            const data::HealthReport health = data::quickCheck(path);
            if (health.status == data::HealthReport::Status::Damaged)
                throw DbError(health.text, FailureCause::Damaged);
        }
        return false;
    }
    if (wasPlainText && !db::isKeptReadOnly(path)) {
        // The credentials are right; a file that cannot be written (a read-only share) keeps
        // its old value and the login still succeeds.
        try {
            db::Connection connection = db::Connection::open(path, db::Connection::Mode::OpenExisting);
            db::writeTransaction(connection, [&](db::Connection &c) {
                db::Statement update = c.prepare(QStringLiteral("UPDATE doctor_profile SET password = ? WHERE id = ?"));
                update.bind(1, password::hashPassword(password)).bind(2, matchingId);
                update.run();
            });
        } catch (const std::exception &e) {
            diagnostics::logError(QStringLiteral("Password upgrade failed: "), QString::fromUtf8(e.what()));
        }
    }
    return true;
}

bool DatabaseHelper::verifyLogin(const QString &path, const QString &username, const QString &password)
{
    try {
        return checkLogin(path, username, password);
    } catch (const std::exception &e) {
        diagnostics::logError(QStringLiteral("Login check failed: "), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace kavoru
