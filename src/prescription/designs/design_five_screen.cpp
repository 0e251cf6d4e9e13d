#include "prescription/designs/design_five_screen.h"

#include "prescription/designs/screen/design_entry.h"
#include "prescription/designs/prescription_sheet_five.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_host.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kavoru::ui {

PrescriptionFormScreenFive::PrescriptionFormScreenFive(const DesignEntry &entry, const QString &dbPath,
                                                       std::optional<qint64> prescriptionId, QWidget *parent)
    : PrescriptionDesignScreen(entry, dbPath, prescriptionId, parent)
    , m_sheetSize(PrescriptionSheetFive::sizeFor(PrescriptionSheetFive::kFullWidth + 1))
{
    // The page has no side margins: the sheet takes the screen's width less 20 when narrow.
    setFullWidthPage();
    setSheets([this](int page) {
        return new PrescriptionSheetFive(draft(), page, m_sheetSize, PrescriptionSheetFive::Use::Screen);
    });
    sheetHost()->setSideMargin(0);
}

PrescriptionSheetFive *PrescriptionFormScreenFive::sheet() const
{
    return static_cast<PrescriptionSheetFive *>(sheetHost()->sheet(0));
}

void PrescriptionFormScreenFive::resizeEvent(QResizeEvent *event)
{
    PrescriptionDesignScreen::resizeEvent(event);
    int available = width();
    // A full-width sheet that would pass under the page's scroll bar takes the narrow rule.
    const auto *scroll = findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
    const int scrollBar = scroll ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    if (available > PrescriptionSheetFive::kFullWidth && available - scrollBar < PrescriptionSheetFive::kFullWidth)
        available = PrescriptionSheetFive::kFullWidth;
    const QSize size = PrescriptionSheetFive::sizeFor(available);
    if (size == m_sheetSize)
        return;
    // The text typed stays: the boxes show the draft's fields.
    m_sheetSize = size;
    sheetHost()->setSheetSize(size);
}

std::unique_ptr<SheetHost> PrescriptionFormScreenFive::paperSheets() const
{
    // The sheet on screen keeps every card in its scrolling list and follows the window; the
    // printed sheets are laid out at the A4 width whatever the window, hold the cards that fit
    // and continue on further sheets.
    const QSize size = printedSheetSize();
    return layOutForPaper(
        [draft = draft(), size](int page) {
            return new PrescriptionSheetFive(draft, page, size, PrescriptionSheetFive::Use::Print);
        },
        0, 0);
}

QSize PrescriptionFormScreenFive::printedSheetSize()
{
    return PrescriptionSheetFive::sizeFor(PrescriptionSheetFive::kFullWidth + 1);
}

PaperLook PrescriptionFormScreenFive::paperLook() const
{
    PaperLook look;
    look.background = Qt::white;
    look.pixelHeight = PrescriptionSheetFive::capturedPixelHeight(printedSheetSize().width(), look.devicePixelRatio);
    return look;
}

} // namespace kavoru::ui
