#pragma once

#include "prescription/medicine/medicine_choice.h"

class QComboBox;
class QFrame;
class QLineEdit;

namespace kavoru::ui {

class SuggestionBox;

// Choosing a catalogue medicine in a suggestion box whose entries read "name_1 (name_2)", or
// typing any name; there is no "new medicine?" checkbox. Every change of the text tells by
// itself whether the name is new: it is when it is not empty and no catalogue name_1 equals it
// ignoring case (the text is not trimmed for this, so a trailing blank makes a name new).
// While the name is new, a light-blue panel asks for its second name and category, and Add
// stores it in the catalogue exactly as typed. A known name is used as typed, with the second
// name of the catalogue medicine spelt exactly so.
class SuggestionDetectingNewChoice : public MedicineChoice
{
    Q_OBJECT
public:
    SuggestionDetectingNewChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    Decision decide() const override;

    // Whether `text` names no catalogue medicine.
    static bool isNewName(const QString &text, const Catalogue &catalogue);

    QString chosenName() const { return m_chosenName; }
    bool isNewMedicine() const { return m_isNewMedicine; }

    SuggestionBox *nameBox() const { return m_box; }
    QFrame *newMedicinePanel() const { return m_panel; }
    QLineEdit *secondNameBox() const { return m_secondName; }
    QComboBox *categoryBox() const { return m_category; }

private:
    void textChanged(const QString &text);
    void entryChosen(const QString &label, const QVariant &value);
    void setNewMedicine(bool isNew);

    SuggestionBox *m_box;
    QFrame *m_panel;
    QLineEdit *m_secondName;
    QComboBox *m_category;
    QString m_chosenName;
    bool m_isNewMedicine = false;
};

} // namespace kavoru::ui
