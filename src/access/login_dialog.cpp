/*
 * Shows the login form for one database and hands what was typed to an access::LoginService, which
 * does the checking. handleLogin() copies the fields into a LoginRequest and locks the login
 * button; the answer comes back through the service's finished signal, and showOutcome() either
 * accepts the dialog and emits loggedIn, or shows the message and unlocks. m_selectedTab decides
 * whether the request is marked as a network login. A file in m_pickedNetworkFile replaces server
 * and folder in the path line until one of them is edited. Changes of tab, error or busy notice
 * end in fitToContent(), which adapts the dialog's height.
 */
#include "access/login_dialog.h"

#include "access/login_service.h"
#include "core/translations.h"
#include "data/busy_wait.h"
#include "data/database_helper.h"
#include "widgets/busy_notice.h"
#include "widgets/error_banner.h"
#include "widgets/file_dialogs.h"
#include "widgets/icons.h"
#include "widgets/password_reveal.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace kavoru::ui {
namespace {

// Created without text: retranslate() fills it, so a new label also needs an entry in the list
// there and a buddy.
QLabel *fieldLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    setStyleClass(l, "compactLabel");
    return l;
}

// Swallows Enter in the password box: only the login button logs in from there.
class IgnoreEnter : public QObject
{
public:
    using QObject::QObject;
    // Returning true ends the event before the line edit sees it: it emits no returnPressed, and
    // the key does not travel on to the dialog. Key_Return is the main key, Key_Enter the one on
    // the number pad.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString LoginDialog::networkNotFoundMessage()
{
    return access::networkNotFoundMessage();
}

LoginDialog::LoginDialog(const QString &name, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_name(name)
    , m_path(path)
    , m_service(new access::LoginService(this))
{
    setObjectName(QStringLiteral("loginDialog"));
    setModal(true);
    setMaximumSize(480, 620);
    setStyleClass(this, "dialog");
    setMinimumWidth(420);
    connect(m_service, &access::LoginService::finished, this, &LoginDialog::showOutcome);
    buildUi();
    i18n::bind(this, [this] { retranslate(); });
    // Placed after buildUi(), because the slot writes into the server and folder boxes, and before
    // the loading starts, so that a quick answer is not missed.
    connect(m_service, &access::LoginService::rememberedNetworkLoaded, this, &LoginDialog::showRememberedNetwork);
    m_service->loadRememberedNetwork();
    fitToContent();
    // Typing starts in the user name box.
    setFocusProxy(m_username);
    // The proxy above hands a later setFocus() on the dialog to this box; this call sets the focus
    // for the first showing.
    m_username->setFocus();
}

void LoginDialog::fitToContent()
{
    // As high as the content needs, up to the dialog's limit; beyond that it scrolls.
    const int width = qMax(this->width(), 460);
    // Recomputes the layout first, so a banner or panel that was just shown or hidden counts in
    // the height measured below.
    QLayout *layout = m_content->layout();
    layout->activate();
    // Wrapped labels get higher as the dialog gets narrower, so the height is asked for the width
    // that will be set. A need of 500 gives 502 pixels; 100 is raised to 280, and 700 is cut to
    // the maximum of 620 and scrolls.
    const int needed =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    resize(width, qBound(280, needed + 2, maximumHeight()));
}

void LoginDialog::buildUi()
{
    // Has to run first: it creates m_content, the parent of all the widgets that follow. They are
    // added from top to bottom.
    QVBoxLayout *layout = buildScrollingContent();
    layout->addLayout(buildTitleRow());
    layout->addWidget(buildTabSwitch());
    layout->addWidget(buildErrorBanner());
    // After a moment of waiting for a file another computer holds.
    m_busyNotice = new BusyNotice(m_content);
    connect(&db::BusyWatch::instance(), &db::BusyWatch::waitingChanged, this, [this](bool waiting) {
        // BusyWatch is one shared instance and may report a wait that has nothing to do with this
        // login, so the notice appears only while m_isLoading is set. The connection ends with the
        // dialog.
        m_busyNotice->setServerAway(db::BusyWatch::instance().isWaitingForServer());
        m_busyNotice->setWaiting(waiting && m_isLoading);
        fitToContent();
    });
    connect(m_busyNotice, &BusyNotice::stopRequested, this, [] { db::BusyWatch::instance().cancelWaits(); });
    layout->addWidget(m_busyNotice);
    layout->addWidget(buildNetworkPanel());
    buildCredentials(layout);
    layout->addSpacing(6);
    layout->addLayout(buildButtons());
    layout->addStretch();

    // Enter in any box but the password's logs in.
    for (QLineEdit *field : {m_username, m_server, m_folder})
        connect(field, &QLineEdit::returnPressed, this, &LoginDialog::handleLogin);

    // Stays last, as it uses the tab buttons, the network panel and the path line.
    updateTabs();
}

QVBoxLayout *LoginDialog::buildScrollingContent()
{
    // The dialog itself holds only the scroll area. All widgets go into m_content, whose layout is
    // returned here and measured by fitToContent().
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("loginContent"));
    setStyleClass(m_content, "panel");
    scroll->setWidget(m_content);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    return layout;
}

QLayout *LoginDialog::buildTitleRow()
{
    // The logo, then the title with the database's name under it.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *logoBox = new QLabel(m_content);
    logoBox->setFixedSize(42, 42);
    logoBox->setAlignment(Qt::AlignCenter);
    setStyleClass(logoBox, "tint");
    logoBox->setPixmap(
        QPixmap(QStringLiteral(":/icon/logo.png")).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logoBox);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(m_content);
    setStyleClass(m_title, "title");
    m_nameLabel = new QLabel(m_content);
    // The name is given to the dialog from outside; as plain text, angle brackets in it are shown
    // and not read as formatting.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setObjectName(QStringLiteral("loginDatabaseName"));
    setStyleTone(m_nameLabel, "accent");
    // With its width ignored, a long name is cut off instead of widening the dialog.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    titles->addWidget(m_nameLabel);
    row->addLayout(titles, 1);
    return row;
}

QWidget *LoginDialog::buildTabSwitch()
{
    // The two-part switch between this computer's file and a shared one.
    auto *switchBox = new QFrame(m_content);
    switchBox->setObjectName(QStringLiteral("tabSwitch"));
    setStyleClass(switchBox, "segments");
    auto *switchLayout = new QHBoxLayout(switchBox);
    switchLayout->setContentsMargins(4, 4, 4, 4);
    switchLayout->setSpacing(4);
    m_tabLocal = new QPushButton(switchBox);
    m_tabLocal->setObjectName(QStringLiteral("tabLocal"));
    m_tabNetwork = new QPushButton(switchBox);
    m_tabNetwork->setObjectName(QStringLiteral("tabNetwork"));
    for (QPushButton *tab : {m_tabLocal, m_tabNetwork}) {
        tab->setCheckable(true);
        // Push buttons in a QDialog are auto-default, so Enter could press one of them. Switched
        // off, Enter logs in only through the returnPressed connections.
        tab->setAutoDefault(false);
        tab->setCursor(Qt::PointingHandCursor);
        setStyleClass(tab, "segment");
        switchLayout->addWidget(tab, 1);
    }
    // A click toggles a checkable button by itself; setSelectedTab() then sets both states anew,
    // so clicking the selected part again leaves it selected.
    connect(m_tabLocal, &QPushButton::clicked, this, [this] { setSelectedTab(0); });
    connect(m_tabNetwork, &QPushButton::clicked, this, [this] { setSelectedTab(1); });
    return switchBox;
}

QWidget *LoginDialog::buildErrorBanner()
{
    // Hidden until a login fails; setErrorMessage() shows it with its text.
    m_errorBanner = new ErrorBanner(QStringLiteral("errorBanner"), QStringLiteral("errorText"), m_content);
    return m_errorBanner;
}

QWidget *LoginDialog::buildNetworkPanel()
{
    // Server address and shared folder side by side, then the resulting path and Browse.
    m_networkPanel = new QWidget(m_content);
    auto *networkLayout = new QVBoxLayout(m_networkPanel);
    networkLayout->setContentsMargins(0, 0, 0, 0);
    networkLayout->setSpacing(6);
    auto *fieldsRow = new QHBoxLayout;
    fieldsRow->setSpacing(10);
    auto *serverColumn = new QVBoxLayout;
    m_serverLabel = fieldLabel(m_networkPanel);
    // The default is real text here, so an untouched box sends it with the login. The placeholder
    // of the same wording shows only after the box has been cleared.
    m_server = new QLineEdit(QString::fromLatin1(kDefaultServerAddress), m_networkPanel);
    m_server->setObjectName(QStringLiteral("serverField"));
    m_server->setPlaceholderText(QString::fromLatin1(kDefaultServerAddress));
    m_server->setLayoutDirection(Qt::LeftToRight);
    m_serverLabel->setBuddy(m_server);
    serverColumn->addWidget(m_serverLabel);
    serverColumn->addWidget(m_server);
    auto *folderColumn = new QVBoxLayout;
    m_folderLabel = fieldLabel(m_networkPanel);
    m_folder = new QLineEdit(QString::fromLatin1(DatabaseHelper::kDefaultDataFolderName), m_networkPanel);
    m_folder->setObjectName(QStringLiteral("shareFolderField"));
    m_folder->setPlaceholderText(QString::fromLatin1(DatabaseHelper::kDefaultDataFolderName));
    m_folder->setLayoutDirection(Qt::LeftToRight);
    m_folderLabel->setBuddy(m_folder);
    folderColumn->addWidget(m_folderLabel);
    folderColumn->addWidget(m_folder);
    fieldsRow->addLayout(serverColumn, 1);
    fieldsRow->addLayout(folderColumn, 1);
    networkLayout->addLayout(fieldsRow);
    auto *pathRow = new QHBoxLayout;
    m_pathLine = new QLabel(m_networkPanel);
    m_pathLine->setTextFormat(Qt::PlainText);
    m_pathLine->setObjectName(QStringLiteral("networkPathLine"));
    setStyleClass(m_pathLine, "fine");
    // The path may be longer than the panel; its width is ignored here, and updatePathLine()
    // shortens the text to fit.
    m_pathLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_browse = new QPushButton(icon(QStringLiteral("folder_open"), colors::accent, 16),
                               QStringLiteral("فایل انتخابول (Browse)"), m_networkPanel);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setAccessibleName(m_browse->text());
    m_browse->setAutoDefault(false);
    setStyleClass(m_browse, "tiny");
    pathRow->addWidget(m_pathLine, 1);
    pathRow->addWidget(m_browse);
    networkLayout->addLayout(pathRow);

    // Typing an address or a folder replaces a picked file.
    connect(m_server, &QLineEdit::textEdited, this, [this] {
        // textEdited comes only from typing, not from setText(), so showRememberedNetwork() can
        // fill the boxes without dropping a picked file.
        m_pickedNetworkFile.reset();
        updatePathLine();
    });
    connect(m_folder, &QLineEdit::textEdited, this, [this] {
        m_pickedNetworkFile.reset();
        updatePathLine();
    });
    connect(m_browse, &QPushButton::clicked, this, &LoginDialog::pickNetworkDatabaseFile);
    return m_networkPanel;
}

void LoginDialog::buildCredentials(QVBoxLayout *layout)
{
    m_userLabel = fieldLabel(m_content);
    m_username = new QLineEdit(m_content);
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_userLabel->setBuddy(m_username);
    layout->addWidget(m_userLabel);
    layout->addWidget(m_username);
    m_passwordLabel = fieldLabel(m_content);
    m_password = new QLineEdit(m_content);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_reveal = addPasswordReveal(m_password, QStringLiteral("revealPasswordButton"));
    // A click on the button leaves the cursor in the password box, and Tab passes it by.
    m_reveal->setFocusPolicy(Qt::NoFocus);
    // The filter is a child of the box and is deleted with it.
    m_password->installEventFilter(new IgnoreEnter(m_password));
    m_passwordLabel->setBuddy(m_password);
    layout->addWidget(m_passwordLabel);
    layout->addWidget(m_password);
}

QLayout *LoginDialog::buildButtons()
{
    // Cancel and Login, equally wide; Login shows a ring instead of its text while it runs.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(m_content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_login = new QPushButton(m_content);
    m_login->setObjectName(QStringLiteral("loginButton"));
    setStyleClass(m_login, "primary");
    m_login->setMinimumWidth(140);
    m_loginRing = new ProgressRing(m_login, 20, colors::white, 2);
    m_loginRing->hide();
    auto *loginLayout = new QHBoxLayout(m_login);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->addWidget(m_loginRing, 0, Qt::AlignCenter);
    for (QPushButton *b : {m_cancel, m_login}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
    }
    // Cancel stays enabled during a login. reject() closes the dialog but does not stop the
    // service; showOutcome() deals with the late answer.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_login, &QPushButton::clicked, this, &LoginDialog::handleLogin);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_login, 1);
    return buttons;
}

void LoginDialog::retranslate()
{
    setWindowTitle(i18n::tr("login_dialog_title"));
    m_title->setText(i18n::tr("login_dialog_title"));
    m_nameLabel->setText(m_name);
    // The file's name stands under the title, at the start edge, whatever script it is in.
    alignToStartEdge(m_nameLabel);
    m_tabLocal->setText(i18n::tr("login_tab_server"));
    m_tabLocal->setAccessibleName(m_tabLocal->text());
    m_tabNetwork->setText(i18n::tr("login_tab_network"));
    m_tabNetwork->setAccessibleName(m_tabNetwork->text());
    // Each box is named by the label over it.
    const std::pair<QLabel *, const char *> labels[] = {
        {m_serverLabel, "server_ip_port_label"},
        {m_folderLabel, "shared_folder_label"},
        {m_userLabel, "username_label"},
        {m_passwordLabel, "password_label"},
    };
    // The buddy is the box under the label and is used without a null check, so every label listed
    // above needs one by now.
    for (const auto &[label, key] : labels) {
        label->setText(i18n::tr(key));
        label->buddy()->setAccessibleName(label->text());
    }
    m_username->setPlaceholderText(i18n::tr("username_placeholder"));
    m_password->setPlaceholderText(i18n::tr("password_placeholder"));
    m_cancel->setText(i18n::tr("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    // During a login the ring stands in the button, so a change of language must not put the text
    // back; setLoading(false) does that later in the new language.
    if (!m_isLoading)
        m_login->setText(i18n::tr("login_btn_action"));
    m_login->setAccessibleName(i18n::tr("login_btn_action"));
}

void LoginDialog::setSelectedTab(int tab)
{
    // 0 is this computer's file, 1 the shared one; any other value counts as 0.
    m_selectedTab = tab == 1 ? 1 : 0;
    setErrorMessage(std::nullopt);
    updateTabs();
}

void LoginDialog::updateTabs()
{
    m_tabLocal->setChecked(m_selectedTab == 0);
    m_tabNetwork->setChecked(m_selectedTab == 1);
    for (QPushButton *tab : {m_tabLocal, m_tabNetwork}) {
        // A faint shadow under the selected part.
        if (tab->isChecked()) {
            // The tab owns its effect, and setting a new one or nullptr deletes the old, so
            // repeated calls don't pile up shadows.
            auto *shadow = new QGraphicsDropShadowEffect(tab);
            shadow->setBlurRadius(6);
            shadow->setOffset(0, 1);
            shadow->setColor(colors::shadow);
            tab->setGraphicsEffect(shadow);
        } else {
            tab->setGraphicsEffect(nullptr);
        }
    }
    m_networkPanel->setVisible(m_selectedTab == 1);
    updatePathLine();
    if (m_content)
        fitToContent();
}

QString LoginDialog::pathLineText() const
{
    if (m_pickedNetworkFile)
        return QStringLiteral("ټاکل شوی فایل: ") + *m_pickedNetworkFile;
    // A share path has no port, so the text from the first colon on is left out: "pc1:8080" with
    // the folder "Data" shows \\pc1\Data. This is for display only; the login request gets the
    // server text uncut.
    const QString server = m_server->text();
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    return QStringLiteral("مسیر: \\\\") + (colon >= 0 ? server.left(colon) : server) + QLatin1Char('\\')
           + m_folder->text();
}

void LoginDialog::updatePathLine()
{
    const QString text = pathLineText();
    m_pathLine->setToolTip(plainToolTip(text));
    // The path itself is isolated as left-to-right text so its backslashes stay in order.
    const qsizetype cut = text.indexOf(QLatin1String(": ")) + 2;
    // Both texts of pathLineText() have ": " right before the path, and cut points just behind it.
    // A new wording has to keep that mark, or the split falls in the wrong place.
    const QString shown = text.left(cut) + i18n::isolateLeftToRight(text.mid(cut));
    // Measured with the label's present width, but at least 80 pixels, as the label may be very
    // narrow before its first layout. The tooltip keeps the full path.
    m_pathLine->setText(m_pathLine->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(80, m_pathLine->width())));
}

void LoginDialog::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message;
    // No message becomes an empty text; the height is fitted afterwards because the banner takes
    // up room.
    m_errorBanner->setMessage(message.value_or(QString()));
    fitToContent();
}

void LoginDialog::setLoading(bool loading)
{
    m_isLoading = loading;
    m_login->setEnabled(!loading);
    m_login->setText(loading ? QString() : i18n::tr("login_btn_action"));
    m_loginRing->setVisible(loading);
}

void LoginDialog::showRememberedNetwork(const access::RememberedNetwork &remembered)
{
    // Without a remembered value a box keeps its default.
    if (remembered.server)
        m_server->setText(*remembered.server);
    if (remembered.folder)
        m_folder->setText(*remembered.folder);
    // A remembered file takes precedence over the server and folder just filled in, and the path
    // line below shows it.
    if (remembered.pickedFile)
        m_pickedNetworkFile = *remembered.pickedFile;
    updatePathLine();
}

void LoginDialog::pickNetworkDatabaseFile()
{
    filedialogs::openFile(this, QStringLiteral("له شبکې څخه د کلینیک ډیټابیس فایل وټاکئ"),
                          {QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")},
                          [this](const QString &chosen) {
                              // An empty result leaves an earlier choice as it is.
                              if (chosen.isEmpty())
                                  return;
                              m_pickedNetworkFile = QDir::toNativeSeparators(chosen);
                              setErrorMessage(std::nullopt);
                              updatePathLine();
                          });
}

void LoginDialog::handleLogin()
{
    // Enter in the boxes calls this directly and not through the button, so disabling the button
    // alone would not stop a second start.
    if (m_isLoading)
        return;
    access::LoginRequest request;
    request.name = m_name;
    request.path = m_path;
    request.username = m_username->text();
    request.password = m_password->text();
    request.network = m_selectedTab == 1;
    // The network values are sent along on either tab; request.network tells which tab was
    // selected.
    request.pickedFile = m_pickedNetworkFile;
    request.server = m_server->text();
    request.folder = m_folder->text();
    // Comes before start(): an answer delivered at once would otherwise unlock the button first,
    // and it would then be locked for good.
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_service->start(request);
}

void LoginDialog::showOutcome(const access::LoginOutcome &outcome)
{
    m_busyNotice->setWaiting(false);
    if (outcome.kind == access::LoginOutcome::Kind::LoggedIn) {
        // A dialog cancelled while the check ran opens nothing.
        if (!isVisible()) {
            setLoading(false);
            return;
        }
        // The dialog is closed before the signal goes out, so receivers open the clinic with no
        // modal dialog in front.
        accept();
        emit loggedIn(outcome.path);
        return;
    }
    // Reached for every outcome other than a login. The boxes keep their text, so the user can
    // correct it and try again.
    setErrorMessage(outcome.message());
    setLoading(false);
    emit loginFailed();
}

} // namespace kavoru::ui
