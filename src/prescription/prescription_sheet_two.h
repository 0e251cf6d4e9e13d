#pragma once

#include "core/medicine_line.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kavoru::ui {

class PrescriptionWorkflow;

// Design Two's printable page, 794 x 1123, always left to right: the green letterhead band
// with the doctor's names, the patient strip, the clinical-record column, the Rx area with the
// medicine lines and the add control, and the footer. Its boxes edit the workflow's fields.
class PrescriptionSheetTwo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 794;
    static constexpr int kHeight = 1123;

    explicit PrescriptionSheetTwo(PrescriptionWorkflow *workflow, QWidget *parent = nullptr);

    // The line widgets in list order.
    QList<QWidget *> lineWidgets() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildLetterhead();
    QWidget *buildPatientStrip();
    QWidget *buildStripInput(const QString &caption, const QString &column, const QString &unit);
    QWidget *buildClinicalRecord();
    QWidget *buildDottedInput(const QString &caption, const QString &column, const QString &unit);
    QWidget *buildRxArea();
    QWidget *buildFooter();
    QWidget *buildMedicineItem(int index, const MedicineLine &line);
    QWidget *buildTimeBox(const QString &caption, const QString &count);
    void showHeader();
    void showLines();

    PrescriptionWorkflow *m_workflow;
    QLabel *m_nameEn;
    QLabel *m_specialtyEn;
    QLabel *m_nameLocal;
    QLabel *m_specialtyLocal;
    QLabel *m_phone;
    QLabel *m_address;
    QWidget *m_linesBox;
    QVBoxLayout *m_lines;
};

} // namespace kavoru::ui
