/*
 * Runs the free-layout design: a list of canvas elements and an optional background picture are
 * the state, and the sheets on screen and on paper are drawn from them. An edit on the sheet or in
 * the toolbox changes the list, stores it in the preferences and then refreshes the sheets, the
 * shared-out medicine lines and the toolbox. Pictures are read on a worker thread, and a
 * generation counter drops the results of choices that were overtaken. Saving first asks whether
 * the picture goes along; that answer is kept in a flag that the paper sheets read when they are
 * built.
 */
#include "prescription/designs/one/design_one_screen.h"

#include "core/async.h"
#include "core/picture.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "prescription/designs/one/canvas_toolbox.h"
#include "prescription/designs/screen/design_entry.h"
#include "prescription/designs/one/prescription_sheet_one.h"
#include "prescription/session/prescription_session.h"
#include "widgets/blur_overlay.h"
#include "widgets/file_dialogs.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

const QColor kBlue(0x00, 0x78, 0xD4);
const QColor kGreen(0x10, 0x89, 0x3E);
const QStringList kImageExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")};

// The picture is kept at no more than the capture's resolution of the sheet.
const QSize kLargestPicture(PrescriptionSheet::kWidth * 3, PrescriptionSheet::kHeight * 3);

// Goes before the details in the log for both the stored picture and a newly chosen one.
const QString kPictureFailurePrefix = QStringLiteral("Error reading the background picture: ");

// Carries one reading from the worker back to the screen. `exists` tells a file that is gone, or
// no path at all, from one that is there but gave no image; in the second case `read` holds the
// reason.
struct ReadPicture {
    bool exists = false;
    QImage image;
    picture::Read read; // how the reading went (its image moved to `image`)
};

// Reads the picture at `path` (on a worker thread), reduced to what the sheet can show: cover
// needs it at least as large as the sheet in both directions.
ReadPicture readPicture(const QString &path)
{
    ReadPicture result;
    result.exists = !path.isEmpty() && QFileInfo::exists(path);
    if (!result.exists)
        return result;
    // Expanding keeps the proportions but lets one side exceed the limit. With a limit of 300 by
    // 400, a 1200 by 800 picture becomes 600 by 400; the plain keep-aspect mode would give 300 by
    // 200, too low to cover the sheet.
    result.read = picture::readScaled(path, kLargestPicture, Qt::KeepAspectRatioByExpanding);
    // Premultiplied ARGB is the format Qt's raster painter works in, so converting here, on the
    // worker, spares a conversion at each repaint.
    if (!result.read.image.isNull())
        result.image = result.read.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Dropped so that the decoded pixels are not held twice; the problem and details in `read`
    // stay for a refusal message.
    result.read.image = QImage();
    return result;
}

// An invalid colour, such as QColor(), chooses the flat look; a valid one gives a filled button in
// that colour.
QPushButton *dialogButton(const QString &text, const QString &objectName, const QColor &fill, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (fill.isValid()) {
        setStyleClass(button, "filled");
        setCustomColor(button, fill);
    } else {
        setStyleClass(button, "flat");
    }
    return button;
}

} // namespace

// The order matters: the toolbox must exist before anything refreshes it, and the layout is loaded
// before setSheets(), because both sheet builders read m_items.
PrescriptionFormScreen::PrescriptionFormScreen(const DesignEntry &entry, const QString &dbPath,
                                               std::optional<qint64> prescriptionId, QWidget *parent)
    : PrescriptionDesignScreen(entry, dbPath, prescriptionId, parent)
{
    // Header: the picture choice, then print and save (which first asks for the export kind).
    m_pickImage = new QPushButton(icon(QStringLiteral("image"), colors::navy, 18), QStringLiteral("عکس انتخاب"));
    m_pickImage->setObjectName(QStringLiteral("pickImageButton"));
    m_pickImage->setAccessibleName(m_pickImage->text());
    setStyleClass(m_pickImage, "plain");
    connect(m_pickImage, &QPushButton::clicked, this, &PrescriptionFormScreen::pickBackgroundImage);
    // Taken out of the header and added again below, so that the save button follows the picture
    // button.
    if (QLayout *actions = saveButton()->parentWidget()->layout())
        actions->removeWidget(saveButton());
    pageHeader()->addAction(m_pickImage);
    pageHeader()->addAction(saveButton());
    // Cuts the click off from the session; otherwise it would start a save beside the dialog,
    // before the export kind is known.
    disconnect(saveButton(), &QPushButton::clicked, session(), nullptr);
    connect(saveButton(), &QPushButton::clicked, this, &PrescriptionFormScreen::showExportOptions);

    // The sheet scrolls both ways; the toolbox stands at the right.
    sheetScroll()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_toolbox = new CanvasToolbox;
    addSidePanel(m_toolbox);
    connect(m_toolbox, &CanvasToolbox::fieldClicked, this, &PrescriptionFormScreen::addFieldToCanvas);
    connect(m_toolbox, &CanvasToolbox::shapeClicked, this, &PrescriptionFormScreen::addShapeToCanvas);
    // Opacity and fit live only in this screen: they are not written to the preferences, so a new
    // screen starts at full opacity and Cover.
    connect(m_toolbox, &CanvasToolbox::opacityChanged, this, [this](qreal opacity) {
        m_backgroundOpacity = opacity;
        refreshBackground();
    });
    connect(m_toolbox, &CanvasToolbox::fitChanged, this, [this](BackgroundFit fit) {
        m_backgroundFit = fit;
        refreshBackground();
    });
    connect(m_toolbox, &CanvasToolbox::removeBackgroundClicked, this, &PrescriptionFormScreen::removeBackgroundImage);

    loadSavedBackgroundImage();
    initCanvasLayout();
    // The first builder makes the sheets for the screen, the second those for paper. Both read the
    // members at the time a page is built, so a page added later gets the current picture and
    // frame.
    setSheets(
        [this, draft = draft()](int page) -> PrescriptionSheet * {
            auto *sheet = new PrescriptionSheetOne(draft, page);
            if (page == 0) {
                // Only the first page holds elements, so only it reports edits. The values are
                // copied into the change function, which itemChanged() applies to the stored
                // element.
                connect(sheet, &PrescriptionSheetOne::moveFinished, this, [this](const QString &id, const QPointF &at) {
                    itemChanged(
                        id, [at](CanvasItem &item) { item.position = at; }, true);
                });
                connect(sheet, &PrescriptionSheetOne::resizeFinished, this,
                        [this](const QString &id, const QSizeF &size) {
                            itemChanged(
                                id, [size](CanvasItem &item) { item.size = size; }, true);
                        });
                connect(sheet, &PrescriptionSheetOne::resizing, this, [this](const QString &id, const QSizeF &size) {
                    // The Rx block's continuation follows its width live; nothing is stored yet.
                    if (id == QLatin1String("rx_block"))
                        itemChanged(
                            id, [size](CanvasItem &item) { item.size = size; }, false);
                });
                connect(sheet, &PrescriptionSheetOne::removeRequested, this, &PrescriptionFormScreen::removeFromCanvas);
                sheet->showItems(m_items);
            } else {
                const QRect frame = continuationRxFrame();
                sheet->placeContinuation(frame.x(), frame.width());
            }
            sheet->setBackground(m_backgroundImage, m_backgroundOpacity, m_backgroundFit);
            return sheet;
        },
        0, 0,
        [this, draft = draft()](int page) -> PrescriptionSheet * {
            // On paper: the elements where the doctor put them, the picture unless the export
            // leaves it out, no editing aid.
            auto *sheet = new PrescriptionSheetOne(draft, page);
            if (page == 0) {
                // The Rx block takes the room below it before its lines continue on another sheet
                // (its add control is not on paper: the lines use that room too).
                QList<CanvasItem> paper = m_items;
                // The height is changed in a copy: written into m_items, it would reach the stored
                // layout and the sheet on screen.
                for (CanvasItem &item : paper)
                    if (item.type == QLatin1String("rx"))
                        item.size.setHeight(canvas::paperRxHeight(item, m_items));
                sheet->showItems(paper);
            } else {
                const QRect frame = continuationRxFrame();
                sheet->placeContinuation(frame.x(), frame.width());
            }
            sheet->setBackground(m_backgroundImage, m_backgroundOpacity, m_backgroundFit);
            // The flag is read here, while the paper sheet is built, so it has to be set before a
            // capture starts.
            sheet->setCaptureState(true, !m_exportWithBackground);
            return sheet;
        });
    // Shares the lines out over the new sheets and marks the toolbox buttons whose elements the
    // loaded layout already has.
    refreshCanvas();
}

// The cast holds because both builders given to setSheets() make nothing but PrescriptionSheetOne.
// The sheet host must exist; refreshCanvas() checks that before calling.
PrescriptionSheetOne *PrescriptionFormScreen::sheet() const
{
    return static_cast<PrescriptionSheetOne *>(sheetHost()->sheet(0));
}

// --- layout ------------------------------------------------------------------------------

void PrescriptionFormScreen::initCanvasLayout()
{
    m_items = canvas::loadLayout();
}

// Writes the whole list, so it is called after m_items has its new value.
void PrescriptionFormScreen::saveCanvasLayoutToPrefs()
{
    canvas::saveLayout(m_items);
}

// Does nothing for a field whose id is already on the sheet, so an id stays unique even if the
// call does not come from an enabled toolbox button.
void PrescriptionFormScreen::addFieldToCanvas(const ToolboxField &field)
{
    for (const CanvasItem &item : std::as_const(m_items))
        if (item.id == field.id)
            return; // one element per field
    addApart(canvas::itemFromToolbox(field, m_items));
}

void PrescriptionFormScreen::addApart(const CanvasItem &item)
{
    // Where the sheet has no room for the element's size, it comes at the least size; where it
    // has none even for that, the element is not added and the doctor is told why.
    const QList<CanvasItem> apart = canvas::keptApart(QList<CanvasItem>(m_items) << item);
    // An unchanged count means that the new element found no place: with 5 elements on the sheet,
    // 6 go in and 5 come back. m_items is left untouched then, and nothing is stored.
    if (apart.size() == m_items.size()) {
        MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("canvas_no_room_title"),
                            i18n::tr("canvas_no_room"));
        return;
    }
    // The whole result is taken over, not just the new element, before the two calls below read
    // it.
    m_items = apart;
    saveCanvasLayoutToPrefs();
    refreshCanvas();
}

void PrescriptionFormScreen::addShapeToCanvas(const QString &type)
{
    // The time in milliseconds serves as the number in the id. If shape_1000 is taken, the loop
    // tries 1001 and goes on to the first free number.
    qint64 ms = seams::now().toMSecsSinceEpoch();
    // Two shapes made within one millisecond still get ids of their own.
    const auto taken = [this](const QString &id) {
        return std::any_of(m_items.cbegin(), m_items.cend(), [&](const CanvasItem &i) { return i.id == id; });
    };
    while (taken(QStringLiteral("shape_") + QString::number(ms)))
        ++ms;
    addApart(canvas::shape(type, ms, m_items));
}

// The refresh takes the element's widget off the sheet and frees its toolbox button. Removing the
// Rx block also sends continuation pages back to their default frame. An unknown id changes
// nothing in the list.
void PrescriptionFormScreen::removeFromCanvas(const QString &id)
{
    m_items.removeIf([&id](const CanvasItem &item) { return item.id == id; });
    saveCanvasLayoutToPrefs();
    refreshCanvas();
}

// Applies `change` to the element with this id. With `store` false, used during a resize, the list
// follows the pointer without a write to the preferences for each step; the final call on release
// stores the result.
void PrescriptionFormScreen::itemChanged(const QString &id, const std::function<void(CanvasItem &)> &change, bool store)
{
    for (CanvasItem &item : m_items)
        if (item.id == id) {
            change(item);
            // Clamped after the change, so a drag past the edge is stored at a place on the sheet;
            // the refresh then moves the widget there too.
            item = canvas::clampedToSheet(item);
        }
    if (store)
        saveCanvasLayoutToPrefs();
    // Lines depend only on the Rx block; other elements already stand where they were let go.
    if (id == QLatin1String("rx_block") || store)
        refreshCanvas();
}

// Gives the x and width at which continuation pages line up with the inside of the Rx block; y and
// height are 0 and carry no meaning, so the result must not be tested with isEmpty().
QRect PrescriptionFormScreen::continuationRxFrame() const
{
    for (const CanvasItem &item : m_items)
        if (item.type == QLatin1String("rx")) {
            // Frame and padding count on both sides for the width but once for the position. If
            // they came to 10 together, a block at x 40 and 400 wide would give x 50 and width
            // 380.
            const int inside = 2 * (CanvasItemWidget::kFrame + CanvasItemWidget::kPadding);
            return QRect(qRound(item.position.x()) + CanvasItemWidget::kFrame + CanvasItemWidget::kPadding, 0,
                         qRound(item.size.width()) - inside, 0);
        }
    // Without an Rx block on the sheet, the lines run between equal margins.
    return QRect(PrescriptionSheetOne::kContinuationMargin, 0,
                 PrescriptionSheet::kWidth - 2 * PrescriptionSheetOne::kContinuationMargin, 0);
}

// Brings the sheets and the toolbox in line with m_items; call it after each change to the list.
// Without a sheet host it does nothing.
void PrescriptionFormScreen::refreshCanvas()
{
    SheetHost *host = sheetHost();
    if (!host)
        return;
    // The first page and the continuation frames come before layoutLines(), since the lines'
    // wrapping, and so their height, depends on the width of the Rx areas.
    sheet()->showItems(m_items);
    const QRect frame = continuationRxFrame();
    for (int page = 1; page < host->sheetCount(); ++page)
        static_cast<PrescriptionSheetOne *>(host->sheet(page))->placeContinuation(frame.x(), frame.width());
    host->layoutLines();
    QSet<QString> ids;
    for (const CanvasItem &item : std::as_const(m_items))
        ids.insert(item.id);
    // The toolbox gets the full set of ids, not the difference, so it needs no knowledge of what
    // was added or removed.
    m_toolbox->setOnSheet(ids);
}

// --- background picture --------------------------------------------------------------------

void PrescriptionFormScreen::loadSavedBackgroundImage()
{
    // The preference and the file are both read in the worker function, which touches no member;
    // members change only in the functions that take the result.
    runInBackground(
        this,
        [] {
            const QString path = prefs::savedBackgroundImage().value_or(QString());
            return std::make_pair(path, readPicture(path));
        },
        [this](const std::pair<QString, ReadPicture> &read) {
            // A picture chosen meanwhile wins over the stored one.
            if (m_backgroundImagePath)
                return;
            // For a file that is gone the path stays unset, so the background settings remain
            // hidden; the stored preference is left as it is.
            if (read.second.exists) {
                m_backgroundImagePath = read.first;
                m_backgroundImage = read.second.image;
                refreshBackground();
            }
            // Also sent when there is no picture, so a listener waiting for the background is not
            // left hanging. The early return above needs no signal: whatever set the path sends
            // its own.
            emit backgroundLoaded();
        },
        [this](const Failure &failure) {
            // The sheet shows no picture, as for a picture that is gone.
            logFailure(kPictureFailurePrefix, failure);
            emit backgroundLoaded();
        });
}

void PrescriptionFormScreen::pickBackgroundImage()
{
    filedialogs::openFile(this, QStringLiteral("عکس انتخاب"), kImageExtensions, [this](const QString &path) {
        if (path.isEmpty())
            return;
        // The picture is read first: one that cannot be read is refused and nothing changes.
        const quint64 generation = ++m_backgroundGeneration;
        // The generation is captured by value. If picture A starts as 1 and picture B as 2, A's
        // result arrives with 1 against a counter of 2 and is dropped, whichever finishes first.
        runInBackground(
            this, [path] { return readPicture(path); },
            [this, generation, path](const ReadPicture &read) {
                if (generation != m_backgroundGeneration)
                    return;
                if (read.image.isNull()) {
                    // A copy, because the result is const. For a missing file readPicture()
                    // returned before reading, so the problem has to be filled in here for the
                    // message to name it.
                    picture::Read refused = read.read;
                    if (!read.exists)
                        refused.problem = picture::Read::Problem::Missing;
                    logFailure(kPictureFailurePrefix, Failure{FailureCause::FileFormat, refused.details});
                    MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("picture_refused_title"),
                                        picture::refusalText(refused));
                    emit backgroundLoaded();
                    return;
                }
                // The path and picture change together, and the preference is written only now, so
                // a refused picture leaves the earlier one both shown and stored.
                m_backgroundImagePath = path;
                m_backgroundImage = read.image;
                refreshBackground();
                prefs::setSavedBackgroundImage(path);
                emit backgroundLoaded();
            },
            [this, generation](const Failure &failure) {
                // Logged even for an overtaken choice; the message below appears only for the
                // latest one.
                logFailure(kPictureFailurePrefix, failure);
                if (generation != m_backgroundGeneration)
                    return;
                MessageDialog::show(this, MessageDialog::Kind::Error, i18n::tr("picture_refused_title"),
                                    failure.messageWithDetails());
                emit backgroundLoaded();
            });
    });
}

void PrescriptionFormScreen::removeBackgroundImage()
{
    // Raising the generation keeps a chosen picture that is still being read from appearing after
    // the removal.
    ++m_backgroundGeneration;
    m_backgroundImagePath.reset();
    // Opacity and fit are not reset, so the next picture chosen on this screen starts with them.
    m_backgroundImage = QImage();
    prefs::removeSavedBackgroundImage();
    refreshBackground();
}

// Passes the picture and its settings to the toolbox and every sheet. The settings show whenever a
// path is set. QImage shares its pixels, so handing it to each page copies no picture data.
void PrescriptionFormScreen::refreshBackground()
{
    m_toolbox->showBackgroundSettings(m_backgroundImagePath.has_value(), m_backgroundOpacity, m_backgroundFit);
    if (SheetHost *host = sheetHost())
        for (int page = 0; page < host->sheetCount(); ++page)
            static_cast<PrescriptionSheetOne *>(host->sheet(page))
                ->setBackground(m_backgroundImage, m_backgroundOpacity, m_backgroundFit);
}

// --- export --------------------------------------------------------------------------------

void PrescriptionFormScreen::showExportOptions()
{
    // No choice is offered while the session is busy.
    if (session()->isSaving() || session()->isLoading())
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("exportOptionsDialog"));
    // The dialog deletes itself on closing, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setWindowTitle(QStringLiteral("د چاپ او ذخیرې ډول"));
    setStyleClass(dialog, "dialog");
    auto *title = new QLabel(dialog->windowTitle(), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    setStyleClass(title, "title");
    auto *text =
        new QLabel(QStringLiteral("ایا غواړئ نسخه د عکس (ټمپلیټ) سره ثبت کړئ، او که بې عکس یې غواړئ؟"), dialog);
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->setWordWrap(true);
    setStyleClass(text, "message");
    QPushButton *cancel = dialogButton(QStringLiteral("کنسل"), QStringLiteral("exportCancel"), QColor(), dialog);
    QPushButton *without =
        dialogButton(QStringLiteral("بې عکسه (شفاف)"), QStringLiteral("exportWithoutBackground"), kBlue, dialog);
    QPushButton *with =
        dialogButton(QStringLiteral("له عکس سره"), QStringLiteral("exportWithBackground"), kGreen, dialog);
    // Enter chooses the export with the picture.
    with->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(without);
    buttons->addWidget(with);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    dialog->setMaximumWidth(440);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog is closed first, so it no longer blocks the window when the save begins. Cancel,
    // like Escape, ends in reject() and saves nothing.
    connect(without, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->accept();
        savePrescriptionDataAndExport(false);
    });
    connect(with, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->accept();
        savePrescriptionDataAndExport(true);
    });
    // open() returns at once; the choice arrives through the connections above.
    dialog->open();
}

void PrescriptionFormScreen::savePrescriptionDataAndExport(bool withBackground)
{
    // Set before the session starts, because the paper sheets read it as they are built.
    m_exportWithBackground = withBackground;
    session()->savePrescriptionDataAndExport();
}

PrintedPages PrescriptionFormScreen::capturePrintedPages()
{
    // An earlier export without the picture would have left the flag false, and the reprint would
    // then lack it.
    m_exportWithBackground = true;
    return capturePages();
}

} // namespace kavoru::ui
