#pragma once

#include "prescription/kit/sheet_kit.h"

namespace kavoru::ui {

// Design Six's printable sheet, a classic page in dark slate and black on white inside a 40
// margin: the doctor's English name centred at the top, the English specialty on the left and
// the emblem with the local name and specialty on the right, the patient line, the column of
// complaint, readings and other notes, the ruled Rx table (drug name with the strength on a
// second line, quantity, dose over timing) with the add control, and the footer. The weight
// is held for the prescription but has no box, and the usage instruction is not printed. A
// continuation sheet repeats the letterhead, the patient line and the footer and leaves the
// left column empty.
class PrescriptionSheetSix : public PrescriptionSheet
{
    Q_OBJECT
public:
    PrescriptionSheetSix(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;

private:
    QWidget *buildLetterhead();
    QWidget *buildPatientLine();
    QWidget *buildLeftColumn();
    QWidget *buildRxArea();
    void showHeader();

    sheet::DoctorNames m_names;
    sheet::ContactFooter m_footer;
    sheet::RxArea *m_rx = nullptr;
};

} // namespace kavoru::ui
