#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kavoru::access {
class LoginService;
struct LoginOutcome;
struct RememberedNetwork;
} // namespace kavoru::access

namespace kavoru::ui {

class BusyNotice;
class ErrorBanner;
class ProgressRing;

// The login in front of a clinic file: this computer's file (tab 0), or a clinic file shared
// by another computer (tab 1), reached by server address and shared folder or picked directly.
// The login itself is access::LoginService's; the dialog holds the form and shows the outcome.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // The server address the network tab starts with until one has been used.
    static constexpr const char *kDefaultServerAddress = "192.168.1.100";

    LoginDialog(const QString &name, const QString &path, QWidget *parent = nullptr);

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> pickedNetworkFile() const { return m_pickedNetworkFile; }
    QString pathLineText() const;

    // The text of the banner when the network file cannot be found.
    static QString networkNotFoundMessage();

signals:
    // A login check ended without success (the banner shows why).
    void loginFailed();
    // A login succeeded; the dialog has closed. Whoever opened it shows the clinic.
    void loggedIn(const QString &dbPath);

private:
    // The dialog is built section by section, top to bottom.
    void buildUi();
    QVBoxLayout *buildScrollingContent();
    QLayout *buildTitleRow();
    QWidget *buildTabSwitch();
    QWidget *buildErrorBanner();
    QWidget *buildNetworkPanel();
    void buildCredentials(QVBoxLayout *layout);
    QLayout *buildButtons();
    void retranslate();
    void showRememberedNetwork(const access::RememberedNetwork &remembered);
    void pickNetworkDatabaseFile();
    void handleLogin();
    void showOutcome(const access::LoginOutcome &outcome);
    void setErrorMessage(const std::optional<QString> &message);
    void setLoading(bool loading);
    void updatePathLine();
    void updateTabs();
    void fitToContent();

    QString m_name;
    QString m_path;
    int m_selectedTab = 0;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_pickedNetworkFile;
    access::LoginService *m_service;

    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_tabLocal = nullptr;
    QPushButton *m_tabNetwork = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    BusyNotice *m_busyNotice = nullptr;
    QWidget *m_networkPanel = nullptr;
    QLabel *m_serverLabel = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_folder = nullptr;
    QLabel *m_pathLine = nullptr;
    QPushButton *m_browse = nullptr;
    QLabel *m_userLabel = nullptr;
    QLineEdit *m_username = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_reveal = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_login = nullptr;
    ProgressRing *m_loginRing = nullptr;
};

} // namespace kavoru::ui
