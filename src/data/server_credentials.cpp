/*
 * Holds the database passwords of servers and the certificate fingerprints accepted for them.
 * Passwords have two separate places: a hash in memory, read and written at once under a mutex,
 * and a vault that answers later through a callback. Nothing here copies from one to the other, so
 * a caller that reads the vault has to remember the password itself. Both use the same key, made
 * from the URL by keyOf(). Fingerprints are lines in the preferences, and each change rewrites the
 * whole list under a mutex of its own.
 */
#include "data/server_credentials.h"

#include "core/log.h"
#include "core/preferences.h"
#include "core/server_address.h"

#include <QHash>
#include <QSet>
#include <QPointer>

#include <mutex>

#ifdef KAVORU_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace kavoru::db {
namespace {

// Guards cache(): whoever touches the hash holds this for the whole access, and no reference into
// the hash may outlive the lock.
std::mutex &cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, QString> &cache()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// The key of a clinic: its URL as the program writes it, whatever form it came in.
QString keyOf(const QString &url)
{
    return withoutPassword(url);
}

// Part of how each entry is found in the store: with another name here, passwords already saved
// would no longer be found.
const QString kService = QStringLiteral("Kavoru System");

#ifdef KAVORU_HAVE_KEYCHAIN
// Why the store cannot be used, in words: QtKeychain's own text is often "Unknown error".
QString storeFailure(const QKeychain::Job *job)
{
    QString cause;
    switch (job->error()) {
    case QKeychain::NoBackendAvailable:
        cause = QStringLiteral("this desktop has no credential store (no secret service is running)");
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        cause = QStringLiteral("the credential store refused access");
        break;
    case QKeychain::NotImplemented:
        cause = QStringLiteral("the credential store does not offer this");
        break;
    default:
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // Without a desktop session bus there is no secret service to ask; QtKeychain then
        // gives only "Unknown error".
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            cause = QStringLiteral("there is no desktop session bus (DBUS_SESSION_BUS_ADDRESS), so no secret service");
            break;
        }
#endif
        cause = QStringLiteral("the credential store failed (QtKeychain error %1)").arg(int(job->error()));
        break;
    }
    const QString own = job->errorString();
    // The store's own text is added only when it says something. The result is also what
    // logStoreFailure() compares, so a different text counts as a different failure.
    if (!own.isEmpty() && own != QLatin1String("Unknown error"))
        cause += QStringLiteral(": ") + own;
    return cause;
}

// Says once in a session why the store cannot be used: every connection asks it again, and
// the same line each time would only bury the log.
void logStoreFailure(const QKeychain::Job *job)
{
    static std::mutex mutex;
    static QSet<QString> said;
    const QString cause = storeFailure(job);
    {
        // Held only for the look-up and the insert; the log is written after the lock is released.
        const std::lock_guard lock(mutex);
        if (said.contains(cause))
            return;
        said.insert(cause);
    }
    diagnostics::logError(QStringLiteral("Credential store not usable (the password is asked for in each session): "),
                          cause);
}
#endif

class SystemVault final : public PasswordVault
{
public:
#ifdef KAVORU_HAVE_KEYCHAIN
    bool isAvailable() const override
    {
        // Tells only that a store was compiled in; whether it answers on this computer is for
        // checkWorks() to find out.
        return true;
    }

    void checkWorks(QObject *context, std::function<void(bool)> done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(QStringLiteral("kavoru-credential-store-check"));
        // A missing entry counts as working: the store was reached and could answer. With
        // `context` as the receiver, the connection goes when it is destroyed, and `done` is then
        // not called.
        QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
            const bool works = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            if (!works)
                logStoreFailure(job);
            done(works);
        });
        job->start();
    }

    void read(const QString &url, QObject *context, std::function<void(std::optional<QString>)> done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(keyOf(url));
        QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
            // A stored empty password comes back as an empty string, which is not the same as
            // nullopt.
            if (job->error() == QKeychain::NoError) {
                done(job->textData());
                return;
            }
            // No entry is the ordinary case for a server whose password was never saved, so it is
            // not logged.
            if (job->error() != QKeychain::EntryNotFound)
                logStoreFailure(job);
            done(std::nullopt);
        });
        job->start();
    }

    void write(const QString &url, const QString &password) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(keyOf(url));
        job->setTextData(password);
        // Nobody waits for the result, so the job is its own receiver and a failure only reaches
        // the log. The call returns before the password is stored.
        QObject::connect(job, &QKeychain::Job::finished, job, [job] {
            if (job->error() != QKeychain::NoError)
                logStoreFailure(job);
        });
        job->start();
    }

    void remove(const QString &url) override
    {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(keyOf(url));
        // The outcome is not looked at: a failed removal is neither reported nor logged.
        job->start();
    }
#else
    bool isAvailable() const override
    {
        return false;
    }
    void checkWorks(QObject *context, std::function<void(bool)> done) override
    {
        // Queued, so `done` runs after this call has returned, even when the answer is already
        // known.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
    }
    void read(const QString &, QObject *context, std::function<void(std::optional<QString>)> done) override
    {
        // Answered from the event loop, as a real store answers.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
    }
    void write(const QString &, const QString &) override
    { }
    void remove(const QString &) override
    { }
#endif
};

std::unique_ptr<PasswordVault> &currentVault()
{
    static std::unique_ptr<PasswordVault> vault = std::make_unique<SystemVault>();
    return vault;
}

} // namespace

void rememberServerPassword(const QString &url, const QString &password)
{
    std::lock_guard lock(cacheMutex());
    cache().insert(keyOf(url), password);
}

std::optional<QString> rememberedServerPassword(const QString &url)
{
    std::lock_guard lock(cacheMutex());
    const auto it = cache().constFind(keyOf(url));
    if (it == cache().cend())
        return std::nullopt;
    // The copy is made while the lock is still held, so a later insert or remove cannot touch what
    // the caller got.
    return *it;
}

void forgetServerPassword(const QString &url)
{
    std::lock_guard lock(cacheMutex());
    cache().remove(keyOf(url));
}

namespace {
// "host:port=fingerprint" lines.
constexpr const char *kTrustedCertificates = "trusted_server_certificates";
// Held from reading the list to writing it back: otherwise two threads adding different servers
// could each save a list without the other's line.
std::mutex certificatesMutex;

QString serverKey(const QString &host, int port)
{
    // Lower case, so the spelling of the host does not matter: "Clinic-PC" and 5432 give
    // "clinic-pc:5432".
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

QStringList trustedLines()
{
    return prefs::value(QString::fromLatin1(kTrustedCertificates)).toStringList();
}
} // namespace

std::optional<QString> trustedServerCertificate(const QString &host, int port)
{
    const std::lock_guard lock(certificatesMutex);
    // The '=' ends the port: without it, port 543 would also match a line for port 5432.
    const QString start = serverKey(host, port) + QLatin1Char('=');
    for (const QString &line : trustedLines())
        if (line.startsWith(start))
            return line.mid(start.size());
    return std::nullopt;
}

void trustServerCertificate(const QString &host, int port, const QString &fingerprint)
{
    const std::lock_guard lock(certificatesMutex);
    const QString start = serverKey(host, port) + QLatin1Char('=');
    QStringList lines = trustedLines();
    // The old line goes first, so a server has one fingerprint and a newly accepted one replaces
    // it.
    lines.removeIf([&](const QString &line) { return line.startsWith(start); });
    lines << start + fingerprint;
    prefs::setValue(QString::fromLatin1(kTrustedCertificates), lines);
}

void forgetServerCertificate(const QString &host, int port)
{
    const std::lock_guard lock(certificatesMutex);
    const QString start = serverKey(host, port) + QLatin1Char('=');
    QStringList lines = trustedLines();
    // The preferences are written only when a line was really removed.
    if (lines.removeIf([&](const QString &line) { return line.startsWith(start); }) > 0)
        prefs::setValue(QString::fromLatin1(kTrustedCertificates), lines);
}

PasswordVault &passwordVault()
{
    return *currentVault();
}

void setPasswordVault(std::unique_ptr<PasswordVault> vault)
{
    // The assignment destroys the previous vault, so a reference from passwordVault() must not be
    // kept across this call.
    currentVault() = vault ? std::move(vault) : std::make_unique<SystemVault>();
}

} // namespace kavoru::db
