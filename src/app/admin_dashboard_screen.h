#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace kavoru::ui {

class BlurOverlay;
class DashboardOverview;
class ElidedLabel;
class SidebarButton;

// The main screen once a clinic database is open: a sidebar with the navigation and a content
// area that shows one screen at a time -- the overview, the prescription form of the chosen
// design, or one of the list and settings screens -- each given the clinic file's path.
class AdminDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AdminDashboardScreen(const QString &dbPath, QWidget *parent = nullptr);

    QString dbPath() const { return m_dbPath; }

    // The navigation entries; their numbers are the indices of the sidebar items. The
    // sidebar lists them in this order, settings apart at the bottom.
    enum Entry : int {
        Overview = 0,
        NewPrescription = 1,
        PrescriptionsList = 2,
        Medicines = 3,
        Categories = 4,
        UsageInstructions = 5,
        Settings = 6,
        SpecialPrescriptions = 7,
        Patients = 8,
    };
    static constexpr int kItemCount = 9;
    static constexpr int kOverviewIndex = Overview;
    static constexpr int kNewPrescriptionIndex = NewPrescription;
    static constexpr int kSettingsIndex = Settings;
    static constexpr int kExpandedWidth = 260;
    static constexpr int kCollapsedWidth = 80;
    static constexpr int kSidebarDuration = 300;

    // State, for tests and the host.
    int selectedIndex() const { return m_selectedIndex; }
    bool isSidebarExpanded() const { return m_isSidebarExpanded; }
    bool isLoading() const { return m_isLoading; }
    QString doctorName() const { return m_doctorName; }
    QString doctorSpecialty() const { return m_doctorSpecialty; }
    int selectedDesign() const { return m_selectedDesign; }
    qint64 prescriptionsCount() const { return m_prescriptionsCount; }
    qint64 medicinesCount() const { return m_medicinesCount; }
    qint64 categoriesCount() const { return m_categoriesCount; }
    qint64 instructionsCount() const { return m_instructionsCount; }

    // The screen shown in the content area, and the design of the prescription form when
    // that screen is one (0 otherwise).
    QWidget *contentScreen() const { return m_content; }
    int shownPrescriptionDesign() const;
    DashboardOverview *overview() const;
    SidebarButton *sidebarItem(int index) const;
    SidebarButton *profileButton() const { return m_profileButton; }
    QWidget *sidebar() const { return m_sidebar; }

signals:
    // The user logged out; the home screen follows.
    void loggedOut();
    // A content screen opened a page (a stored prescription, a renewal, a patient's history)
    // to cover the whole window; closing it comes back here.
    void pageOpened(QWidget *page);

private:
    // The sidebar and its parts.
    QWidget *buildSidebar();
    SidebarButton *buildSidebarItem(int index);
    void selectItem(int index);
    void toggleSidebar();
    void applySidebarState();
    void updateProfileButton();

    // The content area: one factory for every entry.
    void redrawContent();
    QWidget *createContentScreen(int index);
    QWidget *createPrescriptionForm(int design);
    void connectOverview(DashboardOverview *overview);

    void loadDashboardData();
    void showProfileModal();
    void logout();

    const QString m_dbPath;

    int m_selectedIndex = kOverviewIndex;
    bool m_isSidebarExpanded = true;
    bool m_isLoading = true;
    QString m_doctorName;
    QString m_doctorSpecialty;
    int m_selectedDesign = 2;
    qint64 m_prescriptionsCount = 0;
    qint64 m_medicinesCount = 0;
    qint64 m_categoriesCount = 0;
    qint64 m_instructionsCount = 0;
    // Only the newest of overlapping loads updates the screen.
    int m_loadGeneration = 0;

    QWidget *m_sidebar = nullptr;
    QToolButton *m_menuButton = nullptr;
    ElidedLabel *m_title = nullptr;
    std::array<SidebarButton *, kItemCount> m_items{};
    SidebarButton *m_profileButton = nullptr;
    QVariantAnimation *m_sidebarAnimation = nullptr;
    QWidget *m_contentArea = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
    int m_contentIndex = -1;
    int m_formDesign = 0;
    BlurOverlay *m_profileOverlay = nullptr;
};

} // namespace kavoru::ui
