/*
 * Runs the page on which a prescription is written: a header with the save button, the patient
 * strip and the scrolling sheets, over a session that loads, saves and reports. The constructor
 * builds the widgets and connects the session's signals, but the session starts only in setSheets,
 * which supplies the factory that makes the sheets. From then on the signals drive the page:
 * loading switches the stack, saving shows the overlay, and messages and conflicts open dialogs.
 * For its output the session calls back into captureSheets, which lays out a separate set of
 * sheets off screen, so the visible ones are not touched.
 */
#include "prescription/designs/screen/prescription_design_screen.h"

#include "core/translations.h"
#include "prescription/designs/screen/design_entry.h"
#include "prescription/designs/screen/patient_strip.h"
#include "prescription/medicine/add_medicine_dialog.h"
#include "prescription/session/design_message.h"
#include "prescription/paper/sheet_host.h"
#include "widgets/blur_overlay.h"
#include "widgets/conflict_dialog.h"
#include "widgets/icons.h"
#include "widgets/page_header.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

// The strip's width beside the sheet, and the narrowest screen that shows it there: one that
// still has the A4 sheet's 794 pixels beside it; a narrower one shows it above the sheet, this
// high.
constexpr int kStripWidth = 236;
// With the page's side margins of 24 each, a screen 1100 wide leaves 1100 - 48 - 236 = 816 pixels
// beside the strip, 22 more than the sheet needs.
constexpr int kStripBesideWidth = 1100;
constexpr int kStripNarrowHeight = 150;

} // namespace

PrescriptionDesignScreen::PrescriptionDesignScreen(const DesignEntry &entry, const QString &dbPath,
                                                   std::optional<qint64> prescriptionId, QWidget *parent)
    : QWidget(parent)
    , m_design(entry.number)
{
    const DesignTraits &traits = entry.traits;
    setObjectName(QStringLiteral("prescriptionFormScreen"));
    // Created first, because the title, the patient strip and the connections below all use it.
    m_session = new PrescriptionSession(dbPath, prescriptionId, traits, this);

    // While the master data load: only a centred ring.
    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("loadingPage"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(loading, 40), 0, Qt::AlignCenter);

    // The page: header, then the sheet on a scrolling page.
    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("sheetPage"));
    m_header = new PageHeader(m_page);
    // A page that edits a saved prescription can be left by a back button. A new one has none
    // unless renew adds it.
    m_header->setTitle(m_session->isEditing() ? traits.editTitle : traits.newTitle);
    if (m_session->isEditing())
        showBackButton();
    m_save = new QPushButton(icon(traits.saveIcon, Qt::white, 18), traits.saveText);
    m_save->setObjectName(QStringLiteral("saveButton"));
    setStyleClass(m_save, "filled");
    setCustomColor(m_save, traits.saveColor);
    m_header->addAction(m_save);
    connect(m_save, &QPushButton::clicked, m_session, &PrescriptionSession::savePrescriptionDataAndExport);

    m_scroll = new QScrollArea(m_page);
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The sheets are left-to-right paper: in a narrow window the page opens at the sheet's
    // start (its left edge), whatever the interface's direction.
    m_scroll->setLayoutDirection(Qt::LeftToRight);
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(24, 18, 24, 0);
    pageLayout->setSpacing(12);
    pageLayout->addWidget(m_header);
    m_body = new QHBoxLayout;
    m_body->setSpacing(0);
    // The patient strip at the sheet's start side, above the sheet in a narrow window.
    m_strip = new PatientStrip(m_session->draft(), dbPath);
    m_stripScroll = new QScrollArea(m_page);
    m_stripScroll->setObjectName(QStringLiteral("patientStripScroll"));
    m_stripScroll->setWidgetResizable(true);
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setWidget(m_strip);
    // A plain QBoxLayout, because resizeEvent turns its direction between side by side and one
    // above the other.
    m_sheetRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_sheetRow->setSpacing(0);
    m_sheetRow->addWidget(m_stripScroll);
    m_sheetRow->addWidget(m_scroll, 1);
    // The strip and the sheet have a row of their own inside m_body, so a panel from addSidePanel
    // stays beside them even when the strip moves above the sheet.
    m_body->addLayout(m_sheetRow, 1);
    pageLayout->addLayout(m_body, 1);

    m_stack = new QStackedWidget(this);
    // The order counts: the loadingChanged handler shows index 0, the ring, while loading and
    // index 1, the page, afterwards.
    m_stack->addWidget(loading);
    m_stack->addWidget(m_page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // Saving: the whole screen blurred and tinted, a card with a ring and the design's text.
    m_overlay = new BlurOverlay(this, traits.overlayBlur, traits.overlayTint);
    m_overlay->setObjectName(QStringLiteral("savingOverlay"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("savingCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setSpacing(18);
    // A design that sets no text colour has an invalid QColor here, and its ring takes the accent
    // colour.
    cardLayout->addWidget(
        new ProgressRing(card, 40, traits.savingTextColor.isValid() ? traits.savingTextColor : colors::accent), 0,
        Qt::AlignHCenter);
    // Without a saving text the card holds the ring alone and gets neither popup style.
    if (!traits.savingText.isEmpty()) {
        if (traits.savingCardSmallCorners) {
            setStyleClass(card, "popupSmallCorners");
            cardLayout->setContentsMargins(25, 25, 25, 25);
        } else {
            setStyleClass(card, "popup");
            cardLayout->setContentsMargins(30, 26, 30, 26);
        }
        auto *text = new QLabel(traits.savingText, card);
        text->setObjectName(QStringLiteral("savingText"));
        text->setAlignment(Qt::AlignCenter);
        QFont font(QString::fromLatin1(kLocalFontFamily));
        font.setPixelSize(15);
        font.setBold(true);
        text->setFont(font);
        setCustomColor(text, traits.savingTextColor);
        cardLayout->addWidget(text);
    }
    m_overlay->setContent(card);

    connect(m_session, &PrescriptionSession::loadingChanged, this,
            [this](bool loading) { m_stack->setCurrentIndex(loading ? 0 : 1); });
    connect(m_session, &PrescriptionSession::savingChanged, this, &PrescriptionDesignScreen::showSaving);
    connect(m_session, &PrescriptionSession::messageRequested, this, &PrescriptionDesignScreen::showMessage);
    connect(m_session, &PrescriptionSession::conflictFound, this, [this](const SessionConflict &found) {
        // The choices can be called after this handler has returned, so they hold a guarded
        // pointer and do nothing once the session is gone.
        QPointer<PrescriptionSession> session = m_session;
        ConflictChoices choices;
        choices.saveAsNew = [session] {
            if (session)
                session->saveMineAsNew();
        };
        // When the other copy was deleted there is nothing to open or replace, so saving as new is
        // the one choice set.
        if (!found.deleted) {
            choices.openTheirs = [session] {
                if (session)
                    session->openTheirs();
            };
            choices.replaceTheirs = [session] {
                if (session)
                    session->replaceTheirs();
            };
        }
        showConflict(this, found.deleted, found.changedAt, found.fields, choices);
    });
}

PrescriptionDraft *PrescriptionDesignScreen::draft() const
{
    return m_session->draft();
}

void PrescriptionDesignScreen::showMessage(const SessionMessage &message)
{
    showDesignMessage(
        this, m_session->traits(), message.title, message.text, message.isSuccess,
        [self = QPointer(this), closes = message.closesPage] {
            if (closes && self)
                self->closePage();
        },
        message.actions);
}

// Opens the dialog without waiting for it: open() returns at once, accepted lines reach the draft
// by signal, and the dialog deletes itself when closed. Nothing opens while the session does not
// accept lines.
void PrescriptionDesignScreen::showAddMedicineDialog()
{
    if (!m_session->acceptsLines())
        return;
    PrescriptionDraft *draft = m_session->draft();
    auto *dialog = new AddMedicineDialog(this, m_session->traits(), m_session->dbPath(), draft->catalogue());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog asks the draft through a guarded pointer; with the draft gone the answer is an
    // empty string.
    dialog->setAllergyCheck(
        [draft = QPointer(draft)](const QString &name1, const QString &name2, const QString &category) {
            return draft ? draft->allergyMatching(name1, name2, category) : QString();
        });
    connect(dialog, &AddMedicineDialog::lineAccepted, draft, &PrescriptionDraft::addLine);
    connect(dialog, &AddMedicineDialog::medicineAdded, draft, &PrescriptionDraft::addMedicine);
    connect(dialog, &AddMedicineDialog::medicinesReloaded, draft, &PrescriptionDraft::setMedicines);
    dialog->open();
}

// Puts the sheets on the page and starts the session. The strips and the paper factory are kept,
// since layOutForPaper needs the same measures for each capture.
void PrescriptionDesignScreen::setSheets(SheetHost::SheetFactory factory, int stripAbove, int stripBelow,
                                         SheetHost::SheetFactory paperFactory)
{
    // Must come before the host is made: factory is copied here if no paper factory was given, and
    // is moved from below.
    m_paperFactory = paperFactory ? std::move(paperFactory) : factory;
    m_stripAbove = stripAbove;
    m_stripBelow = stripBelow;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("kvPage"));
    auto *column = new QVBoxLayout(content);
    // A strip takes the place of the margin on its side: with 0 above and 40 below, the margins
    // are 16 at the top and 0 at the bottom.
    column->setContentsMargins(0, stripAbove > 0 ? 0 : 16, 0, stripBelow > 0 ? 0 : 16);
    m_host = new SheetHost(m_session->draft(), std::move(factory), stripAbove, stripBelow, content);
    connect(m_host, &SheetHost::addMedicineRequested, this, &PrescriptionDesignScreen::showAddMedicineDialog);
    column->addWidget(m_host);
    column->addStretch();
    m_scroll->setWidget(content);
    m_session->setWindow(window());
    m_session->setCapture([this] { return captureSheets(); });
    // Started last, when the sheets, the window and the capture function are in place for the
    // session to use.
    m_session->start();
}

// Builds a second host from the same draft and returns it to the caller, who owns it; it has no
// parent widget.
std::unique_ptr<SheetHost> PrescriptionDesignScreen::layOutForPaper(SheetHost::SheetFactory factory, int stripAbove,
                                                                    int stripBelow) const
{
    auto paper = std::make_unique<SheetHost>(m_session->draft(), std::move(factory), stripAbove, stripBelow, nullptr,
                                             SheetHost::Use::Paper);
    paper->setObjectName(QStringLiteral("paperSheets"));
    paper->setAttribute(Qt::WA_DontShowOnScreen);
    paper->setSideMargin(0);
    // Shown off screen, so every part is laid out as it would be on screen; the lines are
    // shared out once the sheets have their final geometry.
    paper->show();
    // show() leaves layout requests in the event queue. They are delivered now, because
    // layoutLines needs the final geometry and cannot wait for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The paper is told how many sheets the screen shows, so this must come before layoutLines.
    if (m_host)
        paper->expectSheets(m_host->sheetCount());
    paper->layoutLines();
    return paper;
}

std::unique_ptr<SheetHost> PrescriptionDesignScreen::paperSheets() const
{
    // Before setSheets has run there is no factory, and captureSheets then returns an empty
    // result.
    if (!m_paperFactory)
        return nullptr;
    return layOutForPaper(m_paperFactory, m_stripAbove, m_stripBelow);
}

CapturedSheets PrescriptionDesignScreen::captureSheets() const
{
    // The paper is laid out anew for each capture, from the draft as it is now, and is deleted
    // when this method returns.
    const std::unique_ptr<SheetHost> paper = paperSheets();
    if (!paper)
        return {};
    return capturePaper(*paper, *m_session->draft(), m_session->traits().storage.heldFields, paperLook());
}

// Moves the side margins from the page to its header, so the body reaches both edges while the
// header stays in place: 24, 18, 24, 0 becomes 0, 18, 0, 0 on the page and 24, 0, 24, 0 on the
// header. Call it once, as a second call would read side margins of 0 and take the header's away.
void PrescriptionDesignScreen::setFullWidthPage()
{
    const QMargins page = m_page->layout()->contentsMargins();
    m_page->layout()->setContentsMargins(0, page.top(), 0, page.bottom());
    m_header->setContentsMargins(page.left(), 0, page.right(), 0);
}

void PrescriptionDesignScreen::addSidePanel(QWidget *panel)
{
    panel->setParent(m_page);
    m_body->addWidget(panel);
}

void PrescriptionDesignScreen::showSaving(bool saving)
{
    m_save->setEnabled(!saving);
    if (saving)
        m_overlay->showOver();
    else
        m_overlay->hide();
}

void PrescriptionDesignScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The screen's own width decides, not the window's: 1099 puts the strip above the sheet, 1100
    // beside it.
    const bool narrow = width() < kStripBesideWidth;
    m_sheetRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (narrow) {
        // Above the sheet: the page's width, a few lines high, scrolled on its own.
        m_stripScroll->setMinimumWidth(0);
        // Each branch must release the size the other one fixed, because setFixedWidth and
        // setFixedHeight set both minimum and maximum. Otherwise the strip would stay 236 wide
        // above the sheet, or 150 high beside it.
        m_stripScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        m_stripScroll->setFixedHeight(kStripNarrowHeight);
    } else {
        m_stripScroll->setFixedWidth(kStripWidth);
        m_stripScroll->setMinimumHeight(0);
        m_stripScroll->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void PrescriptionDesignScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window comes back; only a screen taken away is captured early.
    if (!event->spontaneous())
        m_session->captureNow();
}

// The text is bound to the header, so it follows a change of language. Calling this twice would
// connect backClicked twice and emit closed twice for one click; the constructor calls it only
// when editing, and renew returns early in that case.
void PrescriptionDesignScreen::showBackButton()
{
    i18n::bind(m_header, [header = m_header] { header->showBackButton(i18n::tr("back_btn")); });
    connect(m_header, &PageHeader::backClicked, this, &PrescriptionDesignScreen::closePage);
}

// Makes this page a renewal of the saved prescription sourceId. It does nothing on a page that
// edits a prescription or already has a source.
void PrescriptionDesignScreen::renew(qint64 sourceId)
{
    if (m_session->isEditing() || m_session->renewedFrom())
        return;
    showBackButton();
    m_session->renewFrom(sourceId);
}

// Only announces the wish to close; the widget neither hides nor deletes itself.
void PrescriptionDesignScreen::closePage()
{
    // Whoever showed the page takes it away.
    emit closed();
}

} // namespace kavoru::ui
