/*
 * Puts design three together: the base screen gets trait set 3 and a factory that makes one sheet
 * for each page it is asked for.
 */
#include "prescription/prescription_form_screenthree.h"

#include "prescription/prescription_sheet_three.h"
#include "prescription/prescription_workflow.h"

namespace kavoru::ui {

PrescriptionFormScreenThree::PrescriptionFormScreenThree(const QString &dbPath,
                                                         std::optional<qint64> prescriptionId,
                                                         QWidget *parent)
    : PrescriptionDesignScreen(dbPath, prescriptionId, designTraits(3), parent)
{
    // The captured region is the sheet itself.
    setSheets([flow = workflow()](int page) { return new PrescriptionSheetThree(flow, page); });
}

PrescriptionSheetThree *PrescriptionFormScreenThree::sheet() const
{
    // The unchecked cast holds as long as the factory above makes no other sheet type.
    return static_cast<PrescriptionSheetThree *>(sheetHost()->sheet(0));
}

} // namespace kavoru::ui
