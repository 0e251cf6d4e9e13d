#pragma once

#include "prescription/medicine/medicine_choice.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kavoru::ui {

class SuggestionBox;

// Choosing a catalogue medicine in a suggestion box whose entries read "name_1 (name_2)"; only
// a chosen entry names the medicine, typing alone names none. The "not in the list?" checkbox
// swaps the suggestion box for boxes of a new medicine's first and second names and its
// category; such a medicine is added to the catalogue. An empty name does nothing.
class SuggestionOrNewMedicineChoice : public MedicineChoice
{
    Q_OBJECT
public:
    SuggestionOrNewMedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    Decision decide() const override;

    // name_1 of the suggestion last chosen, while the box still shows it.
    QString selectedName() const { return m_selectedName; }
    bool isNewMedicine() const;

    SuggestionBox *nameBox() const { return m_box; }
    QCheckBox *newMedicineBox() const { return m_newMedicine; }
    QLineEdit *firstNameBox() const { return m_firstName; }
    QLineEdit *secondNameBox() const { return m_secondName; }
    QComboBox *categoryBox() const { return m_category; }

private:
    void entryChosen(const QString &label, const QVariant &value);
    void showNewFields(bool on);

    SuggestionBox *m_box;
    QCheckBox *m_newMedicine;
    QWidget *m_newFields;
    QLineEdit *m_firstName;
    QLineEdit *m_secondName;
    QComboBox *m_category;
    QString m_selectedName;
};

} // namespace kavoru::ui
