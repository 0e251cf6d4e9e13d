/*
 * Takes a login from raw form values to one outcome. start() trims the form, lets incomplete()
 * answer at once when something is lacking, and otherwise runs logIn() in the background and
 * passes its result on through finished(). m_running is the service's own state: it is set just
 * before the background run and cleared in both callbacks. The static steps work on their
 * arguments and the stored preferences, and LoginOutcome::message() turns the result into text for
 * the banner.
 */
#include "access/login_service.h"

#include "core/async.h"
#include "core/network_database.h"
#include "core/preferences.h"
#include "core/recent_databases.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "data/database_helper.h"

namespace kavoru::access {

QString networkNotFoundMessage()
{
    return QStringLiteral("وینډوز دې فولډر ته د لاسرسي اجازه ورنکړه او یا فایل پیدا نشو! لومړی د وینډوز "
                          "File Sharing تنظیم کړئ یا لاندې د (فایل انتخابول) تڼۍ وکاروئ.");
}

QString LoginOutcome::message() const
{
    // Failed is the kind that leaves the switch without returning; it is split by cause below,
    // where a damaged file gets its own message built around newestBackup, empty when no copy was
    // found.
    switch (kind) {
    case Kind::LoggedIn:
        return {};
    case Kind::MissingCredentials:
        return i18n::tr("empty_credentials_error");
    case Kind::MissingServer:
        return i18n::tr("empty_ip_port_error");
    case Kind::NetworkNotFound:
        return networkNotFoundMessage();
    case Kind::InvalidCredentials:
        return i18n::tr("invalid_credentials_error");
    case Kind::Failed:
        break;
    }
    if (failure.cause == FailureCause::Damaged)
        return damagedClinicMessage(newestBackup);
    return failure.messageWithDetails();
}

LoginService::LoginService(QObject *parent)
    : QObject(parent)
{ }

RememberedNetwork LoginService::rememberedNetwork()
{
    // Makes an unset value and a stored empty text look the same to callers: both come out as
    // nullopt, while a text such as "shared" passes unchanged.
    const auto given = [](std::optional<QString> value) { return value && !value->isEmpty() ? value : std::nullopt; };
    return {given(prefs::lastServerIp()), given(prefs::lastShareFolder()), given(prefs::lastNetworkFilePath())};
}

void LoginService::loadRememberedNetwork()
{
    runInBackground(
        this, [] { return rememberedNetwork(); },
        [this](const RememberedNetwork &remembered) { emit rememberedNetworkLoaded(remembered); },
        [](const Failure &failure) { logFailure(QStringLiteral("Error reading the network login: "), failure); });
}

LoginRequest LoginService::trimmed(LoginRequest request)
{
    request.username = request.username.trimmed();
    request.password = request.password.trimmed();
    request.server = request.server.trimmed();
    request.folder = request.folder.trimmed();
    return request;
}

std::optional<LoginOutcome> LoginService::incomplete(const LoginRequest &request)
{
    // Credentials come first, so a form lacking both password and server reports
    // MissingCredentials. A picked file makes the server and folder unnecessary.
    if (request.username.isEmpty() || request.password.isEmpty())
        return LoginOutcome{LoginOutcome::Kind::MissingCredentials, {}, {}, {}};
    if (request.network && !request.pickedFile && (request.server.isEmpty() || request.folder.isEmpty()))
        return LoginOutcome{LoginOutcome::Kind::MissingServer, {}, {}, {}};
    return std::nullopt;
}

LoginOutcome LoginService::logIn(const LoginRequest &request, const QString &backupsFolder)
{
    // Starts as the local path, so a failure while the share is being resolved still has a file to
    // name; a resolved network file replaces it.
    QString file = request.path;
    try {
        if (request.network) {
            const std::optional<QString> resolved =
                network::resolveNetworkDatabase(request.pickedFile, request.server, request.folder, request.path);
            if (!resolved)
                return {LoginOutcome::Kind::NetworkNotFound, {}, {}, {}};
            file = *resolved;
            // Remembered before the credentials are checked.
            prefs::setLastServerIp(network::hostOf(request.server));
            prefs::setLastShareFolder(request.folder);
            if (request.pickedFile)
                prefs::setLastNetworkFilePath(*request.pickedFile);
            recent::addRecentDatabase(request.name + QStringLiteral(" (Network)"), file);
        }
        if (DatabaseHelper::checkLogin(file, request.username, request.password))
            return {LoginOutcome::Kind::LoggedIn, file, {}, {}};
        return {LoginOutcome::Kind::InvalidCredentials, file, {}, {}};
    } catch (...) {
        LoginOutcome outcome{LoginOutcome::Kind::Failed, file, currentFailure(), {}};
        // The engine's text goes to the log; the message says the cause.
        logFailure(QStringLiteral("Login failed: ") + file + QStringLiteral(": "), outcome.failure);
        if (outcome.failure.cause == FailureCause::Damaged) {
            // Taking first() as the newest copy relies on backupsOf() listing the newest first.
            const QStringList copies = data::backupsOf(file, backupsFolder);
            if (!copies.isEmpty())
                outcome.newestBackup = copies.first();
        }
        return outcome;
    }
}

void LoginService::start(const LoginRequest &form)
{
    if (m_running)
        return;
    const LoginRequest request = trimmed(form);
    if (const std::optional<LoginOutcome> missing = incomplete(request)) {
        emit finished(*missing);
        return;
    }
    m_running = true;
    // Fetched before the background run and captured by value like the request, so the worker uses
    // nothing of this object.
    const QString backups = data::backupsFolder();
    runInBackground(
        this, [request, backups] { return logIn(request, backups); },
        [this](const LoginOutcome &outcome) {
            // Cleared before the signal, so a slot of finished() can call start() again without
            // being ignored.
            m_running = false;
            emit finished(outcome);
        },
        [this](const Failure &failure) {
            // logIn() catches its own failures; this is whatever still escapes it.
            logFailure(QStringLiteral("Login error: "), failure);
            m_running = false;
            emit finished(LoginOutcome{LoginOutcome::Kind::Failed, {}, failure, {}});
        });
}

} // namespace kavoru::access
