// The doctor profile page, the network sharing page and the password page.

#include "settings/settings_screen.h"

#include "core/async.h"
#include "core/local_address.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "data/profile_store.h"
#include "settings/clinic_server_card.h"
#include "settings/settings_widgets.h"
#include "widgets/conflict_dialog.h"
#include "widgets/icon_text_button.h"
#include "widgets/icons.h"
#include "widgets/password_reveal.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavoru::ui {
using namespace settingswidgets;

namespace {

QLineEdit *lineField(const QString &objectName, const QString &text, const QString &placeholder = {})
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setMinimumHeight(38);
    field->setText(text);
    field->setPlaceholderText(placeholder);
    return field;
}

// A full-width filled button that shows a small ring in place of its text while it works.
QPushButton *workingButton(const QString &objectName, ProgressRing **ring, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    setStyleClass(button, "primary");
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    *ring = new ProgressRing(button, 20, Qt::white, 2);
    (*ring)->hide();
    // The ring lies in a layout on the button itself, hidden until work starts; setSaving and
    // setChangingPassword then empty the text and show the ring in the same spot.
    auto *centre = new QHBoxLayout(button);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(*ring, 0, Qt::AlignCenter);
    return button;
}

// A tinted square (or round) badge holding a symbol.
QLabel *badge(const QString &iconName, int size, bool round, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    // A round badge is 52 pixels wide: the style class rounds it by half of that.
    Q_ASSERT(!round || size == 52);
    setStyleClass(label, round ? "roundBadge" : "badge");
    // The symbol takes half the badge: 20 pixels in the 40-pixel lock badge, 26 in the 52-pixel
    // network one. The parent's pixel ratio keeps it sharp on dense screens.
    label->setPixmap(iconPixmap(iconName, colors::accent, size / 2, parent->devicePixelRatioF()));
    return label;
}

// A column without a value and an empty one look the same in a field; both come out as an empty
// text.
QString textOf(const std::optional<QString> &column)
{
    return column.value_or(QString());
}

// Texts written in Pashto or Dari keep their direction whatever the interface language.
void rightToLeft(QWidget *field)
{
    field->setLayoutDirection(Qt::RightToLeft);
}
void leftToRight(QWidget *field)
{
    field->setLayoutDirection(Qt::LeftToRight);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Profile page

QWidget *SettingsScreen::buildDoctorProfileSettings(const std::optional<DoctorProfile> &profile)
{
    // Two views of the same argument: row gives blank texts to show when there is no profile,
    // while m_loadedProfile stays null so that saving knows there is no row to compare with.
    const DoctorProfile row = profile.value_or(DoctorProfile{});
    m_loadedProfile = profile ? std::make_shared<const DoctorProfile>(*profile) : nullptr;
    auto *page = new QWidget;
    QVBoxLayout *column = pageLayout(page, "doctor_profile_title", "doctor_profile_desc");

    QFrame *box = card(page, QStringLiteral("profileCard"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(24, 22, 24, 24);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Without a profile row there is no user name either.
    const QString username = profile ? row.username.value_or(QStringLiteral("admin")) : QString();
    // A profile whose user name has no value shows admin. The field is read-only and is left out
    // of ProfileTexts, so saving does not send it.
    m_username = lineField(QStringLiteral("usernameField"), username);
    m_username->setReadOnly(true);
    setStyleClass(m_username, "locked");
    m_nameEn = lineField(QStringLiteral("nameEnField"), textOf(row.nameEn), QStringLiteral("DR. NAME"));
    m_nameLocal = lineField(QStringLiteral("nameLocalField"), textOf(row.nameLocal), QStringLiteral("ډاکټر نوم"));
    auto *specialtyEn = new GrowingTextBox(3);
    specialtyEn->setObjectName(QStringLiteral("specialtyEnField"));
    specialtyEn->setPlaceholderText(QStringLiteral("INTERNAL MEDICINE SPECIALIST"));
    specialtyEn->setPlainText(textOf(row.specialtyEn));
    m_specialtyEn = specialtyEn;
    auto *specialtyLocal = new GrowingTextBox(3);
    specialtyLocal->setObjectName(QStringLiteral("specialtyLocalField"));
    specialtyLocal->setPlaceholderText(QStringLiteral("متخصص امراض داخله"));
    specialtyLocal->setPlainText(textOf(row.specialtyLocal));
    m_specialtyLocal = specialtyLocal;
    m_phone = lineField(QStringLiteral("phoneField"), textOf(row.phone), QStringLiteral("0700000000"));
    m_address = lineField(QStringLiteral("addressField"), textOf(row.addressLocal), QStringLiteral("کابل، افغانستان"));
    // The casts give the list one element type; from pointers to different widget classes none
    // could be deduced. The user name joins the left-to-right group, the address the right-to-left
    // one.
    for (QWidget *field : {static_cast<QWidget *>(m_nameEn), static_cast<QWidget *>(m_specialtyEn),
                           static_cast<QWidget *>(m_phone), static_cast<QWidget *>(m_username)})
        leftToRight(field);
    for (QWidget *field : {static_cast<QWidget *>(m_nameLocal), static_cast<QWidget *>(m_specialtyLocal),
                           static_cast<QWidget *>(m_address)})
        rightToLeft(field);

    grid->addWidget(labelledField("username_label", m_username, box), 0, 0, 1, 2);
    grid->addWidget(labelledField("doc_name_en_label", m_nameEn, box), 1, 0);
    grid->addWidget(labelledField("doc_name_local_label", m_nameLocal, box), 1, 1);
    // The two specialty boxes can grow to different heights, so both are held to the top of the
    // row and their labels stay level.
    grid->addWidget(labelledField("doc_spec_en_label", m_specialtyEn, box), 2, 0, Qt::AlignTop);
    grid->addWidget(labelledField("doc_spec_local_label", m_specialtyLocal, box), 2, 1, Qt::AlignTop);
    grid->addWidget(labelledField("phone_label", m_phone, box), 3, 0);
    grid->addWidget(labelledField("address_label", m_address, box), 3, 1);
    m_saveProfile = workingButton(QStringLiteral("saveProfileButton"), &m_saveRing, box);
    grid->addWidget(m_saveProfile, 4, 0, 1, 2);
    grid->setRowMinimumHeight(4, 52);
    connect(m_saveProfile, &QPushButton::clicked, this, &SettingsScreen::saveProfile);
    column->addWidget(box);

    // Passing the current state back to setSaving refreshes the button's text without changing the
    // state, so a language change during a save keeps the ring showing.
    i18n::bind(page, [this] { setSaving(m_isSaving); });
    return page;
}

// The entry from the button. It saves over the version last loaded or stored, whereas the choices
// of a conflict call saveProfileOver directly with another base.
void SettingsScreen::saveProfile()
{
    if (m_isSaving)
        return;
    saveProfileOver(m_loadedProfile ? std::optional<DoctorProfile>(*m_loadedProfile) : std::nullopt);
}

// Saves the six texts as an edit of `loaded`, or as a new profile when it has no value. The fields
// are read at each call, so a save repeated from the conflict dialog uses what they hold then. A
// row changed or deleted since `loaded` comes back as a conflict, and the doctor chooses how to go
// on.
void SettingsScreen::saveProfileOver(const std::optional<DoctorProfile> &loaded)
{
    // Stored exactly as typed, spaces and empty texts included.
    const ProfileTexts texts{
        m_nameEn->text(), m_nameLocal->text(), m_specialtyEn->toPlainText(), m_specialtyLocal->toPlainText(),
        m_phone->text(),  m_address->text()};
    struct Saved {
        db::EditResult conflict;
        std::optional<DoctorProfile> profile; // as stored now, when saved
    };
    setSaving(true);
    runInBackground(
        this,
        [dbPath = m_dbPath, loaded, texts] {
            Saved saved;
            saved.conflict = ProfileStore::saveProfile(dbPath, loaded, texts);
            if (!saved.conflict)
                saved.profile = ProfileStore::loadFirst(dbPath);
            return saved;
        },
        [this, texts](const Saved &saved) {
            // The button is released before anything is shown, because a choice in the conflict
            // dialog may start the next save.
            setSaving(false);
            if (!saved.conflict) {
                // The row read back after the save becomes the new base. Without it the next save
                // would be compared with the older version, and the doctor's own change would come
                // back as a conflict.
                m_loadedProfile = saved.profile ? std::make_shared<const DoctorProfile>(*saved.profile) : nullptr;
                showMessage(i18n::tr("success_title"), i18n::tr("profile_saved_success"));
                return;
            }
            const db::RowConflict conflict = *saved.conflict;
            const bool deleted = conflict.kind == db::RowConflict::Kind::Deleted;
            // The order matters: position i is also the column asked of columnChanged and the
            // value taken from conflict.theirs. Moving an entry here alone would pair a label with
            // the wrong text.
            const std::array<std::pair<const char *, QString>, 6> fields = {{
                {"doc_name_en_label", texts.nameEn},
                {"doc_name_local_label", texts.nameLocal},
                {"doc_spec_en_label", texts.specialtyEn},
                {"doc_spec_local_label", texts.specialtyLocal},
                {"phone_label", texts.phone},
                {"address_label", texts.addressLocal},
            }};
            // A deleted row lists all six fields; otherwise only those changed elsewhere appear.
            // If only the phone changed, columnChanged(4) is true and one line shows their phone
            // beside texts.phone.
            QList<ConflictField> shown;
            for (int i = 0; i < int(fields.size()); ++i)
                if (deleted || conflict.columnChanged(i))
                    shown.append({i18n::tr(fields[i].first), conflict.theirs.values.value(i), fields[i].second});
            const std::optional<DoctorProfile> theirs = ProfileStore::profileOf(conflict);
            ConflictChoices choices;
            if (deleted) {
                // No value as the base means there is no row to edit, so the typed texts are saved
                // as a new profile.
                choices.saveAsNew = [this] { saveProfileOver(std::nullopt); };
            } else {
                // Gives up the typed texts and makes their version the new base. Nothing is stored
                // until the doctor saves again.
                choices.openTheirs = [this, theirs] {
                    m_loadedProfile = std::make_shared<const DoctorProfile>(*theirs);
                    const ProfileTexts t = theirs->texts();
                    m_nameEn->setText(t.nameEn);
                    m_nameLocal->setText(t.nameLocal);
                    m_specialtyEn->setPlainText(t.specialtyEn);
                    m_specialtyLocal->setPlainText(t.specialtyLocal);
                    m_phone->setText(t.phone);
                    m_address->setText(t.addressLocal);
                };
                // Their version becomes the base, so the typed texts now count as an edit of the
                // current row. Should that row change once more in between, the save ends in a new
                // conflict instead of overwriting it.
                choices.replaceTheirs = [this, theirs] { saveProfileOver(theirs); };
            }
            showConflict(this, deleted, conflict.changedAt, shown, choices);
        },
        [this](const Failure &failure) {
            // The fields and m_loadedProfile are left alone, so the same save can be tried again.
            setSaving(false);
            logFailure(QStringLiteral("Error saving profile: "), failure);
            showFailure(failure);
        });
}

// Keeps the flag, the button and the ring in step. The accessible name is set in both states, as
// the button has no text for a screen reader while the ring shows.
void SettingsScreen::setSaving(bool saving)
{
    m_isSaving = saving;
    m_saveProfile->setEnabled(!saving);
    m_saveProfile->setText(saving ? QString() : i18n::tr("save_profile_btn"));
    m_saveProfile->setAccessibleName(i18n::tr("save_profile_btn"));
    m_saveRing->setVisible(saving);
}

// ---------------------------------------------------------------------------------------
// Password page

QWidget *SettingsScreen::buildSecuritySettings()
{
    auto *page = new QWidget;
    QVBoxLayout *column = pageLayout(page, "change_password_title", "change_password_desc");

    QFrame *box = card(page, QStringLiteral("passwordBox"));
    box->setMaximumWidth(kPasswordBoxWidth);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(24, 20, 24, 24);
    inside->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(badge(QStringLiteral("lock"), 40, false, box));
    header->addWidget(translatedLabel("change_password_title", "cardTitle", box), 1);
    inside->addLayout(header);
    inside->addWidget(separator(box));

    // Each entry carries the address of the member to fill, so one loop builds the three fields
    // and stores them where changePassword reads them.
    struct PasswordBox {
        QLineEdit **field;
        const char *name;
        const char *labelKey;
        const char *placeholderKey;
    };
    const PasswordBox boxes[] = {
        {&m_currentPassword, "currentPasswordField", "current_password_label", "current_password_placeholder"},
        {&m_newPassword, "newPasswordField", "new_password_label", "new_password_placeholder"},
        {&m_confirmPassword, "confirmPasswordField", "confirm_password_label", "confirm_password_placeholder"},
    };
    for (const PasswordBox &entry : boxes) {
        QLineEdit *field = lineField(QString::fromLatin1(entry.name), QString());
        addPasswordReveal(field, field->objectName() + QStringLiteral("Reveal"));
        *entry.field = field;
        const QString placeholder = QString::fromLatin1(entry.placeholderKey);
        i18n::bind(field, [field, placeholder] { field->setPlaceholderText(i18n::tr(placeholder)); });
        // Enter in any of the three fields does the same as the button. It can also arrive while
        // the button is disabled, which the check at the start of changePassword covers.
        connect(field, &QLineEdit::returnPressed, this, &SettingsScreen::changePassword);
        inside->addWidget(labelledField(entry.labelKey, field, box));
    }
    m_changePassword = workingButton(QStringLiteral("changePasswordButton"), &m_passwordRing, box);
    connect(m_changePassword, &QPushButton::clicked, this, &SettingsScreen::changePassword);
    inside->addSpacing(4);
    inside->addWidget(m_changePassword);
    // 480 wide at the start side; narrower only when the window leaves less room.
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->addWidget(box, 100);
    boxRow->addStretch(1);
    column->addLayout(boxRow);

    i18n::bind(page, [this] { setChangingPassword(m_isChangingPassword); });
    return page;
}

// Checks the three fields on the UI thread before sending anything to the background, where the
// current password is verified. Each refusal leaves the fields as typed; they are cleared only
// once the change went through.
void SettingsScreen::changePassword()
{
    if (m_isChangingPassword)
        return;
    const QString current = m_currentPassword->text();
    const QString next = m_newPassword->text();
    const QString confirmation = m_confirmPassword->text();
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty()) {
        showMessage(i18n::tr("error_title"), i18n::tr("fill_all_fields_error"), true);
        return;
    }
    // Compared exactly as typed, before trimming: abc and abc followed by a space do not match,
    // though both would be trimmed to abc.
    if (next != confirmation) {
        showMessage(i18n::tr("error_title"), i18n::tr("passwords_dont_match_error"), true);
        return;
    }
    // The login refuses an empty password: storing one would lock the doctor out.
    if (next.trimmed().isEmpty()) {
        // Three spaces typed in both new fields pass the two checks above and are caught here,
        // because trimming leaves nothing.
        showMessage(i18n::tr("error_title"), i18n::tr("fill_all_fields_error"), true);
        return;
    }

    setChangingPassword(true);
    // Both passwords lose their outer spaces on the way to the store, so a stray space at either
    // end does not count. The copies are made before the worker starts, and it does not touch the
    // fields.
    runInBackground(
        this,
        [dbPath = m_dbPath, current = current.trimmed(), next = next.trimmed()] {
            return ProfileStore::changePassword(dbPath, current, next);
        },
        [this](ProfileStore::PasswordChange result) {
            setChangingPassword(false);
            // The two refusals return from inside the switch; only Changed leaves it and reaches
            // the clearing and the success message below.
            switch (result) {
            case ProfileStore::PasswordChange::NoProfile:
                showMessage(i18n::tr("error_title"), i18n::tr("no_doctor_profile_error"), true);
                return;
            case ProfileStore::PasswordChange::WrongPassword:
                showMessage(i18n::tr("error_title"), i18n::tr("wrong_current_password_error"), true);
                return;
            case ProfileStore::PasswordChange::Changed:
                break;
            }
            for (QLineEdit *field : {m_currentPassword, m_newPassword, m_confirmPassword})
                field->clear();
            showMessage(i18n::tr("success_title"), i18n::tr("password_changed_success"));
        },
        [this](const Failure &failure) {
            setChangingPassword(false);
            logFailure(QStringLiteral("Error changing password: "), failure);
            showFailure(failure);
        });
}

void SettingsScreen::setChangingPassword(bool working)
{
    m_isChangingPassword = working;
    m_changePassword->setEnabled(!working);
    m_changePassword->setText(working ? QString() : i18n::tr("change_password_btn"));
    m_changePassword->setAccessibleName(i18n::tr("change_password_btn"));
    m_passwordRing->setVisible(working);
}

// ---------------------------------------------------------------------------------------
// Network page

QWidget *SettingsScreen::buildNetworkSharingSettings()
{
    auto *page = new QWidget;
    QVBoxLayout *column = pageLayout(page, "network_sharing_title", "network_sharing_desc");

    QFrame *box = card(page, QStringLiteral("networkCard"));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(24, 22, 24, 22);
    inside->setSpacing(18);

    // The outer row is kept in a member so its direction can be changed after the page is built;
    // the badge and the address texts sit in an inner row and stay side by side either way.
    m_addressRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_addressRow->setSpacing(16);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(16);
    addressRow->addWidget(badge(QStringLiteral("lan"), 52, true, box), 0, Qt::AlignVCenter);
    auto *addressTexts = new QVBoxLayout;
    addressTexts->setSpacing(4);
    addressTexts->addWidget(translatedLabel("server_ip_label", "itemTitle", box));
    m_addressText = new QLabel(box);
    m_addressText->setTextFormat(Qt::PlainText);
    m_addressText->setObjectName(QStringLiteral("serverAddress"));
    setStyleClass(m_addressText, "accentValue");
    m_addressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addressTexts->addWidget(m_addressText);
    addressRow->addLayout(addressTexts, 1);
    m_addressRow->addLayout(addressRow, 1);
    auto *refresh = new IconTextButton(QStringLiteral("refresh"), colors::navy, box);
    refresh->setObjectName(QStringLiteral("refreshAddressButton"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setMinimumHeight(38);
    refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(refresh, &QPushButton::clicked, this, &SettingsScreen::fetchLocalIpAddress);
    m_addressRow->addWidget(refresh, 0, Qt::AlignVCenter | Qt::AlignLeading);
    inside->addLayout(m_addressRow);
    inside->addWidget(separator(box));

    auto *sharingRow = new QHBoxLayout;
    sharingRow->setSpacing(16);
    auto *sharingTexts = new QVBoxLayout;
    sharingTexts->setSpacing(4);
    QLabel *sharingTitle = translatedLabel("enable_lan_label", "itemTitle", box);
    QLabel *sharingDescription = translatedLabel("enable_lan_desc", "hint", box);
    sharingDescription->setWordWrap(true);
    sharingTexts->addWidget(sharingTitle);
    sharingTexts->addWidget(sharingDescription);
    sharingRow->addLayout(sharingTexts, 1);
    m_sharingSwitch = new ToggleSwitch(box);
    m_sharingSwitch->setObjectName(QStringLiteral("networkSharingSwitch"));
    // Set before the signal is connected, so showing the present state is not taken for a change
    // by the doctor.
    m_sharingSwitch->setChecked(m_networkSharingEnabled);
    connect(m_sharingSwitch, &QAbstractButton::toggled, this, &SettingsScreen::setNetworkSharing);
    sharingRow->addWidget(m_sharingSwitch, 0, Qt::AlignVCenter);
    inside->addLayout(sharingRow);
    column->addWidget(box);
    // Where the clinic lives: moving a clinic file to a server, or a server clinic to a file.
    column->addWidget(new ClinicServerCard(m_dbPath, page));

    // Besides the texts, this puts the last known address in the label, without a new lookup. The
    // button's width is measured after its label is set, as it depends on it.
    i18n::bind(page, [this, refresh] {
        refresh->setLabel(i18n::tr("refresh_ip_btn"));
        refresh->setMinimumWidth(refresh->layout()->sizeHint().width());
        m_sharingSwitch->setAccessibleName(i18n::tr("enable_lan_label"));
        m_addressText->setText(i18n::isolateLeftToRight(serverAddressText()));
    });
    return page;
}

QString SettingsScreen::serverAddressText() const
{
    return QStringLiteral("http://") + m_shownAddress + QLatin1Char(':') + QString::number(kPortNumber);
}

void SettingsScreen::fetchLocalIpAddress()
{
    // One ending for both callbacks: the failure below builds a lookup with failed set and passes
    // it through the same steps.
    const auto show = [this](const LocalAddressLookup &lookup) {
        // No usable address keeps the one shown before.
        if (lookup.failed)
            m_shownAddress = i18n::tr("ip_not_found");
        else if (!lookup.address.isEmpty())
            m_shownAddress = lookup.address;
        // The label may not exist yet when the answer comes. The address is still kept in
        // m_shownAddress, and the page shows it when it is built.
        if (m_addressText)
            m_addressText->setText(i18n::isolateLeftToRight(serverAddressText()));
        // Emitted at each ending, also when no address was found, so a listener is not left
        // waiting.
        emit addressLookupFinished();
    };
    runInBackground(
        this, [] { return lookUpLocalAddress(); }, show,
        [show](const Failure &failure) {
            logFailure(QStringLiteral("Error listing the network addresses: "), failure);
            LocalAddressLookup none;
            none.failed = true;
            show(none);
        });
}

void SettingsScreen::setNetworkSharing(bool enabled)
{
    // Information only: nothing is started or opened because of it.
    if (enabled == m_networkSharingEnabled)
        return;
    // The member sets the switch when the page is built, and the preference stores the choice.
    // Both are written only on a real change, so they stay equal.
    m_networkSharingEnabled = enabled;
    prefs::setNetworkSharingEnabled(enabled);
}

} // namespace kavoru::ui
