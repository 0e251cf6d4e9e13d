#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace kavoru {
struct ServerAddress;
}

namespace kavoru::ui {

class ServerConnectDialog;

// The network page's card about where the clinic lives. A clinic file offers "Move this clinic
// to a server": the server's details, then every table copied into the server's empty database
// and checked row by row, with the progress in a dialog of its own. A server clinic offers to
// save a copy of itself as a clinic file. Both run off the UI thread and report what happened.
class ClinicServerCard : public QFrame
{
    Q_OBJECT
public:
    explicit ClinicServerCard(const QString &dbPath, QWidget *parent = nullptr);

    bool isWorking() const { return m_working; }

signals:
    // A move or a copy ended (its message is showing).
    void transferFinished(bool succeeded);

private:
    void askForServer();
    void moveTo(ServerConnectDialog *dialog, const ServerAddress &address);
    void saveAsFile();

    QString m_dbPath;
    bool m_working = false;
    QLabel *m_description = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace kavoru::ui
