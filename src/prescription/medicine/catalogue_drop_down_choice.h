#pragma once

#include "prescription/medicine/medicine_choice.h"

class QComboBox;

namespace kavoru::ui {

// Choosing a medicine from a drop-down list of the catalogue, in catalogue order, each entry
// reading "name_1 (name_2)". Nothing can be typed: a medicine the catalogue lacks cannot be
// prescribed here, and the catalogue is never added to. Without a chosen entry Add does
// nothing. The hint is the design's `choiceHint`.
class CatalogueDropDownChoice : public MedicineChoice
{
    Q_OBJECT
public:
    CatalogueDropDownChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    Decision decide() const override;

    QComboBox *medicineBox() const { return m_box; }

private:
    QComboBox *m_box;
};

} // namespace kavoru::ui
