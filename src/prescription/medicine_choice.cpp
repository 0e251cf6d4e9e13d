/*
 * Builds the medicine chooser that a dialog's traits ask for, and holds the combo box helpers for
 * picking a category. The category box is filled first and then given its scrolling list, since
 * row heights are stored on the items themselves.
 */
#include "prescription/medicine_choice.h"

#include "prescription/search_with_new_checkbox_choice.h"
#include "prescription/suggestion_medicine_choice.h"
#include "prescription/suggestion_or_new_medicine_choice.h"

#include <QComboBox>

namespace kavoru::ui {

void useScrollingList(QComboBox *box)
{
    constexpr int kRowHeight = 32;
    constexpr int kVisibleRows = 7;
    // Styles that show the list as a menu-like popup ignore the visible item limit; this turns
    // that popup off, so a longer list scrolls after seven rows.
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    box->setMaxVisibleItems(kVisibleRows);
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, QSize(0, kRowHeight), Qt::SizeHintRole);
}

QComboBox *newCategoryBox(const Catalogue &catalogue, const QString &placeholder, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("newCategoryBox"));
    box->setPlaceholderText(placeholder);
    box->setAccessibleName(placeholder);
    for (const Category &category : catalogue.categories)
        box->addItem(category.name, category.id);
    // Adding the first item to an empty box selects it; going back to -1 shows the placeholder and
    // lets "none picked" be told apart.
    box->setCurrentIndex(-1);
    useScrollingList(box);
    return box;
}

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
    case MedicineChoiceKind::SuggestionOrNewFields:
        return new SuggestionOrNewMedicineChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SearchWithNewCheckbox:
        return new SearchWithNewCheckboxChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SuggestionDetectingNew:
    case MedicineChoiceKind::CatalogueDropDown:
        break;
    }
    // Two kinds have no chooser here and give null, so callers must check the result.
    return nullptr;
}

} // namespace kavoru::ui
