#pragma once

#include "data/catalogue_rows.h"
#include "data/list_tables.h"
#include "data/list_window.h"
#include "data/row_check.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavoru {

// A medicine as the medicines list shows it. Texts as read: a null QString stands for NULL.
struct MedicineEntry {
    qint64 id = 0;
    std::optional<qint64> categoryId;
    QString name1;
    QString name2;
    QString categoryName;   // null when the medicine has no category or it is gone
    QString changedAt = {}; // the change stamp as loaded; null when none
    // Part of a result selected whole under another search (CatalogueStore::loadMedicinePage).
    bool inSelectedResult = false;

    // The medicine as an edit loads it.
    Medicine asMedicine() const { return Medicine{id, name1, name2, categoryId, changedAt}; }
};

// What a medicines list shows: the medicines whose first or second name holds `text` (as
// typed, never trimmed; case is ignored) and, when `categoryId` is set, of that category;
// newest first.
struct MedicineQuery {
    QString text;
    std::optional<qint64> categoryId;
    bool operator==(const MedicineQuery &) const = default;
};
using MedicineSelection = ListSelection<MedicineQuery>;

// The catalogue tables (categories, medicines, usage instructions) for the screens that list
// and edit them. Each call opens the clinic file at `dbPath` (which must exist), runs its
// statements and closes it; failures throw DbError. Every write is one writer transaction,
// tried again as a whole while another computer holds the file. Safe from any thread.
class CatalogueStore
{
public:
    CatalogueStore() = delete;

    // Newest first (descending id).
    static QList<Category> loadCategories(const QString &dbPath);
    static QList<UsageInstruction> loadUsageInstructions(const QString &dbPath);
    // The window `page` of the medicines `query` finds, each with its category's name. A text
    // of three letters or more is served by the search index.
    static QList<MedicineEntry> loadMedicinePage(const QString &dbPath, const MedicineQuery &query,
                                                 const PageRequest &page,
                                                 const std::optional<SelectedResult<MedicineQuery>> &selected = {});
    static qint64 countMedicines(const QString &dbPath, const MedicineQuery &query, std::optional<qint64> top = {});
    // The ids a list starts its windows from (see db::everyNthKey).
    static QList<qint64> medicinePageKeys(const QString &dbPath, const MedicineQuery &query, qint64 top, int every);
    // Of `ids`, those that `query` finds up to `top`.
    static QList<qint64> medicineIdsAmong(const QString &dbPath, const MedicineQuery &query, qint64 top,
                                          const QList<qint64> &ids);
    // Deletes the selected medicines in one writer transaction (all or none); the number deleted.
    static qint64 deleteMedicineSelection(const QString &dbPath, const MedicineSelection &selection);

    // The new row's id.
    static qint64 addCategory(const QString &dbPath, const QString &name);
    static qint64 addUsageInstruction(const QString &dbPath, const QString &text);
    // `medicine.id` is ignored; returns the medicine with its new id.
    static Medicine addMedicine(const QString &dbPath, Medicine medicine);

    // Edits of a row as it was loaded (`loaded`, its id and values as read): in the writing
    // transaction the row is compared with `loaded`; when another computer changed or
    // deleted it, nothing is written and the conflict is returned. To save over their change
    // anyway, pass the conflict's row as loaded (categoryOf() ...). The stamp is renewed.
    // The columns compared, in RowConflict's order: categories (name), usage instructions
    // (instruction_text), medicines (name_1, name_2, category_id).
    [[nodiscard]] static db::EditResult updateCategory(const QString &dbPath, const Category &loaded,
                                                       const QString &name);
    [[nodiscard]] static db::EditResult updateUsageInstruction(const QString &dbPath, const UsageInstruction &loaded,
                                                               const QString &text);
    // `edited.id` and `edited.changedAt` are not used: the row is `loaded.id`.
    [[nodiscard]] static db::EditResult updateMedicine(const QString &dbPath, const Medicine &loaded,
                                                       const Medicine &edited);

    // The row a conflict found, as these edits load it.
    static Category categoryOf(qint64 id, const db::RowVersion &row);
    static UsageInstruction usageInstructionOf(qint64 id, const db::RowVersion &row);
    static Medicine medicineOf(qint64 id, const db::RowVersion &row);

    // Indexes of the medicines' compared columns.
    enum MedicineColumn {
        MedicineName1 = 0,
        MedicineName2 = 1,
        MedicineCategory = 2
    };

    // deleteRowsById on the table of each kind.
    static void deleteCategories(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::Categories, ids);
    }
    static void deleteUsageInstructions(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::UsageInstructions, ids);
    }
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::MedicineEntry, Q_RELOCATABLE_TYPE);
