/*
 * Shows the clinic's patients as cards, edits one in a dialog and merges records that belong to
 * one person. loadPatients() reads the patients and the suspected pairs in the background, then
 * replaces m_rows and m_suspected together. Titles, subtitles, the search filter and the actions
 * look rows up in m_rows by index, so an index holds only until the next load. Ticked cards and
 * the suspected pair both end in mergeIds(). Dialogs and background jobs work on copies, because a
 * load may replace both lists in the meantime.
 */
#include "records/patients_screen.h"

#include "core/async.h"
#include "core/seams.h"
#include "core/translations.h"
#include "records/prescriptions_list_screen.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kavoru::ui {
namespace {

QList<CardButton> patientButtons()
{
    return {{QString(CardListPage::kEditAction),
             QStringLiteral("edit"),
             colors::accent,
             KV_TR_KEY("patient_edit_tooltip"),
             nullptr,
             {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}}};
}

CardStyle patientStyle()
{
    // The name link reports kHistoryAction, which cardAction() handles; H does the same from the
    // keyboard.
    CardStyle style = CardStyle::catalogue(QStringLiteral("person"), true);
    style.nameLink = {QString(PatientsScreen::kHistoryAction),
                      QStringLiteral("person"),
                      colors::accent,
                      KV_TR_KEY("patient_history_tooltip"),
                      nullptr,
                      {Qt::Key_H}};
    return style;
}

// The bulk action of the ticked cards is their merge.
CardListPage::Texts patientTexts()
{
    // The keys are matched to the fields of Texts by position alone, so two swapped keys would
    // still compile and show the wrong text.
    return {KV_TR_KEY("patients_title"),      KV_TR_KEY("patients_merge_selected"), KV_TR_KEY("patients_search"),
            KV_TR_KEY("patients_select_all"), KV_TR_KEY("patients_none"),           KV_TR_KEY("patients_merge_title"),
            KV_TR_KEY("patients_merge_msg")};
}

QString described(const Patient &p)
{
    // Names are isolated so that a name in the other writing direction cannot reorder the text
    // around it; the file number is held left to right for the same reason.
    QStringList parts{i18n::isolate(p.name)};
    if (!p.fatherName.isEmpty())
        parts << i18n::tr("patient_father_of").arg(i18n::isolate(p.fatherName));
    parts << i18n::tr("patient_file_number").arg(i18n::isolateLeftToRight(p.fileNumber));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

PatientsScreen::PatientsScreen(const QString &dbPath, QWidget *parent)
    : CardListPage(dbPath, patientTexts(), patientStyle(), patientButtons(), parent)
{
    setObjectName(QStringLiteral("patientsScreen"));
    setConfirmTitleColor(colors::accent);
    setBulkActionLook(QStringLiteral("person"), "primary");
    m_suspectedButton = addHeaderButton(KV_TR_KEY("patients_suspected_btn"), QStringLiteral("person"), colors::accent,
                                        "plainAccent", QStringLiteral("suspectedButton"));
    // Hidden until a load finds a suspected pair; loadPatients() decides its visibility after each
    // load.
    m_suspectedButton->hide();
    connect(m_suspectedButton, &QPushButton::clicked, this, &PatientsScreen::askSuspected);
    loadPatients();
}

QString PatientsScreen::cardTitle(int row) const
{
    const QString &name = m_rows.at(row).patient.name;
    return name.isEmpty() ? i18n::tr("nameless_patient") : name;
}

QString PatientsScreen::cardSubtitle(int row) const
{
    const PatientSummary &s = m_rows.at(row);
    const Patient &p = s.patient;
    QStringList parts;
    if (!p.fatherName.isEmpty())
        parts << i18n::tr("patient_father_of").arg(i18n::isolate(p.fatherName));
    if (const std::optional<int> age = p.ageIn(seams::now().date().year()))
        parts << i18n::tr("patient_age_years").arg(*age);
    // Any value other than "m" or "f" adds no part, so an unknown sex is left out instead of being
    // named.
    if (p.sex == QLatin1String("m"))
        parts << i18n::tr("patient_sex_male");
    else if (p.sex == QLatin1String("f"))
        parts << i18n::tr("patient_sex_female");
    parts << i18n::tr("patient_file_number").arg(i18n::isolateLeftToRight(p.fileNumber));
    parts << i18n::tr("patients_count").arg(s.prescriptions);
    if (!s.lastVisit.isEmpty())
        parts << i18n::tr("patient_last_visit").arg(i18n::isolate(s.lastVisit));
    if (!p.allergies.isEmpty())
        parts << i18n::tr("patient_allergies_noted").arg(p.allergies);
    return parts.join(QStringLiteral(" · "));
}

// The typed text is matched as one piece, not word by word: "  Ali  KHAN " becomes "ali khan" and
// finds "Ali Khan Noori" but not "Khan Ali". An empty box gives an empty function instead of one
// that accepts every row.
std::function<bool(int)> PatientsScreen::makeFilter() const
{
    const QString typed = searchBox()->text().simplified().toCaseFolded();
    if (typed.isEmpty())
        return {};
    return [this, typed](int row) {
        const Patient &p = m_rows.at(row).patient;
        for (const QString &text : {p.name, p.fatherName, p.phone, p.fileNumber})
            if (text.toCaseFolded().contains(typed))
                return true;
        return false;
    };
}

void PatientsScreen::loadPatients()
{
    // Loads can overlap, for example when a history closes while an earlier load still runs. The
    // ticket lets the result handler drop an answer that a newer load has overtaken.
    const int ticket = startLoading();
    runInBackground(
        this,
        [path = dbPath()] {
            return std::pair{PatientStore::list(path), PatientStore::suspectedMerges(path)};
        },
        [this, ticket](const std::pair<QList<PatientSummary>, QList<SuspectedMerge>> &loaded) {
            if (!isLatestLoad(ticket))
                return;
            // Both lists must be in place before rowsReplaced(), since cardCount(), cardId() and
            // cardTitle() answer from m_rows.
            m_rows = loaded.first;
            m_suspected = loaded.second;
            m_suspectedButton->setVisible(!m_suspected.isEmpty());
            rowsReplaced();
        },
        [this, ticket](const Failure &failure) {
            loadFailed(ticket, QStringLiteral("Error loading patients: "), failure);
        });
}

void PatientsScreen::cardAction(const QString &action, int row)
{
    // Editing arrives through editRow(), so the history is the one action handled here.
    if (action != kHistoryAction)
        return;
    const Patient &p = m_rows.at(row).patient;
    auto *history = new PrescriptionsListScreen(dbPath(), PrescriptionsListScreen::History{p.name, p.id});
    // Work done in the history can change the prescription count and last visit shown on the
    // cards, so the list is read again when it closes.
    connect(history, &PrescriptionsListScreen::closed, this, [this] { loadPatients(); });
    emit pageOpened(history);
}

void PatientsScreen::mergeIds(QList<qint64> ids)
{
    // Sorting puts the smallest id first, and that record is the one kept. Ticking 9, 4 and 7
    // gives 4, 7, 9: 7 is merged into 4, then 9 into 4. The list is taken by value so that sorting
    // leaves the caller's order alone.
    std::sort(ids.begin(), ids.end());
    // One record has nothing to merge with, and an empty list would break ids.first().
    if (ids.size() < 2)
        return;
    deleteAndReload(
        [path = dbPath(), ids] {
            for (qsizetype i = 1; i < ids.size(); ++i)
                PatientStore::merge(path, ids.first(), ids.at(i));
        },
        QStringLiteral("Error merging patients: "));
}

void PatientsScreen::askSuspected()
{
    if (m_suspected.isEmpty())
        return;
    // A copy, so the pair that is merged is the one the question named, even if a load replaces
    // m_suspected before the answer.
    const SuspectedMerge pair = m_suspected.first();
    ConfirmDialog *dialog =
        ConfirmDialog::ask(this, i18n::tr("patients_merge_title"),
                           i18n::tr("patients_suspected_msg").arg(described(pair.first), described(pair.second)),
                           i18n::tr("cancel"), i18n::tr("patients_merge_btn"), [this, pair] {
                               mergeIds({pair.first.id, pair.second.id});
                           });
    dialog->setTitleColor(colors::accent);
}

CardEditDialog *PatientsScreen::openEditDialog(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // A copy, because a load may replace m_rows while the dialog is open. It also supplies the id
    // and whatever the dialog has no box for.
    const Patient loaded = m_rows.at(row).patient;
    auto *dialog = new CardEditDialog(this, i18n::tr("patient_edit_title"), i18n::tr("save_btn"));
    // Adds a labelled line box to the dialog, so the fields appear in the order of these calls.
    // Capturing by reference is fine only because the helper is not kept beyond this method.
    auto text = [&](const char *key, const QString &value, const char *objectName) {
        auto *box = new QLineEdit(value, dialog);
        box->setObjectName(QString::fromLatin1(objectName));
        dialog->addField(i18n::tr(key), box);
        return box;
    };
    QLineEdit *name = text("patient_name_field", loaded.name, "editName");
    QLineEdit *father = text("patient_father_name", loaded.fatherName, "editFather");
    auto *sex = new QComboBox(dialog);
    sex->setObjectName(QStringLiteral("editSex"));
    sex->addItem(i18n::tr("patient_sex_unknown"), QString());
    sex->addItem(i18n::tr("patient_sex_male"), QStringLiteral("m"));
    sex->addItem(i18n::tr("patient_sex_female"), QStringLiteral("f"));
    // findData() gives -1 for a value that is not in the list; max() turns that into 0, the
    // "unknown" entry.
    sex->setCurrentIndex(std::max(0, sex->findData(loaded.sex)));
    dialog->addField(i18n::tr("patient_sex"), sex);
    QLineEdit *year =
        text("patient_birth_year", loaded.birthYear ? QString::number(*loaded.birthYear) : QString(), "editBirthYear");
    year->setValidator(new QIntValidator(1900, 2200, year));
    QLineEdit *file = text("patient_file_field", loaded.fileNumber, "editFileNumber");
    QLineEdit *phone = text("patient_phone", loaded.phone, "editPhone");
    QLineEdit *allergies = text("patient_allergies", loaded.allergies, "editAllergies");
    QLineEdit *notes = text("patient_notes", loaded.notes, "editNotes");
    // The boxes are children of the dialog that sends this signal, so the captured pointers are
    // valid whenever it fires. With a blank name nothing is saved and the dialog stays open.
    connect(dialog, &CardEditDialog::saveRequested, this, [=, this] {
        if (name->text().trimmed().isEmpty())
            return; // a patient has a name
        Patient edited = loaded;
        edited.name = name->text();
        edited.fatherName = father->text();
        edited.sex = sex->currentData().toString();
        bool ok = false;
        const int born = year->text().toInt(&ok);
        // An empty box fails to convert and clears the birth year; "1985" is stored as 1985.
        edited.birthYear = ok ? std::optional<int>(born) : std::nullopt;
        // A blank file number falls back to the record's id, so patient 57 gets "57".
        edited.fileNumber = file->text().trimmed().isEmpty() ? QString::number(loaded.id) : file->text();
        edited.phone = phone->text();
        edited.allergies = allergies->text();
        edited.notes = notes->text();
        saveFromDialog(
            dialog, [path = dbPath(), edited] { PatientStore::update(path, edited); },
            QStringLiteral("Error saving a patient: "));
    });
    // open() returns at once, so the caller gets the dialog while it is still showing; the answer
    // comes later through saveRequested.
    dialog->open();
    return dialog;
}

} // namespace kavoru::ui
