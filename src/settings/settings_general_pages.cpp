// The general page (clinic logo, prescription background, calendar) and the design page.

#include "settings/settings_screen.h"

#include "core/async.h"
#include "core/picture.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "prescription/designs/design_registry.h"
#include "settings/settings_widgets.h"
#include "widgets/file_dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_text_button.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kavoru::ui {
using namespace settingswidgets;

namespace {

// These extensions go to the file dialog in choosePicture. They do not decide whether a picture is
// accepted: the chosen file is read there before its path is used.
const QStringList kImageExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")};

// Preview sizes are in logical pixels. choosePicture multiplies them by the device pixel ratio, so
// at a ratio of 1.5 the logo is read for a box of 180 by 180.
constexpr QSize kLogoPreviewSize(120, 120);
constexpr QSize kBackgroundPreviewSize(120, 165);

// Builds one choose or remove button. The ink colour also selects the text style, so passing red
// changes more than the symbol. The key must be Latin-1 text; it is copied into a QString that the
// binding holds, so the pointer need not outlive the call.
IconTextButton *imageButton(const QString &objectName, const char *key, const QString &iconName, const QColor &ink,
                            QWidget *parent)
{
    auto *button = new IconTextButton(iconName, ink, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(38);
    // Maximum makes the size hint the upper limit of the width, so the button does not stretch
    // across the column beside the preview.
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A red symbol is a removal: its text is red and bold too.
    if (ink == colors::red)
        setStyleClass(button, "dangerPlain");
    const QString k = QString::fromLatin1(key);
    // Label and minimum width are set together, label first, because the size hint is measured
    // from the text just set and another language gives another width.
    i18n::bind(button, [button, k] {
        button->setLabel(i18n::tr(k));
        // The symbol and the text are children: the button's own width follows them.
        button->setMinimumWidth(button->layout()->sizeHint().width());
    });
    return button;
}

// A section of the general page: heading, then preview and its two buttons side by side.
QWidget *imageSection(const char *headingKey, ImagePreview *preview, QPushButton *choose, QPushButton *remove,
                      QWidget *parent)
{
    // The buttons arrive with another parent and the preview with none. Once the nested layouts
    // are attached to this section's column, Qt makes the section the parent of them all, so
    // deleting the section deletes them too.
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(heading(headingKey, section, "cardTitle"));
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    preview->setParent(section);
    row->addWidget(preview, 0, Qt::AlignTop);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(choose, 0, Qt::AlignLeading);
    buttons->addWidget(remove, 0, Qt::AlignLeading);
    // The stretch takes the height left beside the preview, so both buttons stay at the top, and
    // the choose button keeps its place when the remove button is hidden.
    buttons->addStretch(1);
    row->addLayout(buttons, 1);
    column->addLayout(row);
    return section;
}

// A setting's card: its texts at the start (title and detail, one under the other), then
// whatever the caller adds to the row (a value, a switch).
struct SettingCard {
    // The caller uses this as the parent of the widgets it puts in the card, and adds it to its
    // own layout.
    QFrame *frame;
    QVBoxLayout *texts;
    QHBoxLayout *row;
};
// Returns plain pointers by value. The frame owns both layouts, so the struct can go out of scope,
// but its pointers are valid no longer than the frame.
SettingCard settingCard(const QString &objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    setStyleClass(frame, "insetCompact");
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The stretch of 1 gives the texts the spare width, which pushes whatever the caller adds
    // later to the far end of the row.
    row->addLayout(texts, 1);
    return {frame, texts, row};
}

} // namespace

// ---------------------------------------------------------------------------------------
// General page

QWidget *SettingsScreen::buildGeneralSettings()
{
    // The page starts without a parent; showPages hands it to scrollingPage, whose layout adopts
    // it. The stored values must already be in the members, because the switches and previews
    // below take their first state from them.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    QFrame *box = card(page, QStringLiteral("generalCard"));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(24, 22, 24, 22);
    inside->setSpacing(20);

    // No parent is given here because imageSection sets it.
    m_logoPreview = new ImagePreview(kLogoPreviewSize, QStringLiteral("image"));
    m_logoPreview->setObjectName(QStringLiteral("logoPreview"));
    auto *chooseLogo = imageButton(QStringLiteral("selectLogoButton"), "select_logo", QStringLiteral("file_upload"),
                                   colors::navy, box);
    m_removeLogo = imageButton(QStringLiteral("removeLogoButton"), "remove_logo", QStringLiteral("delete_outline"),
                               colors::red, box);
    connect(chooseLogo, &QPushButton::clicked, this, &SettingsScreen::pickLogo);
    connect(m_removeLogo, &QPushButton::clicked, this, [this, chooseLogo] {
        setLogoPath(std::nullopt);
        prefs::removeClinicLogo();
        // The remove button has just been hidden by setLogoPath while it may hold the keyboard
        // focus. Moving the focus to the choose button keeps a keyboard user in the same section.
        chooseLogo->setFocus();
    });
    inside->addWidget(imageSection("clinic_logo_title", m_logoPreview, chooseLogo, m_removeLogo, box));
    inside->addWidget(separator(box));

    m_backgroundPreview = new ImagePreview(kBackgroundPreviewSize, QStringLiteral("description"));
    m_backgroundPreview->setObjectName(QStringLiteral("backgroundPreview"));
    auto *chooseBackground = imageButton(QStringLiteral("selectBackgroundButton"), "select_bg_btn",
                                         QStringLiteral("file_upload"), colors::navy, box);
    m_removeBackground = imageButton(QStringLiteral("removeBackgroundButton"), "remove_bg_btn",
                                     QStringLiteral("delete_outline"), colors::red, box);
    connect(chooseBackground, &QPushButton::clicked, this, &SettingsScreen::pickBackgroundImage);
    // Works like the logo's removal: the screen is cleared first, then the stored choice, then the
    // focus leaves the button that was hidden.
    connect(m_removeBackground, &QPushButton::clicked, this, [this, chooseBackground] {
        setBackgroundPath(std::nullopt);
        prefs::removeSavedBackgroundImage();
        chooseBackground->setFocus();
    });
    inside->addWidget(
        imageSection("prescription_bg_title", m_backgroundPreview, chooseBackground, m_removeBackground, box));
    inside->addWidget(separator(box));

    // Calendar: texts at the start, the current calendar's name and the switch at the end.
    inside->addWidget(heading("date_format_title", box, "cardTitle"));
    const SettingCard calendar = settingCard(QStringLiteral("calendarCard"), box);
    QLabel *calendarTitle = translatedLabel("date_format_desc", "itemTitle", calendar.frame);
    calendarTitle->setWordWrap(true);
    m_calendarState = new QLabel(calendar.frame);
    m_calendarState->setObjectName(QStringLiteral("calendarState"));
    m_calendarState->setWordWrap(true);
    setStyleClass(m_calendarState, "detail");
    calendar.texts->addWidget(calendarTitle);
    calendar.texts->addWidget(m_calendarState);
    m_calendarName = new QLabel(calendar.frame);
    m_calendarName->setObjectName(QStringLiteral("calendarName"));
    setStyleClass(m_calendarName, "itemTitle");
    setStyleTone(m_calendarName, "accent");
    m_calendarSwitch = new ToggleSwitch(calendar.frame);
    m_calendarSwitch->setObjectName(QStringLiteral("shamsiSwitch"));
    // The state is set before the signal is connected, so showing the loaded value does not run
    // setShamsi.
    m_calendarSwitch->setChecked(m_isShamsi);
    connect(m_calendarSwitch, &QAbstractButton::toggled, this, &SettingsScreen::setShamsi);
    calendar.row->addWidget(m_calendarName);
    calendar.row->addWidget(m_calendarSwitch);
    inside->addWidget(calendar.frame);
    inside->addWidget(separator(box));

    // The PDF of a prescription: pages of text, or pictures of the sheets.
    inside->addWidget(heading("pdf_section_title", box, "cardTitle"));
    const SettingCard pdfForm = settingCard(QStringLiteral("pdfFormCard"), box);
    QLabel *pdfTitle = translatedLabel("pdf_as_picture_label", "itemTitle", pdfForm.frame);
    pdfTitle->setWordWrap(true);
    QLabel *pdfDescription = translatedLabel("pdf_as_picture_desc", "detail", pdfForm.frame);
    pdfDescription->setObjectName(QStringLiteral("pdfAsPictureDescription"));
    pdfDescription->setWordWrap(true);
    pdfForm.texts->addWidget(pdfTitle);
    pdfForm.texts->addWidget(pdfDescription);
    m_pdfAsPictureSwitch = new ToggleSwitch(pdfForm.frame);
    m_pdfAsPictureSwitch->setObjectName(QStringLiteral("pdfAsPictureSwitch"));
    // This must stay ahead of the connection below. The lambda has no check for an unchanged
    // value, so a toggle caused by loading would write the preference straight back.
    m_pdfAsPictureSwitch->setChecked(m_pdfAsPicture);
    connect(m_pdfAsPictureSwitch, &QAbstractButton::toggled, this, [this](bool asPicture) {
        m_pdfAsPicture = asPicture;
        prefs::setPdfAsPicture(asPicture);
    });
    pdfForm.row->addWidget(m_pdfAsPictureSwitch, 0, Qt::AlignVCenter);
    inside->addWidget(pdfForm.frame);
    column->addWidget(box);

    auto *save = new QPushButton(page);
    save->setObjectName(QStringLiteral("saveSettingsButton"));
    setStyleClass(save, "primary");
    save->setCursor(Qt::PointingHandCursor);
    save->setMinimumHeight(42);
    save->setMinimumWidth(180);
    // Every change is already stored; the button confirms it.
    connect(save, &QPushButton::clicked, this,
            [this] { showMessage(i18n::tr("success_title"), i18n::tr("general_settings_saved")); });
    column->addWidget(save, 0, Qt::AlignLeading);

    // These texts are refreshed together when the binding runs. It is made after the calendar
    // widgets and the PDF switch exist, because the lambda and updateCalendarTexts use them
    // without a null check.
    i18n::bind(page, [this, save] {
        save->setText(i18n::tr("save_settings_btn"));
        updateCalendarTexts();
        m_pdfAsPictureSwitch->setAccessibleName(i18n::tr("pdf_as_picture_label"));
        m_pdfAsPictureSwitch->setAccessibleDescription(i18n::tr("pdf_as_picture_desc"));
    });
    // Passing the loaded path through the setter brings the preview and the remove button in line
    // with it. The member is assigned to itself on the way, which leaves its value unchanged, and
    // nothing is written to the preferences.
    setLogoPath(m_logoPath);
    setBackgroundPath(m_backgroundPath);
    return page;
}

// The lambda runs after choosePicture has managed to read the file, so a refused picture leaves
// both the shown logo and the stored one as they were.
void SettingsScreen::pickLogo()
{
    choosePicture(i18n::tr("select_logo"), kLogoPreviewSize, [this](const QString &path) {
        setLogoPath(path);
        prefs::setClinicLogo(path);
    });
}

void SettingsScreen::pickBackgroundImage()
{
    choosePicture(i18n::tr("select_bg_btn"), kBackgroundPreviewSize, [this](const QString &path) {
        setBackgroundPath(path);
        prefs::setSavedBackgroundImage(path);
    });
}

// Opens the dialog, test-reads the chosen file in the background and calls use with its path if
// the read succeeds. An empty path ends the process silently; a refused picture ends it with an
// error dialog, and use is not called.
void SettingsScreen::choosePicture(const QString &title, const QSize &shown,
                                   std::function<void(const QString &path)> use)
{
    filedialogs::openFile(this, title, kImageExtensions, [this, shown, use = std::move(use)](const QString &path) {
        if (path.isEmpty())
            return;
        // Read as the preview shows it: a picture that cannot be read is refused, not stored.
        const QSize pixels = (QSizeF(shown) * devicePixelRatioF()).toSize();
        // The pixel size is worked out before this call, so the background work captures two plain
        // values and does not touch the widget.
        runInBackground(
            this,
            [path, pixels] {
                // The mode covers the box and keeps the proportions: a 400 by 200 picture aimed at
                // 120 by 120 scales to 240 by 120, not to 120 by 60.
                return picture::readScaled(seams::toLocalPath(path), pixels, Qt::KeepAspectRatioByExpanding);
            },
            [this, path, use](const picture::Read &read) {
                // A picture that could not be read comes back here as an ordinary result carrying
                // a problem. The last lambda handles work that failed without giving a result.
                if (read.problem != picture::Read::Problem::None) {
                    logFailure(QStringLiteral("Picture refused: "), Failure{FailureCause::FileFormat, read.details});
                    MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("picture_refused_title"),
                                        picture::refusalText(read));
                    return;
                }
                // The pixels just read are dropped. What goes on is the path as the dialog gave
                // it, not the result of toLocalPath.
                use(path);
            },
            [this](const Failure &failure) {
                logFailure(QStringLiteral("Picture refused: "), failure);
                MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("picture_refused_title"),
                                    failure.messageWithDetails());
            });
    });
}

// Keeps the member, the preview and the remove button in step. It does not touch the preferences;
// a caller that changes the choice stores it as well.
void SettingsScreen::setLogoPath(const std::optional<QString> &path)
{
    m_logoPath = path;
    // Before the page is built only the member is set, and buildGeneralSettings applies it later.
    // The test covers m_removeLogo too, since both widgets are created there before this method is
    // called.
    if (!m_logoPreview)
        return;
    m_logoPreview->setPath(path.value_or(QString()));
    m_removeLogo->setVisible(path.has_value());
}

// The same contract as setLogoPath: no path becomes an empty string for the preview and hides the
// remove button, and storing the choice is left to the caller.
void SettingsScreen::setBackgroundPath(const std::optional<QString> &path)
{
    m_backgroundPath = path;
    if (!m_backgroundPreview)
        return;
    m_backgroundPreview->setPath(path.value_or(QString()));
    m_removeBackground->setVisible(path.has_value());
}

void SettingsScreen::setShamsi(bool shamsi)
{
    // An unchanged value stops here, so it causes neither a text update nor a write to the
    // preferences.
    if (shamsi == m_isShamsi)
        return;
    m_isShamsi = shamsi;
    // Must follow the assignment above, because the texts are chosen from m_isShamsi.
    updateCalendarTexts();
    prefs::setIsShamsi(shamsi);
}

// Reads the member instead of taking a parameter, because it runs both after a change of calendar
// and from the page's language binding.
void SettingsScreen::updateCalendarTexts()
{
    m_calendarState->setText(i18n::tr(m_isShamsi ? "shamsi_selected" : "gregorian_selected"));
    const QString name = i18n::tr(m_isShamsi ? "shamsi_label" : "gregorian_label");
    m_calendarName->setText(name);
    // The switch is given no text of its own, so assistive tools get the setting as its name and
    // the current calendar as its description.
    m_calendarSwitch->setAccessibleName(i18n::tr("date_format_desc"));
    m_calendarSwitch->setAccessibleDescription(name);
}

// ---------------------------------------------------------------------------------------
// Design page

QWidget *SettingsScreen::buildDesignSettings()
{
    // m_selectedDesign must be set before this runs, as the cards are marked from it at the end.
    auto *page = new QWidget;
    QVBoxLayout *column = pageLayout(page, "default_template_title", "default_template_desc");

    auto *cards = new QWidget(page);
    cards->setObjectName(QStringLiteral("designCards"));
    auto *flow = new FlowLayout(cards, 20);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each radio button belongs to its own card, and Qt's automatic exclusivity works among
    // siblings. The group makes the choice exclusive across the cards.
    m_designGroup = new QButtonGroup(cards);
    m_designGroup->setExclusive(true);
    // One card per design in the design table.
    for (const DesignEntry *design : DesignRegistry::entries()) {
        auto *designCard = new DesignCard(design->number, design->card.labelKey, design->card.icon, cards);
        m_designGroup->addButton(designCard->radio(), design->number);
        connect(designCard, &DesignCard::chosen, this, &SettingsScreen::chooseDesign);
        flow->addWidget(designCard);
        // Kept so that chooseDesign can mark the cards again after a choice.
        m_designCards << designCard;
    }
    column->addWidget(cards);
    // With a selected design of 2, the card whose design() is 2 is marked and the others are
    // unmarked.
    for (DesignCard *designCard : m_designCards)
        designCard->setChosen(designCard->design() == m_selectedDesign);
    return page;
}

void SettingsScreen::chooseDesign(int design)
{
    // The screen changes first; the choice is stored right after.
    m_selectedDesign = design;
    // Every card is updated, not just the clicked one, so the previous choice loses its mark in
    // the same pass.
    for (DesignCard *designCard : m_designCards)
        designCard->setChosen(designCard->design() == design);
    prefs::setSelectedDesign(design);
}

} // namespace kavoru::ui
