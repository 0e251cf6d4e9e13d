/*
 * Builds the start page and routes each choice on it either to a login dialog or to a request for
 * the setup of a new clinic. The constructor builds the widgets first, then binds their texts to
 * the interface language, then starts two background jobs: reading the recent list and looking up
 * the local address. Their results land in m_recentDatabases and m_localIpAddress, from which the
 * tiles and the subtitle are redrawn. Clinic paths, whether clicked or picked from disk, pass
 * through openLogin, which sends server paths to m_serverOpener first. Changes to the recent list
 * are written in the background and followed by a fresh load, so the tiles show what was saved.
 */
#include "app/welcome_screen.h"

#include "access/login_dialog.h"
#include "app/my_app.h"
#include "app/server_clinic_opener.h"
#include "core/async.h"
#include "core/local_address.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/recent_databases.h"
#include "core/seams.h"
#include "core/translations.h"
#include "core/version.h"
#include "data/database_helper.h"
#include "widgets/file_dialogs.h"
#include "widgets/icon_text_button.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidgetAction>

namespace kavoru::ui {
namespace {

// Compared with the width of the whole page by a strict "greater than": at 750 the two main
// buttons are stacked, at 751 they stand side by side.
constexpr int kWideLayoutThreshold = 750;

// A symbol in a rounded box tinted with the accent; the logo's box is edged with it too.
QFrame *tintedIconBox(const QString &iconName, int boxSize, int iconSize, QWidget *parent, bool edged = false)
{
    auto *box = new QFrame(parent);
    box->setFixedSize(boxSize, boxSize);
    setStyleClass(box, edged ? "logoBox" : "tint");
    auto *icon = new QLabel(box);
    // A name that starts with ':' is a Qt resource path, such as ":/icon/logo.png", and is loaded
    // as a picture in its own colours. Another name, such as "storage", is drawn as a symbol in
    // the accent colour at the screen's pixel ratio. KeepAspectRatio fits a picture that is not
    // square inside iconSize without distorting it.
    icon->setPixmap(iconName.startsWith(QLatin1Char(':'))
                        ? QPixmap(iconName).scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : iconPixmap(iconName, colors::accent, iconSize, box->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon);
    return box;
}

// Makes an empty label of the given style; the caller or retranslate fills in the text. Plain text
// format matters because a QLabel otherwise guesses the format, and a clinic name like "<b>A</b>"
// would be shown as bold text instead of as written.
QLabel *label(const char *styleClass, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    setStyleClass(l, styleClass);
    return l;
}

// An information dialog: a title row with a symbol in a tinted box, then the description.
// Returns the dialog; its layout takes the rest.
QDialog *infoDialog(QWidget *parent, const QString &objectName, const QString &iconName, const QString &title,
                    const QString &description, int maxWidth)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    // The dialog frees itself when it closes, so callers create it, call open() and never delete
    // it. A pointer to it must not be kept beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMaximumWidth(maxWidth);
    setStyleClass(dialog, "dialog");
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(tintedIconBox(iconName, 40, 22, dialog));
    auto *heading = new QLabel(dialog);
    heading->setTextFormat(Qt::PlainText);
    setStyleClass(heading, "title");
    heading->setText(title);
    // The stretch factor gives the heading the rest of the row, which keeps the symbol at the
    // start edge.
    titleRow->addWidget(heading, 1);
    layout->addLayout(titleRow);
    auto *desc = label("body", dialog);
    desc->setWordWrap(true);
    desc->setText(description);
    layout->addWidget(desc);
    return dialog;
}

// A tinted, rounded box holding a column.
QVBoxLayout *tintedBox(QDialog *dialog, const QString &objectName)
{
    auto *box = new QFrame(dialog);
    box->setObjectName(objectName);
    setStyleClass(box, "tintEdged");
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    // The box goes to the end of the dialog's layout as it stands now, so the order of calls is
    // the order on screen, and the dialog must already have a layout, as infoDialog gives it.
    // Callers get the box itself back through parentWidget() of the returned layout.
    dialog->layout()->addWidget(box);
    return layout;
}

} // namespace

// This text does not pass through i18n::tr, so it is the same in every interface language. It is
// the first value of m_localIpAddress and stays there until a lookup brings an address or fails.
QString WelcomeScreen::searchingText()
{
    return QStringLiteral("لټول کېږي...");
}

WelcomeScreen::WelcomeScreen(QWidget *parent)
    : QWidget(parent)
    , m_localIpAddress(searchingText())
{
    setObjectName(QStringLiteral("welcomeScreen"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleClass(this, "page");
    DatabaseHelper::ensureFfiInitialized();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader(layout);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 16, 24, 16);
    bodyLayout->setSpacing(16);
    buildToolbar(bodyLayout);
    buildMainButtons(bodyLayout);
    buildRecentArea(bodyLayout);
    layout->addWidget(body, 1);

    // Bound only after the four build functions, because retranslate uses the widgets they create
    // without checking for null. m_isLoading is still true here, so a run at this point leaves the
    // tiles alone.
    i18n::bind(this, [this] { retranslate(); });
    // The two jobs fill different members and update different widgets, so it does not matter
    // which of them ends first.
    loadRecentDatabases();
    fetchLocalIpAddress();
}

void WelcomeScreen::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("welcomeHeader"));
    setStyleClass(header, "banner");
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 24, 18);
    row->setSpacing(14);
    // This stretch and the one at the end of the row share the free space, which keeps the logo
    // and the texts together in the middle.
    row->addStretch();
    row->addWidget(tintedIconBox(QStringLiteral(":/icon/logo.png"), 44, 26, header, true));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label("screenTitle", header);
    m_title->setObjectName(QStringLiteral("welcomeTitle"));
    m_subtitle = label("subtitle", header);
    m_subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts);
    row->addStretch();
    layout->addWidget(header);
}

void WelcomeScreen::buildToolbar(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    m_aboutButton = new QPushButton(this);
    m_aboutButton->setObjectName(QStringLiteral("aboutUsButton"));
    m_aboutButton->setIcon(icon(QStringLiteral("info"), colors::grey, 18));
    m_networkButton = new QPushButton(this);
    m_networkButton->setObjectName(QStringLiteral("connectNetworkButton"));
    m_networkButton->setIcon(icon(QStringLiteral("lan"), colors::grey, 18));
    m_serverButton = new QPushButton(this);
    m_serverButton->setObjectName(QStringLiteral("connectServerButton"));
    m_serverButton->setIcon(icon(QStringLiteral("dns"), colors::grey, 18));
    // Created here with the toolbar, but also needed by openLogin for remembered server clinics.
    // It is a child of the page and is deleted with it.
    m_serverOpener = new ServerClinicOpener(this);
    connect(m_serverButton, &QPushButton::clicked, m_serverOpener, &ServerClinicOpener::askForServer);
    // The opener answers by signal: a clinic that is ready for login goes to the same login dialog
    // as a local file, while an empty database is passed on as setupRequested together with the
    // signal's argument.
    connect(m_serverOpener, &ServerClinicOpener::readyForLogin, this, &WelcomeScreen::showLoginDialog);
    connect(m_serverOpener, &ServerClinicOpener::emptyDatabase, this, &WelcomeScreen::setupRequested);
    for (QPushButton *b : {m_aboutButton, m_networkButton, m_serverButton}) {
        b->setCursor(Qt::PointingHandCursor);
        setStyleClass(b, "small");
    }
    connect(m_aboutButton, &QPushButton::clicked, this, &WelcomeScreen::showAboutUsDialog);
    connect(m_networkButton, &QPushButton::clicked, this, &WelcomeScreen::showNetworkInfoDialog);

    m_languageBox = new QComboBox(this);
    m_languageBox->setObjectName(QStringLiteral("languageBox"));
    m_languageBox->setFixedSize(110, 30);
    // Each item shows the language's name and carries its code as item data. The order of the
    // items has to agree with the fixed positions in retranslate: "en" at 0, "ps" at 1 and the
    // remaining language at 2.
    for (const i18n::Language &language : i18n::supportedLanguages())
        m_languageBox->addItem(language.displayName, language.code);
    // The activated signal is sent only when the user picks an item, not by setCurrentIndex. With
    // currentIndexChanged, the selection made in retranslate would call setLanguage again.
    connect(m_languageBox, &QComboBox::activated, this,
            [this](int index) { MyApp::setLanguage(m_languageBox->itemData(index).toString()); });

    row->addWidget(m_aboutButton);
    row->addWidget(m_networkButton);
    row->addWidget(m_serverButton);
    row->addWidget(m_languageBox);
    row->addStretch();
    layout->addLayout(row);
}

void WelcomeScreen::buildMainButtons(QVBoxLayout *layout)
{
    m_createButton = new IconTextButton(QStringLiteral("add"), colors::white, this);
    m_createButton->setObjectName(QStringLiteral("createNewClinicButton"));
    setStyleClass(m_createButton, "primary");
    setStyleClass(m_createButton->textLabel(), "buttonText");
    m_openButton = new IconTextButton(QStringLiteral("folder_open"), colors::navy, this);
    m_openButton->setObjectName(QStringLiteral("openExistingClinicButton"));
    setStyleClass(m_openButton->textLabel(), "buttonText");
    // The braced list needs one common element type, hence the casts to QPushButton.
    for (QPushButton *b : {static_cast<QPushButton *>(m_createButton), static_cast<QPushButton *>(m_openButton)}) {
        b->setMinimumHeight(48);
        b->setCursor(Qt::PointingHandCursor);
    }
    // An empty string stands for a clinic in a file; a server clinic reaches the same signal with
    // its URL through the opener.
    connect(m_createButton, &QPushButton::clicked, this, [this] { emit setupRequested(QString()); });
    connect(m_openButton, &QPushButton::clicked, this, &WelcomeScreen::pickAndOpenDatabaseFile);

    // The direction here is only a start value; updateMainButtonLayout switches it with the width
    // of the page.
    m_mainButtonsLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_mainButtonsLayout->setSpacing(16);
    m_mainButtonsLayout->addStretch();
    m_mainButtonsLayout->addWidget(m_createButton, 0, Qt::AlignHCenter);
    m_mainButtonsLayout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    m_mainButtonsLayout->addStretch();
    layout->addLayout(m_mainButtonsLayout);
    // Gives the buttons their fixed widths straight away, without waiting for the first resize
    // event.
    updateMainButtonLayout();
}

void WelcomeScreen::buildRecentArea(QVBoxLayout *layout)
{
    m_recentHeading = label("sectionTitle", this);
    m_recentHeading->setObjectName(QStringLiteral("recentHeading"));
    layout->addWidget(m_recentHeading);

    m_recentStack = new QStackedWidget(this);
    m_recentStack->setObjectName(QStringLiteral("recentStack"));

    auto *ringPage = new QWidget(m_recentStack);
    auto *ringLayout = new QVBoxLayout(ringPage);
    m_ring = new ProgressRing(ringPage);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);

    m_noHistory = label("note", m_recentStack);
    m_noHistory->setObjectName(QStringLiteral("noHistoryLabel"));
    m_noHistory->setAlignment(Qt::AlignCenter);

    auto *scroll = new QScrollArea(m_recentStack);
    scroll->setObjectName(QStringLiteral("recentScroll"));
    // Lets the tile container follow the width of the viewport, so the tiles fill the row and
    // reach a new width when the window changes.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_tiles = new QWidget(scroll);
    m_tiles->setObjectName(QStringLiteral("recentTiles"));
    m_tilesLayout = new QVBoxLayout(m_tiles);
    m_tilesLayout->setContentsMargins(0, 0, 0, 0);
    m_tilesLayout->setSpacing(8);
    // This stretch stays the last item of the layout and pushes the tiles to the top.
    // showRecentList counts on it: it clears the layout down to one item and inserts new tiles in
    // front.
    m_tilesLayout->addStretch();
    scroll->setWidget(m_tiles);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the automatic background fill on for the widget
    // it receives. With the fill off here and on the viewport, the page's own background shows
    // through.
    m_tiles->setAutoFillBackground(false);

    // The order of these three calls fixes the page numbers used elsewhere: 0 is the progress
    // ring, 1 the "no history" note and 2 the list of tiles.
    m_recentStack->addWidget(ringPage);
    m_recentStack->addWidget(m_noHistory);
    m_recentStack->addWidget(scroll);
    layout->addWidget(m_recentStack, 1);
}

void WelcomeScreen::retranslate()
{
    // The header's texts start at the start edge whatever script they are in.
    alignToStartEdge(m_title);
    alignToStartEdge(m_subtitle);
    m_title->setText(i18n::tr("app_title"));
    // Kept in a method of its own because the subtitle also changes when an address lookup ends,
    // not just with the language.
    updateSubtitle();
    m_aboutButton->setText(i18n::tr("about_us_btn"));
    m_networkButton->setText(i18n::tr("connect_network_btn"));
    m_serverButton->setText(i18n::tr("connect_server_btn"));
    m_languageBox->setAccessibleName(QStringLiteral("English / پښتو / دری"));
    const QString current = i18n::currentLanguage();
    // Turns the language code into a position in the box: "en" gives 0, "ps" gives 1 and any other
    // code gives 2. A language added to the list or a changed order needs a change here too.
    const int index = current == QLatin1String("en") ? 0 : current == QLatin1String("ps") ? 1 : 2;
    m_languageBox->setCurrentIndex(index);
    m_createButton->setLabel(i18n::tr("create_new_clinic"));
    m_openButton->setLabel(i18n::tr("open_existing_clinic"));
    m_recentHeading->setText(i18n::tr("recent_databases"));
    m_noHistory->setText(i18n::tr("no_history"));
    // During a load there is nothing to redraw: the tiles are built when the load ends and take
    // the language that is current then.
    if (!m_isLoading)
        showRecentList(); // the tiles' menus carry translated texts
}

// Joins the subtitle, the address and the port into one line, and is called after a language
// change and after each lookup. The address and port are joined before they are isolated, so the
// colon and the 8080 keep their place behind the address in right-to-left text.
void WelcomeScreen::updateSubtitle()
{
    // The address is isolated as left-to-right text so it stays after "سرور:" in every
    // direction.
    m_subtitle->setText(i18n::tr("app_subtitle") + QStringLiteral(" | سرور: ")
                        + i18n::isolateLeftToRight(m_localIpAddress + QLatin1Char(':') + m_sharePort));
}

void WelcomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // width() already returns the new size when the resize event arrives, so the layout can be
    // chosen from it directly.
    updateMainButtonLayout();
}

void WelcomeScreen::updateMainButtonLayout()
{
    // Side by side when there is room, stacked otherwise.
    const bool wide = width() > kWideLayoutThreshold;
    m_mainButtonsLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the buttons take 2 x 260 plus the spacing of 16, so 536 pixels, which fits
    // well within the 751 where this arrangement begins. Stacked, each has a row to itself and can
    // be 320 wide.
    const int buttonWidth = wide ? 260 : 320;
    m_createButton->setFixedWidth(buttonWidth);
    m_openButton->setFixedWidth(buttonWidth);
}

// --- recent list ------------------------------------------------------------------------------

void WelcomeScreen::loadRecentDatabases()
{
    // Set before the job starts, together with the ring page. Until the result arrives, the flag
    // keeps retranslate from rebuilding tiles from the old list.
    m_isLoading = true;
    m_recentStack->setCurrentIndex(0);
    // Shared by success and failure, so the loading state ends in both cases. The list is replaced
    // as a whole, which keeps repeated loads from adding duplicates. The signal comes last, when
    // isLoading() is already false and the tiles are in place.
    const auto show = [this](const QList<recent::Entry> &entries) {
        m_recentDatabases.clear();
        for (const recent::Entry &e : entries)
            m_recentDatabases.append({e.name, e.path});
        m_isLoading = false;
        showRecentList();
        emit recentDatabasesLoaded();
    };
    runInBackground(
        this, [] { return recent::parseEntries(prefs::recentDatabases()); }, show,
        [show](const Failure &failure) {
            // The clinics can still be opened with the file dialog.
            logFailure(QStringLiteral("Error reading the recent clinics: "), failure);
            // An empty list takes the ring away and brings up the "no history" note;
            // recentDatabasesLoaded is still emitted.
            show({});
        });
}

void WelcomeScreen::showRecentList()
{
    // Rebuild the tiles (a handful of entries; nothing here touches the disk).
    while (m_tilesLayout->count() > 1) {
        // takeAt hands the layout item over to the caller but does not delete the widget in it, so
        // both are deleted here. The loop stops at one item, the trailing stretch: with three
        // tiles the count goes from 4 down to 1.
        QLayoutItem *item = m_tilesLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Inserting at i keeps the order of the list and leaves the stretch behind the last tile;
    // addWidget would put the tiles after it.
    for (int i = 0; i < m_recentDatabases.size(); ++i)
        m_tilesLayout->insertWidget(i, buildRecentTile(m_recentDatabases[i]));
    m_recentStack->setCurrentIndex(m_recentDatabases.isEmpty() ? 1 : 2);
}

// Builds one row of the recent list: a button as the whole card, with the badge, the two text
// lines and the menu button laid out on top of it. A click on the card logs in; the menu offers
// the login and the deletion.
QWidget *WelcomeScreen::buildRecentTile(const RecentDatabase &entry)
{
    auto *tile = new QPushButton(m_tiles);
    tile->setObjectName(QStringLiteral("recentTile"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAccessibleName(entry.name);
    tile->setAccessibleDescription(entry.path);
    tile->setMinimumHeight(64);
    setStyleClass(tile, "cardButton");
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    auto *badge = tintedIconBox(QStringLiteral("storage"), 40, 22, tile);
    // The badge lets mouse events through to the tile beneath, so a click on it counts as a click
    // on the card. The two text labels below do the same, while the menu button keeps its own
    // clicks.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = label("itemTitle", tile);
    name->setObjectName(QStringLiteral("recentName"));
    name->setText(entry.name);
    name->setTextFormat(Qt::PlainText);
    auto *path = label("hint", tile);
    path->setObjectName(QStringLiteral("recentPath"));
    path->setTextFormat(Qt::PlainText);
    // Paths read left to right in every language.
    path->setText(i18n::isolateLeftToRight(entry.path));
    // Both lines start at the start edge of the screen, whatever script they are written in.
    alignToStartEdge(name);
    alignToStartEdge(path);
    for (QLabel *l : {name, path}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With the Ignored policy the length of the text does not count as a wanted width. A long
        // path is cut off at the edge of its label instead of widening the tile and the list.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addWidget(name);
    texts->addWidget(path);
    row->addLayout(texts, 1);

    auto *more = new QToolButton(tile);
    more->setObjectName(QStringLiteral("recentMoreButton"));
    setStyleClass(more, "icon");
    more->setIcon(icon(QStringLiteral("more_vert"), colors::grey));
    more->setToolTip(i18n::tr("login") + QStringLiteral(" / ") + i18n::tr("permanent_delete"));
    more->setAccessibleName(more->toolTip());
    // One press opens the menu at once; the button has no action of its own.
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("recentMenu"));
    QAction *login = menu->addAction(icon(QStringLiteral("login"), colors::navy, 18), i18n::tr("login"));
    login->setObjectName(QStringLiteral("recentLoginAction"));
    menu->addSeparator();
    // The destructive entry is written in red: a menu item of its own drawing.
    auto *remove = new QWidgetAction(menu);
    remove->setObjectName(QStringLiteral("recentDeleteAction"));
    remove->setText(i18n::tr("permanent_delete"));
    auto *removeButton =
        new QPushButton(icon(QStringLiteral("delete_forever"), colors::red, 18), i18n::tr("permanent_delete"));
    removeButton->setObjectName(QStringLiteral("recentDeleteButton"));
    setStyleClass(removeButton, "menuDanger");
    removeButton->setCursor(Qt::PointingHandCursor);
    // The action takes ownership of the button, which is why the button was created without a
    // parent.
    remove->setDefaultWidget(removeButton);
    // The click on the embedded button is turned into the action's own trigger by hand. The menu
    // is closed first, so that the confirmation dialog does not open while the popup is still up.
    connect(removeButton, &QPushButton::clicked, remove, [menu, remove] {
        menu->close();
        remove->trigger();
    });
    menu->addAction(remove);
    more->setMenu(menu);
    row->addWidget(more);

    // The handlers keep copies of the two strings. The entry refers to an element of
    // m_recentDatabases, which the next load clears.
    const QString entryName = entry.name;
    const QString entryPath = entry.path;
    connect(tile, &QPushButton::clicked, this, [this, entryName, entryPath] { openLogin(entryName, entryPath); });
    connect(login, &QAction::triggered, this, [this, entryName, entryPath] { openLogin(entryName, entryPath); });
    connect(remove, &QAction::triggered, this,
            [this, entryName, entryPath] { deleteDatabaseFile(entryName, entryPath); });
    return tile;
}

void WelcomeScreen::addToHistory(const QString &name, const QString &path)
{
    recent::addRecentDatabase(name, path);
}

void WelcomeScreen::removeFromHistory(const QString &path)
{
    recent::removeRecentDatabase(path);
}

void WelcomeScreen::pickAndOpenDatabaseFile()
{
    filedialogs::openFile(this, i18n::tr("pick_db_dialog_title"),
                          {QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")},
                          [this](const QString &chosen) {
                              // An empty result means that no file was chosen; nothing is saved or
                              // opened.
                              if (chosen.isEmpty())
                                  return;
                              // As the system writes it (backslashes on Windows): shown
                              // in the recent list and remembered there.
                              const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
                              // The name is the file name with its extension: for a file north.db
                              // in a folder clinics, the list shows "north.db" above the full
                              // path.
                              const QString name = QFileInfo(chosen).fileName();
                              // Runs after the attempt to save the entry, whether it worked or
                              // not. The order matters for the list: a load started before the
                              // write had ended could miss the new entry.
                              const auto open = [this, name, path] {
                                  loadRecentDatabases();
                                  openLogin(name, path);
                              };
                              runInBackground(
                                  this, [name, path] { recent::addRecentDatabase(name, path); }, open,
                                  [open](const Failure &failure) {
                                      // Not remembered, but the chosen clinic still opens.
                                      logFailure(QStringLiteral("Error saving the recent clinics: "), failure);
                                      open();
                                  });
                          });
}

void WelcomeScreen::deleteDatabaseFile(const QString &name, const QString &path)
{
    if (db::isServerPath(path)) {
        // Nothing on a server is deleted from here: the entry and the saved password go.
        ConfirmDialog::ask(
            this, i18n::tr("delete_server_entry_title"),
            i18n::tr("delete_server_entry_msg") + QStringLiteral("\n(") + name + QLatin1Char(')'), i18n::tr("no"),
            i18n::tr("yes_delete"), [this, path] {
                // Runs only after the user has confirmed, and before the entry leaves the list.
                ServerClinicOpener::forgetServer(path);
                runInBackground(
                    this, [path] { recent::removeRecentDatabase(path); }, [this] { loadRecentDatabases(); },
                    [](const Failure &failure) {
                        diagnostics::logError(QStringLiteral("Recent list not written: "), failure.details);
                    });
            });
        // Keeps a server path away from the file deletion below.
        return;
    }
    ConfirmDialog::ask(
        this, i18n::tr("delete_db_title"), i18n::tr("delete_db_msg") + QStringLiteral("\n(") + name + QLatin1Char(')'),
        i18n::tr("no"), i18n::tr("yes_delete"), [this, path] {
            runInBackground(
                this,
                [path] {
                    // A file that stays (in use, no permission) keeps its entry.
                    QFile file(seams::toLocalPath(path));
                    // The file is removed only when the path is not empty and names an existing
                    // regular file. For a file that is already gone, the test skips the removal
                    // and just the entry goes, so stale entries can be cleared. If an existing
                    // file cannot be removed, the exception skips the line that drops the entry
                    // and leads to the failure handler.
                    if (!path.isEmpty() && QFileInfo(file).isFile() && !file.remove())
                        throw DbError(path + QStringLiteral(": ") + file.errorString(), FailureCause::FileAccess);
                    recent::removeRecentDatabase(path);
                },
                [this] { loadRecentDatabases(); },
                [this](const Failure &failure) {
                    logFailure(QStringLiteral("Error deleting a clinic file: "), failure);
                    // The list is read again after a failure as well, so the tiles match what is
                    // saved before the message appears.
                    loadRecentDatabases();
                    MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("error_title"),
                                        i18n::tr("error_prefix") + QStringLiteral(": ") + failure.messageWithDetails());
                });
        });
}

// --- network address -------------------------------------------------------------------------

void WelcomeScreen::fetchLocalIpAddress()
{
    // Handles three outcomes: a failed lookup stores the "not found" text, an address replaces the
    // old one, and a lookup that ends with neither leaves the previous text as it is. The subtitle
    // is redrawn and the signal emitted in all three.
    const auto show = [this](const LocalAddressLookup &result) {
        if (result.failed)
            m_localIpAddress = i18n::tr("ip_not_found");
        else if (!result.address.isEmpty())
            m_localIpAddress = result.address;
        updateSubtitle();
        emit addressLookupFinished();
    };
    runInBackground(
        this, [] { return lookUpLocalAddress(); }, show,
        [show](const Failure &failure) {
            logFailure(QStringLiteral("Error listing the network addresses: "), failure);
            // An exception is turned into a failed lookup result, so it takes the same path as a
            // lookup that reports failure itself, and addressLookupFinished is still emitted.
            LocalAddressLookup none;
            none.failed = true;
            show(none);
        });
}

void WelcomeScreen::showNetworkInfoDialog()
{
    QDialog *dialog = infoDialog(this, QStringLiteral("networkInfoDialog"), QStringLiteral("lan"),
                                 i18n::tr("network_sharing_title"), i18n::tr("network_sharing_desc"), 440);
    // The cast holds because infoDialog gives the dialog a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
    QVBoxLayout *boxLayout = tintedBox(dialog, QStringLiteral("addressBox"));
    QWidget *box = boxLayout->parentWidget();
    auto *ipLabel = label("muted", box);
    ipLabel->setText(i18n::tr("server_ip_label"));
    auto *address = label("heading", box);
    setStyleTone(address, "accent");
    address->setObjectName(QStringLiteral("serverAddress"));
    // The text is a snapshot of the address known when the dialog is built. A lookup that ends
    // later updates the header, not this label.
    address->setText(QStringLiteral("http://") + m_localIpAddress + QLatin1Char(':') + m_sharePort);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps the address in left-to-right order when the interface runs from right to left.
    address->setLayoutDirection(Qt::LeftToRight);
    address->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(ipLabel, 0, Qt::AlignHCenter);
    boxLayout->addWidget(address);

    auto *buttons = new QHBoxLayout;
    auto *refresh =
        new QPushButton(icon(QStringLiteral("refresh"), colors::navy, 18), i18n::tr("refresh_ip_btn"), dialog);
    refresh->setObjectName(QStringLiteral("refreshIpButton"));
    auto *close = new QPushButton(i18n::tr("close"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    setStyleClass(close, "primary");
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(refresh, &QPushButton::clicked, this, [this, dialog] {
        // A fresh lookup; the dialog shows what is known now and the header follows later.
        fetchLocalIpAddress();
        // Closing also schedules the dialog's deletion, so the pointer is not used after this
        // line; the next call builds a new dialog.
        dialog->accept();
        showNetworkInfoDialog();
    });
    // open() returns at once instead of waiting for the dialog to close, so the dialog has to live
    // on the heap and everything must be connected before this point.
    dialog->open();
}

void WelcomeScreen::showAboutUsDialog()
{
    QDialog *dialog = infoDialog(this, QStringLiteral("aboutUsDialog"), QStringLiteral("info"),
                                 i18n::tr("about_us_title"), i18n::tr("about_us_desc"), 460);
    auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
    QVBoxLayout *goalLayout = tintedBox(dialog, QStringLiteral("goalBox"));
    QWidget *goal = goalLayout->parentWidget();
    auto *goalTitle = label("panelTitle", goal);
    setStyleTone(goalTitle, "accent");
    goalTitle->setText(i18n::tr("our_goal_title"));
    auto *goalText = new QLabel(goal);
    goalText->setWordWrap(true);
    goalText->setText(i18n::tr("our_goal_desc"));
    goalLayout->addWidget(goalTitle);
    goalLayout->addWidget(goalText);
    auto *version = label("muted", dialog);
    version->setObjectName(QStringLiteral("aboutVersion"));
    // The version is isolated as left-to-right text so that its parts keep their order next to a
    // Pashto or Dari label.
    version->setText(i18n::tr("version_label") + QLatin1Char(' ') + i18n::isolateLeftToRight(applicationVersion()));
    layout->addWidget(version, 0, Qt::AlignHCenter);
    auto *close = new QPushButton(i18n::tr("close"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    setStyleClass(close, "dark");
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    dialog->open();
}

// --- ways into a clinic ----------------------------------------------------------------------

void WelcomeScreen::openLogin(const QString &name, const QString &path)
{
    // A server clinic first needs its server, then the clinic's own login.
    if (db::isServerPath(path))
        m_serverOpener->openRemembered(name, path);
    else
        showLoginDialog(name, path);
}

// The last step for both kinds of clinic: openLogin calls it directly for a file, and the server
// opener reaches it through readyForLogin.
void WelcomeScreen::showLoginDialog(const QString &name, const QString &path)
{
    auto *dialog = new LoginDialog(name, path, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Passes the dialog's signal straight on as the page's own, so whoever listens to clinicOpened
    // does not need to know the dialog.
    connect(dialog, &LoginDialog::loggedIn, this, &WelcomeScreen::clinicOpened);
    dialog->open();
}

} // namespace kavoru::ui
