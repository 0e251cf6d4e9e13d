#include "data/database_helper.h"

#include "core/log.h"
#include "core/seams.h"
#include "data/clinic_health.h"
#include "data/row_check.h"
#include "data/schema.h"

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

// The schema step of a server database, as a file's: the tables when the version is 0, then
// version 1, under an advisory lock so two computers starting at once do not both create them.
// A database whose schema is in place is only read (a user without the right to create
// tables can work in it).
void ensureServerSchema(db::Connection &connection)
{
    auto schemaReady = [&] {
        return connection.hasTable(QStringLiteral("clinic_schema"))
               && connection.scalar(QStringLiteral("SELECT MAX(version) FROM clinic_schema")) == schema::kSchemaVersion
               && connection.hasTable(QStringLiteral("prescription_items"));
    };
    if (schemaReady())
        return;
    db::retryWhileBusy([&] {
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        if (!connection.hasTable(QStringLiteral("clinic_schema")))
            connection.exec(schema::pg::kCreateSchemaVersion);
        const qint64 version = connection.scalar(QStringLiteral("SELECT MAX(version) FROM clinic_schema"));
        if (version == 0) {
            for (const QLatin1StringView statement : schema::pg::kCreationStep)
                connection.exec(statement);
        }
        if (version != schema::kSchemaVersion) {
            connection.exec(QStringLiteral("DELETE FROM clinic_schema"));
            connection.exec(
                QStringLiteral("INSERT INTO clinic_schema (version) VALUES (%1)").arg(schema::kSchemaVersion));
        }
        if (!connection.hasTable(QStringLiteral("prescription_items")))
            connection.exec(schema::pg::kCreatePrescriptionItems);
        transaction.commit();
    });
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
        ensureServerSchema(connection);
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
    // Another computer writing the file must not make the open fail: the step is retried.
    db::retryWhileBusy([&] {
        db::Transaction transaction(connection, db::Transaction::Kind::Exclusive);
        const qint64 version = connection.scalar(QStringLiteral("PRAGMA user_version"));
        if (version == 0) {
            for (const QLatin1StringView statement : schema::kCreationStep)
                connection.exec(statement);
        }
        if (version != schema::kSchemaVersion)
            connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::kSchemaVersion));
        transaction.commit();
    });
    // A clinic file written by an older program may lack this table.
    db::retryWhileBusy([&] { connection.exec(schema::kCreatePrescriptionItems); });
    ensurePatientHistoryIndex(connection);
    ensureChangeStamps(connection, path);
    ensurePrescriptionDesign(connection, path);
    return connection;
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
