#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QTabBar;

namespace kavoru {
struct DoctorProfile;
struct Failure;
} // namespace kavoru

namespace kavoru::ui {

class DesignCard;
class IconTextButton;
class ImagePreview;
class ProgressRing;
class ToggleSwitch;

// The settings of the dashboard: five pages under a row of tabs. General (clinic logo,
// prescription background, calendar) and design choice live in the preferences store and are
// stored the moment they change; the doctor's profile and the password live in the clinic file.
// The network page shows this computer's address for the clinic's other computers.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(const QString &dbPath, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    enum Tab {
        GeneralTab,
        DesignTab,
        ProfileTab,
        NetworkTab,
        SecurityTab,
        kTabCount
    };
    static constexpr int kPortNumber = 8080;
    static constexpr int kPasswordBoxWidth = 480;
    // In pages narrower than this the network card puts its refresh button under the address.
    static constexpr int kNarrowPageWidth = 620;

    bool isLoading() const { return m_isLoading; }
    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index);

    std::optional<QString> logoPath() const { return m_logoPath; }
    std::optional<QString> backgroundPath() const { return m_backgroundPath; }
    bool isShamsi() const { return m_isShamsi; }
    int selectedDesign() const { return m_selectedDesign; }
    bool isNetworkSharingEnabled() const { return m_networkSharingEnabled; }
    // Prescription PDFs as lossless pictures of the sheets instead of pages of text.
    bool isPdfAsPicture() const { return m_pdfAsPicture; }
    QString shownAddress() const { return m_shownAddress; }
    // The address line of the network page: "http://" + address + ":" + port.
    QString serverAddressText() const;
    bool isSaving() const { return m_isSaving; }
    bool isChangingPassword() const { return m_isChangingPassword; }

signals:
    void settingsLoaded();
    void addressLookupFinished();

private:
    // Frame
    void loadSavedSettings();
    void showPages(const std::optional<DoctorProfile> &profile);
    QWidget *buildTabs();
    void updateTabs();
    void fitTabTexts();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showMessage(const QString &title, const QString &message, bool isError = false);
    // The error message of a failed save: "error_prefix" and the failure.
    void showFailure(const Failure &failure);

    // General and design
    QWidget *buildGeneralSettings();
    QWidget *buildDesignSettings();
    void pickLogo();
    void pickBackgroundImage();
    // Asks for a picture and reads it at the preview's size `shown` off the UI thread; `use`
    // gets its path when it reads, a message says why when it does not.
    void choosePicture(const QString &title, const QSize &shown, std::function<void(const QString &path)> use);
    void setLogoPath(const std::optional<QString> &path);
    void setBackgroundPath(const std::optional<QString> &path);
    void setShamsi(bool shamsi);
    void updateCalendarTexts();
    void chooseDesign(int design);

    // Profile, network and security
    QWidget *buildDoctorProfileSettings(const std::optional<DoctorProfile> &profile);
    QWidget *buildNetworkSharingSettings();
    QWidget *buildSecuritySettings();
    void saveProfile();
    // The profile's save over `loaded` (the profile as the page shows it was stored).
    void saveProfileOver(const std::optional<DoctorProfile> &loaded);
    void setSaving(bool saving);
    void changePassword();
    void setChangingPassword(bool working);
    void fetchLocalIpAddress();
    void setNetworkSharing(bool enabled);

    QString m_dbPath;
    bool m_isLoading = true;
    int m_selectedTab = GeneralTab;
    std::optional<QString> m_logoPath;
    std::optional<QString> m_backgroundPath;
    bool m_isShamsi = true;
    bool m_pdfAsPicture = false;
    int m_selectedDesign = 2;
    bool m_networkSharingEnabled = false;
    bool m_isSaving = false;
    // The profile as loaded (or last saved) by this page; an edit is saved over it.
    std::shared_ptr<const DoctorProfile> m_loadedProfile;
    bool m_isChangingPassword = false;
    QString m_shownAddress = QStringLiteral("...");

    QStackedLayout *m_frame = nullptr;
    QStackedWidget *m_pages = nullptr;
    QTabBar *m_tabs = nullptr;

    ImagePreview *m_logoPreview = nullptr;
    QPushButton *m_removeLogo = nullptr;
    ImagePreview *m_backgroundPreview = nullptr;
    QPushButton *m_removeBackground = nullptr;
    QLabel *m_calendarState = nullptr;
    QLabel *m_calendarName = nullptr;
    ToggleSwitch *m_calendarSwitch = nullptr;
    ToggleSwitch *m_pdfAsPictureSwitch = nullptr;
    QList<DesignCard *> m_designCards;
    QButtonGroup *m_designGroup = nullptr;

    QLineEdit *m_username = nullptr;
    QLineEdit *m_nameEn = nullptr;
    QLineEdit *m_nameLocal = nullptr;
    QPlainTextEdit *m_specialtyEn = nullptr;
    QPlainTextEdit *m_specialtyLocal = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_address = nullptr;
    QPushButton *m_saveProfile = nullptr;
    ProgressRing *m_saveRing = nullptr;

    QLineEdit *m_currentPassword = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
    QPushButton *m_changePassword = nullptr;
    ProgressRing *m_passwordRing = nullptr;

    QLabel *m_addressText = nullptr;
    QBoxLayout *m_addressRow = nullptr;
    ToggleSwitch *m_sharingSwitch = nullptr;
};

} // namespace kavoru::ui
