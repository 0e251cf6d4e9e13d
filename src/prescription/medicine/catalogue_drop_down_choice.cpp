/*
 * Fills a combo box with the catalogue's medicines, with the medicine's id as the data of its
 * entry, and turns the chosen entry back into a Decision. The constructor fills the box once.
 * decide() reads the id at the current index and looks it up in the same catalogue, so the outcome
 * is either UseCatalogue or Stay.
 */
#include "prescription/medicine/catalogue_drop_down_choice.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace kavoru::ui {

CatalogueDropDownChoice::CatalogueDropDownChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                                                 QWidget *parent)
    : MedicineChoice(traits, catalogue, parent)
{
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("medicineDropDown"));
    m_box->setPlaceholderText(traits.choiceHint);
    m_box->setAccessibleName(traits.choiceHint);
    // Entries keep the catalogue row itself, so two medicines of one first name stay apart.
    for (const Medicine &medicine : catalogue.medicines)
        m_box->addItem(nameWithSecondName(medicine), medicine.id);
    // Index -1 shows the placeholder and is the state decide() treats as nothing chosen.
    m_box->setCurrentIndex(-1);
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setMinimumContentsLength(10);
    useScrollingList(m_box);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
}

MedicineChoice::Decision CatalogueDropDownChoice::decide() const
{
    Decision d;
    const int index = m_box->currentIndex();
    if (index < 0)
        return d; // nothing chosen: nothing happens
    const qint64 id = m_box->itemData(index).toLongLong();
    // An id that matches no medicine leaves the Decision at its default action, Stay.
    for (const Medicine &medicine : m_catalogue.medicines) {
        if (medicine.id != id)
            continue;
        d.action = Decision::Action::UseCatalogue;
        d.name = medicine.name1;
        d.name2 = medicine.name2.value_or(QString());
        break;
    }
    return d;
}

} // namespace kavoru::ui
