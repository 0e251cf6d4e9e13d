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

    PrescriptionSheetTwo *sheet() const { return m_sheet; }

private:
    PrescriptionSheetTwo *m_sheet;
};

} // namespace kavoru::ui
