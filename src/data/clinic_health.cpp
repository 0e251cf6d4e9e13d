#include "data/clinic_health.h"

#include "core/seams.h"

#include <sqlite3.h>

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

    sqlite3_stmt *statement = nullptr;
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
    else if (lines == QStringList{QStringLiteral("ok")})
        report = {HealthReport::Status::Ok, lines.first()};
    else
        report = {HealthReport::Status::Damaged, lines.join(u'\n')};
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return report;
}

} // namespace kavoru::data
