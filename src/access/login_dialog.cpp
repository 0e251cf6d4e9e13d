#include "access/login_dialog.h"

#include "core/async.h"
#include "core/network_database.h"
#include "core/preferences.h"
#include "core/recent_databases.h"
#include "core/translations.h"
#include "data/busy_wait.h"
#include "data/clinic_backup.h"
#include "data/database_helper.h"
#include "widgets/busy_notice.h"
#include "widgets/error_banner.h"
#include "widgets/file_dialogs.h"
#include "widgets/icons.h"
#include "widgets/password_reveal.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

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

struct LoginOutcome {
    enum class Kind { LoggedIn, NetworkNotFound, InvalidCredentials, Error } kind;
    QString path;
    Failure failure;       // Error: why
    QString newestBackup;  // Error with a damaged file: the copy to restore, if any
};

// The banner's text for a login that failed for another reason than the credentials.
QString loginFailureText(const LoginOutcome &outcome)
{
    if (outcome.failure.cause == FailureCause::Damaged)
        return damagedClinicMessage(outcome.newestBackup);
    return outcome.failure.messageWithDetails();
}

} // namespace

QString LoginDialog::networkNotFoundMessage()
{
    return QStringLiteral("وینډوز دې فولډر ته د لاسرسي اجازه ورنکړه او یا فایل پیدا نشو! لومړی د وینډوز "
                          "File Sharing تنظیم کړئ یا لاندې د (فایل انتخابول) تڼۍ وکاروئ.");
}

LoginDialog::LoginDialog(const QString &name, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_name(name)
    , m_path(path)
{
    setObjectName(QStringLiteral("loginDialog"));
    setModal(true);
    setMaximumSize(480, 620);
    setStyleClass(this, "dialog");
    setMinimumWidth(420);
    buildUi();
    i18n::bind(this, [this] { retranslate(); });
    loadSavedNetworkInfo();
    fitToContent();
    // Typing starts in the user name box.
    setFocusProxy(m_username);
    m_username->setFocus();
}

void LoginDialog::fitToContent()
{
    // As high as the content needs, up to the dialog's limit; beyond that it scrolls.
    const int width = qMax(this->width(), 460);
    QLayout *layout = m_content->layout();
    layout->activate();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    resize(width, qBound(280, needed + 2, maximumHeight()));
}

void LoginDialog::buildUi()
{
    QVBoxLayout *layout = buildScrollingContent();
    layout->addLayout(buildTitleRow());
    layout->addWidget(buildTabSwitch());
    layout->addWidget(buildErrorBanner());
    // After a moment of waiting for a file another computer holds.
    m_busyNotice = new BusyNotice(m_content);
    connect(&db::BusyWatch::instance(), &db::BusyWatch::waitingChanged, this, [this](bool waiting) {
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

    updateTabs();
}

QVBoxLayout *LoginDialog::buildScrollingContent()
{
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
    logoBox->setPixmap(QPixmap(QStringLiteral(":/icon/logo.png"))
                           .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logoBox);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(m_content);
    setStyleClass(m_title, "title");
    m_nameLabel = new QLabel(m_content);
    m_nameLabel->setObjectName(QStringLiteral("loginDatabaseName"));
    setStyleTone(m_nameLabel, "accent");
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
        tab->setAutoDefault(false);
        tab->setCursor(Qt::PointingHandCursor);
        setStyleClass(tab, "segment");
        switchLayout->addWidget(tab, 1);
    }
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
    m_pathLine->setObjectName(QStringLiteral("networkPathLine"));
    setStyleClass(m_pathLine, "fine");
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
    m_reveal->setFocusPolicy(Qt::NoFocus);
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
    for (const auto &[label, key] : labels) {
        label->setText(i18n::tr(key));
        label->buddy()->setAccessibleName(label->text());
    }
    m_username->setPlaceholderText(i18n::tr("username_placeholder"));
    m_password->setPlaceholderText(i18n::tr("password_placeholder"));
    m_cancel->setText(i18n::tr("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    if (!m_isLoading)
        m_login->setText(i18n::tr("login_btn_action"));
    m_login->setAccessibleName(i18n::tr("login_btn_action"));
}

void LoginDialog::setSelectedTab(int tab)
{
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
    const QString server = m_server->text();
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    return QStringLiteral("مسیر: \\\\") + (colon >= 0 ? server.left(colon) : server) + QLatin1Char('\\')
           + m_folder->text();
}

void LoginDialog::updatePathLine()
{
    const QString text = pathLineText();
    m_pathLine->setToolTip(text);
    // The path itself is isolated as left-to-right text so its backslashes stay in order.
    const qsizetype cut = text.indexOf(QLatin1String(": ")) + 2;
    const QString shown = text.left(cut) + i18n::isolateLeftToRight(text.mid(cut));
    m_pathLine->setText(m_pathLine->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(80, m_pathLine->width())));
}

void LoginDialog::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message;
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

void LoginDialog::loadSavedNetworkInfo()
{
    struct Saved {
        std::optional<QString> server, folder, file;
    };
    runInBackground(
        this, [] { return Saved{prefs::lastServerIp(), prefs::lastShareFolder(), prefs::lastNetworkFilePath()}; },
        [this](const Saved &saved) {
            if (saved.server && !saved.server->isEmpty())
                m_server->setText(*saved.server);
            if (saved.folder && !saved.folder->isEmpty())
                m_folder->setText(*saved.folder);
            if (saved.file && !saved.file->isEmpty())
                m_pickedNetworkFile = *saved.file;
            updatePathLine();
        },
        [](const Failure &failure) {
            // The boxes keep their defaults.
            logFailure(QStringLiteral("Error reading the network login: "), failure);
        });
}

void LoginDialog::pickNetworkDatabaseFile()
{
    filedialogs::openFile(this, QStringLiteral("له شبکې څخه د کلینیک ډیټابیس فایل وټاکئ"),
                          {QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")},
                          [this](const QString &chosen) {
                              if (chosen.isEmpty())
                                  return;
                              m_pickedNetworkFile = chosen;
                              setErrorMessage(std::nullopt);
                              updatePathLine();
                          });
}

void LoginDialog::handleLogin()
{
    if (m_isLoading)
        return;
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text().trimmed();
    const QString server = m_server->text().trimmed();
    const QString folder = m_folder->text().trimmed();
    if (username.isEmpty() || password.isEmpty()) {
        setErrorMessage(i18n::tr("empty_credentials_error"));
        emit loginFailed();
        return;
    }
    const bool network = m_selectedTab == 1;
    if (network && !m_pickedNetworkFile && (server.isEmpty() || folder.isEmpty())) {
        setErrorMessage(i18n::tr("empty_ip_port_error"));
        emit loginFailed();
        return;
    }
    setLoading(true);
    setErrorMessage(std::nullopt);

    const QString localPath = m_path;
    const QString name = m_name;
    const std::optional<QString> picked = m_pickedNetworkFile;
    const QString backups = data::backupsFolder();
    const quint64 attempt = ++m_attempt;
    runInBackground(
        this,
        [=]() -> LoginOutcome {
            QString fileToVerify = localPath;
            try {
                if (network) {
                    const std::optional<QString> resolved =
                        network::resolveNetworkDatabase(picked, server, folder, localPath);
                    if (!resolved)
                        return {LoginOutcome::Kind::NetworkNotFound, {}, {}, {}};
                    fileToVerify = *resolved;
                    // Remembered before the credentials are checked.
                    prefs::setLastServerIp(network::hostOf(server));
                    prefs::setLastShareFolder(folder);
                    if (picked)
                        prefs::setLastNetworkFilePath(*picked);
                    recent::addRecentDatabase(name + QStringLiteral(" (Network)"), fileToVerify);
                }
                if (DatabaseHelper::checkLogin(fileToVerify, username, password))
                    return {LoginOutcome::Kind::LoggedIn, fileToVerify, {}, {}};
                return {LoginOutcome::Kind::InvalidCredentials, {}, {}, {}};
            } catch (...) {
                LoginOutcome outcome{LoginOutcome::Kind::Error, fileToVerify, currentFailure(), {}};
                if (outcome.failure.cause == FailureCause::Damaged) {
                    const QStringList copies = data::backupsOf(fileToVerify, backups);
                    if (!copies.isEmpty())
                        outcome.newestBackup = copies.first();
                }
                return outcome;
            }
        },
        [this, attempt](const LoginOutcome &outcome) {
            if (attempt != m_attempt)
                return;
            m_busyNotice->setWaiting(false);
            switch (outcome.kind) {
            case LoginOutcome::Kind::LoggedIn:
                accept();
                emit loggedIn(outcome.path);
                return;
            case LoginOutcome::Kind::NetworkNotFound:
                setErrorMessage(networkNotFoundMessage());
                break;
            case LoginOutcome::Kind::InvalidCredentials:
                setErrorMessage(i18n::tr("invalid_credentials_error"));
                break;
            case LoginOutcome::Kind::Error:
                // The engine's text goes to the log; the banner says the cause.
                logFailure(QStringLiteral("Login failed: ") + outcome.path + QStringLiteral(": "), outcome.failure);
                setErrorMessage(loginFailureText(outcome));
                break;
            }
            setLoading(false);
            emit loginFailed();
        },
        [this, attempt](const Failure &failure) {
            if (attempt != m_attempt)
                return;
            m_busyNotice->setWaiting(false);
            logFailure(QStringLiteral("Login error: "), failure);
            setErrorMessage(failure.messageWithDetails());
            setLoading(false);
            emit loginFailed();
        });
}

} // namespace kavoru::ui
