#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavoru::db {

// The database passwords of server clinics. A password is held in this process's memory for
// the session, keyed by the clinic's URL (ServerAddress::url(), never holding the password),
// and kept between sessions in the system's credential store when there is one. It is never
// written to the preferences, the recent list or the log.

// The session's passwords. Safe from any thread.
void rememberServerPassword(const QString &url, const QString &password);
std::optional<QString> rememberedServerPassword(const QString &url);
void forgetServerPassword(const QString &url);

// The certificates trusted on first use (ServerAddress::pinsCertificate): the SHA-256
// fingerprint (certificateFingerprint) of each server's certificate as the doctor accepted it,
// per host and port, kept in the preferences (it is no secret). Safe from any thread.
std::optional<QString> trustedServerCertificate(const QString &host, int port);
void trustServerCertificate(const QString &host, int port, const QString &fingerprint);
void forgetServerCertificate(const QString &host, int port);

// The system's credential store (Windows Credential Manager, the desktop's secret service)
// through QtKeychain. Asynchronous: `done` runs on the thread of `context` (the UI thread),
// and not at all when `context` is gone by then.
class PasswordVault
{
public:
    virtual ~PasswordVault() = default;
    // False when the program was built without a credential store: the password is then asked
    // for in every session.
    virtual bool isAvailable() const = 0;
    // Asks the store whether it works on this computer (a desktop without a secret service has
    // none); `done(works)` runs on the thread of `context`.
    virtual void checkWorks(QObject *context, std::function<void(bool)> done) = 0;
    // nullopt when nothing is stored for `url` or the store cannot be used.
    virtual void read(const QString &url, QObject *context, std::function<void(std::optional<QString>)> done) = 0;
    virtual void write(const QString &url, const QString &password) = 0;
    virtual void remove(const QString &url) = 0;
};

PasswordVault &passwordVault();
// Puts another vault in place of the system's (tests keep theirs in memory); nullptr restores
// the system's.
void setPasswordVault(std::unique_ptr<PasswordVault> vault);

} // namespace kavoru::db
