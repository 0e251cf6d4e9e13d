/*
 * Runs the medicine catalogue page: search text and a chosen category become a query, and the
 * list's reads, counts and deletions go to CatalogueStore with copies of the database path and
 * that query. The categories are loaded ahead of the medicines, because the filter box, the edit
 * dialog and the conflict view take their names from the same m_categories. Adding and editing
 * share one dialog, whose save runs in the background and may come back with a conflict. The
 * choices offered then lead into the same save methods again, or reopen the dialog on the other
 * computer's row. CSV export and import work on the database directly, and an import ends with a
 * fresh load.
 */
#include "catalogue/medicines_screen.h"

#include "data/medicines_csv.h"
#include "core/async.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "data/search_index.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/conflict_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/suggestion_box.h"
#include "widgets/csv_exchange.h"
#include "widgets/theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>

namespace kavoru::ui {

namespace {

// Shared by the base page, which gets it in the constructor, and by the category read in
// loadData(), so that both failures carry one prefix.
const QString kLoadFailurePrefix = QStringLiteral("Error loading medicines: ");

qint64 keyOf(const MedicineEntry &row)
{
    return row.id;
}

// The braces fill PageRequest by position, so its fields must stay in the order before, skip,
// limit; a swap of two numbers might still compile and would read the wrong rows.
PageRequest pageOf(const WindowRequest &window)
{
    return PageRequest{window.before, window.skip, window.limit};
}

// The name is what the box shows; the id travels with it as the entry's value and comes back
// through entryChosen, where the handlers read it with toLongLong(). Both the filter box and the
// dialog's box are filled from here, so a change of the value's type must be made in both
// handlers.
QList<SuggestionBox::Entry> categoryEntries(const QList<Category> &categories)
{
    QList<SuggestionBox::Entry> entries;
    entries.reserve(categories.size());
    for (const Category &category : categories)
        entries.append({category.name, category.id});
    return entries;
}

} // namespace

MedicinesScreen::MedicinesScreen(const QString &dbPath, QWidget *parent)
    : MedicinesPage(dbPath,
                    Texts{KV_TR_KEY("medicines_title"), KV_TR_KEY("delete_selected"),
                          KV_TR_KEY("search_medicine_placeholder"), KV_TR_KEY("select_all_medicines"),
                          KV_TR_KEY("no_medicines_found"), KV_TR_KEY("bulk_delete_title"),
                          KV_TR_KEY("bulk_delete_msg")},
                    CardStyle::catalogue(QStringLiteral("medication"), true), editAndDeleteButtons(), parent, keyOf,
                    kLoadFailurePrefix)
{
    setObjectName(QStringLiteral("medicinesScreen"));

    m_import = addHeaderButton(KV_TR_KEY("import_excel_btn"), QStringLiteral("file_upload"), colors::accent,
                               "plainAccent", QStringLiteral("importButton"));
    m_export = addHeaderButton(KV_TR_KEY("export_excel_btn"), QStringLiteral("file_download"), Qt::white, nullptr,
                               QStringLiteral("exportButton"));
    setStyleTone(m_export, "exportBlue");
    m_add = addHeaderButton(KV_TR_KEY("add_new_medicine_btn"), QStringLiteral("add"), Qt::white, "primary",
                            QStringLiteral("addButton"));
    connect(m_import, &QPushButton::clicked, this, [this] { importMedicinesFromExcel(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportMedicinesToExcel(); });
    connect(m_add, &QPushButton::clicked, this, [this] { showMedicineDialog(std::nullopt); });

    m_categoryFilter = new SuggestionBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("categoryFilterBox"));
    setSearchBoxStretch(3);
    addSearchWidget(m_categoryFilter, 2);
    i18n::bind(m_categoryFilter, [this] {
        m_categoryFilter->setPlaceholderText(i18n::tr("filter_category_placeholder"));
        m_categoryFilter->setAccessibleName(i18n::tr("filter_category_placeholder"));
    });
    // Only a choice sets the filter; emptying the box removes it; other typing changes nothing.
    connect(m_categoryFilter, &SuggestionBox::entryChosen, this, [this](const QString &, const QVariant &value) {
        // The id that categoryEntries() stored with the name. After a choice with id 7, typing one
        // more letter leaves the filter at 7; clearing the box brings it back to none.
        m_filterCategory = value.toLongLong();
        applyFilters();
    });
    connect(m_categoryFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) {
            m_filterCategory.reset();
            applyFilters();
        }
    });

    // Comes after the widgets are built: the outcome arrives later through the event loop and its
    // handlers use m_categoryFilter, which has no value until the lines above set it.
    loadData();
    // An older clinic's rows are added to the search index here, once, with the progress shown.
    prepareSearch([path = dbPath] { return search::needsBuild(path); },
                  [path = dbPath](const search::BuildProgress &progress) { search::build(path, progress); });
}

// A row for which rowAt() gives null has an empty title. With names A and B the title is "A (B)";
// with an empty second name it is just "A", without brackets.
QString MedicinesScreen::cardTitle(int row) const
{
    const Medicine *m = rowAt(row);
    if (!m)
        return {};
    if (m->name2.isEmpty())
        return m->name1;
    return m->name1 + QStringLiteral(" (") + m->name2 + QLatin1Char(')');
}

QString MedicinesScreen::cardSubtitle(int row) const
{
    const Medicine *m = rowAt(row);
    if (!m)
        return {};
    const QString category = m->categoryName.isEmpty() ? i18n::tr("not_specified") : m->categoryName;
    return i18n::tr("category_label_prefix") + QStringLiteral(": ") + category;
}

MedicineQuery MedicinesScreen::query() const
{
    // As typed, never trimmed.
    return MedicineQuery{searchBox()->text(), m_filterCategory};
}

// The three callbacks read a page of rows, the count and the page keys. They hold the path and
// query by value and touch neither widgets nor members, so typing in the search box cannot change
// a read that is already set up. All three must get the same query, or counts and keys would not
// fit the rows; `marked` concerns the page read alone.
RowWindow<MedicineEntry>::Reader MedicinesScreen::reader(const MedicineQuery &query,
                                                         const std::optional<Selected> &marked) const
{
    return {
        [path = dbPath(), query, marked](const WindowRequest &window) {
            return CatalogueStore::loadMedicinePage(path, query, pageOf(window), marked);
        },
        [path = dbPath(), query](qint64 top) { return CatalogueStore::countMedicines(path, query, top); },
        [path = dbPath(), query](qint64 top, int every) {
            return CatalogueStore::medicinePageKeys(path, query, top, every);
        },
    };
}

std::function<QList<qint64>()> MedicinesScreen::idsAmong(const Selected &selected, const QList<qint64> &ticked) const
{
    // Uses the query and top kept in the selection, not query(): the search box may have changed
    // since the selection was made, and the ticked ids must be matched against what was selected
    // then.
    return [path = dbPath(), selected, ticked] {
        return CatalogueStore::medicineIdsAmong(path, selected.query, selected.top, ticked);
    };
}

// Does nothing when rowAt() has no row to give. The row is copied into the optional the dialog
// takes, so the dialog does not depend on the list keeping that row.
void MedicinesScreen::editRow(int row)
{
    if (const Medicine *m = rowAt(row))
        showMedicineDialog(*m);
}

void MedicinesScreen::clearFilters()
{
    {
        // Clearing the boxes would otherwise set off their textChanged handlers, and the filters
        // would be applied before both boxes are empty. The blockers end with this inner block,
        // ahead of the one applyFilters() below.
        const QSignalBlocker blockSearch(searchBox());
        const QSignalBlocker blockFilter(m_categoryFilter);
        searchBox()->clear();
        m_categoryFilter->clear();
    }
    // The handler that normally resets the id was blocked above; without this line the box would
    // be empty while the old category still filtered the list.
    m_filterCategory.reset();
    applyFilters();
}

void MedicinesScreen::updateCategoryEntries()
{
    m_categoryFilter->setEntries(categoryEntries(m_categories));
}

void MedicinesScreen::loadData()
{
    startLoading();
    // The categories for the filter and the dialog first, then the medicines: the load is done
    // with both in.
    runInBackground(
        this, [path = dbPath()] { return CatalogueStore::loadCategories(path); },
        [this](const QList<Category> &categories) {
            // Must be set before updateCategoryEntries(), which reads the member and takes no
            // argument.
            m_categories = categories;
            updateCategoryEntries();
            applyFilters();
        },
        [this](const Failure &failure) {
            // Part of the medicines' load: its failure is logged as theirs (their read, which
            // meets the same cause, shows it).
            logFailure(kLoadFailurePrefix, failure);
            // The medicines are read even without fresh categories; m_categories and the filter's
            // entries stay as the last successful load left them.
            applyFilters();
        });
}

void MedicinesScreen::deleteMedicines(const QList<qint64> &ids)
{
    // Gathered here, before the work is handed over, so that the deletion acts on the ticks as
    // they stood at this call. The ids do not stand alone: the whole selection and the unticked
    // rows that are its exceptions go with them.
    const MedicineSelection selection{ids, wholeSelection(), untickedIds()};
    deleteAndReload([path = dbPath(), selection] { CatalogueStore::deleteMedicineSelection(path, selection); },
                    QStringLiteral("Error deleting medicines: "),
                    [this] { showMessage(i18n::tr("success_title"), i18n::tr("medicines_deleted_success")); });
}

void MedicinesScreen::showMessage(const QString &title, const QString &message, bool isError)
{
    MessageDialog::show(this, isError ? MessageDialog::Kind::Error : MessageDialog::Kind::Info, title, message);
}

// An empty optional opens the form for a new medicine, a row opens it for editing. A conflict's
// choice to open the other version also comes through here, with a row built from that version.
void MedicinesScreen::showMedicineDialog(const std::optional<Medicine> &existingMed)
{
    auto *dialog = new CardEditDialog(this, i18n::tr(existingMed ? "edit_medicine" : "add_new_medicine"),
                                      i18n::tr("save_btn"), 440);
    auto *name1 = new QLineEdit;
    name1->setObjectName(QStringLiteral("name1Box"));
    name1->setPlaceholderText(i18n::tr("med_name1_placeholder"));
    auto *name2 = new QLineEdit;
    name2->setObjectName(QStringLiteral("name2Box"));
    name2->setPlaceholderText(i18n::tr("med_name2_placeholder"));
    auto *category = new SuggestionBox;
    category->setObjectName(QStringLiteral("categoryBox"));
    category->setPlaceholderText(i18n::tr("med_category_placeholder"));
    category->setEntries(categoryEntries(m_categories));
    if (existingMed) {
        name1->setText(existingMed->name1);
        name2->setText(existingMed->name2);
        category->setText(existingMed->categoryName);
    }
    dialog->addField(i18n::tr("med_name1_label"), name1);
    dialog->addField(i18n::tr("med_name2_label"), name2);
    dialog->addField(i18n::tr("med_category_label"), category);

    // The chosen category: the edited row's until an entry is chosen or the box is emptied;
    // text typed without choosing is not a category.
    auto chosen = std::make_shared<std::optional<qint64>>(existingMed ? existingMed->categoryId : std::nullopt);
    // The choice is held in a shared pointer because the handlers run after this function has
    // returned: two of them write it and the save reads it.
    connect(category, &SuggestionBox::entryChosen, dialog,
            [chosen](const QString &, const QVariant &value) { *chosen = value.toLongLong(); });
    // Connected after the box was filled, so the prefilled name is not taken for a change. For a
    // row with category id 4, shortening the name still saves 4, while emptying the box saves no
    // category.
    connect(category, &QLineEdit::textChanged, dialog, [chosen](const QString &text) {
        if (text.isEmpty())
            chosen->reset();
    });

    connect(dialog, &CardEditDialog::saveRequested, this, [this, dialog, name1, name2, chosen, existingMed] {
        const QString first = name1->text().trimmed();
        // The text is already trimmed, so a name of spaces counts as empty and nothing is saved.
        // The second name has no such check and may be empty.
        if (first.isEmpty()) {
            showMessage(i18n::tr("error_title"), i18n::tr("med_name_empty_error"), true);
            return;
        }
        // The id is 0 because the form does not know it: a new row has none yet, and an edit
        // passes the loaded row, which carries the real one.
        const kavoru::Medicine edited{0, first, name2->text().trimmed(), *chosen, {}};
        if (existingMed)
            saveMedicineEdit(dialog, existingMed->asMedicine(), edited);
        else
            saveNewMedicine(dialog, edited);
    });
    dialog->open();
    name1->setFocus();
}

QString MedicinesScreen::categoryName(std::optional<qint64> categoryId) const
{
    if (!categoryId)
        return {};
    // Looks in the list of the last load, so a category added elsewhere since then has an empty
    // name here although its id is set.
    for (const Category &c : m_categories)
        if (c.id == *categoryId)
            return c.name;
    return {};
}

// Serves both the add form and the conflict's choice to save as new, which then inserts the edited
// values as a separate row.
void MedicinesScreen::saveNewMedicine(CardEditDialog *dialog, const kavoru::Medicine &medicine)
{
    saveFromDialog(
        dialog, [path = dbPath(), medicine] { CatalogueStore::addMedicine(path, medicine); },
        QStringLiteral("Error saving medicine: "),
        [this] { showMessage(i18n::tr("success_title"), i18n::tr("success_saved_msg")); });
}

void MedicinesScreen::saveMedicineEdit(CardEditDialog *dialog, const kavoru::Medicine &loaded,
                                       const kavoru::Medicine &edited)
{
    // Written by the work and read by the conflict handler afterwards; shared ownership keeps it
    // alive between the two.
    auto conflict = std::make_shared<db::EditResult>();
    saveCheckedFromDialog(
        dialog,
        [path = dbPath(), loaded, edited, conflict] {
            *conflict = CatalogueStore::updateMedicine(path, loaded, edited);
            // An empty result means the update went in. A value is the conflict, and returning
            // false leads to the handler below, which may therefore dereference it without a
            // check.
            return !conflict->has_value();
        },
        QStringLiteral("Error saving medicine: "),
        [this, dialog, loaded, edited, conflict] {
            const db::RowConflict &c = **conflict;
            const bool deleted = c.kind == db::RowConflict::Kind::Deleted;
            const kavoru::Medicine theirs = CatalogueStore::medicineOf(loaded.id, c.theirs);
            // The order is tied to the column numbers of columnChanged(): 0 is the first name, 1
            // the second, 2 the category. If just the second name was changed elsewhere, the loop
            // below picks all[1] alone; for a deleted row it picks all three.
            const std::array<ConflictField, 3> all = {{
                {i18n::tr("med_name1_label"), theirs.name1, edited.name1},
                {i18n::tr("med_name2_label"), theirs.name2.value_or(QString()), edited.name2.value_or(QString())},
                {i18n::tr("med_category_label"), categoryName(theirs.categoryId), categoryName(edited.categoryId)},
            }};
            QList<ConflictField> fields;
            for (int i = 0; i < int(all.size()); ++i)
                if (deleted || c.columnChanged(i))
                    fields.append(all[i]);
            ConflictChoices choices;
            choices.saveAsNew = [this, dialog, edited] { saveNewMedicine(dialog, edited); };
            // Opening or replacing the other version needs a row that still exists; for a deleted
            // one, saving as new is the choice left.
            if (!deleted) {
                choices.openTheirs = [this, dialog, theirs] {
                    dialog->reject();
                    // The dialog takes the list's row type, so the stored medicine is converted
                    // field by field: a missing second name becomes empty text and the category
                    // name is looked up. The id and changedAt go along because the next save is
                    // checked against this row.
                    MedicineEntry entry;
                    entry.id = theirs.id;
                    entry.name1 = theirs.name1;
                    entry.name2 = theirs.name2.value_or(QString());
                    entry.categoryId = theirs.categoryId;
                    entry.categoryName = categoryName(theirs.categoryId);
                    entry.changedAt = theirs.changedAt;
                    showMedicineDialog(entry);
                };
                // The same save again, now with their version as the loaded one. A further change
                // made in the meantime is thus met as a new conflict instead of being overwritten.
                choices.replaceTheirs = [this, dialog, theirs, edited] { saveMedicineEdit(dialog, theirs, edited); };
            }
            showConflict(dialog, deleted, c.changedAt, fields, choices);
        },
        [this] { showMessage(i18n::tr("success_title"), i18n::tr("success_saved_msg")); });
}

namespace {

// Export and import share this set. The fields are filled by position: three export keys, three
// import keys, the file name, the two log prefixes and the message kind.
csvexchange::Texts csvTexts()
{
    csvexchange::Texts texts{KV_TR_KEY("export_dialog_title"),
                             KV_TR_KEY("export_success_msg"),
                             KV_TR_KEY("export_error_msg"),
                             KV_TR_KEY("import_dialog_title"),
                             KV_TR_KEY("import_success_msg"),
                             KV_TR_KEY("import_error_msg"),
                             QStringLiteral("medicines_export.csv"),
                             QStringLiteral("Error exporting medicines: "),
                             QStringLiteral("Error importing medicines: "),
                             MessageDialog::Kind::Info};
    return texts;
}

} // namespace

void MedicinesScreen::exportMedicinesToExcel()
{
    // The work gets nothing but the database path, so the search text, the category filter and the
    // ticks do not narrow the export.
    csvexchange::exportFile(
        this, [path = dbPath()] { return catalogue::exportMedicinesCsv(path); }, csvTexts());
}

void MedicinesScreen::importMedicinesFromExcel()
{
    // Ends with loadData(), not just applyFilters(), so that the categories are read again
    // together with the medicines.
    csvexchange::importFile(
        this, [path = dbPath()](const QString &source) { return catalogue::importMedicinesCsv(path, source); },
        csvTexts(), [this] { loadData(); });
}

} // namespace kavoru::ui
