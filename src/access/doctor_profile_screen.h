#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kavoru::ui {

class FadeStack;
class ProgressRing;

// The setup wizard of a new clinic: the doctor's profile, the folder of the clinic database
// and the login credentials, in three steps. Finishing creates (or opens) the clinic file in
// the folder, stores the profile with the password as a password record, puts the file at
// the front of the recent databases and opens the dashboard on it without a login.
class DoctorProfileScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DoctorProfileScreen(QWidget *parent = nullptr);

    static constexpr int kStepCount = 3;
    static constexpr int kStepPanelWidth = 260;
    static constexpr int kFadeDuration = 300;
    static constexpr int kSavePause = 300;

    int currentStep() const { return m_currentStep; }
    QString dbFolder() const { return m_dbFolder; }

    // The clinic is created in the (empty) database of a clinic server at `url` instead of a
    // file in a folder; the database step shows the server and offers no folder.
    void useServerDatabase(const QString &url);
    bool isServerDatabase() const { return m_serverDatabase; }
    bool isSaving() const { return m_isSaving; }

signals:
    // The clinic file is ready and its profile stored.
    void clinicOpened(const QString &dbPath);
    // The wizard was left without creating a clinic.
    void closed();

private:
    QWidget *buildHeader();
    QWidget *buildStepPanel();
    QWidget *buildStepPage(int step);
    QWidget *buildProfileFields(QWidget *parent);
    QWidget *buildDatabaseFields(QWidget *parent);
    QWidget *buildSecurityFields(QWidget *parent);

    void showStep(int step);
    void updateStepLooks();
    void nextStep();
    void previousStep();
    void pickDbFolder();
    void setDbFolder(const QString &folder);
    void findDefaultFolder();
    void saveSetup();
    void setSaving(bool saving);
    void goBackToWelcome();
    void showMessage(const QString &title, const QString &message);

    int m_currentStep = 0;
    QString m_dbFolder;
    bool m_serverDatabase = false;
    bool m_isSaving = false;

    QLineEdit *m_nameLocal = nullptr;
    QLineEdit *m_nameEn = nullptr;
    QPlainTextEdit *m_specialtyLocal = nullptr;
    QPlainTextEdit *m_specialtyEn = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_folderField = nullptr;
    QLabel *m_folderLabel = nullptr;
    QPushButton *m_browseButton = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmPassword = nullptr;

    std::array<QWidget *, kStepCount> m_tiles{};
    std::array<QLabel *, kStepCount> m_badges{};
    std::array<QLabel *, kStepCount> m_tileTitles{};
    FadeStack *m_steps = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_mainButton = nullptr;
    ProgressRing *m_ring = nullptr;
};

} // namespace kavoru::ui
