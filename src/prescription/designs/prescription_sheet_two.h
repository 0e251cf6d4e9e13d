#pragma once

#include "prescription/kit/sheet_kit.h"

class QLabel;

namespace kavoru::ui {

// Design Two's printable sheet: the green letterhead band with the doctor's names, the
// patient strip, the clinical-record column, the Rx area with the medicine lines and the add
// control, and the footer. Its boxes edit the draft's fields. A continuation sheet repeats
// the letterhead, the strip and the footer and leaves the clinical-record column empty.
class PrescriptionSheetTwo : public PrescriptionSheet
{
    Q_OBJECT
public:
    PrescriptionSheetTwo(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;
    bool needsPageMarkBand() const override { return true; }

private:
    QWidget *buildLetterhead();
    QWidget *buildPatientStrip();
    QWidget *buildStripInput(const QString &caption, Field field, const QString &unit);
    QWidget *buildClinicalRecord();
    QWidget *buildRxArea();
    QWidget *buildFooter();
    void showHeader();

    sheet::DoctorNames m_names;
    QLabel *m_phone;
    QLabel *m_address;
    sheet::RxArea *m_rx;
    sheet::SharedRow *m_strip = nullptr;
};

} // namespace kavoru::ui
