#pragma once

#include "core/medicine_line.h"
#include "prescription/session/design_traits.h"
#include "data/prescription_store.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kavoru::ui {

class MedicineChoice;

// The modal add-medicine dialog of the prescription designs: the design's medicine choice,
// then strength and quantity, the dose (four counts laid out left to right, or one free-text
// box), the timing and the usage instruction. Add appends one line (lineAccepted) and closes;
// a medicine that is new to the catalogue is stored first (medicineAdded / medicinesReloaded).
// Cancel adds and writes nothing. Object name "addMedicineDialog".
class AddMedicineDialog : public QDialog
{
    Q_OBJECT
public:
    AddMedicineDialog(QWidget *parent, const DesignTraits &traits, const QString &dbPath, const Catalogue &catalogue);

    MedicineChoice *choice() const { return m_choice; }
    QLineEdit *mgBox() const { return m_mg; }
    QLineEdit *qtyBox() const { return m_qty; }
    // The four count boxes (morning, noon, afternoon, night), or the single dose box.
    const QList<QLineEdit *> &doseBoxes() const { return m_doses; }
    QComboBox *timingBox() const { return m_timing; }
    QComboBox *instructionBox() const { return m_instruction; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    // While a new medicine is being stored: the Add button shows a small ring and is disabled.
    bool isAdding() const { return m_isAdding; }

    // The patient's allergy a medicine matches (name, second name, category), empty for none.
    // With a check, a line whose medicine matches asks first ("Allergy noted: penicillin. Add
    // Amoxicillin anyway?"); declined, the dialog stays open with what was typed.
    using AllergyCheck = std::function<QString(const QString &name1, const QString &name2, const QString &category)>;
    void setAllergyCheck(AllergyCheck check) { m_allergyCheck = std::move(check); }

signals:
    void lineAccepted(const kavoru::MedicineLine &line);
    void medicineAdded(const kavoru::Medicine &medicine);
    void medicinesReloaded(const QList<kavoru::Medicine> &medicines);

private:
    // The dialog's sections, top to bottom: the title, then in the content column the
    // design's medicine choice, strength and quantity, the dose, timing and usage instruction;
    // then the buttons.
    QLabel *buildTitle();
    void addMedicineChoice(QVBoxLayout *column);
    void addAmounts(QVBoxLayout *column);
    void addDose(QVBoxLayout *column);
    void addTimingAndInstruction(QVBoxLayout *column);
    QHBoxLayout *buildButtons();

    void addStep();
    void appendLine(const QString &name, const QString &name2, const QString &category);
    void emitLine(const QString &name, const QString &name2, const QString &category);
    void setAdding(bool adding);

    const DesignTraits &m_traits;
    QString m_dbPath;
    Catalogue m_catalogue;
    MedicineChoice *m_choice = nullptr;
    QLineEdit *m_mg;
    QLineEdit *m_qty;
    QList<QLineEdit *> m_doses;
    QComboBox *m_timing;
    QComboBox *m_instruction;
    QPushButton *m_cancel;
    QPushButton *m_add;
    bool m_isAdding = false;
    QWidget *m_addingRing = nullptr;
    AllergyCheck m_allergyCheck;
};

} // namespace kavoru::ui
