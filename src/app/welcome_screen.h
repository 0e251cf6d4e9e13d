#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kavoru::ui {

class IconTextButton;
class ProgressRing;
class ServerClinicOpener;

// The first screen: recent clinic databases, opening a file, creating a clinic, this
// computer's address for sharing, the about dialog and the interface language.
class WelcomeScreen : public QWidget
{
    Q_OBJECT
public:
    struct RecentDatabase {
        QString name;
        QString path;
    };

    explicit WelcomeScreen(QWidget *parent = nullptr);

    // For tests and the network dialog.
    QList<RecentDatabase> recentDatabases() const { return m_recentDatabases; }
    bool isLoading() const { return m_isLoading; }
    QString localIpAddress() const { return m_localIpAddress; }
    QString sharePort() const { return m_sharePort; }

    // The text of the "searching" address before the lookup ends.
    static QString searchingText();

signals:
    // A login into the clinic file at `dbPath` succeeded.
    void clinicOpened(const QString &dbPath);
    // The user asked for a new clinic: in a file (no URL), or in the empty database of the
    // clinic server at `serverUrl`.
    void setupRequested(const QString &serverUrl);
    // Emitted after the recent list has been read and shown.
    void recentDatabasesLoaded();
    // Emitted after an address lookup ended.
    void addressLookupFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader(QVBoxLayout *layout);
    void buildToolbar(QVBoxLayout *layout);
    void buildMainButtons(QVBoxLayout *layout);
    void buildRecentArea(QVBoxLayout *layout);
    void retranslate();
    void updateSubtitle();
    void updateMainButtonLayout();
    void showRecentList();
    QWidget *buildRecentTile(const RecentDatabase &entry);

    void loadRecentDatabases();
    void addToHistory(const QString &name, const QString &path);
    void removeFromHistory(const QString &path);
    void pickAndOpenDatabaseFile();
    void deleteDatabaseFile(const QString &name, const QString &path);
    void fetchLocalIpAddress();
    void showNetworkInfoDialog();
    void showAboutUsDialog();
    void openLogin(const QString &name, const QString &path);
    void showLoginDialog(const QString &name, const QString &path);

    QList<RecentDatabase> m_recentDatabases;
    bool m_isLoading = true;
    QString m_localIpAddress;
    QString m_sharePort = QStringLiteral("8080");

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_aboutButton = nullptr;
    QPushButton *m_networkButton = nullptr;
    QPushButton *m_serverButton = nullptr;
    ServerClinicOpener *m_serverOpener = nullptr;
    QComboBox *m_languageBox = nullptr;
    IconTextButton *m_createButton = nullptr;
    IconTextButton *m_openButton = nullptr;
    QBoxLayout *m_mainButtonsLayout = nullptr;
    QLabel *m_recentHeading = nullptr;
    QStackedWidget *m_recentStack = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_noHistory = nullptr;
    QWidget *m_tiles = nullptr;
    QVBoxLayout *m_tilesLayout = nullptr;
};

} // namespace kavoru::ui
