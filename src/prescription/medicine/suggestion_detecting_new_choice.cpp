/*
 * Tracks, with every change of the text, the current name and whether it is new, and lets decide()
 * act on that state. textChanged() and entryChosen() are the two ways in; both pass through
 * setNewMedicine(), which keeps the flag and the panel in step. A typed name is judged by its
 * text, while a chosen entry counts as known and is identified by its id, which matters when
 * several medicines share a first name.
 */
#include "prescription/medicine/suggestion_detecting_new_choice.h"

#include "prescription/medicine/suggestion_or_new_medicine_choice.h"
#include "widgets/suggestion_box.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavoru::ui {

SuggestionDetectingNewChoice::SuggestionDetectingNewChoice(const AddDialogTraits &traits, const Catalogue &catalogue,
                                                           QWidget *parent)
    : MedicineChoice(traits, catalogue, parent)
{
    // Entries read "name_1 (name_2)", as in the suggestion-or-new choice.
    m_box = medicineSuggestionBox(&nameWithSecondName);

    // The qualified name is needed: inside this class, plain newMedicinePanel means the member
    // getter, which hides the shared builder function.
    const NewMedicinePanel panel = kavoru::ui::newMedicinePanel(catalogue,
                                                                QStringLiteral("⚠️ دا نوې دوا ده! معلومات یې بشپړ "
                                                                               "کړئ ترڅو ډیټابیس کې ثبت شي:"),
                                                                QStringLiteral("دوا کتګوري انتخاب کړئ..."), this);
    m_panel = panel.frame;
    m_secondName = panel.secondName;
    m_category = panel.category;
    setStyleClass(m_panel, "newNotice");
    // Replaces the margins the shared builder gave the panel.
    m_panel->layout()->setContentsMargins(12, 12, 12, 12);
    QFont titleFont(QString::fromLatin1(kLocalFontFamily));
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    panel.title->setFont(titleFont);
    setStyleClass(panel.title, "noticeTitle");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_box);
    layout->addWidget(m_panel);

    connect(m_box, &QLineEdit::textChanged, this, &SuggestionDetectingNewChoice::textChanged);
    connect(m_box, &SuggestionBox::entryChosen, this, &SuggestionDetectingNewChoice::entryChosen);
}

bool SuggestionDetectingNewChoice::isNewName(const QString &text, const Catalogue &catalogue)
{
    if (text.isEmpty())
        return false;
    const QString wanted = text.toLower();
    for (const Medicine &medicine : catalogue.medicines)
        if (medicine.name1.toLower() == wanted)
            return false;
    return true;
}

void SuggestionDetectingNewChoice::setNewMedicine(bool isNew)
{
    m_isNewMedicine = isNew;
    m_panel->setVisible(isNew);
}

// The text is kept untrimmed, so two blanks already count as a new name and bring up the panel;
// decide() then turns them down because nothing is left after trimming.
void SuggestionDetectingNewChoice::textChanged(const QString &text)
{
    m_chosenName = text;
    setNewMedicine(isNewName(text, m_catalogue));
}

// Takes the name from the medicine with the entry's id. If no medicine has that id, the name from
// the last text change stays, and the panel is hidden all the same.
void SuggestionDetectingNewChoice::entryChosen(const QString &, const QVariant &value)
{
    const qint64 id = value.toLongLong();
    for (const Medicine &medicine : m_catalogue.medicines)
        if (medicine.id == id)
            m_chosenName = medicine.name1;
    setNewMedicine(false);
}

// Relies on m_chosenName and m_isNewMedicine being current, so it does not repeat the new-name
// test.
MedicineChoice::Decision SuggestionDetectingNewChoice::decide() const
{
    Decision d;
    if (m_chosenName.trimmed().isEmpty()) {
        d.errorMessage = m_traits.emptyNameError;
        return d;
    }
    // The name as typed: the trim above only tells whether there is one.
    d.name = m_chosenName;
    if (m_isNewMedicine) {
        d.action = Decision::Action::AddNew;
        d.name2 = m_secondName->text().trimmed();
        d.newName2 = d.name2;
        // Without a picked category newCategoryId stays unset, which keeps "none" apart from a
        // real id.
        if (m_category->currentIndex() >= 0)
            d.newCategoryId = m_category->currentData().toLongLong();
        return d;
    }
    d.action = Decision::Action::UseCatalogue;
    // A chosen entry is that very medicine, not the first of its namesakes.
    const Medicine *known = nullptr;
    if (const QVariant chosen = m_box->chosenValue(); chosen.isValid())
        for (const Medicine &medicine : m_catalogue.medicines)
            if (medicine.id == chosen.toLongLong())
                known = &medicine;
    // A typed name has no chosen entry and is looked up by name instead. If that finds nothing
    // either, the line still goes ahead, with an empty second name.
    if (!known)
        known = m_catalogue.findByName1(m_chosenName);
    d.name2 = known && known->name2 ? *known->name2 : QString();
    return d;
}

} // namespace kavoru::ui
