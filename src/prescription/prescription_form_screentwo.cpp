/*
 * Puts design two together: the base screen gets trait set 2, and a factory that builds the sheets
 * on the screen's own workflow.
 */
#include "prescription/prescription_form_screentwo.h"

#include "prescription/prescription_sheet_two.h"
#include "prescription/prescription_workflow.h"

namespace kavoru::ui {

PrescriptionFormScreenTwo::PrescriptionFormScreenTwo(const QString &dbPath,
                                                     std::optional<qint64> prescriptionId,
                                                     QWidget *parent)
    : PrescriptionDesignScreen(dbPath, prescriptionId, designTraits(2), parent)
{
    // Each captured region takes in the page's 10 above and 40 below the sheet.
    setSheets([flow = workflow()](int page) { return new PrescriptionSheetTwo(flow, page); }, 10, 40);
}

PrescriptionSheetTwo *PrescriptionFormScreenTwo::sheet() const
{
    // The unchecked cast holds as long as the factory above makes no other sheet type.
    return static_cast<PrescriptionSheetTwo *>(sheetHost()->sheet(0));
}

} // namespace kavoru::ui
