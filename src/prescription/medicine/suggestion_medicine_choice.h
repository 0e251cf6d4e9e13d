#pragma once

#include "prescription/medicine/medicine_choice.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;

namespace kavoru::ui {

class SuggestionBox;

// Choosing a medicine in a suggestion box whose entries read "category - name_1 (name_2)",
// or typing a new name; the "new medicine?" checkbox (disabled while the text names a
// catalogue medicine) opens a panel for the new medicine's second name and category. A chosen
// entry puts its name_1 into the box and the line takes that very medicine; a typed text
// names a catalogue medicine when it equals a name_1 or a whole entry label, ignoring case.
// Any other name is added to the catalogue.
class SuggestionMedicineChoice : public MedicineChoice
{
    Q_OBJECT
public:
    SuggestionMedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    Decision decide() const override;

    // The label of a medicine in the suggestion list.
    static QString label(const Medicine &medicine, const Catalogue &catalogue);

    QString chosenName() const { return m_chosenName; }
    bool matchesCatalogue() const { return m_matchesCatalogue; }
    bool isNewMedicine() const;
    // The catalogue id of the suggestion chosen, until the text is changed afterwards.
    std::optional<qint64> chosenId() const;

    SuggestionBox *nameBox() const { return m_box; }
    QCheckBox *newMedicineBox() const { return m_newMedicine; }
    QLineEdit *secondNameBox() const { return m_secondName; }
    QComboBox *categoryBox() const { return m_category; }

private:
    void textChanged(const QString &text);
    void entryChosen();
    const Medicine *chosenMedicine() const;
    void setMatches(bool matches);
    const Medicine *find(const QString &name) const;

    SuggestionBox *m_box;
    QCheckBox *m_newMedicine;
    QFrame *m_panel;
    QLineEdit *m_secondName;
    QComboBox *m_category;
    QString m_chosenName;
    bool m_matchesCatalogue = false;
};

} // namespace kavoru::ui
