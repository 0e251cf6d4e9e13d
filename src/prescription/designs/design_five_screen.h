#pragma once

#include "prescription/designs/screen/prescription_design_screen.h"

#include <memory>
#include <optional>

namespace kavoru::ui {

class PrescriptionSheetFive;

// Design Five: the modern sheet with the floating patient card and the medicine cards, run by
// the shared session. The sheet on screen follows the width of the screen (the full A4 width
// of 794 when there is room, else 20 less than the screen) and keeps the A4 proportions; it
// holds every card in a scrolling list. The PDF shows the sheet laid out at the A4 width of
// 794 whatever the window, its cards shared out over as many pages as they need. For an opened prescription (`prescriptionId`)
// it is shown on a page of its own, which its back button, or OK after a successful save,
// closes (closed() is emitted).
class PrescriptionFormScreenFive : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    // The page of Design Five's table entry.
    PrescriptionFormScreenFive(const DesignEntry &entry, const QString &dbPath,
                               std::optional<qint64> prescriptionId = std::nullopt, QWidget *parent = nullptr);

    // The sheet on screen.
    PrescriptionSheetFive *sheet() const;
    QSize sheetSize() const { return m_sheetSize; }

    // The size of a printed sheet: the A4 width of 794, 1.414 times as high.
    static QSize printedSheetSize();
    // The sheets as they are printed, laid out off screen at printedSheetSize(): the cards
    // that fit on each, the others on continuation sheets.
    std::unique_ptr<SheetHost> paperSheets() const override;

protected:
    // The printed sheets rendered 1 : 1.414 exactly, each an A4 page of the PDF, the areas the
    // sheet does not paint white.
    PaperLook paperLook() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize m_sheetSize;
};

} // namespace kavoru::ui
