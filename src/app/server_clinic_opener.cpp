/*
 * Leads from a server address to a clinic's login or to the setup of an empty database. Both ways
 * in open the same dialog; a request from it goes to tryConnection, which settles the certificate
 * where the address pins one, and then to connectTo, which does the network work in the background
 * and emits one of the two signals. The callbacks of that background work hold the dialog through
 * a QPointer, since it may be gone when the answer comes.
 */
#include "app/server_clinic_opener.h"

#include "core/async.h"
#include "core/log.h"
#include "core/recent_databases.h"
#include "core/server_address.h"
#include "data/pg_connection.h"
#include "data/profile_store.h"
#include "data/server_credentials.h"
#include "widgets/server_connect_dialog.h"

#include <QPointer>
#include <QWidget>

namespace kavoru::ui {

// As a child of the screen, the opener is deleted with it, so the plain m_screen pointer does not
// outlive its target.
ServerClinicOpener::ServerClinicOpener(QWidget *screen)
    : QObject(screen)
    , m_screen(screen)
{ }

ServerConnectDialog *ServerClinicOpener::openDialog()
{
    auto *dialog = new ServerConnectDialog(ServerConnectDialog::Purpose::Connect, m_screen);
    // Until the credential store answers, the dialog says the password is asked for each time.
    dialog->setPasswordKept(false);
    db::passwordVault().checkWorks(dialog, [dialog](bool works) { dialog->setPasswordKept(works); });
    // A new server goes into the recent list under the address's own display name; openRemembered
    // replaces this handler to keep another name.
    connect(dialog, &ServerConnectDialog::connectRequested, this,
            [this, dialog](const ServerAddress &address) { tryConnection(dialog, address, address.displayName()); });
    // The call returns at once, without waiting for the user, so openRemembered can still fill in
    // the fields and change the handler.
    dialog->open();
    return dialog;
}

void ServerClinicOpener::askForServer()
{
    openDialog();
}

void ServerClinicOpener::openRemembered(const QString &name, const QString &url)
{
    const std::optional<ServerAddress> remembered = ServerAddress::fromUrl(url);
    // The dialog opens even when the URL cannot be read; it then works as for a new server, with
    // no address filled in.
    ServerConnectDialog *dialog = openDialog();
    if (!remembered)
        return;
    dialog->setAddress(*remembered);
    // Asked again, the connection keeps the name the recent list shows.
    disconnect(dialog, &ServerConnectDialog::connectRequested, this, nullptr);
    // The handler from openDialog has to be gone by now: with both connected, one press would
    // start two attempts under two names.
    connect(dialog, &ServerConnectDialog::connectRequested, this,
            [this, dialog, name](const ServerAddress &address) { tryConnection(dialog, address, name); });

    // Shared by the two password sources below. It is mutable because it writes the password into
    // its own copy of the address, and it checks the dialog because the vault may answer late.
    auto tryWith = [this, dialog = QPointer<ServerConnectDialog>(dialog), name,
                    address = *remembered](const QString &password) mutable {
        if (!dialog)
            return;
        address.password = password;
        tryConnection(dialog, address, name);
    };
    // A password from this session is used straight away and spares the question to the vault.
    if (const std::optional<QString> password = db::rememberedServerPassword(url)) {
        tryWith(*password);
        return;
    }
    dialog->setBusy(true);
    db::passwordVault().read(url, dialog, [dialog, tryWith](const std::optional<QString> &password) mutable {
        dialog->setBusy(false);
        if (password)
            tryWith(*password); // otherwise the doctor types it
    });
}

void ServerClinicOpener::forgetServer(const QString &url)
{
    db::forgetServerPassword(url);
    db::passwordVault().remove(url);
    // Passwords are kept by URL, but the certificate by host and port, so the URL has to be parsed
    // to find it. An unreadable URL or one that pins no certificate skips this step.
    if (const std::optional<ServerAddress> address = ServerAddress::fromUrl(url); address && address->pinsCertificate)
        db::forgetServerCertificate(address->host, address->port);
}

void ServerClinicOpener::tryConnection(ServerConnectDialog *dialog, const ServerAddress &address, const QString &name)
{
    // A server whose own certificate is to be trusted shows it first, before any password.
    if (address.pinsCertificate && !db::trustedServerCertificate(address.host, address.port)) {
        dialog->setBusy(true);
        QPointer<ServerConnectDialog> guard(dialog);
        runInBackground(
            m_screen, [url = address.url()] { return db::fetchServerCertificate(url); },
            [this, guard, address, name](const QString &fingerprint) {
                if (!guard)
                    return;
                guard->setBusy(false);
                guard->askToTrustCertificate(fingerprint,
                                             [this, guard, address, name, fingerprint] {
                                                 // Trust is recorded only in this callback of the
                                                 // question, and before connecting. A later attempt
                                                 // at the same host and port then finds it and goes
                                                 // straight to connectTo.
                                                 db::trustServerCertificate(address.host, address.port, fingerprint);
                                                 if (guard)
                                                     connectTo(guard, address, name);
                                             },
                                             {});
            },
            [guard](const Failure &failure) {
                // Logged before the check of the dialog, so the failure is recorded even if the
                // user has closed it.
                diagnostics::logError(QStringLiteral("Clinic server certificate not read: "), failure.details);
                if (!guard)
                    return;
                guard->setBusy(false);
                guard->showError(failure.messageWithDetails());
            });
        // The rest of this path runs in the callbacks; falling through would connect before the
        // certificate is accepted.
        return;
    }
    connectTo(dialog, address, name);
}

void ServerClinicOpener::connectTo(ServerConnectDialog *dialog, const ServerAddress &address, const QString &name)
{
    const QString url = address.url();
    const QString password = address.password;
    // The worker below is given only the URL, so the session's password has to be in place before
    // it starts. An empty field drops an older one, which would otherwise still be used.
    if (password.isEmpty())
        db::forgetServerPassword(url); // libpq may still find one (PGPASSWORD, ~/.pgpass)
    else
        db::rememberServerPassword(url, password);
    dialog->setBusy(true);
    QPointer<ServerConnectDialog> guard(dialog);
    runInBackground(
        m_screen,
        [url, name] {
            // This read is also the test of the connection. If it fails, the next line is not
            // reached, so a server that did not answer is not added to the recent list.
            const bool hasClinic = ProfileStore::loadFirst(url).has_value();
            recent::addRecentDatabase(name, url);
            return hasClinic;
        },
        [this, guard, url, name, password](bool hasClinic) {
            // The vault is written only after a successful connection, so a mistyped password does
            // not outlast the session. An empty one is not stored.
            if (!password.isEmpty())
                db::passwordVault().write(url, password);
            if (guard)
                guard->accept();
            if (hasClinic)
                emit readyForLogin(name, url);
            else
                emit emptyDatabase(url);
        },
        [guard, url](const Failure &failure) {
            diagnostics::logError(QStringLiteral("Clinic server connection failed: "), failure.details);
            // Only a refused login discards the session's password. After another failure, such as
            // a server that cannot be reached, it stays for the next attempt.
            if (failure.cause == FailureCause::AccessDenied)
                db::forgetServerPassword(url);
            if (!guard)
                return;
            guard->setBusy(false);
            guard->showError(failure.messageWithDetails());
        });
}

} // namespace kavoru::ui
