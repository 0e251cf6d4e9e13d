/*
 * Supplies the parts that medicine choices build on: the entry text, the scrolling drop-down, the
 * category box, the new-medicine panel and a filled suggestion box. The builders create widgets,
 * fill them from the catalogue and return raw pointers, which the given parent owns as Qt
 * children. The ids stored with the entries are the link back: a choice reads them in its decide()
 * to find the medicine or category again.
 */
#include "prescription/medicine/medicine_choice.h"

#include "widgets/suggestion_box.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavoru::ui {

QString nameWithSecondName(const Medicine &medicine)
{
    // A second name that is absent and one that is empty give the same text, without brackets.
    QString text = medicine.name1;
    if (medicine.name2 && !medicine.name2->isEmpty())
        text += QStringLiteral(" (") + *medicine.name2 + QLatin1Char(')');
    return text;
}

void useScrollingList(QComboBox *box)
{
    // Seven rows of 32 make the open list about 224 pixels high before it scrolls.
    constexpr int kRowHeight = 32;
    constexpr int kVisibleRows = 7;
    setStyleClass(box, "scrollingList");
    box->setMaxVisibleItems(kVisibleRows);
    // The height is stored on the existing items, so an entry added after this call would not get
    // it. A width of 0 still makes a valid size hint.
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
    // With index -1 a choice can tell that no category was picked, and leaves newCategoryId unset.
    box->setCurrentIndex(-1);
    useScrollingList(box);
    return box;
}

NewMedicinePanel newMedicinePanel(const Catalogue &catalogue, const QString &title, const QString &categoryHint,
                                  QWidget *parent)
{
    NewMedicinePanel panel;
    panel.frame = new QFrame(parent);
    panel.frame->setObjectName(QStringLiteral("newMedicinePanel"));
    panel.title = new QLabel(title, panel.frame);
    panel.title->setObjectName(QStringLiteral("newMedicineTitle"));
    panel.title->setWordWrap(true);
    panel.secondName = new QLineEdit(panel.frame);
    panel.secondName->setObjectName(QStringLiteral("secondNameBox"));
    panel.secondName->setPlaceholderText(QStringLiteral("دویم نوم / برانډ (Name 2)"));
    panel.secondName->setAccessibleName(panel.secondName->placeholderText());
    panel.category = newCategoryBox(catalogue, categoryHint, panel.frame);
    auto *layout = new QVBoxLayout(panel.frame);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(panel.title);
    layout->addWidget(panel.secondName);
    layout->addWidget(panel.category);
    panel.frame->setVisible(false);
    return panel;
}

// Both arguments are kept as references, so the traits and the catalogue must outlive this widget.
MedicineChoice::MedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent)
    : QWidget(parent)
    , m_traits(traits)
    , m_catalogue(catalogue)
{ }

SuggestionBox *MedicineChoice::medicineSuggestionBox(const std::function<QString(const Medicine &)> &label)
{
    auto *box = new SuggestionBox(this);
    box->setObjectName(QStringLiteral("medicineNameBox"));
    box->setPlaceholderText(m_traits.choiceHint);
    box->setAccessibleName(m_traits.choiceHint);
    QList<SuggestionBox::Entry> entries;
    entries.reserve(m_catalogue.medicines.size());
    for (const Medicine &medicine : m_catalogue.medicines)
        entries << SuggestionBox::Entry{label(medicine), medicine.id, medicine.name1};
    box->setEntries(entries);
    return box;
}

} // namespace kavoru::ui
