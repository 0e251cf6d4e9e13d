#pragma once

#include "core/server_address.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kavoru::ui {

class ErrorBanner;
class ProgressRing;

// The details of a clinic server: server address, port, database, database user and password,
// and whether the connection must be encrypted. The dialog only asks: its owner tries the
// connection when connectRequested() comes, shows the dialog busy meanwhile, and then closes it
// or shows the failure in its banner. Opened with open(); object name "serverConnectDialog".
class ServerConnectDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose {
        Connect, // open a clinic on a server (the welcome screen)
        Move,    // move the open clinic to a server (the settings)
    };

    explicit ServerConnectDialog(Purpose purpose, QWidget *parent = nullptr);

    // Fills the fields from a remembered address (the password field stays empty).
    void setAddress(const ServerAddress &address);
    // The fields as typed, trimmed; the password in `password`. "host:port" in the address
    // field gives both.
    ServerAddress address() const;
    // Says under the password whether it is kept in the system's credential store.
    void setPasswordKept(bool kept);

    // Asks whether to trust the certificate with SHA-256 `fingerprint` that the server shows
    // at the first connection (the "trust on first use" check); `trusted` runs after "Trust",
    // `refused` after "Cancel".
    void askToTrustCertificate(const QString &fingerprint, std::function<void()> trusted,
                               std::function<void()> refused);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void showError(const QString &message);
    QString errorText() const;

signals:
    // The fields are complete; the owner tries them.
    void connectRequested(const kavoru::ServerAddress &address);

private:
    void retranslate();
    void submit();

    Purpose m_purpose;
    bool m_busy = false;
    bool m_passwordKept = true;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    QLabel *m_hostLabel = nullptr;
    QLabel *m_portLabel = nullptr;
    QLabel *m_databaseLabel = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_passwordNote = nullptr;
    QCheckBox *m_tls = nullptr;
    // How the server's certificate is checked, when the connection is encrypted.
    enum CertificateCheck {
        CheckNone,
        CheckFirstUse,
        CheckSystem,
        CheckFile
    };
    QLabel *m_checkLabel = nullptr;
    QComboBox *m_check = nullptr;
    QLabel *m_authorityLabel = nullptr;
    QLineEdit *m_authority = nullptr;
    QPushButton *m_chooseAuthority = nullptr;
    QLabel *m_checkNote = nullptr;
    void updateCheckRows();
    QPushButton *m_cancel = nullptr;
    QPushButton *m_connect = nullptr;
    ProgressRing *m_ring = nullptr;
};

} // namespace kavoru::ui
