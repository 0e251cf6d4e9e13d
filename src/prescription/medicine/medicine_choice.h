#pragma once

#include "prescription/session/design_traits.h"
#include "data/prescription_store.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace kavoru::ui {

class SuggestionBox;

// The top of the add-medicine dialog, where the medicine is chosen or typed. Each design
// kind (MedicineChoiceKind) is one subclass; the rest of the dialog is shared.
class MedicineChoice : public QWidget
{
    Q_OBJECT
public:
    // What the Add step does about the medicine.
    struct Decision {
        enum class Action {
            Stay,         // keep the dialog open (showing `errorMessage` when not empty)
            UseCatalogue, // the line's medicine is known: append the line
            AddNew,       // add the medicine to the catalogue first, then append the line
        };
        Action action = Action::Stay;
        QString errorMessage;
        // The line's medicine.
        QString name;
        QString name2;
        QString category;
        // AddNew: the catalogue row (name_1 = `name`).
        std::optional<QString> newName2;
        std::optional<qint64> newCategoryId;
        bool onlyIfAbsent = false;    // add only when no row has exactly this name_1
        bool reloadCatalogue = false; // read every medicine again afterwards
    };

    virtual Decision decide() const = 0;

protected:
    MedicineChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent);

    // The suggestion box of a choice ("medicineNameBox", hinted by the traits): one entry per
    // catalogue medicine in catalogue order, listed as `label` makes it, valued by its id,
    // putting its name_1 into the box when chosen.
    SuggestionBox *medicineSuggestionBox(const std::function<QString(const Medicine &)> &label);

    const AddDialogTraits &m_traits;
    const Catalogue &m_catalogue;
};

// A medicine as the catalogue choices list it: name_1, then " (name_2)" when it has one.
QString nameWithSecondName(const Medicine &medicine);

// Makes the drop-down list of `box` a handful of comfortable rows that scrolls, instead of a
// menu as tall as its entries. Call after the entries are added.
void useScrollingList(QComboBox *box);

// The drop-down of the catalogue's categories for a new medicine, none chosen, named by its
// placeholder (object name "newCategoryBox").
QComboBox *newCategoryBox(const Catalogue &catalogue, const QString &placeholder, QWidget *parent);

// The framed panel under a medicine choice that completes a new medicine: a title, the
// second-name box ("secondNameBox") and the category drop-down, one under the other. Hidden
// at first; the caller gives the frame ("newMedicinePanel") and the title their look.
struct NewMedicinePanel {
    QFrame *frame = nullptr;
    QLabel *title = nullptr;
    QLineEdit *secondName = nullptr;
    QComboBox *category = nullptr;
};
NewMedicinePanel newMedicinePanel(const Catalogue &catalogue, const QString &title, const QString &categoryHint,
                                  QWidget *parent);

} // namespace kavoru::ui
