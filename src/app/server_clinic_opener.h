#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace kavoru {
struct ServerAddress;
}

namespace kavoru::ui {

class ServerConnectDialog;

// The way into a clinic on a server, for the welcome screen: the server's details are asked
// for (or a remembered server's password is found in this session or the credential store),
// the connection is tried in the background, and then comes the clinic's own login -- or, for
// a database that holds no clinic yet, the setup wizard. A failure stays in the dialog's banner
// with the fields kept, so the doctor can correct them.
class ServerClinicOpener : public QObject
{
    Q_OBJECT
public:
    explicit ServerClinicOpener(QWidget *screen);

    // The dialog for a new server.
    void askForServer();
    // A server from the recent list, shown as `name`.
    void openRemembered(const QString &name, const QString &url);
    // Removes what this computer keeps of a server: its password (session and credential store)
    // and the certificate trusted for it.
    static void forgetServer(const QString &url);

signals:
    // The server answers and its database holds a clinic: its login comes next.
    void readyForLogin(const QString &name, const QString &url);
    // The server answers and its database holds no clinic yet: the setup wizard comes next.
    void emptyDatabase(const QString &url);

private:
    ServerConnectDialog *openDialog();
    // Asks the doctor to trust a server's certificate first when that is its check and none
    // is trusted yet, then connects.
    void tryConnection(ServerConnectDialog *dialog, const ServerAddress &address, const QString &name);
    void connectTo(ServerConnectDialog *dialog, const ServerAddress &address, const QString &name);

    QWidget *m_screen;
};

} // namespace kavoru::ui
