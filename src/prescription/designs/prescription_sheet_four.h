#pragma once

#include "prescription/kit/sheet_kit.h"

class QLabel;

namespace kavoru::ui {

// Design Four's printable sheet: the two-colour letterhead (a red band under a teal field cut
// by a slanted edge; the emblem block with the doctor's names on the left, the local name
// large in white with the specialty and three fixed qualification lines on the right), the
// patient line in a frame with round ends, the column of complaint, readings and other notes,
// the ruled Rx table with the add control, and the footer. The English specialty is never
// shown. A continuation sheet repeats the letterhead, the patient line and the footer and
// leaves the left column empty.
class PrescriptionSheetFour : public PrescriptionSheet
{
    Q_OBJECT
public:
    PrescriptionSheetFour(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;
    bool needsPageMarkBand() const override { return true; }

private:
    QWidget *buildLetterhead();
    QWidget *buildPatientLine();
    QWidget *buildPatientInput(const QString &caption, Field field);
    QWidget *buildLeftColumn();
    QWidget *buildDottedLine(const QString &caption, Field field, QWidget *parent);
    QWidget *buildRxArea();
    QWidget *buildFooter();
    void showHeader();

    QLabel *m_emblemNameLocal;
    QLabel *m_emblemNameEn;
    QLabel *m_nameLocal;
    QLabel *m_specialtyLocal;
    QLabel *m_phone;
    QLabel *m_address;
    sheet::RxArea *m_rx;
};

} // namespace kavoru::ui
