#include "prescription/medicine_choice.h"

#include "prescription/suggestion_medicine_choice.h"

namespace kavoru::ui {

MedicineChoice::MedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                               QWidget *parent)
    : QWidget(parent)
    , m_traits(traits)
    , m_catalogue(catalogue)
{
}

MedicineChoice *MedicineChoice::create(const AddDialogTraits &traits, const Catalogue &catalogue,
                                       QWidget *parent)
{
    switch (traits.choice) {
    case MedicineChoiceKind::SuggestionWithNewCheckbox:
        return new SuggestionMedicineChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SearchWithNewCheckbox:
    case MedicineChoiceKind::SuggestionOrNewFields:
    case MedicineChoiceKind::SuggestionDetectingNew:
    case MedicineChoiceKind::CatalogueDropDown:
        break;
    }
    return nullptr;
}

} // namespace kavoru::ui
