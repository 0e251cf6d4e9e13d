#include "data/clinic_health.h"

#include "core/seams.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QStringList>

namespace kavoru::data {
namespace {

constexpr int kHealthBusyTimeoutMs = 5000;

bool meansDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

HealthReport failure(sqlite3 *db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return {meansDamage(rc) ? HealthReport::Status::Damaged : HealthReport::Status::Unknown, message};
}

qint64 pragmaNumber(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// A file cut short (a copy or a write that did not end): the check reads a missing end of a
// page as zeros, which it cannot tell from data, when the page holds no structure (the end
// of a search index's data). Its pages are all there in a sound file. Empty when they are.
QString missingTail(sqlite3 *db, const QString &dbPath)
{
    const qint64 pages = pragmaNumber(db, "PRAGMA page_count");
    const qint64 pageSize = pragmaNumber(db, "PRAGMA page_size");
    const qint64 size = QFileInfo(seams::toLocalPath(dbPath)).size();
    if (pages < 0 || pageSize <= 0 || size >= pages * pageSize)
        return {};
    // Worded as SQLite words the damage it sees itself.
    return QStringLiteral("database disk image is malformed: the file ends %1 bytes before the end of its last page "
                          "(%2 pages of %3 bytes)")
        .arg(pages * pageSize - size)
        .arg(pages)
        .arg(pageSize);
}

} // namespace

HealthReport quickCheck(const QString &dbPath)
{
    sqlite3 *db = nullptr;
    const QByteArray path = seams::toLocalPath(dbPath).toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        HealthReport report = failure(db, rc);
        sqlite3_close(db);
        return report;
    }
    sqlite3_busy_timeout(db, kHealthBusyTimeoutMs);

    // One read transaction: the file's size is compared with its pages as the check saw them.
    rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    QStringList lines;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    HealthReport report;
    if (rc != SQLITE_DONE)
        report = failure(db, rc);
    else if (lines != QStringList{QStringLiteral("ok")})
        report = {HealthReport::Status::Damaged, lines.join(u'\n')};
    else if (const QString cut = missingTail(db, dbPath); !cut.isEmpty())
        report = {HealthReport::Status::Damaged, cut};
    else
        report = {HealthReport::Status::Ok, lines.first()};
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return report;
}

} // namespace kavoru::data
