#pragma once

#include "prescription/designs/screen/prescription_design_screen.h"

#include <optional>

namespace kavoru::ui {

struct DesignEntry;

// The form screen of a design whose page is its table entry's printable sheet (Designs Two,
// Three, Four and Six): the sheets the entry makes, each in the entry's captured region, run
// by the shared session with the entry's traits. For an opened prescription
// (`prescriptionId`) it is shown on a page of its own, which its back button, or OK after a
// successful save, closes (closed() is emitted).
class SheetFormScreen : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    SheetFormScreen(const DesignEntry &entry, const QString &dbPath,
                    std::optional<qint64> prescriptionId = std::nullopt, QWidget *parent = nullptr);

    // The first sheet; continuation sheets follow it when the lines need them.
    PrescriptionSheet *sheet() const;
};

} // namespace kavoru::ui
