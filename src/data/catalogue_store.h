#pragma once

#include "data/catalogue_rows.h"
#include "data/list_tables.h"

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
    QString categoryName; // null when the medicine has no category or it is gone
};

// What the medicines list reads: every category and every medicine with its category's
// name, both newest first.
struct MedicineListing {
    QList<Category> categories;
    bool categoriesRead = false; // set as soon as the categories are in, before the medicines
    QList<MedicineEntry> medicines;
};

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
    // Fills `listing`; when it throws, what was read before the failure stays in `listing`
    // (the categories survive a failed medicines query).
    static void loadMedicineListing(const QString &dbPath, MedicineListing &listing);

    // The new row's id.
    static qint64 addCategory(const QString &dbPath, const QString &name);
    static qint64 addUsageInstruction(const QString &dbPath, const QString &text);
    // `medicine.id` is ignored; returns the medicine with its new id.
    static Medicine addMedicine(const QString &dbPath, Medicine medicine);

    // Updates of a row that no longer exists change nothing and do not fail.
    static void updateCategory(const QString &dbPath, qint64 id, const QString &name);
    static void updateUsageInstruction(const QString &dbPath, qint64 id, const QString &text);
    static void updateMedicine(const QString &dbPath, const Medicine &medicine);

    // deleteRowsById on the table of each kind.
    static void deleteCategories(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::Categories, ids);
    }
    static void deleteMedicines(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::Medicines, ids);
    }
    static void deleteUsageInstructions(const QString &dbPath, const QList<qint64> &ids)
    {
        deleteRowsById(dbPath, ListTable::UsageInstructions, ids);
    }
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::MedicineEntry, Q_RELOCATABLE_TYPE);
