#pragma once

#include "prescription/prescription_design_screen.h"

#include <optional>

namespace kavoru::ui {

class PrescriptionSheetSix;

// Design Six: the classic dark-slate letterhead sheet with the ruled Rx table, run by the
// shared workflow, with the catalogue-only drop-down in its add-medicine dialog. For an opened
// prescription (`prescriptionId`) it is shown on a page of its own, which its back button, or
// OK after a successful save, closes (closed() is emitted).
class PrescriptionFormScreenSix : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    explicit PrescriptionFormScreenSix(const QString &dbPath,
                                       std::optional<qint64> prescriptionId = std::nullopt,
                                       QWidget *parent = nullptr);

    // The first sheet; continuation sheets follow it when the lines need them.
    PrescriptionSheetSix *sheet() const;
};

} // namespace kavoru::ui
