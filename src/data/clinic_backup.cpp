/*
 * Makes one dated copy of a clinic per day and puts the newest usable copy back when the clinic
 * file is damaged. Copies are found again purely by name: a key built from the clinic's path, then
 * the day, so making, listing, rotating and restoring must all derive that key the same way. A
 * file clinic is copied through SQLite's backup calls and a server clinic through writeClinicFile.
 * In both directions the data is first written under a temporary name, and old copies are rotated
 * out only once the new one is in place.
 */
#include "data/clinic_backup.h"

#include "core/log.h"
#include "core/seams.h"
#include "core/server_address.h"
#include "data/clinic_health.h"
#include "data/clinic_transfer.h"
#include "data/connection.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace kavoru::data {
namespace {

constexpr int kBackupBusyTimeoutMs = 5000;
constexpr int kBusyRetries = 50;
// 50 retries with 100 ms between them add up to about 5 seconds of pauses, on top of what SQLite
// itself waits under the busy timeout.
constexpr int kBusyPauseMs = 100;

// "<file name>-<path tag>", the part of a copy's name that names the clinic. A server clinic
// is named by its database and tagged by its URL.
QString clinicKey(const QString &dbPath)
{
    const std::optional<ServerAddress> server =
        db::isServerPath(dbPath) ? ServerAddress::fromUrl(dbPath) : std::nullopt;
    // Only the last extension is dropped: "north.old.db" gives "north.old".
    QString name = server ? server->database : QFileInfo(dbPath).completeBaseName();
    // Unicode word characters are kept, so accented letters survive, while a space or a slash
    // becomes an underscore: "North clinic" gives "North_clinic".
    static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]"), QRegularExpression::UseUnicodePropertiesOption);
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("clinic");
    // The path is made absolute and cleaned first, so a relative path or one with ".." in it
    // yields the same tag as the plain full path. A different tag would hide the clinic's earlier
    // copies from backupsOf.
    const QString fullPath = server ? server->url() : QDir::cleanPath(QFileInfo(dbPath).absoluteFilePath());
    const QByteArray tag = QCryptographicHash::hash(fullPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return name + u'-' + QString::fromLatin1(tag);
}

QString backupName(const QString &dbPath, const QDate &day)
{
    // The ISO date has a fixed width with the year first, so sorting names of one clinic also
    // sorts them by day. backupsOf relies on this.
    return clinicKey(dbPath) + u'-' + day.toString(Qt::ISODate) + QStringLiteral(".db");
}

QString sqliteError(sqlite3 *db, int rc)
{
    // A failed open normally still leaves a handle that holds the detailed message; only without
    // one does the text come from the code alone.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Copies the database at `source` to the new file `target` page by page. Returns an error
// text, empty on success.
QString copyDatabase(const QString &source, const QString &target)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    QString error;
    int rc = sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        error = sqliteError(from, rc);
    } else {
        sqlite3_busy_timeout(from, kBackupBusyTimeoutMs);
        rc = sqlite3_open_v2(target.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            error = sqliteError(to, rc);
    }
    if (error.isEmpty()) {
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            error = sqliteError(to, sqlite3_errcode(to));
        } else {
            // A writer on another computer holds the lock for a moment: wait and go on.
            int retries = 0;
            for (;;) {
                // The -1 asks for all remaining pages in one call, so success is SQLITE_DONE and
                // not SQLITE_OK.
                rc = sqlite3_backup_step(backup, -1);
                // The counter moves only on a busy or locked result, because the test before it
                // short-circuits. Any other result, including success, ends the loop at once.
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && retries++ < kBusyRetries) {
                    QThread::msleep(kBusyPauseMs);
                    continue;
                }
                break;
            }
            // Needed after a failed step too: it frees the backup object, which must be gone
            // before either connection is closed.
            const int finished = sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                error = sqliteError(to, finished != SQLITE_OK ? finished : rc);
        }
    }
    // Reached on every path. Closing a null handle does nothing, and a handle from a failed open
    // still has to be closed.
    sqlite3_close(from);
    // A close error is reported only when nothing failed earlier, so the first cause is the one
    // returned.
    if (to && sqlite3_close(to) != SQLITE_OK && error.isEmpty())
        error = QStringLiteral("the copy could not be closed");
    return error;
}

void rotate(const QString &dbPath, const QString &folder)
{
    const QStringList copies = backupsOf(dbPath, folder);
    // The list is newest first, so everything from index 14 on is too old: with 16 copies, those
    // at 14 and 15 go. A copy that cannot be deleted is only logged and comes up again at the next
    // rotation.
    for (qsizetype i = kBackupsKept; i < copies.size(); ++i) {
        if (!QFile::remove(copies.at(i)))
            diagnostics::logError(QStringLiteral("Clinic backup rotation failed: "), copies.at(i));
    }
}

} // namespace

QString backupsFolder()
{
    return QDir(QFileInfo(diagnostics::logFilePath()).absolutePath()).filePath(QStringLiteral("Backups"));
}

QStringList backupsOf(const QString &dbPath, const QString &folder)
{
    const QString key = clinicKey(dbPath);
    // The wildcard below accepts anything between the key and ".db"; this pattern insists on
    // exactly a date there. The key is escaped because it may contain dots.
    const QRegularExpression pattern(
        QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}\\.db$").arg(QRegularExpression::escape(key)));
    QStringList copies;
    const QStringList names =
        QDir(folder).entryList({key + QStringLiteral("-*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        if (pattern.match(name).hasMatch())
            copies << QDir(folder).filePath(name);
    }
    return copies;
}

namespace {

BackupResult makeBackup(const QString &dbPath, const QString &folder, const QDate &today)
{
    // The outcome starts as Failed, so the early returns below need to set only the error text.
    BackupResult result;
    const QString target = QDir(folder).filePath(backupName(dbPath, today));
    if (QFileInfo::exists(target)) {
        result.outcome = BackupResult::Outcome::AlreadyDone;
        result.path = target;
        return result;
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("%1: the folder cannot be created").arg(folder);
        return result;
    }
    if (db::isServerPath(dbPath)) {
        // A server clinic's copy is a clinic file written from the server in one consistent
        // view, checked row by row.
        try {
            // No temporary name is needed here, since writeClinicFile writes to its own ".part"
            // file and renames it.
            const TransferOutcome copy = writeClinicFile(dbPath, target);
            if (copy.kind != TransferOutcome::Kind::Copied) {
                result.error = QStringLiteral("%1: the copy of the table %2 did not match")
                                   .arg(withoutPassword(dbPath), copy.table);
                return result;
            }
        } catch (const DbError &e) {
            result.error = QStringLiteral("%1: %2").arg(withoutPassword(dbPath), e.message());
            return result;
        }
        rotate(dbPath, folder);
        result.outcome = BackupResult::Outcome::Made;
        result.path = target;
        return result;
    }
    const QString source = seams::toLocalPath(dbPath);
    if (!QFileInfo(source).isFile()) {
        result.error = QStringLiteral("%1: no such file").arg(dbPath);
        return result;
    }
    // Written under a temporary name first: a copy cut short never passes for today's.
    const QString partial = target + QStringLiteral(".part");
    // A partial file left by an interrupted run would otherwise be opened and reused as the
    // target.
    QFile::remove(partial);
    const QString error = copyDatabase(source, partial);
    if (!error.isEmpty()) {
        QFile::remove(partial);
        result.error = QStringLiteral("%1: %2").arg(dbPath, error);
        return result;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        result.error = QStringLiteral("%1: the copy cannot be renamed").arg(target);
        return result;
    }
    // Rotation comes last, so a failed copy never costs an older one.
    rotate(dbPath, folder);
    result.outcome = BackupResult::Outcome::Made;
    result.path = target;
    return result;
}

} // namespace

BackupResult backupIfDue(const QString &dbPath, const QString &folder, const QDate &today)
{
    const BackupResult result = makeBackup(dbPath, folder, today);
    if (result.outcome == BackupResult::Outcome::Failed)
        diagnostics::logError(QStringLiteral("Clinic backup failed: "), result.error);
    return result;
}

} // namespace kavoru::data

namespace kavoru::data {

RestoreResult restoreNewestBackup(const QString &dbPath, const QString &folder, const QDateTime &now)
{
    if (db::isServerPath(dbPath))
        throw DbError(QStringLiteral("a server clinic is not restored from here"), FailureCause::FileAccess);
    QString sound;
    for (const QString &copy : backupsOf(dbPath, folder)) {
        // Copies are tried from the newest back, and one that could not be checked is passed over
        // just like a damaged one.
        const HealthReport report = quickCheck(copy);
        if (report.status == HealthReport::Status::Ok) {
            sound = copy;
            break;
        }
        diagnostics::logError(QStringLiteral("Backup not usable: "), copy + QStringLiteral(": ") + report.text);
    }
    if (sound.isEmpty())
        throw DbError(QStringLiteral("no sound backup of ") + dbPath + QStringLiteral(" in ") + folder,
                      FailureCause::NotFound);

    const QString local = seams::toLocalPath(dbPath);
    const QString incoming = local + QStringLiteral(".restoring");
    QFile::remove(incoming);
    // Done before the clinic file is touched: if this fails, the damaged file is still in its
    // place.
    const QString copyError = copyDatabase(sound, incoming);
    if (!copyError.isEmpty()) {
        QFile::remove(incoming);
        throw DbError(QStringLiteral("the backup could not be copied to ") + incoming + QStringLiteral(": ")
                          + copyError,
                      FailureCause::FileAccess);
    }
    const QFileInfo info(local);
    // For "north.db" the name is "north.damaged-", the time stamp, then ".db", in the same folder.
    const QString aside =
        info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".damaged-")
                                    + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".db"));
    // A clinic file that is already missing is no obstacle; the move is simply skipped.
    if (QFile::exists(local) && !QFile::rename(local, aside)) {
        QFile::remove(incoming);
        throw DbError(QStringLiteral("the damaged file could not be moved to ") + aside, FailureCause::FileAccess);
    }
    // A journal left beside the damaged file would be played into the restored one.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString journal = local + QLatin1String(suffix);
        // The journal takes the moved file's new name plus its own suffix, the pairing by which
        // SQLite finds it.
        if (QFile::exists(journal) && !QFile::rename(journal, aside + QLatin1String(suffix)))
            QFile::remove(journal);
    }
    if (!QFile::rename(incoming, local)) {
        // The damaged file goes back where it was; nothing is lost.
        QFile::rename(aside, local);
        QFile::remove(incoming);
        throw DbError(QStringLiteral("the backup could not be put in place at ") + local, FailureCause::FileAccess);
    }
    // Released only after the restored file is in place; every throw above leaves the read-only
    // state as it was.
    db::keepReadOnly(dbPath, false);
    return {sound, aside};
}

} // namespace kavoru::data
