/*
 * Sets up the shared design screen for design 4: the base class gets that design's traits, then a
 * factory that makes one sheet per page number.
 */
#include "prescription/prescription_form_screenfour.h"

#include "prescription/prescription_sheet_four.h"
#include "prescription/prescription_workflow.h"

namespace kavoru::ui {

PrescriptionFormScreenFour::PrescriptionFormScreenFour(const QString &dbPath,
                                                       std::optional<qint64> prescriptionId,
                                                       QWidget *parent)
    : PrescriptionDesignScreen(dbPath, prescriptionId, designTraits(4), parent)
{
    // The captured region is the sheet itself.
    setSheets([flow = workflow()](int page) { return new PrescriptionSheetFour(flow, page); });
}

PrescriptionSheetFour *PrescriptionFormScreenFour::sheet() const
{
    // The unchecked cast holds only while the factory in the constructor makes
    // PrescriptionSheetFour objects; change both together.
    return static_cast<PrescriptionSheetFour *>(sheetHost()->sheet(0));
}

} // namespace kavoru::ui
