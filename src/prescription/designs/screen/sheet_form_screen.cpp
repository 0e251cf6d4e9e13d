/*
 * Gives the shared screen one factory, built from the table entry, that makes each numbered sheet
 * for the screen's draft.
 */
#include "prescription/designs/screen/sheet_form_screen.h"

#include "prescription/designs/screen/design_entry.h"

namespace kavoru::ui {

SheetFormScreen::SheetFormScreen(const DesignEntry &entry, const QString &dbPath, std::optional<qint64> prescriptionId,
                                 QWidget *parent)
    : PrescriptionDesignScreen(entry, dbPath, prescriptionId, parent)
{
    Q_ASSERT_X(entry.sheet, "SheetFormScreen", "the design's entry makes no sheets");
    // The factory copies the draft pointer and the entry's maker, so later pages need no reference
    // to `entry`.
    setSheets([draft = draft(), make = entry.sheet](int page) { return make(draft, page); }, entry.capture.stripAbove,
              entry.capture.stripBelow);
}

PrescriptionSheet *SheetFormScreen::sheet() const
{
    return sheetHost()->sheet(0);
}

} // namespace kavoru::ui
