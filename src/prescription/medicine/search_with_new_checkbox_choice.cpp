/*
 * Lets one text box serve two purposes, switched by a checkbox: searching the catalogue while it
 * is off, typing a new name while it is on. The toggle handler empties the box, swaps its entries
 * and hint, and shows or hides the panel for the second name and category. decide() works from the
 * text in the box and does not ask which entry was chosen, so a picked name and the same name
 * typed by hand lead to the same result.
 */
#include "prescription/medicine/search_with_new_checkbox_choice.h"

#include "widgets/suggestion_box.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

const QString kNewNameHint = QStringLiteral("د نوې دوا اصلي نوم (Name 1)...");

// Builds the search entries anew from the catalogue. It runs at construction and again whenever
// the checkbox is unticked, because ticking it takes the entries away.
QList<SuggestionBox::Entry> entriesOf(const Catalogue &catalogue)
{
    QList<SuggestionBox::Entry> entries;
    entries.reserve(catalogue.medicines.size());
    for (const Medicine &medicine : catalogue.medicines) {
        // The list matches the two names only; a line break cannot be typed into the box, so
        // no text matches across the two.
        const QString match = medicine.name1 + QLatin1Char('\n') + medicine.name2.value_or(QString());
        entries << SuggestionBox::Entry{SearchWithNewCheckboxChoice::label(medicine, catalogue), medicine.id,
                                        medicine.name1, match};
    }
    return entries;
}

} // namespace

SearchWithNewCheckboxChoice::SearchWithNewCheckboxChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                                                         QWidget *parent)
    : MedicineChoice(traits, catalogue, parent)
{
    // Built here and not by medicineSuggestionBox(), whose entries carry no separate match text:
    // the list would have no way to show the category yet leave it out of the search.
    m_box = new SuggestionBox(this);
    m_box->setObjectName(QStringLiteral("medicineNameBox"));
    m_box->setPlaceholderText(traits.choiceHint);
    m_box->setAccessibleName(traits.choiceHint);
    m_box->setMaxListHeight(kListMaxHeight);
    m_box->setListsWhenEmpty(false);
    m_box->setEntries(entriesOf(catalogue));

    m_newMedicine = new QCheckBox(QStringLiteral("نوې دوا؟"), this);
    m_newMedicine->setObjectName(QStringLiteral("newMedicineCheck"));
    m_newMedicine->setAccessibleName(m_newMedicine->text());

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("newMedicinePanel"));
    setStyleClass(m_panel, "newPanel");
    auto *panelTitle = new QLabel(QStringLiteral("د نوې دوا معلومات بشپړ کړئ:"), m_panel);
    setStyleClass(panelTitle, "panelTitle");
    m_secondName = new QLineEdit(m_panel);
    m_secondName->setObjectName(QStringLiteral("secondNameBox"));
    m_secondName->setPlaceholderText(QStringLiteral("دویم نوم / برانډ (Name 2)"));
    m_secondName->setAccessibleName(m_secondName->placeholderText());
    m_category = newCategoryBox(catalogue, QStringLiteral("دوا کتګوري..."), m_panel);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(12, 10, 12, 12);
    panelLayout->setSpacing(8);
    panelLayout->addWidget(panelTitle);
    panelLayout->addWidget(m_secondName);
    panelLayout->addWidget(m_category);
    m_panel->setVisible(false);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_box, 1);
    row->addWidget(m_newMedicine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(row);
    layout->addWidget(m_panel);

    // A chosen entry leaves the box, which closes the list.
    connect(m_box, &SuggestionBox::entryChosen, m_box, [this] { m_box->clearFocus(); });
    connect(m_newMedicine, &QCheckBox::toggled, this, &SearchWithNewCheckboxChoice::newMedicineToggled);
}

// A medicine "Amoxicillin" with second name "Amox" in the category "Antibiotic" reads
// "[Antibiotic] Amoxicillin (Amox)". Without a category name the square brackets go too, and
// without a second name the round ones.
QString SearchWithNewCheckboxChoice::label(const Medicine &medicine, const Catalogue &catalogue)
{
    QString text;
    const QString category = catalogue.categoryName(medicine.categoryId);
    if (!category.isEmpty())
        text = QLatin1Char('[') + category + QStringLiteral("] ");
    text += medicine.name1;
    if (medicine.name2 && !medicine.name2->isEmpty())
        text += QStringLiteral(" (") + *medicine.name2 + QLatin1Char(')');
    return text;
}

bool SearchWithNewCheckboxChoice::isNewMedicine() const
{
    return m_newMedicine->isChecked();
}

// Starts the box afresh for the other purpose. The panel's second name and category are not
// cleared: after unticking they are ignored by decide(), and they show again when the checkbox is
// ticked once more.
void SearchWithNewCheckboxChoice::newMedicineToggled(bool on)
{
    m_box->hideSuggestions();
    m_box->clear();
    m_box->clearFocus();
    // A new medicine's name is typed, not searched: no list while the checkbox is on.
    m_box->setEntries(on ? QList<SuggestionBox::Entry>() : entriesOf(m_catalogue));
    m_box->setPlaceholderText(on ? kNewNameHint : m_traits.choiceHint);
    // The accessible name must follow the hint, or a screen reader would go on announcing the
    // previous purpose.
    m_box->setAccessibleName(m_box->placeholderText());
    m_panel->setVisible(on);
}

// The catalogue is searched first, whatever the checkbox says, so a known name typed with the
// checkbox on still takes the catalogue medicine and the panel's fields go unused. For example "
// amoxicillin " is trimmed, matches "Amoxicillin" ignoring case, and the line gets the catalogue's
// spelling. Of several medicines with one first name, the first in catalogue order is taken.
MedicineChoice::Decision SearchWithNewCheckboxChoice::decide() const
{
    Decision d;
    const QString name = m_box->text().trimmed();
    if (name.isEmpty()) {
        d.errorMessage = m_traits.emptyNameError;
        return d;
    }
    const QString wanted = name.toLower();
    for (const Medicine &medicine : m_catalogue.medicines) {
        if (medicine.name1.toLower() != wanted)
            continue;
        d.action = Decision::Action::UseCatalogue;
        d.name = medicine.name1;
        d.name2 = medicine.name2.value_or(QString());
        d.category = m_catalogue.categoryName(medicine.categoryId);
        return d;
    }
    // An unknown name is added even with the checkbox off; it then has an empty second name and no
    // category.
    d.action = Decision::Action::AddNew;
    d.name = name;
    if (isNewMedicine()) {
        d.name2 = m_secondName->text().trimmed();
        if (m_category->currentIndex() >= 0) {
            d.category = m_category->currentText();
            d.newCategoryId = m_category->currentData().toLongLong();
        }
    }
    // Set in both cases, so without a second name the new row is given an empty text and not an
    // absent value.
    d.newName2 = d.name2;
    // The loop above looked through the catalogue in memory and ignored case; this asks for a
    // further check for a row with exactly this name before adding.
    d.onlyIfAbsent = true;
    return d;
}

} // namespace kavoru::ui
