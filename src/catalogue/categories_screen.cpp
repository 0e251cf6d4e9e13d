/*
 * Shows the categories of a clinic database as a list of cards that can be searched, added, edited
 * and deleted. Reads and writes run through CatalogueStore in background jobs, and the base class
 * CardListPage supplies the loading, deleting and saving steps around them. m_rows and
 * m_lowerNames are replaced together after each accepted load, and the search filter depends on
 * their matching positions. An edit is checked against the row as it was loaded, and a clash with
 * another change is put to the user.
 */
#include "catalogue/categories_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/conflict_dialog.h"
#include "widgets/theme.h"

#include <QLineEdit>
#include <QPushButton>

namespace kavoru::ui {

namespace {

// Two parallel lists: lowerNames[i] is the lower-case name of rows[i], so both must have the same
// length and order.
struct CategoriesLoad {
    QVector<CategoriesScreen::Category> rows;
    QVector<QString> lowerNames;
};

// Lower-cases the names once during the background read, so that the filter does not have to
// convert every name again for each search.
CategoriesLoad readCategories(const QString &dbPath)
{
    CategoriesLoad result;
    const QList<Category> rows = CatalogueStore::loadCategories(dbPath);
    result.rows.reserve(rows.size());
    result.lowerNames.reserve(rows.size());
    for (const Category &row : rows) {
        result.lowerNames.append(row.name.toLower());
        result.rows.append(row);
    }
    return result;
}

} // namespace

CategoriesScreen::CategoriesScreen(const QString &dbPath, QWidget *parent)
    : CardListPage(dbPath,
                   Texts{KV_TR_KEY("categories_title"), KV_TR_KEY("delete_selected"),
                         KV_TR_KEY("search_category_placeholder"), KV_TR_KEY("select_all_categories"),
                         KV_TR_KEY("no_history"), KV_TR_KEY("cat_delete_title"), KV_TR_KEY("cat_delete_msg")},
                   CardStyle::catalogue(QStringLiteral("category"), false), editAndDeleteButtons(), parent)
{
    setObjectName(QStringLiteral("categoriesScreen"));
    m_add = addHeaderButton(KV_TR_KEY("cat_add_new"), QStringLiteral("add"), Qt::white, "primary",
                            QStringLiteral("addButton"));
    connect(m_add, &QPushButton::clicked, this, [this] { showCategoryDialog(std::nullopt); });
    loadCategories();
}

std::function<bool(int)> CategoriesScreen::makeFilter() const
{
    // The search ignores case: "Den" becomes "den" and finds "Dental". An empty box returns an
    // empty function, which stands for no filter.
    const QString needle = searchBox()->text().toLower();
    if (needle.isEmpty())
        return {};
    return [this, needle](int row) { return m_lowerNames.at(row).contains(needle); };
}

void CategoriesScreen::loadCategories()
{
    // The ticket identifies this load. If another one starts before it ends, the result is
    // dropped, so an older read cannot overwrite newer rows.
    const int ticket = startLoading();
    runInBackground(
        this, [path = dbPath()] { return readCategories(path); },
        [this, ticket](const CategoriesLoad &result) {
            if (!isLatestLoad(ticket))
                return; // a newer load is on its way
            // Both lists are replaced before rowsReplaced is called, because the filter looks up
            // m_lowerNames by row number.
            m_rows = result.rows;
            m_lowerNames = result.lowerNames;
            rowsReplaced();
        },
        [this, ticket](const Failure &failure) {
            loadFailed(ticket, QStringLiteral("Error loading categories: "), failure);
        });
}

void CategoriesScreen::deleteCategories(const QList<qint64> &ids)
{
    deleteAndReload([path = dbPath(), ids] { CatalogueStore::deleteCategories(path, ids); },
                    QStringLiteral("Error deleting categories: "));
}

// Without a category the dialog adds a new one; with one it starts from that name and saves an
// edit.
void CategoriesScreen::showCategoryDialog(const std::optional<Category> &existingCat)
{
    auto *dialog = new CardEditDialog(this, i18n::tr(existingCat ? "cat_edit" : "cat_add_new"), i18n::tr("save"));
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("categoryNameBox"));
    box->setPlaceholderText(i18n::tr("cat_placeholder"));
    if (existingCat)
        box->setText(existingCat->name);
    dialog->addField(i18n::tr("category_name"), box);

    connect(dialog, &CardEditDialog::saveRequested, this, [this, dialog, box, existingCat] {
        const QString name = box->text().trimmed();
        // A name of spaces only is empty after trimming; nothing is saved and the dialog stays
        // open.
        if (name.isEmpty())
            return;
        if (existingCat) {
            saveCategoryEdit(dialog, box, *existingCat);
            return;
        }
        saveFromDialog(
            dialog, [path = dbPath(), name] { CatalogueStore::addCategory(path, name); },
            QStringLiteral("Error saving category: "));
    });
    dialog->open();
    box->setFocus();
}

void CategoriesScreen::saveCategoryEdit(CardEditDialog *dialog, QLineEdit *box, const Category &loaded)
{
    const QString name = box->text().trimmed();
    if (name.isEmpty())
        return;
    // Shared between the save job, which writes the result, and the conflict handler, which reads
    // it later. Each attempt gets its own.
    auto conflict = std::make_shared<db::EditResult>();
    saveCheckedFromDialog(
        dialog,
        [path = dbPath(), loaded, name, conflict] {
            *conflict = CatalogueStore::updateCategory(path, loaded, name);
            return !conflict->has_value();
        },
        QStringLiteral("Error saving category: "),
        [this, dialog, box, loaded, name, conflict] {
            // The first star follows the shared pointer, the second opens the optional, which
            // holds a value when the save step returned false.
            const db::RowConflict &c = **conflict;
            const bool deleted = c.kind == db::RowConflict::Kind::Deleted;
            const Category theirs = CatalogueStore::categoryOf(loaded.id, c.theirs);
            ConflictChoices choices;
            choices.saveAsNew = [this, dialog, name] {
                saveFromDialog(
                    dialog, [path = dbPath(), name] { CatalogueStore::addCategory(path, name); },
                    QStringLiteral("Error saving category: "));
            };
            // A deleted row can be neither opened nor replaced, so saving as new is the only
            // choice left.
            if (!deleted) {
                choices.openTheirs = [this, dialog, theirs] {
                    dialog->reject();
                    showCategoryDialog(theirs);
                };
                // Saves again with their row as the new basis for the check, so a further change
                // made in the meantime is noticed as another conflict.
                choices.replaceTheirs = [this, dialog, box, theirs] { saveCategoryEdit(dialog, box, theirs); };
            }
            showConflict(dialog, deleted, c.changedAt, {{i18n::tr("category_name"), theirs.name, name}}, choices);
        });
}

} // namespace kavoru::ui
