/*
 * Shows a progress ring while the clinic's profile and the stored preferences are read in the
 * background, then builds the tab bar and the settings pages from the result. The values read are
 * copied into members first, because the page builders take their starting state from them. Tabs
 * and pages are linked by index alone, and m_selectedTab holds the current one even before the
 * pages exist. An event filter adapts the layout when the tab bar or the page stack changes width.
 */
#include "settings/settings_screen.h"

#include "core/async.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "data/profile_store.h"
#include "prescription/designs/design_registry.h"
#include "settings/settings_widgets.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

struct TabEntry {
    // Translation key, looked up again whenever the tab texts are refreshed.
    const char *labelKey;
    const char *iconName;
};

// The order must match the order in which showPages adds the pages, because one index selects both
// the tab and the page.
constexpr TabEntry kTabEntries[SettingsScreen::kTabCount] = {
    {KV_TR_KEY("settings_general"), "tune"},      {KV_TR_KEY("settings_design"), "palette"},
    {KV_TR_KEY("settings_profile"), "person"},    {KV_TR_KEY("settings_network"), "lan"},
    {KV_TR_KEY("settings_security"), "security"},
};

// What opening the screen reads: the clinic's profile row and the stored preferences.
struct SavedSettings {
    // Stays empty when the profile read fails; the reason is then in profileFailure.
    std::optional<DoctorProfile> profile;
    std::optional<Failure> profileFailure;
    std::optional<QString> logoPath;
    std::optional<QString> backgroundPath;
    // This default and those below are what the screen shows when the whole read fails.
    bool isShamsi = true;
    int selectedDesign = 2;
    bool networkSharingEnabled = false;
    bool pdfAsPicture = false;
};

// A page in a vertically scrolling area, its content at the top.
QScrollArea *scrollingPage(QWidget *content, const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, content wider than the window cannot be scrolled to, so the pages
    // have to wrap or shrink to the available width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget(scroll);
    holder->setObjectName(objectName + QStringLiteral("Content"));
    holder->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(holder, "page");
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(0);
    column->addWidget(content);
    // Takes the height left under short content, which would otherwise be spread over the page.
    column->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

} // namespace

// Puts just the loading ring in the stack, where the first widget added is the current one. The
// pages join it when loadSavedSettings delivers its result.
SettingsScreen::SettingsScreen(const QString &dbPath, QWidget *parent)
    : QWidget(parent)
    , m_dbPath(dbPath)
{
    setObjectName(QStringLiteral("settingsScreen"));
    // A QWidget subclass needs this attribute for its style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleClass(this, "page");

    m_frame = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("settingsLoading"));
    auto *centre = new QVBoxLayout(loading);
    auto *ring = new ProgressRing(loading, 40);
    ring->setObjectName(QStringLiteral("settingsLoadingRing"));
    centre->addWidget(ring, 0, Qt::AlignCenter);
    m_frame->addWidget(loading);

    loadSavedSettings();
    fetchLocalIpAddress();
}

SettingsScreen::~SettingsScreen() = default;

// ---------------------------------------------------------------------------------------
// Loading

void SettingsScreen::loadSavedSettings()
{
    const QString failurePrefix = QStringLiteral("Error loading settings: ");
    // Shared by both outcomes of the read. The members are filled before showPages because the
    // builders read them, and settingsLoaded comes last so that its receivers find the pages
    // built.
    const auto show = [this](const SavedSettings &saved) {
        m_logoPath = saved.logoPath;
        m_backgroundPath = saved.backgroundPath;
        m_isShamsi = saved.isShamsi;
        // A stored number that names no design shows the default design.
        m_selectedDesign = DesignRegistry::chosenDesign(saved.selectedDesign);
        m_networkSharingEnabled = saved.networkSharingEnabled;
        m_pdfAsPicture = saved.pdfAsPicture;
        showPages(saved.profile);
        m_isLoading = false;
        emit settingsLoaded();
    };
    // The work captures a copy of the path rather than the screen, and gathers everything in a
    // SavedSettings. The members are changed by the callbacks that receive the result.
    runInBackground(
        this,
        [dbPath = m_dbPath] {
            SavedSettings saved;
            // A clinic file that cannot be read leaves the profile texts empty; the pages
            // still open so the preferences can be changed.
            saved.profileFailure = failureOf([&] { saved.profile = ProfileStore::loadFirst(dbPath); });
            // The preferences are read outside failureOf, so profileFailure speaks for the profile
            // alone.
            saved.logoPath = prefs::clinicLogo();
            saved.backgroundPath = prefs::savedBackgroundImage();
            saved.isShamsi = prefs::isShamsi();
            saved.selectedDesign = prefs::selectedDesign();
            saved.networkSharingEnabled = prefs::networkSharingEnabled();
            saved.pdfAsPicture = prefs::pdfAsPicture();
            return saved;
        },
        [show, failurePrefix](const SavedSettings &saved) {
            // A failed profile read is logged without a dialog, and the preferences that were read
            // are still shown.
            if (saved.profileFailure)
                logFailure(failurePrefix, *saved.profileFailure);
            show(saved);
        },
        [show, failurePrefix](const Failure &failure) {
            // The pages open with the defaults, so the preferences can still be changed.
            logFailure(failurePrefix, failure);
            show(SavedSettings());
        });
}

// Builds the tabs and pages and brings them in front of the loading ring. The tab bar must come
// before m_pages, because updateTabs takes a non-null m_pages to mean that m_tabs exists too.
void SettingsScreen::showPages(const std::optional<DoctorProfile> &profile)
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTabs());

    m_pages = new QStackedWidget(content);
    m_pages->setObjectName(QStringLiteral("settingsPages"));
    // The position in this sequence is the page's index and has to follow kTabEntries.
    m_pages->addWidget(scrollingPage(buildGeneralSettings(), QStringLiteral("generalPage")));
    m_pages->addWidget(scrollingPage(buildDesignSettings(), QStringLiteral("designPage")));
    m_pages->addWidget(scrollingPage(buildDoctorProfileSettings(profile), QStringLiteral("profilePage")));
    m_pages->addWidget(scrollingPage(buildNetworkSharingSettings(), QStringLiteral("networkPage")));
    m_pages->addWidget(scrollingPage(buildSecuritySettings(), QStringLiteral("securityPage")));
    column->addWidget(m_pages, 1);
    m_pages->installEventFilter(this);

    m_frame->addWidget(content);
    m_frame->setCurrentWidget(content);
    // Applies a tab chosen while loading: selectTab(3) before this point just recorded 3, and now
    // the fourth tab and page open.
    selectTab(m_selectedTab);
}

// ---------------------------------------------------------------------------------------
// Tabs

QWidget *SettingsScreen::buildTabs()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(bar, "banner");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    m_tabs = new QTabBar(bar);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    setStyleClass(m_tabs, "underlineTabs");
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setIconSize(QSize(20, 20));
    m_tabs->setCursor(Qt::PointingHandCursor);
    for (const TabEntry &entry : kTabEntries) {
        // The chosen tab's symbol takes the accent colour.
        QIcon symbol;
        const QString name = QString::fromLatin1(entry.iconName);
        symbol.addPixmap(iconPixmap(name, colors::grey, 20, devicePixelRatioF()), QIcon::Normal, QIcon::Off);
        symbol.addPixmap(iconPixmap(name, colors::accent, 20, devicePixelRatioF()), QIcon::Normal, QIcon::On);
        // Added without text; fitTabTexts decides whether labels are shown.
        m_tabs->addTab(symbol, QString());
    }
    // The accessible name and tooltip carry the label on their own, so they remain when
    // fitTabTexts removes the visible text.
    i18n::bind(m_tabs, [this] {
        for (int index = 0; index < kTabCount; ++index) {
            const QString label = i18n::tr(kTabEntries[index].labelKey);
            m_tabs->setAccessibleTabName(index, label);
            m_tabs->setTabToolTip(index, label);
        }
        m_tabs->setAccessibleName(i18n::tr("nav_settings"));
        fitTabTexts();
    });
    row->addWidget(m_tabs, 1, Qt::AlignBottom);
    // Connected after the tabs are added. The first addTab makes index 0 current and emits
    // currentChanged, which would overwrite a tab remembered in m_selectedTab.
    connect(m_tabs, &QTabBar::currentChanged, this, &SettingsScreen::selectTab);
    bar->installEventFilter(this);
    return bar;
}

void SettingsScreen::fitTabTexts()
{
    if (!m_tabs)
        return;
    // Labels where they all fit; in a narrow window symbols only (each keeps its name and
    // tooltip), so no tab moves when another is chosen.
    const int room = m_tabs->parentWidget()->contentsRect().width() - 32;
    // The labels go back in before measuring, because the size hint reflects the current texts.
    // The 32 subtracted above is the bar's two side margins of 16: a bar 700 wide leaves 668, so
    // labels needing 690 are removed again.
    for (int index = 0; index < kTabCount; ++index)
        m_tabs->setTabText(index, i18n::tr(kTabEntries[index].labelKey));
    if (m_tabs->sizeHint().width() <= room)
        return;
    for (int index = 0; index < kTabCount; ++index)
        m_tabs->setTabText(index, QString());
}

// Watches the tab bar's parent and the page stack for resizes. It passes the base class's answer
// on, so the widgets still handle the event themselves.
bool SettingsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_tabs && watched == m_tabs->parentWidget())
        fitTabTexts();
    // The refresh button goes under the address when the card is narrow.
    if (event->type() == QEvent::Resize && m_addressRow && watched == m_pages)
        m_addressRow->setDirection(static_cast<QResizeEvent *>(event)->size().width() < kNarrowPageWidth
                                       ? QBoxLayout::TopToBottom
                                       : QBoxLayout::LeftToRight);
    return QWidget::eventFilter(watched, event);
}

void SettingsScreen::selectTab(int index)
{
    // Also absorbs the -1 that QTabBar reports when no tab is current.
    if (index < 0 || index >= kTabCount)
        return;
    m_selectedTab = index;
    updateTabs();
}

void SettingsScreen::updateTabs()
{
    // Before the pages are built there is nothing to switch; the index stays in m_selectedTab for
    // showPages.
    if (!m_pages)
        return;
    // A change here emits currentChanged and enters selectTab again with the same index. The
    // nested call finds the tab already current, so no further signal follows.
    m_tabs->setCurrentIndex(m_selectedTab);
    m_pages->setCurrentIndex(m_selectedTab);
}

// ---------------------------------------------------------------------------------------
// Messages

void SettingsScreen::showMessage(const QString &title, const QString &message, bool isError)
{
    MessageDialog::show(this, isError ? MessageDialog::Kind::Error : MessageDialog::Kind::Info, title, message);
}

void SettingsScreen::showFailure(const Failure &failure)
{
    // The text reads as the translated prefix, a colon and the failure's message with its details.
    // The final true selects the error style of dialog.
    showMessage(i18n::tr("error_title"), i18n::tr("error_prefix") + QStringLiteral(": ") + failure.messageWithDetails(),
                true);
}

} // namespace kavoru::ui
