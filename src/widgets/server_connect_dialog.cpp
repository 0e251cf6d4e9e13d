/*
 * Builds a modal form for a server's address, sign-in and TLS settings, and converts it from and
 * to a ServerAddress. setAddress fills the widgets, address() reads them back, and submit checks
 * the result before emitting connectRequested. The dialog does not connect by itself: setBusy,
 * showError and askToTrustCertificate let it show how the attempt goes. Texts are written in one
 * place, retranslate, from the purpose, the flags and the chosen certificate check, so a change to
 * a flag or the check must be followed by another call to it.
 */
#include "widgets/server_connect_dialog.h"

#include "core/translations.h"
#include "widgets/error_banner.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/icons.h"
#include "widgets/password_reveal.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kavoru::ui {
namespace {

// Made without text; retranslate fills it in the current language.
QLabel *fieldLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    setStyleClass(l, "compactLabel");
    return l;
}

// Addresses, names and passwords read left to right in every language.
QLineEdit *field(const QString &objectName, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setLayoutDirection(Qt::LeftToRight);
    f->setMinimumHeight(36);
    return f;
}

} // namespace

ServerConnectDialog::ServerConnectDialog(Purpose purpose, QWidget *parent)
    : QDialog(parent)
    , m_purpose(purpose)
{
    setObjectName(QStringLiteral("serverConnectDialog"));
    setModal(true);
    // Closing the dialog deletes it, so a pointer kept beyond that has to be guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(440);
    setMaximumWidth(520);
    setStyleClass(this, "dialog");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setFixedSize(42, 42);
    badge->setAlignment(Qt::AlignCenter);
    setStyleClass(badge, "tint");
    badge->setPixmap(iconPixmap(QStringLiteral("dns"), colors::accent, 24, devicePixelRatioF()));
    m_title = new QLabel(this);
    setStyleClass(m_title, "title");
    m_title->setWordWrap(true);
    titleRow->addWidget(badge);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("serverConnectDescription"));
    m_description->setWordWrap(true);
    setStyleClass(m_description, "hint");
    layout->addWidget(m_description);

    m_errorBanner = new ErrorBanner(QStringLiteral("serverErrorBanner"), QStringLiteral("serverErrorText"), this);
    layout->addWidget(m_errorBanner);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    m_hostLabel = fieldLabel(this);
    m_host = field(QStringLiteral("serverHostField"), this);
    m_host->setPlaceholderText(QStringLiteral("192.168.1.10"));
    m_portLabel = fieldLabel(this);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("serverPortField"));
    m_port->setRange(1, 65535);
    m_port->setValue(ServerAddress::kDefaultPort);
    m_port->setLayoutDirection(Qt::LeftToRight);
    m_port->setLocale(QLocale::c()); // a port is written in Latin digits, as the server takes it
    m_port->setMinimumHeight(36);
    m_port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_port->setFixedWidth(90);
    grid->addWidget(m_hostLabel, 0, 0);
    grid->addWidget(m_portLabel, 0, 1);
    grid->addWidget(m_host, 1, 0);
    grid->addWidget(m_port, 1, 1);
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);

    // The member pointers come in by reference and are set here; the order of the calls is the
    // order of the rows.
    auto addRow = [&](QLabel *&label, QLineEdit *&edit, const QString &name) {
        label = fieldLabel(this);
        edit = field(name, this);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
    };
    addRow(m_databaseLabel, m_database, QStringLiteral("serverDatabaseField"));
    m_database->setPlaceholderText(QStringLiteral("kavoru_clinic"));
    addRow(m_userLabel, m_user, QStringLiteral("serverUserField"));
    addRow(m_passwordLabel, m_password, QStringLiteral("serverPasswordField"));
    // Without a focus policy the reveal button stays out of the tab order, and pressing it leaves
    // the cursor in the password.
    addPasswordReveal(m_password, QStringLiteral("revealServerPasswordButton"))->setFocusPolicy(Qt::NoFocus);
    // retranslate reaches each field through its label's buddy without a null check, so every
    // label in its table must have one before it runs.
    m_hostLabel->setBuddy(m_host);
    m_portLabel->setBuddy(m_port);

    m_passwordNote = new QLabel(this);
    m_passwordNote->setObjectName(QStringLiteral("serverPasswordNote"));
    m_passwordNote->setWordWrap(true);
    setStyleClass(m_passwordNote, "muted");
    layout->addWidget(m_passwordNote);

    m_tls = new QCheckBox(this);
    m_tls->setObjectName(QStringLiteral("serverTlsBox"));
    m_tls->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_tls);

    m_checkLabel = fieldLabel(this);
    m_check = new QComboBox(this);
    m_check->setObjectName(QStringLiteral("serverCertificateCheck"));
    m_check->setMinimumHeight(36);
    // The entries stay empty until retranslate sets their texts. The index is the choice itself:
    // address() and updateCheckRows compare it with the Check constants, so the texts must keep
    // the same order.
    for (int i = 0; i < 4; ++i)
        m_check->addItem(QString());
    m_check->setCurrentIndex(CheckFirstUse);
    m_checkLabel->setBuddy(m_check);
    layout->addWidget(m_checkLabel);
    layout->addWidget(m_check);
    m_authorityLabel = fieldLabel(this);
    m_authority = field(QStringLiteral("serverAuthorityField"), this);
    m_authorityLabel->setBuddy(m_authority);
    m_chooseAuthority = new QPushButton(this);
    m_chooseAuthority->setObjectName(QStringLiteral("serverChooseAuthorityButton"));
    m_chooseAuthority->setAutoDefault(false);
    auto *authorityRow = new QHBoxLayout;
    authorityRow->addWidget(m_authority, 1);
    authorityRow->addWidget(m_chooseAuthority);
    layout->addWidget(m_authorityLabel);
    layout->addLayout(authorityRow);
    m_checkNote = new QLabel(this);
    m_checkNote->setObjectName(QStringLiteral("serverCertificateNote"));
    m_checkNote->setWordWrap(true);
    setStyleClass(m_checkNote, "muted");
    layout->addWidget(m_checkNote);
    // Connected only after the entries are added and the index is set: both change the index, and
    // the handler writes to widgets, such as the buttons, that are created further down.
    connect(m_check, &QComboBox::currentIndexChanged, this, [this] {
        updateCheckRows();
        retranslate();
    });
    connect(m_chooseAuthority, &QPushButton::clicked, this, [this] {
        filedialogs::openFile(this, i18n::tr("server_authority_label"),
                              {QStringLiteral("crt"), QStringLiteral("pem"), QStringLiteral("cer")},
                              [this](const QString &file) {
                                  // An empty name leaves the path already entered.
                                  if (!file.isEmpty())
                                      m_authority->setText(file);
                              });
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("serverCancelButton"));
    m_connect = new QPushButton(this);
    m_connect->setObjectName(QStringLiteral("serverConnectButton"));
    setStyleClass(m_connect, "primary");
    // The ring lies inside the connect button, centred by a layout of its own. While busy,
    // retranslate empties the button's text, so the two do not overlap.
    m_ring = new ProgressRing(m_connect, 20, colors::white, 2);
    m_ring->hide();
    auto *ringLayout = new QHBoxLayout(m_connect);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    // Push buttons in a dialog are auto-default, so Enter in a field would press one as well as
    // emit returnPressed. With that off, Enter reaches submit once, through the connections below.
    for (QPushButton *b : {m_cancel, m_connect}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_connect, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connect, &QPushButton::clicked, this, &ServerConnectDialog::submit);
    for (QLineEdit *edit : {m_host, m_database, m_user, m_password})
        connect(edit, &QLineEdit::returnPressed, this, &ServerConnectDialog::submit);
    connect(m_tls, &QCheckBox::toggled, this, [this] { updateCheckRows(); });
    updateCheckRows();

    // Comes after every widget that retranslate writes to has been created.
    i18n::bind(this, [this] { retranslate(); });
    setFocusProxy(m_host);
}

// Writes the texts from the present state, so callers change the state first: setBusy and
// setPasswordKept set their flag and then call this.
void ServerConnectDialog::retranslate()
{
    const bool move = m_purpose == Purpose::Move;
    const QString title = i18n::tr(move ? "move_to_server_title" : "server_connect_title");
    setWindowTitle(title);
    m_title->setText(title);
    m_description->setText(i18n::tr(move ? "move_to_server_desc" : "server_connect_desc"));
    const std::pair<QLabel *, const char *> labels[] = {{m_hostLabel, "server_address_label"},
                                                        {m_portLabel, "server_port_label"},
                                                        {m_databaseLabel, "server_database_label"},
                                                        {m_userLabel, "server_user_label"},
                                                        {m_passwordLabel, "server_password_label"}};
    for (const auto &[label, key] : labels) {
        label->setText(i18n::tr(key));
        label->buddy()->setAccessibleName(i18n::tr(key));
    }
    m_passwordNote->setText(i18n::tr(m_passwordKept ? "server_password_kept" : "server_password_asked"));
    m_tls->setText(i18n::tr("server_require_tls"));
    m_tls->setAccessibleName(m_tls->text());
    m_checkLabel->setText(i18n::tr("server_check_label"));
    m_check->setAccessibleName(m_checkLabel->text());
    const char *checks[] = {"server_check_none", "server_check_first_use", "server_check_system", "server_check_file"};
    const char *notes[] = {"server_check_none_note", "server_check_first_use_note", "server_check_system_note",
                           "server_check_file_note"};
    for (int i = 0; i < 4; ++i)
        m_check->setItemText(i, i18n::tr(checks[i]));
    // currentIndex is -1 when nothing is chosen; the clamp then picks the first note instead of
    // reading before the array.
    m_checkNote->setText(i18n::tr(notes[std::clamp(m_check->currentIndex(), 0, 3)]));
    m_authorityLabel->setText(i18n::tr("server_authority_label"));
    m_authority->setAccessibleName(m_authorityLabel->text());
    m_chooseAuthority->setText(i18n::tr("server_authority_choose"));
    m_chooseAuthority->setAccessibleName(i18n::tr("server_authority_choose"));
    m_cancel->setText(i18n::tr("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    const QString action = i18n::tr(move ? "move_btn" : "server_connect_btn");
    // The accessible name keeps the action while the visible text is empty, so a screen reader can
    // still name the button.
    m_connect->setText(m_busy ? QString() : action);
    m_connect->setAccessibleName(action);
}

// Fills the form from an address. The password is not taken over: the field is emptied even when
// the address holds one.
void ServerConnectDialog::setAddress(const ServerAddress &address)
{
    m_host->setText(address.host);
    m_port->setValue(address.port);
    m_database->setText(address.database);
    m_user->setText(address.user);
    m_password->clear();
    {
        // An unblocked toggle would update the rows before the certificate choice below is set;
        // the call at the end does it once for both.
        const QSignalBlocker block(m_tls);
        m_tls->setChecked(address.requiresTls());
    }
    m_authority->clear();
    // The order counts: address() writes the system and the file choice both as verify-full, so
    // the system test goes before the general one. An address that matches no branch leaves the
    // combo box as it was.
    if (address.pinsCertificate) {
        m_check->setCurrentIndex(CheckFirstUse);
    } else if (address.checksWithSystemAuthorities()) {
        m_check->setCurrentIndex(CheckSystem);
    } else if (address.checksCertificate()) {
        m_check->setCurrentIndex(CheckFile);
        m_authority->setText(address.rootCertificate);
    } else if (address.requiresTls()) {
        m_check->setCurrentIndex(CheckNone);
    }
    // Needed even though the combo box has a handler: the toggle was blocked, and an unchanged
    // index emits nothing.
    updateCheckRows();
    // What is left to type is the password.
    setFocusProxy(m_host->text().isEmpty() ? static_cast<QWidget *>(m_host) : m_password);
}

// Reads the form as it stands, trimming everything but the password, in which spaces may count.
// Missing fields are not reported here; submit looks for them.
ServerAddress ServerConnectDialog::address() const
{
    ServerAddress a;
    QString host = m_host->text().trimmed();
    a.port = m_port->value();
    // "host:port" (or "[v6 address]:port") typed into the address field.
    static const QRegularExpression withPort(QStringLiteral("^(\\[[^\\]]+\\]|[^:\\[\\]]+):(\\d{1,5})$"));
    // A port typed with the host wins over the port field: "db1:5433" gives host db1 and port
    // 5433. "[::1]:5433" first gives "[::1]", and the brackets come off below. A bare "::1" does
    // not match, because the host part may hold colons only inside brackets, so it stays whole as
    // the host.
    if (const QRegularExpressionMatch m = withPort.match(host); m.hasMatch()) {
        host = m.captured(1);
        a.port = m.captured(2).toInt();
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    a.host = host;
    a.database = m_database->text().trimmed();
    a.user = m_user->text().trimmed();
    a.password = m_password->text();
    // Stays so when the TLS box is off, whatever the hidden combo box holds.
    a.tlsMode = QStringLiteral("prefer");
    if (m_tls->isChecked()) {
        switch (m_check->currentIndex()) {
        case CheckNone:
            a.tlsMode = QStringLiteral("require");
            break;
        // Same mode as CheckNone; only pinsCertificate tells the two apart, and setAddress reads
        // it to restore the choice.
        case CheckFirstUse:
            a.tlsMode = QStringLiteral("require");
            a.pinsCertificate = true;
            break;
        case CheckSystem:
            a.tlsMode = QStringLiteral("verify-full");
            a.rootCertificate = QStringLiteral("system");
            break;
        // Takes CheckFile and also an index of -1. An empty path passes through here and is
        // stopped in submit.
        default:
            a.tlsMode = QStringLiteral("verify-full");
            a.rootCertificate = m_authority->text().trimmed();
            break;
        }
    }
    return a;
}

// Hiding a row does not reset it: with CheckFile chosen, turning TLS off hides all six widgets,
// and turning it on again brings back the same choice and path.
void ServerConnectDialog::updateCheckRows()
{
    const bool tls = m_tls->isChecked();
    const bool file = tls && m_check->currentIndex() == CheckFile;
    // The casts give the list one element type, without which the loop does not compile.
    for (QWidget *w :
         {static_cast<QWidget *>(m_checkLabel), static_cast<QWidget *>(m_check), static_cast<QWidget *>(m_checkNote)})
        w->setVisible(tls);
    for (QWidget *w : {static_cast<QWidget *>(m_authorityLabel), static_cast<QWidget *>(m_authority),
                       static_cast<QWidget *>(m_chooseAuthority)})
        w->setVisible(file);
}

// The server named in the question is read from the form at the time of the call. The fingerprint
// is taken as 32 pairs with separators, 95 characters: the first 47 are 16 pairs and the 15
// separators between them, the separator at index 47 is dropped, and the other 47 make the second
// line. A text of 47 characters or fewer leaves the second line empty.
void ServerConnectDialog::askToTrustCertificate(const QString &fingerprint, std::function<void()> trusted,
                                                std::function<void()> refused)
{
    const ServerAddress a = address();
    const QString server = i18n::isolateLeftToRight(a.host + QLatin1Char(':') + QString::number(a.port));
    // The fingerprint in two lines of 16 pairs, left to right in every language.
    const QString wrapped = fingerprint.left(47) + QLatin1Char('\n') + fingerprint.mid(48);
    auto *ask =
        ConfirmDialog::ask(this, i18n::tr("server_certificate_title"),
                           i18n::tr("server_certificate_first_use").arg(server, i18n::isolateLeftToRight(wrapped)),
                           i18n::tr("cancel"), i18n::tr("server_certificate_trust"), std::move(trusted), 440);
    ask->setObjectName(QStringLiteral("trustCertificateDialog"));
    // The callback may be empty, in which case a refusal just closes the question.
    connect(ask, &QDialog::rejected, this, [refused = std::move(refused)] {
        if (refused)
            refused();
    });
}

// Changes only the note below the password field; address() does not report the flag.
void ServerConnectDialog::setPasswordKept(bool kept)
{
    m_passwordKept = kept;
    retranslate();
}

// Locks the form during an attempt, so the fields keep the values that were sent. The cancel
// button is left enabled as a way out. The flag is set before retranslate, which decides by it
// whether the connect button shows its text.
void ServerConnectDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_connect->setEnabled(!busy);
    m_ring->setVisible(busy);
    for (QWidget *w :
         {static_cast<QWidget *>(m_host), static_cast<QWidget *>(m_port), static_cast<QWidget *>(m_database),
          static_cast<QWidget *>(m_user), static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_tls),
          static_cast<QWidget *>(m_check), static_cast<QWidget *>(m_authority),
          static_cast<QWidget *>(m_chooseAuthority)})
        w->setEnabled(!busy);
    retranslate();
}

// An empty message takes the same path, so the height is worked out afresh when an error goes as
// well as when one comes.
void ServerConnectDialog::showError(const QString &message)
{
    m_errorBanner->setMessage(message);
    // As high as the wrapped message needs at the dialog's width.
    layout()->activate();
    // Wrapped labels grow taller as the dialog gets narrower, so the height is asked for at the
    // present width; the plain size hint does not take that width into account.
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    resize(width(), std::max(needed, layout()->totalMinimumSize().height()));
}

QString ServerConnectDialog::errorText() const
{
    return m_errorBanner->message();
}

// Reached from the connect button and from Enter in four of the fields. The dialog stays open
// afterwards.
void ServerConnectDialog::submit()
{
    if (m_busy)
        return;
    const ServerAddress a = address();
    if (!a.isComplete()) {
        showError(i18n::tr("server_fields_missing"));
        return;
    }
    // Only the file choice can fail here: the system choice fills in "system", and a pinned
    // certificate needs no authority.
    if (a.checksCertificate() && !a.pinsCertificate && a.rootCertificate.isEmpty()) {
        showError(i18n::tr("server_authority_missing"));
        return;
    }
    // The old error is cleared before the signal: a directly connected slot may call showError at
    // once, and clearing afterwards would wipe its message.
    showError({});
    emit connectRequested(a);
}

} // namespace kavoru::ui
