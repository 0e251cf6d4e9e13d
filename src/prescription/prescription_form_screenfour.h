#pragma once

#include "prescription/prescription_design_screen.h"

#include <optional>

namespace kavoru::ui {

class PrescriptionSheetFour;

// Design Four: the slanted teal and red letterhead sheet with the ruled Rx table, run by the
// shared workflow. For an opened prescription (`prescriptionId`) it is shown on a page of its
// own, which its back button, or OK after a successful save, closes (closed() is emitted).
class PrescriptionFormScreenFour : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    explicit PrescriptionFormScreenFour(const QString &dbPath,
                                        std::optional<qint64> prescriptionId = std::nullopt,
                                        QWidget *parent = nullptr);

    // The first sheet; continuation sheets follow it when the lines need them.
    PrescriptionSheetFour *sheet() const;
};

} // namespace kavoru::ui
