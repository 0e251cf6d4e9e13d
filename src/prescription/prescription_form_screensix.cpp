/*
 * Supplies the shared design screen with the traits and the sheet factory of design 6.
 */
#include "prescription/prescription_form_screensix.h"

#include "prescription/prescription_sheet_six.h"
#include "prescription/prescription_workflow.h"

namespace kavoru::ui {

// workflow() is read once, when the factory is made, so page 0 and later continuation sheets get
// the same value.
PrescriptionFormScreenSix::PrescriptionFormScreenSix(const QString &dbPath,
                                                     std::optional<qint64> prescriptionId,
                                                     QWidget *parent)
    : PrescriptionDesignScreen(dbPath, prescriptionId, designTraits(6), parent)
{
    // The captured region is the sheet itself.
    setSheets([flow = workflow()](int page) { return new PrescriptionSheetSix(flow, page); });
}

PrescriptionSheetSix *PrescriptionFormScreenSix::sheet() const
{
    // Relies on the constructor's factory returning PrescriptionSheetSix, as static_cast checks
    // nothing at run time.
    return static_cast<PrescriptionSheetSix *>(sheetHost()->sheet(0));
}

} // namespace kavoru::ui
