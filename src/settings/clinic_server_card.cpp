/*
 * Builds a card with one button, chosen by whether the open clinic's path names a server: a clinic
 * file is copied to a server, a server clinic is written to a file. For a move, askForServer
 * collects the details and settles the server's certificate before moveTo starts the copy;
 * saveAsFile asks only for a file name. Both copies run in the background and report their row
 * counts through a shared Progress, which a dialog reads on a timer. m_working allows one copy at
 * a time, and each ending clears it before transferFinished is emitted.
 */
#include "settings/clinic_server_card.h"

#include "core/async.h"
#include "core/log.h"
#include "core/recent_databases.h"
#include "core/server_address.h"
#include "core/translations.h"
#include "data/clinic_transfer.h"
#include "data/connection.h"
#include "data/pg_connection.h"
#include "data/server_credentials.h"
#include "settings/settings_widgets.h"
#include "widgets/file_dialogs.h"
#include "widgets/icon_text_button.h"
#include "widgets/message_dialog.h"
#include "widgets/server_connect_dialog.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace kavoru::ui {
namespace {

// The rows a copy has done and has to do, written by the worker and read by the UI thread.
struct Progress {
    // The worker stores total before done, and the timer skips its update while total is still 0,
    // so the count is not divided by zero.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
};

// A dialog that shows a copy's progress until it is closed by its owner; it cannot be closed
// by the doctor while the copy runs (a half-finished copy is rolled back anyway).
QDialog *progressDialog(QWidget *parent, const char *titleKey, const std::shared_ptr<Progress> &progress)
{
    // The flags leave a title bar without a close button. WA_DeleteOnClose destroys the dialog
    // once its owner closes it, which is why callers hold it in a QPointer.
    auto *dialog = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("clinicTransferDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    setStyleClass(dialog, "dialog");
    dialog->setWindowTitle(i18n::tr(titleKey));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(12);
    auto *title = new QLabel(i18n::tr(titleKey), dialog);
    setStyleClass(title, "title");
    auto *bar = new QProgressBar(dialog);
    bar->setObjectName(QStringLiteral("transferProgressBar"));
    bar->setAccessibleName(i18n::tr(titleKey));
    // An empty range makes the bar show plain activity until the number of rows is known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    auto *rows = new QLabel(dialog);
    rows->setObjectName(QStringLiteral("transferRowsLabel"));
    setStyleClass(rows, "muted");
    layout->addWidget(title);
    layout->addWidget(bar);
    layout->addWidget(rows);
    auto *timer = new QTimer(dialog);
    // The lambda holds its own share of progress, so the counts outlive the worker; the timer
    // belongs to the dialog and ends with it.
    QObject::connect(timer, &QTimer::timeout, dialog, [bar, rows, progress] {
        const qint64 total = progress->total;
        const qint64 done = progress->done;
        if (total <= 0)
            return;
        // The range is a fixed 1000 steps, so row counts beyond an int still fit. Multiplying
        // before dividing keeps the fraction: 250 of 2000 rows gives 250 * 1000 / 2000 = 125,
        // where dividing first would give 0.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(done * 1000 / total));
        rows->setText(i18n::tr("rows_progress").arg(QLocale().toString(done), QLocale().toString(total)));
    });
    timer->start(100);
    dialog->open();
    return dialog;
}

qint64 rowsOf(const data::TransferOutcome &outcome)
{
    qint64 rows = 0;
    for (const data::TableCheck &check : outcome.source)
        rows += check.rows;
    return rows;
}

// What a copy that ended without an error tells the doctor when it did not go through.
QString refusal(const data::TransferOutcome &outcome)
{
    // Callers ask only when the kind is not Copied; whatever the two tests do not match is told as
    // a mismatch in outcome.table.
    if (outcome.kind == data::TransferOutcome::Kind::TargetNotEmpty)
        return i18n::tr("move_target_not_empty").arg(outcome.table);
    if (outcome.kind == data::TransferOutcome::Kind::TargetHoldsOtherData)
        return i18n::tr("move_target_foreign").arg(outcome.table);
    return i18n::tr("move_mismatch").arg(outcome.table);
}

} // namespace

ClinicServerCard::ClinicServerCard(const QString &dbPath, QWidget *parent)
    : QFrame(parent)
    , m_dbPath(dbPath)
{
    setObjectName(QStringLiteral("clinicServerCard"));
    setStyleClass(this, "card");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(10);
    layout->addWidget(settingswidgets::heading("clinic_server_card_title", this, "cardTitle"));
    m_description = new QLabel(this);
    m_description->setTextFormat(Qt::PlainText); // holds the server's address as typed
    m_description->setObjectName(QStringLiteral("clinicServerDescription"));
    m_description->setWordWrap(true);
    setStyleClass(m_description, "muted");
    layout->addWidget(m_description);

    // Decided once here: the icon, object name, slot and texts all follow from it, so a card made
    // for a clinic file does not offer the export.
    const bool server = db::isServerPath(dbPath);
    auto *action = new IconTextButton(server ? QStringLiteral("download") : QStringLiteral("dns"), colors::navy, this);
    action->setObjectName(server ? QStringLiteral("exportClinicFileButton") : QStringLiteral("moveToServerButton"));
    action->setCursor(Qt::PointingHandCursor);
    action->setMinimumHeight(38);
    action->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_action = action;
    layout->addWidget(action, 0, Qt::AlignLeading);
    connect(action, &QPushButton::clicked, this,
            server ? &ClinicServerCard::saveAsFile : &ClinicServerCard::askForServer);

    i18n::bind(this, [this, action, server] {
        // withoutPassword keeps a password held in the path off the screen, and the isolation
        // keeps the address in reading order inside right-to-left text.
        m_description->setText(
            server ? i18n::tr("clinic_server_card_server_desc").arg(i18n::isolateLeftToRight(withoutPassword(m_dbPath)))
                   : i18n::tr("clinic_server_card_file_desc"));
        action->setLabel(i18n::tr(server ? "export_clinic_file_btn" : "move_to_server_title"));
        action->setMinimumWidth(action->layout()->sizeHint().width());
    });
}

void ClinicServerCard::askForServer()
{
    if (m_working)
        return;
    auto *dialog = new ServerConnectDialog(ServerConnectDialog::Purpose::Move, this);
    // Until the credential store answers, the dialog says the password is asked for each time.
    dialog->setPasswordKept(false);
    db::passwordVault().checkWorks(dialog, [dialog](bool works) { dialog->setPasswordKept(works); });
    connect(dialog, &ServerConnectDialog::connectRequested, this, [this, dialog](const ServerAddress &address) {
        // No question is needed when the address does not pin a certificate or when one is already
        // trusted for this host and port; other addresses go through the fingerprint below.
        if (!address.pinsCertificate || db::trustedServerCertificate(address.host, address.port)) {
            moveTo(dialog, address);
            return;
        }
        // The server's own certificate is shown and trusted first, before any password goes.
        dialog->setBusy(true);
        // The dialog may be gone when the fingerprint arrives, and then nothing is trusted or
        // copied. The address is captured by value because the signal's reference does not last
        // until the callback.
        QPointer<ServerConnectDialog> asked(dialog);
        runInBackground(
            this, [url = address.url()] { return db::fetchServerCertificate(url); },
            [this, asked, address](const QString &fingerprint) {
                if (!asked)
                    return;
                asked->setBusy(false);
                asked->askToTrustCertificate(fingerprint,
                                             [this, asked, address, fingerprint] {
                                                 db::trustServerCertificate(address.host, address.port, fingerprint);
                                                 if (asked)
                                                     moveTo(asked, address);
                                             },
                                             {});
            },
            [asked](const Failure &failure) {
                diagnostics::logError(QStringLiteral("Clinic server certificate not read: "), failure.details);
                if (!asked)
                    return;
                asked->setBusy(false);
                asked->showError(failure.messageWithDetails());
            });
    });
    dialog->open();
}

// Runs the whole copy once the details are settled. Every ending goes through finish, and the
// three results differ in what they do with the password and where they show their message.
void ClinicServerCard::moveTo(ServerConnectDialog *dialog, const ServerAddress &address)
{
    const QString url = address.url();
    const QString password = address.password;
    // The copy receives the URL and no separate password, so the typed one is registered under
    // that URL before the worker starts. An empty field drops one remembered earlier, so it is not
    // carried into this attempt.
    if (password.isEmpty())
        db::forgetServerPassword(url);
    else
        db::rememberServerPassword(url, password);
    m_working = true;
    dialog->setBusy(true);
    auto progress = std::make_shared<Progress>();
    QPointer<QDialog> shown = progressDialog(this, "move_progress_title", progress);
    QPointer<ServerConnectDialog> asked(dialog);
    const QString from = m_dbPath;
    const QString name = address.displayName();
    // Clears m_working first, so a listener of transferFinished already sees isWorking() as false.
    // The details dialog is accepted only on success; after a failure it stays open and becomes
    // usable again.
    auto finish = [this, shown, asked](bool succeeded) {
        m_working = false;
        if (shown)
            shown->close();
        if (asked) {
            asked->setBusy(false);
            if (succeeded)
                asked->accept();
        }
        emit transferFinished(succeeded);
    };
    runInBackground(
        this,
        [from, url, name, progress] {
            const data::TransferOutcome outcome = data::copyClinic(from, url, [progress](qint64 done, qint64 total) {
                progress->total = total;
                progress->done = done;
            });
            // Only a clinic that was copied is added to the recent ones; a refused copy leaves
            // that list as it was.
            if (outcome.kind == data::TransferOutcome::Kind::Copied)
                recent::addRecentDatabase(name, url);
            return outcome;
        },
        [this, finish, asked, url, password](const data::TransferOutcome &outcome) {
            // A refused copy is an ordinary outcome, such as a target that is not empty, and comes
            // here rather than to the failure callback.
            if (outcome.kind != data::TransferOutcome::Kind::Copied) {
                diagnostics::logError(QStringLiteral("Clinic not moved: "), refusal(outcome));
                if (asked)
                    asked->showError(refusal(outcome));
                finish(false);
                return;
            }
            // Written only after the copy went through, so a mistyped password does not reach the
            // vault.
            if (!password.isEmpty())
                db::passwordVault().write(url, password);
            finish(true);
            MessageDialog::show(this, MessageDialog::Kind::Success, i18n::tr("move_done_title"),
                                i18n::tr("move_done_msg").arg(QLocale().toString(rowsOf(outcome))));
        },
        [this, finish, asked, url](const Failure &failure) {
            diagnostics::logError(QStringLiteral("Clinic not moved: "), failure.details);
            // Only a refused login discards the remembered password; after other failures it is
            // kept for the next attempt.
            if (failure.cause == FailureCause::AccessDenied)
                db::forgetServerPassword(url);
            // The error goes into the details dialog, where the entries can be corrected, or into
            // a message of its own if that dialog has gone.
            if (asked)
                asked->showError(failure.messageWithDetails());
            else
                MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("move_failed_title"),
                                    failure.messageWithDetails());
            finish(false);
        });
}

void ClinicServerCard::saveAsFile()
{
    if (m_working)
        return;
    const std::optional<ServerAddress> server = ServerAddress::fromUrl(m_dbPath);
    // A server database called herat suggests herat.db; a path that does not parse as a server
    // address falls back to clinic.db.
    const QString suggested = (server ? server->database : QStringLiteral("clinic")) + QStringLiteral(".db");
    filedialogs::saveFile(
        this, i18n::tr("export_clinic_file_btn"), suggested, {QStringLiteral("db")}, [this](const QString &chosen) {
            // An empty name means no file was chosen. m_working is tested again because another
            // copy may have started while the file dialog was open.
            if (chosen.isEmpty() || m_working)
                return;
            m_working = true;
            auto progress = std::make_shared<Progress>();
            QPointer<QDialog> shown = progressDialog(this, "export_progress_title", progress);
            const QString from = m_dbPath;
            auto finish = [this, shown](bool succeeded) {
                m_working = false;
                if (shown)
                    shown->close();
                emit transferFinished(succeeded);
            };
            runInBackground(
                this,
                [from, chosen, progress] {
                    return data::writeClinicFile(from, chosen, [progress](qint64 done, qint64 total) {
                        progress->total = total;
                        progress->done = done;
                    });
                },
                [this, finish, chosen](const data::TransferOutcome &outcome) {
                    const bool copied = outcome.kind == data::TransferOutcome::Kind::Copied;
                    // Closes the progress dialog and emits the signal before either message opens.
                    finish(copied);
                    if (!copied) {
                        MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("export_failed_title"),
                                            refusal(outcome));
                        return;
                    }
                    MessageDialog::show(this, MessageDialog::Kind::Success, i18n::tr("export_done_title"),
                                        i18n::tr("export_done_msg").arg(QLocale().toString(rowsOf(outcome))) + u'\n'
                                            + i18n::isolateLeftToRight(QFileInfo(chosen).absoluteFilePath()));
                },
                [this, finish](const Failure &failure) {
                    diagnostics::logError(QStringLiteral("Clinic file not written: "), failure.details);
                    finish(false);
                    MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("export_failed_title"),
                                        failure.messageWithDetails());
                });
        });
}

} // namespace kavoru::ui
