/*
 * Builds the main window of an open clinic: a collapsible sidebar on one side and a single content
 * screen on the other. Choosing an entry sets m_selectedIndex and calls redrawContent(), which
 * keeps the current screen or replaces it with one from createContentScreen(). The overview's
 * figures are read in the background by loadDashboardData() and cached in members, so a newly made
 * overview can be filled without another read. m_isLoading decides between placeholder and
 * figures, and m_loadGeneration discards results that a later load has overtaken. The sidebar must
 * be fully built before its state or labels are applied.
 */
#include "app/admin_dashboard_screen.h"

#include "app/clinic_checks.h"
#include "app/read_only_bar.h"
#include "catalogue/categories_screen.h"
#include "catalogue/medicines_screen.h"
#include "catalogue/usage_instructions_screen.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "records/prescriptions_list_screen.h"
#include "records/patients_screen.h"
#include "records/special_prescriptions_screen.h"
#include "settings/settings_screen.h"
#include "app/dashboard_overview.h"
#include "app/sidebar_button.h"
#include "core/async.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "data/overview_store.h"
#include "data/sqlite_connection.h"
#include "widgets/blur_overlay.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/page_header.h"
#include "widgets/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVariantAnimation>

#include <optional>

namespace kavoru::ui {
namespace {

using Entry = AdminDashboardScreen::Entry;

// One sidebar entry. The index is also the entry's slot in m_items and the value
// createContentScreen() switches on, so the three have to agree; the label is stored as a key and
// translated when the labels are set.
struct NavEntry {
    Entry index;
    const char *labelKey;
    const char *iconName;
};

// The entries of the scrolling list, in the order shown; settings stand apart at the bottom.
constexpr NavEntry kListEntries[] = {
    {Entry::Overview, KV_TR_KEY("nav_dashboard"), "dashboard"},
    {Entry::NewPrescription, KV_TR_KEY("nav_new_prescription"), "note_add"},
    {Entry::PrescriptionsList, KV_TR_KEY("nav_prescriptions_list"), "receipt_long"},
    {Entry::Patients, KV_TR_KEY("nav_patients"), "person"},
    {Entry::Medicines, KV_TR_KEY("nav_medicines"), "medication"},
    {Entry::Categories, KV_TR_KEY("nav_categories"), "category"},
    {Entry::UsageInstructions, KV_TR_KEY("nav_instructions"), "integration_instructions"},
    {Entry::SpecialPrescriptions, KV_TR_KEY("nav_special"), "bookmark"},
};
constexpr NavEntry kSettingsEntry = {Entry::Settings, KV_TR_KEY("nav_settings"), "settings"};

// Searches the list by index, not by position, so the display order can change freely. An index
// that is not in the list yields the settings entry, which is how the label loop reaches settings
// without a case of its own.
const NavEntry &entryFor(int index)
{
    for (const NavEntry &entry : kListEntries)
        if (entry.index == index)
            return entry;
    return kSettingsEntry;
}

const QString kLoadFailurePrefix = QStringLiteral("Error loading dashboard data: ");

// What one load of the overview read. A value stays unset when the load failed before it
// was read, so the screen keeps what it had.
struct DashboardLoad {
    std::optional<int> selectedDesign;
    Overview overview;
    std::optional<Failure> failure;
};

// Runs on the worker. The design is read first, so a database that cannot be opened still delivers
// it, and the overview is filled in place, so figures read before a failure survive next to the
// recorded failure.
DashboardLoad readDashboardData(const QString &dbPath)
{
    DashboardLoad load;
    load.failure = failureOf([&] {
        load.selectedDesign = prefs::selectedDesign();
        OverviewStore::load(dbPath, load.overview);
    });
    return load;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(line, "divider");
    return line;
}

QFont localFont(int points)
{
    QFont font(QString::fromLatin1(kLocalFontFamily));
    font.setPointSize(points);
    return font;
}

} // namespace

AdminDashboardScreen::AdminDashboardScreen(const QString &dbPath, QWidget *parent)
    : QWidget(parent)
    , m_dbPath(dbPath)
{
    setObjectName(QStringLiteral("adminDashboard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleClass(this, "page");

    // Created before the sidebar but added to the layout after it. Its own layout has no margins,
    // so each screen reaches the edges and the read-only bar spans the full width.
    m_contentArea = new QWidget(this);
    m_contentArea->setObjectName(QStringLiteral("contentArea"));
    m_contentLayout = new QVBoxLayout(m_contentArea);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    layout->addWidget(m_contentArea, 1);
    // Above the content, so its shadow falls on it.
    m_sidebar->raise();

    // Bound after buildSidebar(), because the function dereferences the items, the menu button and
    // the title. The profile button is included since its fallback label is translated too.
    i18n::bind(this, [this] {
        for (int i = 0; i < kItemCount; ++i)
            m_items[static_cast<size_t>(i)]->setLabel(i18n::tr(entryFor(i).labelKey));
        m_menuButton->setToolTip(i18n::tr("toggle_menu"));
        m_menuButton->setAccessibleName(i18n::tr("toggle_menu"));
        m_title->setText(i18n::tr("app_title"));
        updateProfileButton();
    });

    // The first screen has to exist before the load starts: loadDashboardData() looks for a shown
    // overview to switch to its placeholder.
    redrawContent();
    loadDashboardData();
    // A damaged file is kept read-only; the bar over the content says why and offers the ways out.
    auto *readOnlyBar = new ReadOnlyBar(m_dbPath, m_contentArea);
    // Position 0 keeps the bar above the screens: redrawContent() appends each new screen at the
    // end and removes just the old one, so the bar stays in place through every change of entry.
    m_contentLayout->insertWidget(0, readOnlyBar);
    startClinicChecks(this, m_dbPath, [readOnlyBar] { readOnlyBar->show(); });
}

// ---------------------------------------------------------------------------------------
// Sidebar

QWidget *AdminDashboardScreen::buildSidebar()
{
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(m_sidebar, "panel");
    m_sidebar->setFixedWidth(kExpandedWidth);
    auto *shadow = new QGraphicsDropShadowEffect(m_sidebar);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 0);
    shadow->setColor(colors::shadow);
    m_sidebar->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(0, 14, 0, 12);
    column->setSpacing(8);

    // This row must remain the column's first item, because applySidebarState() finds it again
    // with itemAt(0) and casts it to a box layout.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    header->setSpacing(8);
    m_menuButton = new QToolButton(m_sidebar);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    setStyleClass(m_menuButton, "icon");
    m_menuButton->setIcon(icon(QStringLiteral("menu"), colors::navy, 24));
    m_menuButton->setIconSize(QSize(24, 24));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    connect(m_menuButton, &QToolButton::clicked, this, &AdminDashboardScreen::toggleSidebar);
    m_title = new ElidedLabel(m_sidebar);
    m_title->setObjectName(QStringLiteral("sidebarTitle"));
    setStyleClass(m_title, "sidebarTitle");
    header->addWidget(m_menuButton);
    header->addWidget(m_title, 1);
    column->addLayout(header);
    column->addSpacing(4);
    column->addWidget(divider(m_sidebar));

    // The list is the one stretching part of the column, so it takes the spare height and scrolls
    // when the window is low, while settings and profile stay visible at the bottom.
    auto *list = new QScrollArea(m_sidebar);
    list->setObjectName(QStringLiteral("sidebarList"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    // The content is resized with the area, and with this bar off, narrowing the sidebar during
    // the animation cannot bring up a horizontal scroll bar.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listContent = new QWidget(list);
    listContent->setObjectName(QStringLiteral("sidebarListContent"));
    listContent->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(listContent, "panel");
    auto *items = new QVBoxLayout(listContent);
    items->setContentsMargins(0, 4, 0, 4);
    items->setSpacing(2);
    for (const NavEntry &entry : kListEntries)
        items->addWidget(buildSidebarItem(entry.index));
    items->addStretch(1);
    list->setWidget(listContent);
    column->addWidget(list, 1);

    column->addWidget(divider(m_sidebar));
    column->addWidget(buildSidebarItem(kSettingsEntry.index));

    // Kept outside m_items, since it opens a dialog and not a screen: selectItem() does not mark
    // it as selected, and applySidebarState() has to expand or collapse it separately.
    m_profileButton = new SidebarButton(QStringLiteral("person"), m_sidebar);
    m_profileButton->setObjectName(QStringLiteral("profileButton"));
    const QColor profileText = colors::slate;
    const SidebarButton::Look profilePlain{QColor(Qt::transparent), colors::accent, profileText, true};
    const SidebarButton::Look profileHover{colors::hover, colors::accent, profileText, true};
    m_profileButton->setLooks(profilePlain, profileHover, profileHover);
    m_profileButton->setLabelFont(localFont(12));
    connect(m_profileButton, &SidebarButton::clicked, this, &AdminDashboardScreen::showProfileModal);
    column->addWidget(m_profileButton);

    m_sidebarAnimation = new QVariantAnimation(this);
    m_sidebarAnimation->setDuration(kSidebarDuration);
    // The standard ease-in-out curve, cubic-bezier(0.42, 0, 0.58, 1).
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The segment starts at an implied (0, 0); its last point has to be (1, 1) so that the
    // animation ends exactly on the target width.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_sidebarAnimation->setEasingCurve(easeInOut);
    // The width is fixed anew at each animation step, so the surrounding layout gives the content
    // area whatever the sidebar releases, or takes it back.
    connect(m_sidebarAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_sidebar->setFixedWidth(v.toInt()); });

    // Comes last, as it walks all of m_items without a null check and also uses the profile
    // button, the title and the header row; each slot must have been filled by buildSidebarItem()
    // by now.
    applySidebarState();
    return m_sidebar;
}

// Makes the button for one index and files it under that index in m_items, whatever its place on
// screen. The button starts as a child of the sidebar; adding it to the list's layout moves it to
// the list content. The click handler captures the index by value, so it does not depend on the
// entry table later.
SidebarButton *AdminDashboardScreen::buildSidebarItem(int index)
{
    const NavEntry &entry = entryFor(index);
    auto *item = new SidebarButton(QString::fromLatin1(entry.iconName), m_sidebar);
    item->setObjectName(QStringLiteral("navItem%1").arg(index));
    item->setLabelFont(localFont(13));
    item->setSelected(index == m_selectedIndex);
    connect(item, &SidebarButton::clicked, this, [this, index] { selectItem(index); });
    m_items[static_cast<size_t>(index)] = item;
    return item;
}

// Answers nullptr for an index outside 0 to kItemCount - 1, so -1 or kItemCount itself is a valid
// question and the caller has to test the result.
SidebarButton *AdminDashboardScreen::sidebarItem(int index) const
{
    return index >= 0 && index < kItemCount ? m_items[static_cast<size_t>(index)] : nullptr;
}

void AdminDashboardScreen::selectItem(int index)
{
    // The design must be read before redrawContent() below, because createContentScreen() takes
    // m_selectedDesign for the new form. Other entries skip this read of the preferences.
    if (index == kNewPrescriptionIndex) {
        // A design changed in the settings takes effect from the next choice of this entry.
        const int design = prefs::selectedDesign();
        if (design != m_selectedDesign)
            m_selectedDesign = design;
    }
    m_selectedIndex = index;
    // Setting the state on every button also clears the previous choice, so no record of the old
    // index is needed.
    for (int i = 0; i < kItemCount; ++i)
        m_items[static_cast<size_t>(i)]->setSelected(i == index);
    redrawContent();
}

void AdminDashboardScreen::toggleSidebar()
{
    // The flag is flipped first, since both applySidebarState() and the end width below read it.
    // Labels and alignment change at once; only the width is animated.
    m_isSidebarExpanded = !m_isSidebarExpanded;
    applySidebarState();
    m_sidebarAnimation->stop();
    // Starts from the present width, not from a fixed end, so a second press halfway through turns
    // the movement round from where it stands instead of jumping.
    m_sidebarAnimation->setStartValue(m_sidebar->width());
    m_sidebarAnimation->setEndValue(m_isSidebarExpanded ? kExpandedWidth : kCollapsedWidth);
    m_sidebarAnimation->start();
    redrawContent();
}

void AdminDashboardScreen::applySidebarState()
{
    for (SidebarButton *item : m_items)
        item->setExpanded(m_isSidebarExpanded);
    m_profileButton->setExpanded(m_isSidebarExpanded);
    m_title->setVisible(m_isSidebarExpanded);
    // Collapsed, the menu button stands in the middle of the narrow bar.
    auto *header = static_cast<QBoxLayout *>(m_sidebar->layout()->itemAt(0)->layout());
    // AlignLeading follows the layout direction, so the button stands at the right in a
    // right-to-left language. The title is hidden by now, which leaves the whole row for centring.
    header->setAlignment(m_menuButton, m_isSidebarExpanded ? Qt::AlignLeading | Qt::AlignVCenter : Qt::AlignCenter);
    // The expanded margins, 20 and 16, repeat those set in buildSidebar(); change both together.
    // Collapsed they drop to 0, as uneven margins would push the button off centre.
    header->setContentsMargins(m_isSidebarExpanded ? 20 : 0, 0, m_isSidebarExpanded ? 16 : 0, 0);
}

// Called when the labels are bound and after each successful load, so both a new language and a
// new doctor's name reach the button. An empty name gives the translated default.
void AdminDashboardScreen::updateProfileButton()
{
    m_profileButton->setLabel(m_doctorName.isEmpty() ? i18n::tr("user_default") : m_doctorName);
}

// ---------------------------------------------------------------------------------------
// Content

void AdminDashboardScreen::redrawContent()
{
    // Brings the content in line with m_selectedIndex and m_isLoading; callers set those first. An
    // index outside the range counts as the overview, and m_contentIndex below records this
    // corrected value.
    const int index = m_selectedIndex >= 0 && m_selectedIndex < kItemCount ? m_selectedIndex : kOverviewIndex;
    // A screen that stays selected keeps its state; the prescription form is always new.
    if (m_content && index == m_contentIndex && index != kNewPrescriptionIndex) {
        // An overview that stays is updated in place: a load in progress turns data into the
        // placeholder, a finished one turns the placeholder into data. When the two already agree,
        // nothing is touched.
        if (DashboardOverview *shown = overview()) {
            if (m_isLoading && !shown->isShowingPlaceholder())
                shown->showLoading();
            else if (!m_isLoading && shown->isShowingPlaceholder())
                shown->showData({m_doctorName, m_doctorSpecialty, m_prescriptionsCount, m_medicinesCount,
                                 m_categoriesCount, m_instructionsCount});
        }
        return;
    }

    // Reset before the new screen is made; createContentScreen() sets it again just for a
    // prescription form, so a design left from an earlier form does not linger.
    m_formDesign = 0;
    QWidget *next = createContentScreen(index);
    if (m_content) {
        // Deleted later: the request to leave may come from inside the old screen.
        m_contentLayout->removeWidget(m_content);
        // Hidden right away because deleteLater() waits for the event loop, and the old screen
        // would otherwise remain visible over the new one until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    m_contentIndex = index;
    m_contentLayout->addWidget(next);
    next->show();
}

// Makes the screen for an index as a child of m_contentArea, without touching m_content or the
// layout; redrawContent() does the swap. Screens that open pages have their pageOpened signal
// passed on as this screen's own, so listeners need not know which one is shown.
QWidget *AdminDashboardScreen::createContentScreen(int index)
{
    switch (static_cast<Entry>(index)) {
    case Entry::NewPrescription:
        // Remembered as well as used, so that shownPrescriptionDesign() reports the design of the
        // open form even if m_selectedDesign changes afterwards.
        m_formDesign = DesignRegistry::chosenDesign(m_selectedDesign);
        return createPrescriptionForm(m_formDesign);
    case Entry::PrescriptionsList: {
        auto *list = new PrescriptionsListScreen(m_dbPath, m_contentArea);
        connect(list, &PrescriptionsListScreen::pageOpened, this, &AdminDashboardScreen::pageOpened);
        return list;
    }
    case Entry::Patients: {
        auto *patients = new PatientsScreen(m_dbPath, m_contentArea);
        connect(patients, &PatientsScreen::pageOpened, this, &AdminDashboardScreen::pageOpened);
        return patients;
    }
    case Entry::Medicines:
        return new MedicinesScreen(m_dbPath, m_contentArea);
    case Entry::Categories:
        return new CategoriesScreen(m_dbPath, m_contentArea);
    case Entry::UsageInstructions:
        return new UsageInstructionsScreen(m_dbPath, m_contentArea);
    case Entry::Settings:
        return new SettingsScreen(m_dbPath, m_contentArea);
    case Entry::SpecialPrescriptions: {
        auto *special = new SpecialPrescriptionsScreen(m_dbPath, m_contentArea);
        connect(special, &SpecialPrescriptionsScreen::pageOpened, this, &AdminDashboardScreen::pageOpened);
        return special;
    }
    case Entry::Overview:
    default: {
        // A new overview holds no figures, so it gets the cached ones here, or the placeholder
        // while a load is running. Returning to this entry therefore starts no read of its own.
        auto *shown = new DashboardOverview(m_contentArea);
        connectOverview(shown);
        if (m_isLoading)
            shown->showLoading();
        else
            shown->showData({m_doctorName, m_doctorSpecialty, m_prescriptionsCount, m_medicinesCount, m_categoriesCount,
                             m_instructionsCount});
        return shown;
    }
    }
}

QWidget *AdminDashboardScreen::createPrescriptionForm(int design)
{
    // A new, empty prescription in the chosen design.
    return DesignRegistry::create(design, m_dbPath, std::nullopt, m_contentArea);
}

// The cast gives nullptr both when another screen is shown and when there is none yet, so callers
// can use the result as the test for a visible overview.
DashboardOverview *AdminDashboardScreen::overview() const
{
    return qobject_cast<DashboardOverview *>(m_content);
}

// Answers 0 whenever the shown screen is not a prescription form. It goes by m_contentIndex, the
// screen really shown, not by the selected entry.
int AdminDashboardScreen::shownPrescriptionDesign() const
{
    return m_contentIndex == kNewPrescriptionIndex ? m_formDesign : 0;
}

void AdminDashboardScreen::connectOverview(DashboardOverview *shown)
{
    connect(shown, &DashboardOverview::refreshRequested, this, &AdminDashboardScreen::loadDashboardData);
    // The quick action shows the design read at the last load or entry choice.
    connect(shown, &DashboardOverview::newPrescriptionRequested, this, [this] {
        // Follows the steps of selectItem() but without reading the preferences again, so
        // m_selectedDesign is used as it stands.
        m_selectedIndex = kNewPrescriptionIndex;
        for (int i = 0; i < kItemCount; ++i)
            m_items[static_cast<size_t>(i)]->setSelected(i == m_selectedIndex);
        redrawContent();
    });
    connect(shown, &DashboardOverview::settingsRequested, this, [this] {
        m_selectedIndex = kSettingsIndex;
        for (int i = 0; i < kItemCount; ++i)
            m_items[static_cast<size_t>(i)]->setSelected(i == m_selectedIndex);
        redrawContent();
    });
}

// ---------------------------------------------------------------------------------------
// Overview data

void AdminDashboardScreen::loadDashboardData()
{
    // Set before the overview is told and before the worker starts, so an overview created while
    // the read is running also opens with its placeholder.
    m_isLoading = true;
    // Numbers the loads so that the newest wins. If load 1 is running when a refresh starts load
    // 2, the counter is 2, the result of load 1 no longer matches and is dropped, and the loading
    // state lasts until load 2 reports.
    const int generation = ++m_loadGeneration;
    if (DashboardOverview *shown = overview())
        shown->showLoading();
    runInBackground(
        this, [path = m_dbPath] { return readDashboardData(path); },
        [this, generation](const DashboardLoad &load) {
            if (generation != m_loadGeneration)
                return;
            // Not shown to the user: the counters keep what was read before the failure.
            if (load.failure)
                logFailure(kLoadFailurePrefix, *load.failure);
            if (load.selectedDesign)
                m_selectedDesign = *load.selectedDesign;
            const kavoru::Overview &read = load.overview;
            // Without a profile in the result, the name and specialty already held are kept. The
            // counters below follow the same rule: an unset value leaves the old figure, while a
            // count of 0 that was read replaces it.
            if (read.hasProfile) {
                m_doctorName = read.doctorName;
                m_doctorSpecialty = read.doctorSpecialty;
            }
            if (read.prescriptions)
                m_prescriptionsCount = *read.prescriptions;
            if (read.medicines)
                m_medicinesCount = *read.medicines;
            if (read.categories)
                m_categoriesCount = *read.categories;
            if (read.instructions)
                m_instructionsCount = *read.instructions;
            // Has to precede redrawContent(), which swaps the placeholder for the figures on the
            // strength of this flag. A failure recorded inside the result also passes here, so the
            // overview does not stay on its placeholder.
            m_isLoading = false;
            updateProfileButton();
            redrawContent();
        },
        [this, generation](const Failure &failure) {
            // An overtaken load must not end the loading state of the newer one, even by failing.
            // For the current load the old figures are shown again, since nothing was read to
            // replace them.
            if (generation != m_loadGeneration)
                return;
            logFailure(kLoadFailurePrefix, failure);
            m_isLoading = false;
            redrawContent();
        });
}

// ---------------------------------------------------------------------------------------
// Profile and logout

void AdminDashboardScreen::showProfileModal()
{
    // One dialog at a time: a second request does nothing until the close function below has
    // cleared the pointer.
    if (m_profileOverlay)
        return;
    auto *overlay = new BlurOverlay(this, 5, colors::dim);
    m_profileOverlay = overlay;
    // Made without a parent; overlay->setContent() below takes it in once it is complete.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("profileDialog"));
    card->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(card, "modal");
    card->setFixedWidth(368);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *symbol = new QLabel(card);
    // Rendered at the screen's pixel ratio, so the 28-pixel symbol stays sharp on high-density
    // displays.
    symbol->setPixmap(iconPixmap(QStringLiteral("account_circle"), colors::accent, 28, devicePixelRatioF()));
    auto *title = new QLabel(card);
    title->setObjectName(QStringLiteral("profileDialogTitle"));
    setStyleClass(title, "title");
    titleRow->addWidget(symbol);
    titleRow->addWidget(title, 1);
    auto *message = new QLabel(card);
    message->setObjectName(QStringLiteral("profileDialogMessage"));
    message->setWordWrap(true);
    setStyleClass(message, "note");
    auto *cancel = new QPushButton(card);
    cancel->setObjectName(QStringLiteral("profileCancelButton"));
    auto *logoutButton = new QPushButton(card);
    logoutButton->setObjectName(QStringLiteral("logoutButton"));
    setStyleClass(logoutButton, "danger");
    logoutButton->setIcon(icon(QStringLiteral("logout"), colors::white, 18));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(logoutButton);
    layout->addLayout(titleRow);
    layout->addWidget(message);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    i18n::bind(card, [=] {
        title->setText(i18n::tr("profile_settings"));
        message->setText(i18n::tr("logout_confirm_msg"));
        cancel->setText(i18n::tr("cancel"));
        logoutButton->setText(i18n::tr("logout_btn"));
    });

    // Shared by Cancel, Escape and logout. Deletion is deferred because the call comes from a
    // signal of one of the overlay's own children; clearing the pointer at once lets the dialog be
    // opened again before the old overlay is gone.
    auto close = [this, overlay] {
        overlay->hide();
        overlay->deleteLater();
        m_profileOverlay = nullptr;
    };
    // The overlay is the context of these connections, so they end with it and cannot run on a
    // deleted dialog.
    connect(cancel, &QPushButton::clicked, overlay, close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), overlay);
    // Escape works while the focus is within the overlay, which is why Cancel is given the focus
    // at the end. That also makes Cancel, not logout, the button the space bar presses first.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, overlay, close);
    connect(logoutButton, &QPushButton::clicked, overlay, [this, close] {
        // Closed first, so the overlay is already hidden and its pointer cleared when loggedOut()
        // reaches its listeners.
        close();
        logout();
    });
    overlay->setContent(card);
    overlay->showOver();
    cancel->setFocus();
}

void AdminDashboardScreen::logout()
{
    // Leaving the clinic is left to whoever listens; this screen changes none of its own state
    // here.
    emit loggedOut();
}

} // namespace kavoru::ui
