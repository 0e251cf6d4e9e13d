/*
 * Lets the user either pick a catalogue medicine from suggestions or type in a new one, and turns
 * the result into a Decision. The checkbox state picks the source: unchecked, the name comes from
 * the entry last chosen; checked, from the typed fields. Choosing an entry stores its name, and a
 * later text change that leaves the box without a chosen value clears it again. Nothing is written
 * to the catalogue here; decide() only reads the widgets and describes what to do.
 */
#include "prescription/medicine/suggestion_or_new_medicine_choice.h"

#include "widgets/suggestion_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

QLineEdit *textBox(const QString &hint, const QString &objectName, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setPlaceholderText(hint);
    box->setAccessibleName(hint);
    return box;
}

} // namespace

SuggestionOrNewMedicineChoice::SuggestionOrNewMedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                                                             QWidget *parent)
    : MedicineChoice(traits, catalogue, parent)
{
    m_box = medicineSuggestionBox(&nameWithSecondName);

    m_newMedicine = new QCheckBox(QStringLiteral("دوا په لېست کې نشته؟ "), this);
    m_newMedicine->setObjectName(QStringLiteral("newMedicineCheck"));
    m_newMedicine->setAccessibleName(m_newMedicine->text().trimmed());

    m_newFields = new QWidget(this);
    m_newFields->setObjectName(QStringLiteral("newMedicineFields"));
    m_firstName =
        textBox(QStringLiteral("د نوې دوا لومړی نوم (Name 1)..."), QStringLiteral("firstNameBox"), m_newFields);
    m_secondName = textBox(QStringLiteral("د نوې دوا دویم نوم (Name 2 - اختیاري)..."), QStringLiteral("secondNameBox"),
                           m_newFields);
    m_category = newCategoryBox(catalogue, QStringLiteral("کتګوري وټاکئ..."), m_newFields);
    auto *fields = new QVBoxLayout(m_newFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    fields->addWidget(m_firstName);
    fields->addWidget(m_secondName);
    fields->addWidget(m_category);
    // Matches the unchecked checkbox: toggled fires only on a change, so the starting state has to
    // be set by hand.
    m_newFields->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_box);
    layout->addWidget(m_newFields);
    layout->addWidget(m_newMedicine);

    connect(m_box, &SuggestionBox::entryChosen, this, &SuggestionOrNewMedicineChoice::entryChosen);
    // A name typed over the chosen one no longer names that medicine.
    connect(m_box, &QLineEdit::textChanged, this, [this] {
        if (!m_box->chosenValue().isValid())
            m_selectedName.clear();
    });
    connect(m_newMedicine, &QCheckBox::toggled, this, &SuggestionOrNewMedicineChoice::showNewFields);
}

bool SuggestionOrNewMedicineChoice::isNewMedicine() const
{
    return m_newMedicine->isChecked();
}

void SuggestionOrNewMedicineChoice::entryChosen(const QString &, const QVariant &value)
{
    // The entry's value carries the medicine's id; the name is looked up by it because the label
    // may also hold the second name.
    const qint64 id = value.toLongLong();
    for (const Medicine &medicine : m_catalogue.medicines)
        if (medicine.id == id) {
            m_selectedName = medicine.name1;
            return;
        }
}

void SuggestionOrNewMedicineChoice::showNewFields(bool on)
{
    // The suggestion list is closed before its box is hidden, and focus moves last, once the
    // widget receiving it is visible.
    m_box->hideSuggestions();
    m_box->setVisible(!on);
    m_newFields->setVisible(on);
    (on ? static_cast<QWidget *>(m_firstName) : m_box)->setFocus();
}

MedicineChoice::Decision SuggestionOrNewMedicineChoice::decide() const
{
    Decision d;
    const bool isNew = isNewMedicine();
    d.name = isNew ? m_firstName->text().trimmed() : m_selectedName;
    if (d.name.isEmpty())
        return d; // nothing happens; the dialog stays open
    const QString secondName = isNew ? m_secondName->text().trimmed() : QString();
    const Medicine *known = m_catalogue.findByName1(d.name);
    // A second name already in the catalogue wins over the typed one. If "A" is found with second
    // name "B", typing "A" and "C" as new gives name2 "B" while newName2 is "C".
    d.name2 = known && known->name2 ? *known->name2 : secondName;
    if (!isNew) {
        d.action = Decision::Action::UseCatalogue;
        return d;
    }
    d.action = Decision::Action::AddNew;
    d.newName2 = secondName;
    // Index -1 means no category was picked; newCategoryId then keeps its initial value.
    if (m_category->currentIndex() >= 0)
        d.newCategoryId = m_category->currentData().toLongLong();
    d.reloadCatalogue = true;
    return d;
}

} // namespace kavoru::ui
