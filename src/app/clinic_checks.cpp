#include "app/clinic_checks.h"

#include "core/async.h"
#include "core/log.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "data/clinic_health.h"
#include "data/connection.h"
#include "data/database_helper.h"
#include "widgets/message_dialog.h"

#include <QWidget>

namespace kavoru::ui {
namespace {

struct ChecksOutcome {
    bool damaged = false;
    bool newerSchema = false; // saved by a newer program: only read
    QString newestBackup;     // when damaged: the copy to restore, empty when there is none
};

// Runs off the UI thread. A damaged file is not copied: its copy would push a sound one out.
// The clinic's schema step (the patients of an older clinic, data/database_helper.h): whether
// the clinic is of a newer schema, which is then only read.
bool isOfNewerSchema(const QString &dbPath)
{
    try {
        DatabaseHelper::openClinicDatabase(dbPath);
    } catch (const DbError &error) {
        diagnostics::logError(QStringLiteral("Clinic schema step failed: "), error.message());
    }
    return db::isNewerSchema(dbPath);
}

ChecksOutcome runChecks(const QString &dbPath, const QString &folder, const QDate &today)
{
    ChecksOutcome outcome;
    // A server checks its own storage: only the copy is made.
    if (db::isServerPath(dbPath)) {
        outcome.newerSchema = isOfNewerSchema(dbPath);
        data::backupIfDue(dbPath, folder, today);
        return outcome;
    }
    const data::HealthReport report = data::quickCheck(dbPath);
    switch (report.status) {
    case data::HealthReport::Status::Damaged: {
        diagnostics::logError(QStringLiteral("Clinic file damaged: "), dbPath + QStringLiteral(": ") + report.text);
        outcome.damaged = true;
        // Nothing more is written into it unawares: from now on it is only read.
        db::keepReadOnly(dbPath, true);
        const QStringList copies = data::backupsOf(dbPath, folder);
        if (!copies.isEmpty())
            outcome.newestBackup = copies.first();
        return outcome;
    }
    case data::HealthReport::Status::Unknown:
        diagnostics::logError(QStringLiteral("Clinic file check failed: "),
                              dbPath + QStringLiteral(": ") + report.text);
        break;
    case data::HealthReport::Status::Ok:
        break;
    }
    outcome.newerSchema = isOfNewerSchema(dbPath);
    data::backupIfDue(dbPath, folder, today);
    return outcome;
}

} // namespace

void startClinicChecks(QWidget *owner, const QString &dbPath, std::function<void()> onKeptReadOnly)
{
    const QString folder = data::backupsFolder();
    const QDate today = seams::now().date();
    runInBackground(
        owner, [dbPath, folder, today] { return runChecks(dbPath, folder, today); },
        [owner, onKeptReadOnly](const ChecksOutcome &outcome) {
            if (outcome.newerSchema)
                MessageDialog::show(owner, MessageDialog::Kind::Info, i18n::tr("clinic_newer_title"),
                                    i18n::tr("error_cause_newer_schema"));
            if (!outcome.damaged)
                return;
            if (onKeptReadOnly)
                onKeptReadOnly();
            MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("clinic_damaged_title"),
                                damagedClinicMessage(outcome.newestBackup) + u'\n'
                                    + i18n::tr("clinic_damaged_read_only_note"));
        },
        [](const Failure &failure) {
            // The clinic opens all the same; the next login checks again.
            logFailure(QStringLiteral("Clinic file check failed: "), failure);
        });
}

} // namespace kavoru::ui
