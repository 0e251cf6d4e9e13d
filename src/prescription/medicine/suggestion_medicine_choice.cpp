/*
 * Combines a suggestion box with a "new medicine" checkbox that can be ticked only while the text
 * matches no catalogue medicine. Each text change or chosen entry updates m_chosenName and passes
 * through setMatches(), which locks or frees the checkbox; the checkbox in turn shows or hides the
 * panel. decide() resolves the medicine again in the same order as textChanged(), the chosen entry
 * first and then the text, so that Add agrees with what the checkbox showed.
 */
#include "prescription/medicine/suggestion_medicine_choice.h"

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

SuggestionMedicineChoice::SuggestionMedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                                                   QWidget *parent)
    : MedicineChoice(traits, catalogue, parent)
{
    // The label function is called only while the entries are being built, so its reference to the
    // catalogue is not kept beyond this call.
    m_box = medicineSuggestionBox([&catalogue](const Medicine &medicine) { return label(medicine, catalogue); });

    m_newMedicine = new QCheckBox(QStringLiteral("نوې دوا؟"), this);
    m_newMedicine->setObjectName(QStringLiteral("newMedicineCheck"));
    m_newMedicine->setAccessibleName(m_newMedicine->text());
    // Disabled (the text names a catalogue medicine) it must read as unavailable at a glance.
    setStyleClass(m_newMedicine, "newCheck");

    const NewMedicinePanel panel = newMedicinePanel(catalogue, QStringLiteral("د نوې دوا معلومات بشپړ کړئ:"),
                                                    QStringLiteral("دوا کتګوري انتخاب کړئ..."), this);
    m_panel = panel.frame;
    m_secondName = panel.secondName;
    m_category = panel.category;
    setStyleClass(m_panel, "newPanel");
    setStyleClass(panel.title, "panelTitle");

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_box, 1);
    row->addWidget(m_newMedicine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(row);
    layout->addWidget(m_panel);

    connect(m_box, &QLineEdit::textChanged, this, &SuggestionMedicineChoice::textChanged);
    connect(m_box, &SuggestionBox::entryChosen, this, &SuggestionMedicineChoice::entryChosen);
    // The panel follows the checkbox and not the click, so it also closes when setMatches()
    // unticks the box.
    connect(m_newMedicine, &QCheckBox::toggled, m_panel, &QWidget::setVisible);
}

QString SuggestionMedicineChoice::label(const Medicine &medicine, const Catalogue &catalogue)
{
    QString text;
    const QString category = catalogue.categoryName(medicine.categoryId);
    if (!category.isEmpty())
        text = category + QStringLiteral(" - ");
    text += medicine.name1;
    if (medicine.name2 && !medicine.name2->isEmpty())
        text += QStringLiteral(" (") + *medicine.name2 + QLatin1Char(')');
    return text;
}

bool SuggestionMedicineChoice::isNewMedicine() const
{
    return m_newMedicine->isChecked();
}

// Looks for a first name equal to the text, ignoring case, and only then for a whole entry label,
// so "antibiotic - amoxicillin (amox)" typed in full is found as well. A first name therefore wins
// over a label that reads the same, and among namesakes the first in catalogue order is returned.
// The result points into the catalogue, or is null.
const Medicine *SuggestionMedicineChoice::find(const QString &name) const
{
    const QString wanted = name.toLower();
    for (const Medicine &medicine : m_catalogue.medicines)
        if (medicine.name1.toLower() == wanted)
            return &medicine;
    for (const Medicine &medicine : m_catalogue.medicines)
        if (label(medicine, m_catalogue).toLower() == wanted)
            return &medicine;
    return nullptr;
}

// Typing "amox" matches nothing and leaves the checkbox free; once the text reads "amoxicillin"
// and the catalogue has "Amoxicillin", the checkbox is unticked and disabled. When the match is
// lost again it is enabled but stays unticked.
void SuggestionMedicineChoice::setMatches(bool matches)
{
    m_matchesCatalogue = matches;
    if (matches)
        m_newMedicine->setChecked(false);
    m_newMedicine->setEnabled(!matches);
}

// An invalid value means that no entry is chosen; it must not be converted, as it would turn into
// the id 0.
std::optional<qint64> SuggestionMedicineChoice::chosenId() const
{
    const QVariant value = m_box->chosenValue();
    return value.isValid() ? std::optional(value.toLongLong()) : std::nullopt;
}

// Finds the exact medicine behind a chosen entry, which its name alone could not do among
// namesakes. Null if nothing is chosen or the id is not in the catalogue.
const Medicine *SuggestionMedicineChoice::chosenMedicine() const
{
    if (const std::optional<qint64> id = chosenId())
        for (const Medicine &medicine : m_catalogue.medicines)
            if (medicine.id == *id)
                return &medicine;
    return nullptr;
}

void SuggestionMedicineChoice::textChanged(const QString &text)
{
    m_chosenName = text;
    // Only the comparison uses trimmed text; decide() trims m_chosenName again for itself.
    setMatches(chosenMedicine() || find(text.trimmed()));
}

void SuggestionMedicineChoice::entryChosen()
{
    // The box now shows the medicine's first name and remembers which medicine it is.
    m_chosenName = m_box->text();
    setMatches(true);
}

MedicineChoice::Decision SuggestionMedicineChoice::decide() const
{
    Decision d;
    const QString name = m_chosenName.trimmed();
    if (name.isEmpty()) {
        d.errorMessage = m_traits.emptyNameError;
        return d;
    }
    // The id comes first, so choosing the second of two medicines named "Amoxicillin" gives the
    // line that one's second name and category. find() alone would return the first.
    const Medicine *medicine = chosenMedicine();
    if (!medicine)
        medicine = find(name);
    if (medicine) {
        d.action = Decision::Action::UseCatalogue;
        d.name = medicine->name1;
        d.name2 = medicine->name2.value_or(QString());
        d.category = m_catalogue.categoryName(medicine->categoryId);
        return d;
    }
    d.action = Decision::Action::AddNew;
    d.name = name;
    // The panel's fields count only while the checkbox is ticked. Text left in the hidden panel
    // does not reach the new medicine, which is then added by its name alone.
    if (isNewMedicine()) {
        d.name2 = m_secondName->text().trimmed();
        if (m_category->currentIndex() >= 0) {
            d.category = m_category->currentText();
            d.newCategoryId = m_category->currentData().toLongLong();
        }
    }
    // Holds a value even when the second name is empty, so the new row gets an empty text and not
    // an absent one.
    d.newName2 = d.name2;
    return d;
}

} // namespace kavoru::ui
