#pragma once

#include "data/catalogue_store.h"
#include "widgets/windowed_list_page.h"

#include <QVector>

#include <optional>

class QLineEdit;
class QPushButton;

namespace kavoru::ui {

class CardEditDialog;
class SuggestionBox;

// The medicine catalogue: search by either name, filter by category, select, delete, add and
// edit, and exchange the catalogue with CSV files. The list reads the window of rows it shows
// and searches through the clinic's search index.
using MedicinesPage = WindowedListPage<MedicineEntry, MedicineQuery, SelectedResult<MedicineQuery>>;

class MedicinesScreen : public MedicinesPage
{
    Q_OBJECT
public:
    explicit MedicinesScreen(const QString &dbPath, QWidget *parent = nullptr);

    using Category = kavoru::Category;
    using Medicine = MedicineEntry;

    // The category filter: the id of the chosen category, or none.
    std::optional<qint64> filterCategory() const { return m_filterCategory; }

    // What the search box and the category filter ask for.
    MedicineQuery query() const override;

private:
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;

    RowWindow<MedicineEntry>::Reader reader(const MedicineQuery &query,
                                            const std::optional<Selected> &marked) const override;
    std::function<QList<qint64>()> idsAmong(const Selected &selected, const QList<qint64> &ticked) const override;
    void reload() override { loadData(); }
    void deleteRows(const QList<qint64> &ids) override { deleteMedicines(ids); }
    void editRow(int row) override;
    void clearFilters() override;

    void loadData();
    void deleteMedicines(const QList<qint64> &ids);
    void showMedicineDialog(const std::optional<Medicine> &existingMed);
    // The save of the dialog's fields over `loaded`; a change made meanwhile on another
    // computer is shown with the choices.
    void saveMedicineEdit(CardEditDialog *dialog, const kavoru::Medicine &loaded, const kavoru::Medicine &edited);
    void saveNewMedicine(CardEditDialog *dialog, const kavoru::Medicine &medicine);
    // A category's name as the lists show it; empty for none or one that is gone.
    QString categoryName(std::optional<qint64> categoryId) const;
    void showMessage(const QString &title, const QString &message, bool isError = false);
    void exportMedicinesToExcel();
    void importMedicinesFromExcel();

    void updateCategoryEntries();

    QList<Category> m_categories;
    std::optional<qint64> m_filterCategory;
    SuggestionBox *m_categoryFilter;
    QPushButton *m_import;
    QPushButton *m_export;
    QPushButton *m_add;
};

} // namespace kavoru::ui
