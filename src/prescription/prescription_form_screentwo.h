#pragma once

#include "prescription/prescription_design_screen.h"

#include <optional>

namespace kavoru::ui {

class PrescriptionSheetTwo;

// Design Two, the default prescription design: the green letterhead sheet with the shared
// workflow. For an opened prescription (`prescriptionId`) it is shown on a page of its own,
// which its back button, or OK after a successful save, closes (closed() is emitted).
class PrescriptionFormScreenTwo : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    explicit PrescriptionFormScreenTwo(const QString &dbPath,
                                       std::optional<qint64> prescriptionId = std::nullopt,
                                       QWidget *parent = nullptr);

    // The first sheet; continuation sheets follow it when the lines need them.
    PrescriptionSheetTwo *sheet() const;
};

} // namespace kavoru::ui
