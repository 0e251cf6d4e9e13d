#pragma once

#include "core/medicine_line.h"

#include <QWidget>

namespace kavoru::ui {

class PrescriptionDraft;
namespace sheet {
class RxArea;
}

// One printable sheet of a design, 794 x 1123 logical pixels, always left to right. A design
// makes its first sheet and, when the medicine lines do not fit, continuation sheets: the
// letterhead, patient strip and footer repeated, the clinical-record column left empty and the
// Rx numbering continued.
class PrescriptionSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 794;
    static constexpr int kHeight = 1123;

    PrescriptionSheet(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    // 0 for the first sheet, 1 for the first continuation, ...
    int page() const { return m_page; }
    bool isContinuation() const { return m_page > 0; }
    PrescriptionDraft *draft() const { return m_draft; }

    // Where this sheet holds its medicine lines.
    virtual sheet::RxArea *rxArea() const = 0;
    // The widget of the line at `index` of the prescription, made for this sheet's Rx area.
    virtual QWidget *buildLine(int index, const MedicineLine &line) = 0;
    // True when the sheet's footer reaches its bottom edge: the page mark of a prescription
    // of several sheets then needs a band of its own below the footer.
    virtual bool needsPageMarkBand() const { return false; }

signals:
    // The doctor asked to add a medicine (the sheet's add control).
    void addMedicineRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrescriptionDraft *m_draft;
    int m_page;
};

} // namespace kavoru::ui
