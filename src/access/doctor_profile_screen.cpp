/*
 * Collects a new clinic's profile, database location and login in three steps, then creates the
 * clinic from them. The constructor builds all pages once; after that showStep() sets
 * m_currentStep, and updateStepLooks() derives the tiles, badges and buttons from it and from
 * m_isSaving. The main button runs nextStep(), which checks the step being left, and on the last
 * step saveSetup(). That copies the fields into a SetupInputs, and createClinic() works in the
 * background on this copy alone, touching no widget. The location that counts is m_dbFolder, not
 * the text field showing it; the default search, the folder dialog and useServerDatabase() all
 * write to it.
 */
#include "access/doctor_profile_screen.h"

#include "core/async.h"
#include "core/recent_databases.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "data/profile_store.h"
#include "widgets/fade_stack.h"
#include "widgets/file_dialogs.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/password_reveal.h"
#include "widgets/progress_ring.h"
#include "widgets/text_box.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace kavoru::ui {
namespace {

// Two equal columns of labelled fields.
QGridLayout *twoColumnGrid(QWidget *box)
{
    // Passing box installs the grid as its layout and makes box the owner, so box must not have a
    // layout yet and callers only add their fields.
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

// The values of a finished wizard, trimmed, as the save works with them.
struct SetupInputs {
    // A local folder or the address of a clinic server; createClinic() tells them apart with
    // db::isServerPath().
    QString folder;
    QString nameLocal;
    QString nameEn;
    QString specialtyLocal;
    QString specialtyEn;
    QString phone;
    QString address;
    // May be empty; createClinic() then takes nameLocal instead.
    QString username;
    // Never empty here: saveSetup() refuses an empty password and one that differs from its
    // confirmation before it fills this.
    QString password;
};

// Creates the folder and the clinic file, records the file among the recent databases and
// writes the profile: the first profile row is overwritten, or one is inserted. Returns the
// clinic file's path.
QString createClinic(const SetupInputs &in)
{
    // A clinic server's database is the clinic itself; a folder gets the clinic file.
    const bool server = db::isServerPath(in.folder);
    // Used only when the target is a folder. mkpath() creates missing parent folders too; if it
    // fails, the DbError leaves before the recent list or a database has been touched.
    const QString localFolder = seams::toLocalPath(in.folder);
    if (!server && !QFileInfo(localFolder).isDir() && !QDir().mkpath(localFolder))
        throw DbError(QStringLiteral("cannot create the folder ") + in.folder, FailureCause::CannotOpen);
    // A file's path as the system writes it (backslashes on Windows): shown, and remembered.
    const QString path = server ? in.folder
                                : QDir::toNativeSeparators(QDir(in.folder).filePath(
                                    QString::fromLatin1(DatabaseHelper::kDefaultDatabaseFileName)));

    // A file already there is written only when it is a clinic: an empty or foreign file is
    // refused as it is.
    if (!server && QFileInfo::exists(seams::toLocalPath(path)))
        DatabaseHelper::checkIsClinic(path);

    // Comes after the check above, so a file that is refused as no clinic does not get into the
    // recent list.
    recent::addRecentDatabase(in.nameLocal, path);

    // The fallback is the local name, which the first step requires, so the user name can't end up
    // empty: with "Samir" as the name and a cleared user name box, the login is "Samir".
    const QString username = in.username.isEmpty() ? in.nameLocal : in.username;
    // ProfileTexts takes the English text before the local one for both name and specialty, the
    // opposite of SetupInputs. All of them are strings, so the compiler would not notice a swap.
    ProfileStore::writeSetupProfile(path, SetupProfile{username, in.password,
                                                       ProfileTexts{in.nameEn, in.nameLocal, in.specialtyEn,
                                                                    in.specialtyLocal, in.phone, in.address}});
    return path;
}

// Word wrap lets a long translation grow downwards instead of widening its column, which matters
// most in the step panel with its fixed width.
QLabel *boundLabel(const char *key, const char *styleClass, QWidget *parent)
{
    QLabel *label = translatedLabel(key, styleClass, parent);
    label->setWordWrap(true);
    return label;
}

// The height is fixed once, from the font the field has at its creation: a line spacing of 17
// gives 34 + 16 + 4 = 54 pixels. Longer text scrolls inside the field instead of making the page
// taller.
QPlainTextEdit *twoLineField(const QString &objectName)
{
    auto *field = new TextBox;
    field->setObjectName(objectName);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int lines = 2 * field->fontMetrics().lineSpacing();
    field->setFixedHeight(lines + 2 * 8 + 4);
    return field;
}

// Made without a parent, as in twoLineField(); the caller has to place it in a layout, which gives
// it a parent and with it an owner.
QLineEdit *lineField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setMinimumHeight(38);
    return field;
}

} // namespace

// The order matters: the pages and the button row set the member pointers that the connections,
// updateStepLooks() and showStep() use without a null check, so all of them have to be built
// first.
DoctorProfileScreen::DoctorProfileScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("doctorProfileScreen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // Qt draw it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleClass(this, "page");

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(24);
    body->addWidget(buildStepPanel());

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("stepContentCard"));
    setStyleClass(card, "card");
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    m_steps = new FadeStack(card, kFadeDuration);
    m_steps->setObjectName(QStringLiteral("stepPages"));
    // Pages are added in step order, so a page's index in m_steps is its step number; showStep()
    // relies on that.
    for (int step = 0; step < kStepCount; ++step)
        m_steps->addPage(buildStepPage(step));
    cardLayout->addWidget(m_steps, 1);
    auto *line = new QWidget(card);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(line, "divider");
    cardLayout->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 14, 24, 14);
    m_previousButton = new QPushButton(card);
    m_previousButton->setObjectName(QStringLiteral("previousStepButton"));
    m_previousButton->setCursor(Qt::PointingHandCursor);
    connect(m_previousButton, &QPushButton::clicked, this, &DoctorProfileScreen::previousStep);
    m_mainButton = new QPushButton(card);
    m_mainButton->setObjectName(QStringLiteral("mainButton"));
    setStyleClass(m_mainButton, "primary");
    m_mainButton->setCursor(Qt::PointingHandCursor);
    m_mainButton->setMinimumSize(140, 40);
    // The ring lies inside the button through a layout of the button's own. While saving, the text
    // is emptied and the ring shown in its place; the minimum size above keeps the button from
    // shrinking then.
    m_ring = new ProgressRing(m_mainButton, 20, colors::white, 2);
    m_ring->setObjectName(QStringLiteral("savingRing"));
    m_ring->hide();
    auto *ringLayout = new QHBoxLayout(m_mainButton);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    // Decided at each click, so one button serves all steps: with kStepCount at 3, steps 0 and 1
    // go on and step 2 saves.
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        if (m_currentStep < kStepCount - 1)
            nextStep();
        else
            saveSetup();
    });
    buttons->addWidget(m_previousButton);
    buttons->addStretch(1);
    buttons->addWidget(m_mainButton);
    cardLayout->addLayout(buttons);
    body->addWidget(card, 1);
    root->addLayout(body, 1);

    // Enter in a one-line field works as the main button.
    for (QLineEdit *field : {m_nameLocal, m_nameEn, m_phone, m_address, m_username, m_password, m_confirmPassword})
        connect(field, &QLineEdit::returnPressed, m_mainButton, &QPushButton::click);

    i18n::bind(this, [this] { updateStepLooks(); });
    // m_currentStep is 0 already, but this call also puts the cursor into the first name field.
    showStep(0);
    // The result arrives through setDbFolder(), which writes to the folder field, so the pages
    // have to exist by now.
    findDefaultFolder();
}

// ---------------------------------------------------------------------------------------
// Layout

QWidget *DoctorProfileScreen::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("setupHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(header, "banner");
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(18);
    auto *back = new QPushButton(header);
    back->setObjectName(QStringLiteral("headerBackButton"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &DoctorProfileScreen::goBackToWelcome);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = boundLabel("setup_header_title", "pageTitle", header);
    title->setObjectName(QStringLiteral("setupTitle"));
    auto *subtitle = boundLabel("setup_header_subtitle", "detail", header);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Icon and text are set together because a change of language can also turn the layout
    // direction, and the arrow depends on it.
    i18n::bind(back, [back] {
        back->setText(i18n::tr("back_btn"));
        // The arrow points to the start edge in either direction.
        back->setIcon(
            icon(QGuiApplication::isRightToLeft() ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"),
                 colors::navy, 18));
    });
    return header;
}

// Creates the tiles without their state: badge pictures, tones and the "stepState" property come
// from updateStepLooks(), which needs every slot of the three arrays filled. The tiles have no
// click handler, so the steps change only through the buttons.
QWidget *DoctorProfileScreen::buildStepPanel()
{
    // One entry for each step. A higher kStepCount needs a further entry here, in the arrays of
    // buildStepPage() and in the symbols of updateStepLooks(), or the loops read past the end.
    static const char *const titles[] = {KV_TR_KEY("step1_title"), KV_TR_KEY("step2_title"), KV_TR_KEY("step3_title")};
    static const char *const descriptions[] = {KV_TR_KEY("step1_desc"), KV_TR_KEY("step2_desc"),
                                               KV_TR_KEY("step3_desc")};
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("stepPanel"));
    setStyleClass(panel, "card");
    panel->setFixedWidth(kStepPanelWidth);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(10);
    column->addWidget(boundLabel("setup_steps_title", "cardTitle", panel));
    column->addSpacing(6);
    for (int step = 0; step < kStepCount; ++step) {
        auto *tile = new QFrame(panel);
        tile->setObjectName(QStringLiteral("stepTile%1").arg(step));
        setStyleClass(tile, "tile");
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto *badge = new QLabel(tile);
        badge->setObjectName(QStringLiteral("stepBadge%1").arg(step));
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        setStyleClass(badge, "stepBadge");
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = boundLabel(titles[step], "itemTitle", tile);
        title->setObjectName(QStringLiteral("stepTitle%1").arg(step));
        auto *description = boundLabel(descriptions[step], "hint", tile);
        texts->addWidget(title);
        texts->addWidget(description);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        column->addWidget(tile);
        m_tiles[static_cast<size_t>(step)] = tile;
        m_badges[static_cast<size_t>(step)] = badge;
        m_tileTitles[static_cast<size_t>(step)] = title;
    }
    column->addStretch(1);
    return panel;
}

// Each page scrolls on its own, so a low window still reaches all fields. Building a page also
// sets the member pointers of its fields; any step other than 0 and 1 gets the login fields.
QWidget *DoctorProfileScreen::buildStepPage(int step)
{
    static const char *const titles[] = {"step1_title", "step2_title", "step3_title"};
    static const char *const descriptions[] = {"step1_desc", "step2_desc", "step3_desc"};
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("stepPage%1").arg(step));
    // Makes the content follow the width of the page. With the horizontal bar switched off, a
    // content wider than the page could not be reached otherwise.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("stepContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(content, "cardBody");
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(6);
    column->addWidget(boundLabel(titles[step], "pageTitle", content));
    column->addWidget(boundLabel(descriptions[step], "detail", content));
    column->addSpacing(18);
    if (step == 0)
        column->addWidget(buildProfileFields(content));
    else if (step == 1)
        column->addWidget(buildDatabaseFields(content));
    else
        column->addWidget(buildSecurityFields(content));
    // Takes up the spare height, so a short page keeps its fields at the top instead of spreading
    // them.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Of these fields only the local name is required, and nextStep() checks it; the others may stay
// empty and are then stored as empty texts.
QWidget *DoctorProfileScreen::buildProfileFields(QWidget *parent)
{
    auto *box = new QWidget(parent);
    QGridLayout *grid = twoColumnGrid(box);

    m_nameLocal = lineField(QStringLiteral("nameLocalField"));
    m_nameEn = lineField(QStringLiteral("nameEnField"));
    m_nameEn->setPlaceholderText(QStringLiteral("DR. SAMIR"));
    m_specialtyLocal = twoLineField(QStringLiteral("specialtyLocalField"));
    m_specialtyEn = twoLineField(QStringLiteral("specialtyEnField"));
    m_specialtyEn->setPlaceholderText(QStringLiteral("INTERNAL MEDICINE"));
    m_phone = lineField(QStringLiteral("phoneField"));
    m_phone->setPlaceholderText(QStringLiteral("0700000000"));
    m_address = lineField(QStringLiteral("addressField"));
    // The English name and specialty and the phone number read left to right in every
    // language; the local-script fields follow the interface, placeholder and text alike.
    for (QWidget *latin :
         {static_cast<QWidget *>(m_nameEn), static_cast<QWidget *>(m_specialtyEn), static_cast<QWidget *>(m_phone)})
        latin->setLayoutDirection(Qt::LeftToRight);
    // Only these three placeholders change with the language; the Latin examples above are set
    // once.
    i18n::bind(box, [this] {
        m_nameLocal->setPlaceholderText(i18n::tr("doc_name_local_placeholder"));
        m_specialtyLocal->setPlaceholderText(i18n::tr("doc_spec_local_placeholder"));
        m_address->setPlaceholderText(i18n::tr("address_placeholder"));
    });

    grid->addWidget(labelledField("doc_name_local_label", m_nameLocal, box), 0, 0);
    grid->addWidget(labelledField("doc_name_en_label", m_nameEn, box), 0, 1);
    grid->addWidget(labelledField("doc_spec_local_label", m_specialtyLocal, box), 1, 0);
    grid->addWidget(labelledField("doc_spec_en_label", m_specialtyEn, box), 1, 1);
    grid->addWidget(labelledField("phone_label", m_phone, box), 2, 0);
    grid->addWidget(labelledField("address_label", m_address, box), 2, 1);
    return box;
}

QWidget *DoctorProfileScreen::buildDatabaseFields(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("dbFolderBox"));
    setStyleClass(box, "inset");
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *symbol = new QLabel(box);
    symbol->setPixmap(iconPixmap(QStringLiteral("folder"), colors::accent, 22, devicePixelRatioF()));
    auto *label = boundLabel("db_folder_label", "itemTitle", box);
    m_folderLabel = label;
    titleRow->addWidget(symbol);
    titleRow->addWidget(label, 1);
    column->addLayout(titleRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_folderField = lineField(QStringLiteral("dbFolderField"));
    // Text typed here would not reach m_dbFolder, which is what gets saved, so the field only
    // shows the path. Click focus leaves it out of the Tab order but still lets the user select
    // and copy the path.
    m_folderField->setReadOnly(true);
    m_folderField->setFocusPolicy(Qt::ClickFocus);
    // A path reads left to right in every language.
    m_folderField->setLayoutDirection(Qt::LeftToRight);
    label->setBuddy(m_folderField);
    auto *browse = new QPushButton(box);
    m_browseButton = browse;
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setIcon(icon(QStringLiteral("folder_open"), colors::navy, 18));
    browse->setCursor(Qt::PointingHandCursor);
    browse->setMinimumHeight(38);
    connect(browse, &QPushButton::clicked, this, &DoctorProfileScreen::pickDbFolder);
    row->addWidget(m_folderField, 1);
    row->addWidget(browse);
    column->addLayout(row);
    // The key is chosen anew on each run, so a change of language after useServerDatabase() still
    // gives the server's wording.
    i18n::bind(box, [this, browse] {
        browse->setText(i18n::tr("browse_btn"));
        const char *key = m_serverDatabase ? "server_setup_location" : "db_folder_label";
        m_folderLabel->setText(i18n::tr(key));
        m_folderField->setAccessibleName(i18n::tr(key));
    });
    return box;
}

QWidget *DoctorProfileScreen::buildSecurityFields(QWidget *parent)
{
    auto *box = new QWidget(parent);
    QGridLayout *grid = twoColumnGrid(box);
    m_username = lineField(QStringLiteral("usernameField"));
    m_username->setPlaceholderText(QStringLiteral("admin"));
    // This is real text, not just the placeholder: left untouched, the user is stored as "admin".
    // The fallback to the doctor's name in createClinic() applies only once the box has been
    // cleared.
    m_username->setText(QStringLiteral("admin"));
    m_password = lineField(QStringLiteral("passwordField"));
    m_confirmPassword = lineField(QStringLiteral("confirmPasswordField"));
    addPasswordReveal(m_password, QStringLiteral("passwordFieldReveal"));
    addPasswordReveal(m_confirmPassword, QStringLiteral("confirmPasswordFieldReveal"));
    // The user name spans both columns; the password and its confirmation stand side by side in
    // the row below.
    grid->addWidget(labelledField("username_label", m_username, box), 0, 0, 1, 2);
    grid->addWidget(labelledField("new_password_label", m_password, box), 1, 0);
    grid->addWidget(labelledField("confirm_password_label", m_confirmPassword, box), 1, 1);
    return box;
}

// ---------------------------------------------------------------------------------------
// Steps

void DoctorProfileScreen::showStep(int step)
{
    // Has to be set before updateStepLooks(), which reads it. The value is not checked here;
    // callers pass 0 to kStepCount - 1.
    m_currentStep = step;
    m_steps->setCurrentIndex(step);
    updateStepLooks();
    QWidget *first = step == 0   ? static_cast<QWidget *>(m_nameLocal)
                     : step == 1 ? static_cast<QWidget *>(m_folderField)
                                 : static_cast<QWidget *>(m_username);
    // The database step gets no focus because its field is read-only and nothing can be typed
    // there.
    if (step != 1)
        first->setFocus();
}

// Works everything out from m_currentStep and m_isSaving, so it can run again at any time once the
// widgets exist. On step 1, for example, tile 0 is finished and has a white check, tile 1 is
// current with a white "storage" symbol, and tile 2 is coming with a grey "lock".
void DoctorProfileScreen::updateStepLooks()
{
    static const char *const symbols[] = {"person", "storage", "lock"};
    for (int step = 0; step < kStepCount; ++step) {
        const auto i = static_cast<size_t>(step);
        const bool current = step == m_currentStep;
        const bool finished = step < m_currentStep;
        m_tiles[i]->setProperty("stepState", current ? "current" : finished ? "finished" : "coming");
        m_tiles[i]->setProperty("current", current);
        // Qt does not match style sheet selectors again when a property changes, so the class is
        // set once more after both properties, not before them.
        setStyleClass(m_tiles[i], "tile");
        setStyleTone(m_tileTitles[i], current ? "accent" : nullptr);
        const bool filled = current || finished;
        setStyleTone(m_badges[i], filled ? "accent" : nullptr);
        m_badges[i]->setPixmap(iconPixmap(finished ? QStringLiteral("check") : QString::fromLatin1(symbols[step]),
                                          filled ? colors::white : colors::grey, 20, devicePixelRatioF()));
    }
    m_previousButton->setVisible(m_currentStep > 0);
    m_previousButton->setText(i18n::tr("back_btn"));
    const QString mainText = i18n::tr(m_currentStep < kStepCount - 1 ? "next_btn" : "finish_btn");
    // While saving, the ring stands where the text was. The accessible name below keeps the
    // wording, so a screen reader still finds a named button.
    m_mainButton->setText(m_isSaving ? QString() : mainText);
    m_mainButton->setAccessibleName(mainText);
}

void DoctorProfileScreen::nextStep()
{
    // Only the step being left is checked. A name made of spaces counts as empty, as the save
    // trims it too.
    if (m_currentStep == 0 && m_nameLocal->text().trimmed().isEmpty()) {
        showMessage(i18n::tr("error_title"), i18n::tr("empty_doctor_name_error"));
        return;
    }
    // Empty when no Documents folder was found, or when the search for it has not finished and the
    // user has chosen nothing yet.
    if (m_currentStep == 1 && m_dbFolder.isEmpty()) {
        showMessage(i18n::tr("error_title"), i18n::tr("empty_db_path_error"));
        return;
    }
    if (m_currentStep < kStepCount - 1)
        showStep(m_currentStep + 1);
}

void DoctorProfileScreen::previousStep()
{
    if (m_currentStep > 0 && !m_isSaving)
        showStep(m_currentStep - 1);
}

// ---------------------------------------------------------------------------------------
// Folder

void DoctorProfileScreen::findDefaultFolder()
{
    // Only a path is worked out here; the folder itself is created by createClinic(), so leaving
    // the wizard early leaves no empty folder behind. An empty result means that there is nothing
    // to propose.
    runInBackground(
        this,
        [] {
            const QString documents = seams::documentsDir();
            if (documents.isEmpty())
                return QString();
            return QDir::toNativeSeparators(
                QDir(documents).filePath(QString::fromLatin1(DatabaseHelper::kDefaultDataFolderName)));
        },
        [this](const QString &folder) {
            // A folder the user chose in the meantime wins.
            if (m_dbFolder.isEmpty() && !folder.isEmpty())
                setDbFolder(folder);
        },
        [](const Failure &failure) {
            // No folder is proposed; the user chooses one.
            logFailure(QStringLiteral("Error finding the Documents folder: "), failure);
        });
}

void DoctorProfileScreen::pickDbFolder()
{
    filedialogs::chooseFolder(this, i18n::tr("pick_folder_dialog_title"), [this](const QString &folder) {
        // An empty result leaves the folder chosen so far as it is.
        if (!folder.isEmpty())
            setDbFolder(folder);
    });
}

void DoctorProfileScreen::useServerDatabase(const QString &url)
{
    m_serverDatabase = true;
    // A filled m_dbFolder also makes a default folder that is found later drop out, so it can't
    // replace the server.
    m_dbFolder = url;
    // Shown as it is, unlike in setDbFolder(): on Windows toNativeSeparators() would turn the
    // slashes of the address into backslashes.
    m_folderField->setText(url);
    m_folderField->setCursorPosition(0);
    m_folderLabel->setText(i18n::tr("server_setup_location"));
    m_folderField->setAccessibleName(i18n::tr("server_setup_location"));
    // With the button hidden the folder dialog can't be opened, so the address is not replaced by
    // a folder.
    m_browseButton->hide();
}

void DoctorProfileScreen::setDbFolder(const QString &folder)
{
    m_dbFolder = folder;
    m_folderField->setText(QDir::toNativeSeparators(folder));
    // Shows the beginning of a path that is longer than the field; after setText() the cursor
    // stands at the end.
    m_folderField->setCursorPosition(0);
}

// ---------------------------------------------------------------------------------------
// Finish

void DoctorProfileScreen::saveSetup()
{
    if (m_isSaving)
        return;
    // Both entries are trimmed before they are compared and stored: " abc " and "abc" match, and
    // the stored password is "abc".
    const QString password = m_password->text().trimmed();
    if (password.isEmpty()) {
        showMessage(i18n::tr("error_title"), i18n::tr("empty_password_error"));
        return;
    }
    if (password != m_confirmPassword->text().trimmed()) {
        showMessage(i18n::tr("error_title"), i18n::tr("passwords_dont_match_error"));
        return;
    }
    if (m_dbFolder.isEmpty()) {
        showMessage(i18n::tr("error_title"), i18n::tr("empty_db_path_error"));
        return;
    }
    // The values follow the member order of SetupInputs, and a swapped pair would still compile.
    // They are copied here because the work runs in the background and must not read widgets.
    const SetupInputs inputs{
        m_dbFolder,
        m_nameLocal->text().trimmed(),
        m_nameEn->text().trimmed(),
        m_specialtyLocal->toPlainText().trimmed(),
        m_specialtyEn->toPlainText().trimmed(),
        m_phone->text().trimmed(),
        m_address->text().trimmed(),
        m_username->text().trimmed(),
        password,
    };
    // Locks the form before the pause, so a second click or Enter during it can't start another
    // save.
    setSaving(true);
    // A short pause lets the progress ring show before the work starts.
    QTimer::singleShot(kSavePause, this, [this, inputs] {
        // The work captures only the copied inputs, not the screen. The timer above has the screen
        // as its context, so nothing starts if the screen is destroyed during the pause.
        runInBackground(
            this, [inputs] { return createClinic(inputs); },
            [this](const QString &path) {
                // Left by the header's back button in the meantime: the wizard is gone.
                if (!isVisible())
                    return;
                // Saving is not switched off on success: the buttons stay locked, and the receiver
                // of the signal decides what follows.
                emit clinicOpened(path);
            },
            [this](const Failure &failure) {
                // Only a failure unlocks the form. The fields keep their values, so the user can
                // correct one and finish again.
                logFailure(QStringLiteral("Error creating the clinic: "), failure);
                setSaving(false);
                showMessage(i18n::tr("error_title"),
                            i18n::tr("db_create_error_prefix") + QStringLiteral(": ") + failure.messageWithDetails());
            });
    });
}

void DoctorProfileScreen::setSaving(bool saving)
{
    m_isSaving = saving;
    // QPushButton::click() does nothing on a disabled button, so this also stops Enter in the
    // fields, which is connected to that click.
    m_mainButton->setEnabled(!saving);
    m_previousButton->setEnabled(!saving);
    // Has to follow the change of m_isSaving, which decides between the button's text and none.
    updateStepLooks();
    m_ring->setVisible(saving);
}

void DoctorProfileScreen::goBackToWelcome()
{
    // Nothing is saved; the screen below (or a new home screen) shows again.
    emit closed();
}

// Every caller reports a refused input or a failed save, so the kind is always Error.
void DoctorProfileScreen::showMessage(const QString &title, const QString &message)
{
    MessageDialog::show(this, MessageDialog::Kind::Error, title, message);
}

} // namespace kavoru::ui
