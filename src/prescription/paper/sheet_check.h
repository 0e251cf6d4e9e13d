#pragma once

#include "core/prescription_fields.h"
#include "core/printed_pages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kavoru::ui {

class PrescriptionDraft;
class SheetHost;

// The pages of a save as captured, and what they do not print: the names of the held
// fields whose value no sheet draws whole, then sheetcheck::kMedicineLines when a medicine
// line lies on no sheet or is cut. A save stores and writes nothing while `unprinted` is
// not empty.
struct CapturedSheets {
    PrintedPages pages;
    QStringList unprinted;
};

// The check of the printed sheets before a save: every stored value drawn whole, every
// medicine line on a sheet.
namespace sheetcheck {

inline constexpr char kMedicineLines[] = "medicine_lines";

// What the sheets of `host` (laid out as they are captured) do not print of the draft's
// `held` fields and its lines. A field counts when its value is not blank and some sheet shows a box
// for it; its value is printed when the text its widgets draw inside the sheets (not cut by
// the box, a scrolled list or the sheet's edge, not ended in an ellipsis) holds the value
// (white space aside).
QStringList unprinted(const SheetHost &host, const PrescriptionDraft &draft, const QList<Field> &held);

// The name of a field (fieldName, or kMedicineLines) in the interface language.
QString caption(const QString &column);
// The save's refusal in the interface language, naming every field of `unprinted`.
QString refusal(const QStringList &unprinted);

} // namespace sheetcheck
} // namespace kavoru::ui
