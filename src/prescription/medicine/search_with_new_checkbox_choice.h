#pragma once

#include "prescription/medicine/medicine_choice.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;

namespace kavoru::ui {

class SuggestionBox;

// A search box with a "new medicine?" checkbox beside it. While the box has the keyboard, the
// checkbox is off and the box is not empty, a list under it (at most 180 high) offers every
// catalogue medicine whose first or second name contains the text, ignoring case; an entry
// reads "[category] name_1 (name_2)", and choosing it puts name_1 into the box and leaves the
// box. Ticking or unticking the checkbox empties the box; ticked, a framed panel asks for the
// new medicine's second name and category. On Add, a name equal to a catalogue medicine's
// first name (ignoring case) takes that medicine; any other name is added to the catalogue,
// unless a medicine of exactly that first name is already stored there.
class SearchWithNewCheckboxChoice : public MedicineChoice
{
    Q_OBJECT
public:
    SearchWithNewCheckboxChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    Decision decide() const override;

    // The entry of a medicine in the list.
    static QString label(const Medicine &medicine, const Catalogue &catalogue);

    bool isNewMedicine() const;
    SuggestionBox *nameBox() const { return m_box; }
    QCheckBox *newMedicineBox() const { return m_newMedicine; }
    QFrame *newMedicinePanel() const { return m_panel; }
    QLineEdit *secondNameBox() const { return m_secondName; }
    QComboBox *categoryBox() const { return m_category; }

    static constexpr int kListMaxHeight = 180;

private:
    void newMedicineToggled(bool on);

    SuggestionBox *m_box;
    QCheckBox *m_newMedicine;
    QFrame *m_panel;
    QLineEdit *m_secondName;
    QComboBox *m_category;
};

} // namespace kavoru::ui
