#include "prescription/prescription_form_screentwo.h"

#include "prescription/prescription_sheet_two.h"
#include "prescription/prescription_workflow.h"

namespace kavoru::ui {

PrescriptionFormScreenTwo::PrescriptionFormScreenTwo(const QString &dbPath,
                                                     std::optional<qint64> prescriptionId,
                                                     QWidget *parent)
    : PrescriptionDesignScreen(dbPath, prescriptionId, designTraits(2), parent)
{
    m_sheet = new PrescriptionSheetTwo(workflow());
    // The captured region takes in the page's 10 above and 40 below the sheet.
    setSheet(m_sheet, 10, 40);
}

} // namespace kavoru::ui
