#pragma once

#include "core/failure.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace kavoru::access {

// What the login form holds when its login is pressed.
struct LoginRequest {
    QString name; // the clinic's name as the welcome screen showed it
    QString path; // the file the welcome screen chose: the one a local login checks, and
                  // whose file name a network login looks for on the share
    QString username;
    QString password;
    bool network = false;              // the network tab: a clinic file another computer shares
    std::optional<QString> pickedFile; // network: a file picked with Browse
    QString server;                    // network: the server's address, perhaps with ":port"
    QString folder;                    // network: the shared folder
};

// How a login ended.
struct LoginOutcome {
    enum class Kind {
        LoggedIn,           // `path` is the clinic file to show
        MissingCredentials, // the user name or the password is empty
        MissingServer,      // network tab, no picked file, and the server or the folder empty
        NetworkNotFound,    // no clinic file was found on the share
        InvalidCredentials, // the file knows no such user name and password
        Failed,             // the check failed: `failure` says why, `path` names the file
    };
    Kind kind = Kind::Failed;
    QString path;
    Failure failure;
    // Failed with a damaged file: the newest backup copy of that file, if there is one.
    QString newestBackup;

    // The banner's text in the active language; empty after a login.
    QString message() const;
};

// What the last network login left for the next one; an empty text counts as none.
struct RememberedNetwork {
    std::optional<QString> server;
    std::optional<QString> folder;
    std::optional<QString> pickedFile;
};

// The banner's text when no clinic file is found on the share.
QString networkNotFoundMessage();

// A login into a clinic, without any widget: the login dialog hands it what its form holds
// and shows the outcome. A login on the network tab first finds the shared clinic file and,
// once found, remembers the server, the folder, a picked file and the file's recent entry
// (before the credentials are checked, so a mistyped password keeps them too); then the
// credentials are checked against the file. A damaged file comes back with its newest backup
// copy for the message to name.
class LoginService : public QObject
{
    Q_OBJECT
public:
    explicit LoginService(QObject *parent = nullptr);

    bool isRunning() const { return m_running; }

    // Starts a login with the form's values (trimmed here). An incomplete form ends at once,
    // before start() returns; the rest runs on the I/O pool, and finished() comes on this
    // object's thread while the service still exists. A start while a login runs is ignored.
    void start(const LoginRequest &request);

    // Reads what the last network login remembered on the I/O pool; rememberedNetworkLoaded()
    // follows. A failure is logged ("Error reading the network login: ") and nothing follows.
    void loadRememberedNetwork();
    // The same read, blocking on the preferences.
    static RememberedNetwork rememberedNetwork();

    // The form's values with the whitespace around them removed.
    static LoginRequest trimmed(LoginRequest request);
    // What a (trimmed) form lacks before a login can be tried; nullopt when it is complete.
    // Touches nothing.
    static std::optional<LoginOutcome> incomplete(const LoginRequest &request);
    // The login itself on a complete, trimmed form, blocking on the disk, the share and the
    // preferences: call it off the UI thread. Copies of a damaged file are looked for in
    // `backupsFolder`. A failed check is logged as "Login failed: "; nothing is thrown.
    static LoginOutcome logIn(const LoginRequest &request, const QString &backupsFolder);

signals:
    void finished(const kavoru::access::LoginOutcome &outcome);
    void rememberedNetworkLoaded(const kavoru::access::RememberedNetwork &remembered);

private:
    bool m_running = false;
};

} // namespace kavoru::access

Q_DECLARE_METATYPE(kavoru::access::LoginOutcome)
Q_DECLARE_METATYPE(kavoru::access::RememberedNetwork)
