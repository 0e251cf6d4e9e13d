#pragma once

#include "prescription/kit/sheet_kit.h"

namespace kavoru::ui {

// Design Three's printable sheet, black on white inside a 40 margin: the letterhead with the
// doctor's names on either side of a small emblem, the patient line, the column of complaint,
// readings and other notes, the Rx table (drug name, quantity, dose) with the add control, and
// the footer. The weight is held for the prescription but has no box. A continuation sheet
// repeats the letterhead, the patient line and the footer and leaves the left column empty.
class PrescriptionSheetThree : public PrescriptionSheet
{
    Q_OBJECT
public:
    PrescriptionSheetThree(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;

private:
    QWidget *buildHeader();
    QWidget *buildPatientLine();
    QWidget *buildLeftColumn();
    QWidget *buildRxArea();
    void showHeader();

    sheet::DoctorNames m_names;
    sheet::ContactFooter m_footer;
    sheet::RxArea *m_rx;
};

} // namespace kavoru::ui
