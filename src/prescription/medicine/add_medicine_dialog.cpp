/*
 * Runs the modal form that turns one chosen or newly typed medicine, with its amounts, dose,
 * timing and instruction, into a prescription line. The constructor builds the rows from the
 * design's traits and connects the Add button to addStep, which asks the choice widget what to do:
 * stay, use a catalogue entry, or go through the database in the background first. The last two
 * paths meet in appendLine, which may raise an allergy question, and end in emitLine, which reads
 * the remaining boxes, emits lineAccepted and closes the dialog. m_isAdding keeps a second Add
 * from starting while the background work runs.
 */
#include "prescription/medicine/add_medicine_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "prescription/session/design_message.h"
#include "prescription/medicine/catalogue_drop_down_choice.h"
#include "prescription/medicine/medicine_choice.h"
#include "prescription/medicine/search_with_new_checkbox_choice.h"
#include "prescription/medicine/suggestion_detecting_new_choice.h"
#include "prescription/medicine/suggestion_medicine_choice.h"
#include "prescription/medicine/suggestion_or_new_medicine_choice.h"
#include "widgets/message_dialog.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

// The medicine choice the traits name.
MedicineChoice *makeChoice(const AddDialogTraits &traits, const Catalogue &catalogue, QWidget *parent)
{
    switch (traits.choice) {
    case MedicineChoiceKind::SuggestionWithNewCheckbox:
        return new SuggestionMedicineChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SuggestionOrNewFields:
        return new SuggestionOrNewMedicineChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SearchWithNewCheckbox:
        return new SearchWithNewCheckboxChoice(traits, catalogue, parent);
    case MedicineChoiceKind::SuggestionDetectingNew:
        return new SuggestionDetectingNewChoice(traits, catalogue, parent);
    case MedicineChoiceKind::CatalogueDropDown:
        return new CatalogueDropDownChoice(traits, catalogue, parent);
    }
    // Reached only by a value outside the listed kinds; addMedicineChoice checks for it.
    return nullptr;
}

QLineEdit *makeBox(const QString &hint, const QString &text, const QString &objectName, QWidget *parent)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(objectName);
    box->setPlaceholderText(hint);
    // A placeholder disappears once the box holds text, and some boxes start filled, so the hint
    // also serves as the name screen readers announce.
    box->setAccessibleName(hint);
    return box;
}

// Plain labels align by their text's direction; these start where the dialog's reading starts.
void alignToStart(QLabel *label)
{
    // AlignAbsolute stops Qt from mirroring left and right by itself, so the side is picked here.
    // It is picked once: a later change of layout direction would not move the text.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                        | (label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

// What the background step hands back. `added` stays empty when the medicine already existed and
// was not to be added again, `reloaded` when no fresh list was asked for.
struct AddOutcome {
    std::optional<Medicine> added;
    std::optional<QList<Medicine>> reloaded;
};

} // namespace

AddMedicineDialog::AddMedicineDialog(QWidget *parent, const DesignTraits &traits, const QString &dbPath,
                                     const Catalogue &catalogue)
    : QDialog(parent)
    , m_traits(traits)
    , m_dbPath(dbPath)
    , m_catalogue(catalogue)
{
    const AddDialogTraits &t = traits.addDialog;
    setObjectName(QStringLiteral("addMedicineDialog"));
    setWindowTitle(t.title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleClass(this, "dialog");

    QLabel *title = buildTitle();

    auto *content = new QWidget(this);
    content->setFixedWidth(t.contentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    addMedicineChoice(column);
    addAmounts(column);
    addDose(column);
    addTimingAndInstruction(column);

    // Built after the fields because Tab order follows creation order by default, which puts
    // Cancel and Add last.
    QHBoxLayout *buttons = buildButtons();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);
    // The dialog cannot be resized by hand and follows its content's size hint instead, so it
    // adapts when a row changes height.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both buttons are created in buildButtons, so these connections have to come after that call.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &AddMedicineDialog::addStep);
}

QLabel *AddMedicineDialog::buildTitle()
{
    const AddDialogTraits &t = m_traits.addDialog;
    auto *title = new QLabel(t.title, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    setStyleClass(title, "title");
    if (t.titleColor)
        setCustomColor(title, *t.titleColor);
    alignToStart(title);
    return title;
}

void AddMedicineDialog::addMedicineChoice(QVBoxLayout *column)
{
    // The column was installed on the content widget, so parentWidget() returns that widget and
    // the choice becomes its child.
    m_choice = makeChoice(m_traits.addDialog, m_catalogue, column->parentWidget());
    // The assertion vanishes in release builds, which is why the pointer is tested again below.
    // Without a choice the dialog still opens, but addStep returns at once.
    Q_ASSERT_X(m_choice, "AddMedicineDialog", "no medicine choice for this design");
    if (m_choice)
        column->addWidget(m_choice);
}

void AddMedicineDialog::addAmounts(QVBoxLayout *column)
{
    const AddDialogTraits &t = m_traits.addDialog;
    QWidget *content = column->parentWidget();
    m_mg = makeBox(t.mgHint, QString(), QStringLiteral("mgBox"), content);
    // The quantity starts at 3 while the strength box starts empty. emitLine copies both as typed.
    m_qty = makeBox(t.qtyHint, QStringLiteral("3"), QStringLiteral("qtyBox"), content);
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(10);
    amounts->addWidget(m_mg, 1);
    amounts->addWidget(m_qty, 1);
    column->addLayout(amounts);
}

void AddMedicineDialog::addDose(QVBoxLayout *column)
{
    const AddDialogTraits &t = m_traits.addDialog;
    QWidget *content = column->parentWidget();
    // m_doses ends up with one box holding the whole pattern, such as 1-0-0-1, or with four boxes
    // holding one count each. emitLine tests the same trait before indexing the list, so the two
    // must stay in step.
    if (t.singleDoseBox) {
        m_doses << makeBox(t.singleDoseHint, QStringLiteral("1-0-0-1"), QStringLiteral("doseBox"), content);
        column->addWidget(m_doses.first());
        return;
    }
    auto *label = new QLabel(t.doseLabel, content);
    label->setObjectName(QStringLiteral("doseLabel"));
    alignToStart(label);
    column->addWidget(label);
    // The four counts, morning to night, laid out left to right.
    auto *doseRow = new QWidget(content);
    doseRow->setLayoutDirection(Qt::LeftToRight);
    auto *doses = new QHBoxLayout(doseRow);
    doses->setContentsMargins(0, 0, 0, 0);
    doses->setSpacing(10);
    const QStringList starts = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")};
    const QStringList names = {QStringLiteral("morningBox"), QStringLiteral("noonBox"), QStringLiteral("afternoonBox"),
                               QStringLiteral("nightBox")};
    // The order of appending matters: emitLine reads index 0 as morning, 1 as noon, 2 as afternoon
    // and 3 as night.
    for (int i = 0; i < 4; ++i) {
        // value(i) yields an empty hint when the design lists fewer than four, where operator[]
        // would go out of range.
        QLineEdit *box = makeBox(t.doseHints.value(i), starts[i], names[i], doseRow);
        box->setAlignment(Qt::AlignCenter);
        doses->addWidget(box, 1);
        m_doses << box;
    }
    column->addWidget(doseRow);
}

void AddMedicineDialog::addTimingAndInstruction(QVBoxLayout *column)
{
    const AddDialogTraits &t = m_traits.addDialog;
    QWidget *content = column->parentWidget();
    m_timing = new QComboBox(content);
    m_timing->setObjectName(QStringLiteral("timingBox"));
    m_timing->setPlaceholderText(t.timingHint);
    m_timing->setAccessibleName(t.timingHint);
    m_timing->addItems(timingChoices());
    m_timing->setCurrentIndex(0);
    m_instruction = new QComboBox(content);
    m_instruction->setObjectName(QStringLiteral("instructionBox"));
    m_instruction->setPlaceholderText(t.instructionHint);
    m_instruction->setAccessibleName(t.instructionHint);
    for (const UsageInstruction &instruction : m_catalogue.instructions) {
        QString oneLine = instruction.text;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The list shows the instruction on one line, while the item's data keeps the text with
        // its line breaks. "After food\nwith water" is listed as "After food with water", but
        // emitLine takes the data, so the prescription gets both lines.
        m_instruction->addItem(oneLine, instruction.text);
    }
    // Nothing is chosen at first, so the placeholder shows and the line gets an empty instruction
    // unless the user picks one. The timing, by contrast, starts on its first choice.
    m_instruction->setCurrentIndex(-1);
    m_instruction->setMinimumContentsLength(10);
    // Sizes the box by the minimum contents length instead of its longest item, so a long
    // instruction cannot demand more than the fixed content width.
    m_instruction->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_timing->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    useScrollingList(m_timing);
    useScrollingList(m_instruction);
    // The usage instruction twice as wide as the timing.
    auto *choices = new QHBoxLayout;
    choices->setSpacing(10);
    choices->addWidget(m_timing, 1);
    choices->addWidget(m_instruction, 2);
    column->addLayout(choices);
}

QHBoxLayout *AddMedicineDialog::buildButtons()
{
    const AddDialogTraits &t = m_traits.addDialog;
    m_cancel = new QPushButton(t.cancelText, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    setStyleClass(m_cancel, "flat");
    m_add = new QPushButton(t.addText, this);
    m_add->setObjectName(QStringLiteral("addButton"));
    // Lets Return in a line edit trigger Add.
    m_add->setDefault(true);
    if (t.addColor) {
        setStyleClass(m_add, "filled");
        setCustomColor(m_add, *t.addColor);
    } else {
        setStyleClass(m_add, "primary");
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    return buttons;
}

// Stay leaves the dialog open, UseCatalogue goes straight to appendLine, and any other action
// first runs the database step and reaches appendLine from its success callback.
void AddMedicineDialog::addStep()
{
    if (m_isAdding || !m_choice)
        return;
    using Action = MedicineChoice::Decision::Action;
    const MedicineChoice::Decision d = m_choice->decide();
    // An empty message means there is nothing to tell the user, so the click simply has no effect.
    if (d.action == Action::Stay) {
        if (!d.errorMessage.isEmpty())
            showDesignMessage(this, m_traits, m_traits.errorTitle, d.errorMessage, false);
        return;
    }
    if (d.action == Action::UseCatalogue) {
        appendLine(d.name, d.name2, d.category);
        return;
    }

    // Set before the work starts, so that another click or Return cannot launch a second insert.
    setAdding(true);
    // The work captures copies of the path and the decision rather than the dialog, so it touches
    // no widget or member while it runs.
    runInBackground(
        this,
        [dbPath = m_dbPath, d] {
            AddOutcome outcome;
            // With onlyIfAbsent set and the name already stored, the insert is skipped; the line
            // is still appended afterwards.
            if (!d.onlyIfAbsent || !PrescriptionStore::medicineExists(dbPath, d.name))
                outcome.added = PrescriptionStore::addMedicine(dbPath, d.name, d.newName2, d.newCategoryId);
            // Read after the insert, so the fresh list includes the new medicine.
            if (d.reloadCatalogue)
                outcome.reloaded = PrescriptionStore::loadMedicines(dbPath);
            return outcome;
        },
        [this, d](const AddOutcome &outcome) {
            // Restores the button first, because appendLine may leave the dialog open behind the
            // allergy question.
            setAdding(false);
            // Announced before appendLine, since the medicine is now stored whether or not its
            // line is accepted.
            if (outcome.added)
                emit medicineAdded(*outcome.added);
            if (outcome.reloaded)
                emit medicinesReloaded(*outcome.reloaded);
            appendLine(d.name, d.name2, d.category);
        },
        [this](const Failure &failure) {
            // The dialog stays open with what was typed.
            setAdding(false);
            logFailure(QStringLiteral("Error adding medicine: "), failure);
            // A design without texts of its own for this says it in the user's language.
            const AddDialogTraits &t = m_traits.addDialog;
            // The title alone decides: a design that has one also uses its own prefix, even an
            // empty one.
            const bool own = !t.addFailureTitle.isEmpty();
            showDesignMessage(this, m_traits, own ? t.addFailureTitle : i18n::tr("error"),
                              (own ? t.addFailurePrefix : i18n::tr("add_medicine_failed") + QStringLiteral(": "))
                                  + failure.messageWithDetails(),
                              false);
        });
}

// Calls must come in pairs, true then false. A second true would overwrite the stored caption with
// the empty text and lose track of the first ring.
void AddMedicineDialog::setAdding(bool adding)
{
    m_isAdding = adding;
    m_add->setEnabled(!adding);
    if (adding) {
        // The caption gives way to a small ring; the button keeps its size.
        const QSize size = m_add->size();
        // Kept on the button itself, to be put back when the work ends.
        m_add->setProperty("caption", m_add->text());
        m_add->setText(QString());
        m_add->setFixedSize(size);
        auto *ring = new ProgressRing(m_add, 18, Qt::white, 2);
        ring->setObjectName(QStringLiteral("addingRing"));
        // Centres the ring by its size hint: a hint of 18 by 18 in a button of 100 by 36 lands at
        // 41, 9.
        ring->move((size.width() - ring->sizeHint().width()) / 2, (size.height() - ring->sizeHint().height()) / 2);
        ring->resize(ring->sizeHint());
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        ring->show();
        m_addingRing = ring;
    } else {
        delete m_addingRing;
        m_addingRing = nullptr;
        m_add->setText(m_add->property("caption").toString());
        // setFixedSize set both the minimum and the maximum, so both are released to let the
        // button follow its caption again.
        m_add->setMinimumSize(0, 0);
        m_add->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// Checks for an allergy before the line goes out. Without a check installed, or when it returns an
// empty text, the line is emitted at once.
void AddMedicineDialog::appendLine(const QString &name, const QString &name2, const QString &category)
{
    QString allergy;
    if (m_allergyCheck) {
        // The catalogue's category counts even where the design's choice shows none.
        const Medicine *medicine = m_catalogue.findByName1(name);
        QString known = category;
        if (known.isEmpty() && medicine)
            known = m_catalogue.categoryName(medicine->categoryId);
        // The name given by the choice comes first, then the catalogue's second name, and an empty
        // text when the medicine is unknown or has none.
        const QString second = !name2.isEmpty() ? name2 : (medicine && medicine->name2 ? *medicine->name2 : QString());
        allergy = m_allergyCheck(name, second, known);
    }
    if (allergy.isEmpty()) {
        // Passes on the choice's own values; the category and second name looked up above serve
        // only the check.
        emitLine(name, name2, category);
        return;
    }
    // The answer arrives through a callback, by which time the dialog may be gone. The guarded
    // pointer is then null and nothing is emitted.
    QPointer<AddMedicineDialog> self(this);
    // The two-argument form of arg() fills both places in one pass, so a "%1" typed in a medicine
    // name is not replaced in turn.
    ConfirmDialog::ask(this, i18n::tr("allergy_title"), i18n::tr("allergy_add_question").arg(allergy, name),
                       i18n::tr("cancel"), i18n::tr("allergy_add_anyway"), [self, name, name2, category] {
                           if (self)
                               self->emitLine(name, name2, category);
                       });
}

void AddMedicineDialog::emitLine(const QString &name, const QString &name2, const QString &category)
{
    MedicineLine line;
    line.name = name;
    line.name2 = name2;
    line.category = category;
    line.mg = m_mg->text();
    line.qty = m_qty->text();
    if (m_traits.addDialog.singleDoseBox) {
        line.dose = m_doses.first()->text();
    } else {
        // The joined dose is always filled; the separate counts below are added only for designs
        // whose lines keep them.
        line.dose = joinDose(m_doses[0]->text(), m_doses[1]->text(), m_doses[2]->text(), m_doses[3]->text());
        if (m_traits.storage.lineKeepsCounts) {
            line.morning = m_doses[0]->text();
            line.noon = m_doses[1]->text();
            line.afternoon = m_doses[2]->text();
            line.night = m_doses[3]->text();
        }
    }
    // An index of -1 means no selection and gives an empty text.
    line.timing = m_timing->currentIndex() >= 0 ? m_timing->currentText() : QString();
    line.instruction = m_instruction->currentIndex() >= 0 ? m_instruction->currentData().toString() : QString();
    // Emitted before accept(), so directly connected receivers have the line by the time the
    // dialog closes.
    emit lineAccepted(line);
    accept();
}

} // namespace kavoru::ui
